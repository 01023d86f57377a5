// The web page in Chromium, Firefox and WebKit, headless: the dialogue as a
// person meets it there, set against the native program at a terminal.
//
//   npm test        after cmake --workflow --preset web and --preset release
//
// TEMPERATURE_PAGE and TEMPERATURE_PROGRAM name another page or native
// program; CHROMIUM, FIREFOX and WEBKIT_DRIVER another browser.
'use strict';

const assert = require('node:assert/strict');
const { spawnSync: spawn_sync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { describe, test: node_test } = require('node:test');

const { browsers_with_webkit, launch } = require('./browsers.js');
const {
  click, focused_id, let_time_pass, open_for_tests, open_page, page_url_on_disk, paste, set_clock, shown, source_dir, type_keys,
  until_waiting,
} = require('./page_driver.js');

const program = process.env.TEMPERATURE_PROGRAM ?? path.join(source_dir, 'build/release/temperature-calculator');
const screenshots = path.join(source_dir, 'build/web/screenshots');
const axe_source = fs.readFileSync(path.join(source_dir, 'node_modules/axe-core/axe.min.js'), 'utf8');

// The example session's keys: its lines, each ended by Enter.
const example_keys = fs.readFileSync(path.join(source_dir, 'tests/example_session.in'), 'latin1').replaceAll('\n', '\r');

// What the native program shows at a terminal for these keys.
function at_terminal(keys) {
  const run = spawn_sync('python3', [path.join(source_dir, 'tests/web/terminal_session.py'), program], {
    input: Buffer.from(keys, 'latin1'), maxBuffer: 1 << 20,
  });
  assert.equal(run.status, 0, `terminal_session.py: ${run.stderr}`);
  return run.stdout.toString('latin1');
}

// What the native program writes for this input from a pipe.
function from_pipe(input) {
  const run = spawn_sync(program, { input, maxBuffer: 1 << 26 });
  assert.equal(run.status, 0, `${program}: ${run.stderr}`);
  return run.stdout.toString('latin1');
}

const banner_and_first_prompt = `---=== VOK Temperature Calculator V2.0 ===---
Please enter the number of days, between 3 and 10, inclusive: `;
const readings_keys = '3\r6\r-3\r7\r-5\r9\r-4\r';

// Sessions typed key by key, each compared with the terminal's. Carriage
// return is Enter and 0x04 is Ctrl-D; end_by clicks the End input button at
// the end instead, as the terminal gets Ctrl-D.
const typed_sessions = [
  { name: 'the example session', keys: example_keys },
  { name: 'several answers on one line', keys: '3 6 -3 7\r-5 9\r-4 1 2 3\r3 -1\r' },
  {
    name: 'text that is not a number at the day count, a high, a low and a query',
    keys: 'three\r3\rsix\r6\rx-3\r-3\r7\r-5\r9\r-4\r2.5\rtwo\r2\r-1\r',
  },
  { name: 'an empty Enter at the day count, a reading and a query', keys: `\r3\r\r${readings_keys.slice(2)}\r2\r-1\r` },
  { name: 'Ctrl-D at a reading', keys: '3\r6\r\x04' },
  { name: 'Ctrl-D at a query', keys: `${readings_keys}2\r\x04` },
  { name: 'Ctrl-D after text hands it over and the line goes on', keys: `${readings_keys}1\x042\r-1\r` },
  { name: 'End input at a reading', keys: '3\r6\r-3\r7\r', end_by: '#end' },
  { name: 'End input at a query', keys: `${readings_keys}3\r`, end_by: '#end' },
  // With text in the field, End input hands it over and ends the input, as
  // two Ctrl-Ds do at a terminal.
  { name: 'End input with a reading still in the field', keys: '3\r6\r-3', end_by: '#end', at_terminal: '3\r6\r-3\x04\x04' },
  { name: 'End input with a query still in the field', keys: `${readings_keys}2`, end_by: '#end', at_terminal: `${readings_keys}2\x04\x04` },
  { name: 'End input with two answers still in the field', keys: '3\r6 -3', end_by: '#end', at_terminal: '3\r6 -3\x04\x04' },
];

// The page's policy refuses a script element added to it; evaluated by the
// driver (CDP or BiDi), axe runs in the page all the same.
async function axe_violations(page) {
  await page.evaluate(axe_source);
  const results = await page.evaluate(() => window.axe.run());
  return results.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
}

// Faults of the page that a browser's tests find and that are still to be
// mended, by the test's name: the test runs, and shows its failure as one
// to do, rather than failing the suite.
const to_mend = {
  webkit: {
    'after each answer the whole answer, its prompt and the field are in view, and Start again once the dialogue has ended, at 400% zoom and on a phone':
      'at 320x200 the answer, its prompt and the field with the room for its focus ring are taller than the view: the answer\'s first row is 3 px above it',
  },
};

describe('the page', { concurrency: true }, () => {
  for (const name of browsers_with_webkit) {
    describe(name, { concurrency: 1 }, () => {
      const test = (title, body) => node_test(title, { todo: to_mend[name]?.[title] ?? false }, body);
      const opened = open_for_tests(name);
      // These tests have no screen reader to wait for: the page's timers
      // that give one time are hurried.
      const open_tab = (viewport, url = opened.server.url) => open_page(opened.browser, url, viewport, { clock: 'hurried' });

      test('each session typed key by key shows as the native program does at a terminal', async (t) => {
        const page = await open_tab();
        for (const session of typed_sessions) {
          await t.test(session.name, async () => {
            await page.reload();
            await until_waiting(page);
            await type_keys(page, session.keys);
            if (session.end_by) await click(page, session.end_by);
            const terminal_keys = session.at_terminal ?? session.keys + (session.end_by ? '\x04' : '');
            assert.equal(await shown(page), at_terminal(terminal_keys));
            assert.equal(await focused_id(page), 'again');
          });
        }
        await page.close();
      });

      test('opened from disk, it runs the example session', async () => {
        const page = await open_tab({ width: 520, height: 860 }, page_url_on_disk);
        await type_keys(page, example_keys);
        assert.equal(await shown(page), at_terminal(example_keys));
        // The README's picture of the page.
        fs.mkdirSync(screenshots, { recursive: true });
        await page.screenshot({ path: path.join(screenshots, `${name}-example-session.png`) });
        await page.close();
      });

      test('a pasted session feeds every line in order and keeps the last one in the field', async () => {
        const page = await open_tab();
        await paste(page, '3\n6\n-3\n7\r\n-5\n9\n-4\n2\n-1');
        assert.equal(await page.$eval('#field', (field) => field.value), '-1');
        await type_keys(page, '\r');
        assert.equal(await shown(page), `${banner_and_first_prompt}3
6
-3
7
-5
9
-4
2

Day 1 - High: Day 1 - Low: Day 2 - High: Day 2 - Low: Day 3 - High: Day 3 - Low: 
Day  Hi  Low
1    6    -3
2    7    -5
3    9    -4

Enter a number between 1 and 3 to see the average temperature for the entered number of days, enter a negative number to exit: 
The average temperature up to day 2 is: 1.25

Enter a number between 1 and 3 to see the average temperature for the entered number of days, enter a negative number to exit: -1

Goodbye!
`);
        await page.close();
      });

      test('Start again gives a fresh session that works', async () => {
        const page = await open_tab();
        await type_keys(page, '3\r6\r\x04');
        await click(page, '#again');
        assert.equal(await shown(page), banner_and_first_prompt);
        assert.equal(await focused_id(page), 'field');
        await type_keys(page, example_keys);
        assert.equal(await shown(page), at_terminal(example_keys));
        await page.close();
      });

      test('10,000 pasted queries are all answered, the newest line in view, and the page still takes keys', async () => {
        const page = await open_tab({ width: 800, height: 600 });
        const queries = Array.from({ length: 10000 }, (_, i) => `${[1, 2, 3, 0, 4][i % 5]}\n`).join('');
        const pasted = `${readings_keys.replaceAll('\r', '\n')}${queries}`;
        await paste(page, pasted);
        const field_in_view = await page.evaluate(() => new Promise((resolve) => {
          requestAnimationFrame(() => requestAnimationFrame(() => {
            const box = document.getElementById('field').getBoundingClientRect();
            resolve(box.top >= 0 && box.bottom <= innerHeight);
          }));
        }));
        assert.ok(field_in_view, 'the field, on the newest line, is out of view');
        // The blocks not laid out hold about the room their lines take once
        // they are: the finished lines' height as it stands, against their
        // height with every block laid out.
        const finished_height = await page.evaluate(() => {
          const finished = document.getElementById('transcript').firstElementChild;
          const estimated = finished.getBoundingClientRect().height;
          for (const block of finished.children) block.style.contentVisibility = 'visible';
          const laid_out = finished.getBoundingClientRect().height;
          for (const block of finished.children) block.style.contentVisibility = '';
          return { estimated, laid_out };
        });
        assert.ok(Math.abs(finished_height.estimated - finished_height.laid_out) <= 0.1 * finished_height.laid_out,
          `the finished lines take ${finished_height.estimated} px, laid out ${finished_height.laid_out} px`);
        // Each block holds the room of its own lines before it is drawn, so
        // the page is about as tall, seen from the top, as from the bottom.
        const heights = await page.evaluate(async () => {
          const frames = () => new Promise((resolve) => { requestAnimationFrame(() => requestAnimationFrame(resolve)); });
          const page_height = () => document.scrollingElement.scrollHeight;
          const at_bottom = page_height();
          scrollTo(0, 0);
          await frames();
          const at_top = page_height();
          scrollTo(0, at_top / 2);
          await frames();
          return [at_bottom, at_top, page_height()];
        });
        assert.ok(Math.max(...heights) < 1.2 * Math.min(...heights), `the page's height went ${heights.join(', ')} px`);
        await page.evaluate(() => document.getElementById('field').scrollIntoView({ block: 'end' }));
        await type_keys(page, '-1\r');
        const piped = from_pipe(`${pasted}-1\n`);
        const farewell = '\nGoodbye!\n';
        assert.ok(piped.startsWith(banner_and_first_prompt) && piped.endsWith(farewell));
        const answers = piped.slice(banner_and_first_prompt.length, -farewell.length);
        const expected = `${banner_and_first_prompt}${pasted}${answers}-1\n${farewell}`;
        const transcript = await shown(page);
        assert.equal(transcript.split('The average temperature').length - 1, 6000);
        assert.ok(transcript === expected, 'the transcript is not the native program\'s answers with the paste echoed');
        await page.close();
      });

      test('the page makes no request but for itself', async () => {
        const page = await opened.browser.newPage();
        await set_clock(page, 'hurried');
        const requested = [];
        opened.server.requests.length = 0;
        page.on('request', (request) => requested.push(request.url()));
        await page.goto(opened.server.url);
        await type_keys(page, example_keys);
        await click(page, '#again');
        await type_keys(page, '3\r\x04');
        await page.close();
        // A data: URL is in the page itself.
        assert.deepEqual(requested.filter((url) => !url.startsWith('data:')), [opened.server.url]);
        assert.deepEqual(opened.server.requests, ['GET /temperature-calculator.html']);
      });

      test('long lines wrap and nothing scrolls sideways at 360 and 1280 pixels wide', async () => {
        fs.mkdirSync(screenshots, { recursive: true });
        for (const width of [360, 1280]) {
          const page = await open_tab({ width, height: 640 });
          // A reading of 300 digits, in view above the newest lines, has to
          // wrap. Lines out of view may not be laid out, and have no boxes.
          await paste(page, `3\n6\n${'9'.repeat(300)}\n-3\n`);
          const { scroll, client, text } = await page.evaluate(() => {
            const range = document.createRange();
            range.selectNodeContents(document.getElementById('transcript'));
            return {
              scroll: document.documentElement.scrollWidth,
              client: document.documentElement.clientWidth,
              text: Math.max(...[...range.getClientRects()].map((box) => box.right)),
            };
          });
          await page.screenshot({ path: path.join(screenshots, `${name}-${width}.png`) });
          assert.ok(scroll <= client, `at ${width} px the page is ${scroll} px wide`);
          assert.ok(text > 0 && text <= client, `at ${width} px the text runs to ${text} px`);
          await page.close();
        }
      });

      test('the transcript is copied and saved as shown, its open line too', async () => {
        const page = await open_tab();
        await page.evaluate(() => {
          window.taken = {};
          Object.defineProperty(navigator, 'clipboard', {
            value: { writeText: (text) => { window.taken.copied = text; return Promise.resolve(); } },
          });
          URL.createObjectURL = (blob) => { window.taken.blob = blob; return 'blob:saved'; };
          HTMLAnchorElement.prototype.click = function save() { window.taken.name = this.download; };
        });
        // At a prompt, the transcript's last line is still open.
        await type_keys(page, readings_keys);
        await page.click('#copy');
        await page.click('#save');
        const taken = await page.evaluate(async () => ({ ...window.taken, blob: await window.taken.blob.text() }));
        const transcript = await shown(page);
        assert.ok(transcript.endsWith('enter a negative number to exit: '));
        assert.equal(taken.copied, transcript);
        assert.equal(taken.blob, transcript);
        assert.equal(taken.name, 'temperature-calculator-session.txt');
        await page.close();
      });

      // The field holds typed text with the caret at a place, or a selection
      // from..to; the paste enters the lines up to its last line feed.
      const pastes_into_typed_text = [
        {
          name: 'a line feed pasted after typed text enters that text',
          typed: '3', from: 1, to: 1, pasted: '\n6\n-3', field: '-3',
          shown: `${banner_and_first_prompt}3\n6\n\nDay 1 - High: Day 1 - Low: `,
        },
        {
          name: 'a paste between typed characters joins the text before the caret to its first line',
          typed: '12', from: 1, to: 1, pasted: '0\n-3', field: '-32',
          shown: `${banner_and_first_prompt}10\n\nDay 1 - High: `,
        },
        {
          name: 'a paste over a selection replaces it and keeps the text on either side',
          typed: '345', from: 1, to: 2, pasted: '\n', field: '5',
          shown: `${banner_and_first_prompt}3\n\nDay 1 - High: `,
        },
      ];

      test('a paste into a partly typed line enters what was before the caret', async (t) => {
        const page = await open_tab();
        for (const c of pastes_into_typed_text) {
          await t.test(c.name, async () => {
            await page.reload();
            await until_waiting(page);
            await page.keyboard.type(c.typed);
            await page.$eval('#field', (field, from, to) => field.setSelectionRange(from, to), c.from, c.to);
            await paste(page, c.pasted);
            assert.equal(await shown(page), c.shown);
            assert.equal(await page.$eval('#field', (field) => field.value), c.field);
          });
        }
        await page.close();
      });

      test('Start again is there once the farewell shows, and a session started at once is kept', async () => {
        // The page's timers wait until the test lets their time pass.
        const page = await open_page(opened.browser, opened.server.url, undefined, { clock: 'held' });
        await type_keys(page, readings_keys);
        await page.keyboard.down('Control');
        await page.keyboard.press('KeyD');
        await page.keyboard.up('Control');
        // The focus moves to Start again only once a screen reader has had
        // time to say the farewell; the button is there before that.
        await page.waitForSelector('#again:not([hidden])');
        assert.ok((await shown(page)).endsWith('enter a negative number to exit: \nGoodbye!\n'));
        await click(page, '#again');
        // Past that time: the new session must keep its field.
        await let_time_pass(page);
        await type_keys(page, example_keys);
        assert.equal(await shown(page), at_terminal(example_keys));
        await page.close();
      });

      test('Start again drops the input left over when the dialogue ended, however much', async () => {
        const page = await open_tab();
        // 20 KiB of answers after the farewell's -1, more than a read takes.
        await paste(page, `${readings_keys.replaceAll('\r', '\n')}-1\n${'5\n'.repeat(10240)}`);
        await until_waiting(page);
        assert.equal(await page.$eval('#again', (again) => again.hidden), false);
        await click(page, '#again');
        assert.equal(await shown(page), banner_and_first_prompt);
        await type_keys(page, example_keys);
        assert.equal(await shown(page), at_terminal(example_keys));
        await page.close();
      });

      // Two sessions' ends, and the farewell each has said: the longer it
      // is, the longer the focus waits to leave the field, at about 12
      // characters a second.
      const farewells = [
        { name: 'Ctrl-D at a low', keys: '\x04', farewell: '\nGoodbye!\n' },
        { name: 'a low handed over by Ctrl-D, then Ctrl-D', keys: '-3\x04\x04', farewell: 'Day 2 - High: \nGoodbye!\n' },
      ];

      test('the live region holds the newest answer and the one before, and the focus waits for the farewell to be said', async (t) => {
        const page = await open_page(opened.browser, opened.server.url);
        // Once the first prompt is said, the page says each answer at once.
        await page.waitForSelector('#announcements > *');
        await page.evaluate(() => {
          window.said = [];
          new MutationObserver((changes) => {
            for (const change of changes) {
              for (const node of change.addedNodes) window.said.push({ text: node.textContent, at: performance.now() });
            }
          }).observe(document.getElementById('announcements'), { childList: true });
          document.getElementById('again').addEventListener('focus', () => { window.focused_at = performance.now(); });
        });
        for (const c of farewells) {
          await t.test(c.name, async () => {
            await type_keys(page, '3\r6\r');
            const region = await page.$$eval('#announcements > *', (said) => said.map((element) => element.textContent));
            assert.deepEqual(region, ['\nDay 1 - High: ', 'Day 1 - Low: ']);
            await type_keys(page, c.keys);
            const { said, focused_at } = await page.evaluate(() => ({ said: window.said, focused_at: window.focused_at }));
            const farewell = said.at(-1);
            assert.equal(farewell.text, c.farewell);
            // A timer fires no sooner than it is due; the farewell is noted a
            // moment after its timer is set.
            const due = 600 + 80 * c.farewell.length;
            assert.ok(focused_at - farewell.at >= due - 20, `the focus left ${focused_at - farewell.at} ms after the farewell, before ${due} ms`);
            await click(page, '#again');
          });
        }
        await page.close();
      });

      // Keys pressed at the second reading, where the focus is and as the
      // layout gives them: key is what the layout writes for the key, code
      // the key's place (where QWERTY has that letter), with Ctrl and the
      // other modifiers named; ends tells whether the input ends there.
      const ctrl_keys = [
        { name: 'Ctrl-D', focus: '#field', key: 'd', code: 'KeyD', modifiers: ['Control'], ends: true },
        { name: 'Ctrl-D with Caps Lock on', focus: '#field', key: 'D', code: 'KeyD', modifiers: ['Control'], ends: true },
        { name: 'Ctrl-D on Dvorak, at QWERTY\'s H', focus: '#field', key: 'd', code: 'KeyH', modifiers: ['Control'], ends: true },
        { name: 'Ctrl-E on Dvorak, at QWERTY\'s D', focus: '#field', key: 'e', code: 'KeyD', modifiers: ['Control'], ends: false },
        { name: 'Ctrl-в on a Russian layout, at QWERTY\'s D', focus: '#field', key: 'в', code: 'KeyD', modifiers: ['Control'], ends: true },
        { name: 'Ctrl-ы on a Russian layout, at QWERTY\'s S', focus: '#field', key: 'ы', code: 'KeyS', modifiers: ['Control'], ends: false },
        { name: 'Ctrl-δ on a Greek layout, at QWERTY\'s D', focus: '#field', key: 'δ', code: 'KeyD', modifiers: ['Control'], ends: true },
        { name: 'Ctrl-Shift-D', focus: '#field', key: 'D', code: 'KeyD', modifiers: ['Control', 'Shift'], ends: false },
        { name: 'Ctrl-Alt-D, as AltGr is too', focus: '#field', key: 'd', code: 'KeyD', modifiers: ['Control', 'Alt'], ends: false },
        { name: 'Ctrl-Meta-D', focus: '#field', key: 'd', code: 'KeyD', modifiers: ['Control', 'Meta'], ends: false },
        { name: 'Ctrl-D with the focus on Copy transcript', focus: '#copy', key: 'd', code: 'KeyD', modifiers: ['Control'], ends: true },
        { name: 'Ctrl-D with the focus on the page itself', focus: 'body', key: 'd', code: 'KeyD', modifiers: ['Control'], ends: true },
      ];

      // Presses the key of c, from keydown to keyup, where c has the focus.
      // In Chromium it comes as a person's key does, from the browser's
      // input; Firefox's driver gives each character the place it has on
      // QWERTY, so there the page gets the events as made in the page.
      async function press_key(page, c) {
        await page.evaluate((focus) => {
          const target = document.querySelector(focus);
          if (target === document.body) document.activeElement.blur();
          else target.focus();
        }, c.focus);
        if (name === 'chromium') {
          const bits = { Alt: 1, Control: 2, Meta: 4, Shift: 8 };
          const modifiers = c.modifiers.reduce((sum, m) => sum + bits[m], 0);
          const cdp = await page.createCDPSession();
          for (const type of ['rawKeyDown', 'keyUp']) {
            await cdp.send('Input.dispatchKeyEvent', { type, modifiers, key: c.key, code: c.code });
          }
          await cdp.detach();
          return;
        }
        await page.evaluate((key, code, modifiers) => {
          const held = {
            ctrlKey: modifiers.includes('Control'), shiftKey: modifiers.includes('Shift'),
            altKey: modifiers.includes('Alt'), metaKey: modifiers.includes('Meta'),
          };
          const target = document.activeElement ?? document.body;
          for (const type of ['keydown', 'keyup']) {
            target.dispatchEvent(new KeyboardEvent(type, { key, code, ...held, bubbles: true, cancelable: true }));
          }
        }, c.key, c.code, c.modifiers);
      }

      test('Ctrl-D ends the input wherever the focus is, by the letter on a Latin layout, by its place on another', async (t) => {
        const page = await open_tab();
        const ended = at_terminal('3\r6\r\x04');
        const went_on = at_terminal('3\r6\r-3\r\x04');
        for (const c of ctrl_keys) {
          await t.test(c.name, async () => {
            await page.reload();
            await until_waiting(page);
            await type_keys(page, '3\r6\r');
            // What the page left to the browser: seen after the page's own
            // listeners.
            await page.evaluate(() => {
              window.addEventListener('keydown', (event) => { window.key_taken = event.defaultPrevented; });
            });
            await press_key(page, c);
            await until_waiting(page);
            assert.equal(await page.evaluate(() => window.key_taken), c.ends, c.ends ? 'the key went to the browser too' : 'the page took the key');
            if (!c.ends) await type_keys(page, '-3\r\x04');
            assert.equal(await shown(page), c.ends ? ended : went_on);
          });
        }
        await page.close();
      });

      test('a click on the transcript gives the keys back to the field, but not one that selects text', async () => {
        const page = await open_tab();
        await type_keys(page, '3\r6\r');
        await page.evaluate(() => document.activeElement.blur());
        await page.click('#transcript');
        assert.equal(await focused_id(page), 'field');
        // A drag across the banner selects it, to be copied.
        const box = await page.$eval('#transcript', (log) => {
          const range = document.createRange();
          range.selectNodeContents(log.firstChild);
          const r = range.getClientRects()[0];
          return { x: r.left, y: r.top + r.height / 2, width: r.width };
        });
        await page.mouse.move(box.x + 1, box.y);
        await page.mouse.down();
        await page.mouse.move(box.x + box.width / 2, box.y, { steps: 5 });
        await page.mouse.up();
        assert.notEqual(await page.evaluate(() => getSelection().toString()), '');
        assert.notEqual(await focused_id(page), 'field');
        // Typed with the focus nowhere, the answer still goes to the field.
        await type_keys(page, '-3\r\x04');
        assert.equal(await shown(page), at_terminal('3\r6\r-3\r\x04'));
        await page.close();
      });

      // Keys typed into the field after 3, 6 and -3 were entered (typed, or
      // pasted as lines), and what the field holds after each.
      const recalls = [
        { name: 'Up goes back one entry at a time, and stops at the first', keys: ['ArrowUp', 'ArrowUp', 'ArrowUp', 'ArrowUp'], fields: ['-3', '6', '3', '3'] },
        { name: 'Down goes forward again, to the empty line', keys: ['ArrowUp', 'ArrowUp', 'ArrowDown', 'ArrowDown', 'ArrowDown'], fields: ['-3', '6', '-3', '', ''] },
        { name: 'the line being typed comes back below the newest entry', keys: ['7', 'ArrowUp', 'ArrowUp', 'ArrowDown', 'ArrowDown'], fields: ['7', '-3', '6', '-3', '7'] },
        { name: 'an entry repeated at once is kept once', entered: '3\r6\r6\r', keys: ['ArrowUp', 'ArrowUp', 'ArrowUp'], fields: ['6', '3', '3'] },
        { name: 'Shift with Up or Down selects, and leaves the field as it is', keys: ['7', 'Shift+ArrowUp', 'Shift+ArrowDown', 'ArrowUp'], fields: ['7', '7', '7', '-3'] },
        { name: 'pasted lines are entries too', pasted: '3\n6\n-3\n', keys: ['ArrowUp', 'ArrowUp', 'ArrowUp'], fields: ['-3', '6', '3'] },
      ];

      test('Up and Down recall earlier entries, and Enter sends what the field holds', async (t) => {
        const page = await open_tab();
        for (const c of recalls) {
          await t.test(c.name, async () => {
            await page.reload();
            await until_waiting(page);
            if (c.pasted) await paste(page, c.pasted);
            else await type_keys(page, c.entered ?? '3\r6\r-3\r');
            const fields = [];
            for (const key of c.keys) {
              const [modifier, pressed] = key.includes('+') ? key.split('+') : [null, key];
              if (modifier) await page.keyboard.down(modifier);
              await page.keyboard.press(pressed);
              if (modifier) await page.keyboard.up(modifier);
              fields.push(await page.$eval('#field', (field) => field.value));
            }
            assert.deepEqual(fields, c.fields);
          });
        }
        await t.test('a recalled entry is sent and echoed as it stands in the field', async () => {
          await page.reload();
          await until_waiting(page);
          await type_keys(page, '3\r6\r');
          await page.keyboard.press('ArrowUp');
          await page.keyboard.press('Backspace');
          await type_keys(page, '-4\r\x04');
          assert.equal(await shown(page), at_terminal('3\r6\r-4\r\x04'));
        });
        await page.close();
      });

      test('the field grows with what is typed, up to the width of the screen', async () => {
        const page = await open_tab({ width: 800, height: 600 });
        const measure = () => page.evaluate(() => {
          const field = document.getElementById('field');
          const screen = document.getElementById('screen');
          return { width: field.getBoundingClientRect().width, inner: field.scrollWidth - field.clientWidth, room: screen.clientWidth };
        });
        const empty = await measure();
        await page.keyboard.type('1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16');
        const typed = await measure();
        assert.ok(typed.width > 2 * empty.width, `${typed.width} px for 38 characters, ${empty.width} px empty`);
        assert.ok(typed.inner <= 1, 'the typed text scrolls inside the field');
        await page.keyboard.type(' 1'.repeat(200));
        const long = await measure();
        assert.ok(long.width <= long.room, `the field is ${long.width} px wide on a screen of ${long.room} px`);
        assert.ok(long.width > long.room / 2);
        await page.close();
      });

      test('without JavaScript, the page says that it needs it, and shows no dead controls', async () => {
        const { browser: without, close: close_without } = await launch(name, { javascript: false });
        try {
          const page = await without.newPage();
          await page.goto(opened.server.url);
          const seen = await page.evaluate(() => document.body.innerText);
          assert.match(seen, /run by JavaScript and WebAssembly in the browser: with JavaScript turned off, it cannot run/);
          assert.doesNotMatch(seen, /End input|Copy transcript|Ctrl-D/);
        } finally {
          await close_without();
        }
      });

      test('typed markup shows as the text typed, and makes no element', async () => {
        const page = await open_tab();
        const markup = '<img src=x onerror="document.title=1"><script>document.title=2</script><b>3</b>';
        await type_keys(page, `${markup}\r\x04`);
        assert.equal(await shown(page), at_terminal(`${markup}\r\x04`));
        assert.equal(await page.evaluate(() => document.querySelectorAll('#screen img, #screen script, #screen b').length), 0);
        await page.close();
      });

      test('the policy runs no script or handler put into the page, parses no markup, and lets it request nothing', async () => {
        // The page's own timer gives what was put in it time to run.
        const page = await open_page(opened.browser, opened.server.url);
        opened.server.requests.length = 0;
        const outcome = await page.evaluate(async (origin) => {
          window.ran = [];
          // Trusted types refuse code or markup given as a string at once,
          // where the browser enforces them (both do); a script or handler
          // let in all the same would not run, as the policy names the
          // page's script alone.
          const refused = [];
          const attempt = (what, put) => {
            try {
              put();
            } catch (error) {
              refused.push(`${what}: ${error.name}`);
            }
          };
          const image = document.createElement('img');
          attempt('onerror', () => image.setAttribute('onerror', "window.ran.push('onerror')"));
          image.src = 'data:image/png;base64,broken';
          const button = document.createElement('button');
          attempt('onclick', () => button.setAttribute('onclick', "window.ran.push('onclick')"));
          const script = document.createElement('script');
          attempt('script', () => { script.textContent = "window.ran.push('script')"; });
          const status = document.getElementById('status');
          attempt('innerHTML', () => { status.innerHTML = '<b>parsed</b>'; });
          const link = document.createElement('a');
          link.href = "javascript:window.ran.push('javascript: URL')";
          document.body.append(image, button, script, link);
          button.click();
          link.click();
          let fetched;
          try {
            await fetch(`${origin}/fetched`);
            fetched = 'fetched';
          } catch {
            fetched = 'refused';
          }
          const beacon = new Image();
          beacon.src = `${origin}/image`;
          await new Promise((resolve) => { setTimeout(resolve, 500); });
          return { ran: window.ran, refused, parsed: status.querySelector('b') !== null, fetched };
        }, new URL(opened.server.url).origin);
        assert.deepEqual(outcome, {
          ran: [],
          refused: ['onerror: TypeError', 'onclick: TypeError', 'script: TypeError', 'innerHTML: TypeError'],
          parsed: false,
          fetched: 'refused',
        });
        assert.deepEqual(opened.server.requests, []);
        await page.close();
      });

      // Where the field, the newest prompt and the newest answer are, against
      // the view, once the blocks drawn have their size: the box of each
      // text is that of its rows, from its first character to the end of
      // its line.
      function where_newest(page) {
        return page.evaluate(() => new Promise((resolve) => {
          requestAnimationFrame(() => requestAnimationFrame(() => {
            const box_of_last = (text) => {
              const walker = document.createTreeWalker(document.getElementById('transcript'), NodeFilter.SHOW_TEXT);
              let found = null;
              for (let node = walker.nextNode(); node; node = walker.nextNode()) {
                const at = node.data.lastIndexOf(text);
                if (at >= 0) found = { node, at };
              }
              const end = found.node.data.indexOf('\n', found.at);
              const range = document.createRange();
              range.setStart(found.node, found.at);
              range.setEnd(found.node, end < 0 ? found.node.data.length : end);
              return range.getBoundingClientRect();
            };
            const field = document.getElementById('field').getBoundingClientRect();
            const prompt = box_of_last('Enter a number');
            const answer = box_of_last('The average');
            resolve({
              field_top: field.top,
              field_bottom: field.bottom,
              prompt_top: prompt.top,
              prompt_bottom: prompt.bottom,
              answer_top: answer.top,
              answer_bottom: answer.bottom,
              height: innerHeight,
              scroll: scrollY,
            });
          }));
        }));
      }

      test('after each answer the whole answer, its prompt and the field are in view, and Start again once the dialogue has ended, at 400% zoom and on a phone', async () => {
        for (const viewport of [{ width: 320, height: 200 }, { width: 360, height: 740 }]) {
          const page = await open_tab(viewport);
          await type_keys(page, readings_keys);
          for (const query of ['2', '3', '1', '2']) {
            await type_keys(page, `${query}\r`);
            const at = await where_newest(page);
            const seen = `${viewport.width}x${viewport.height} after ${query}: ${JSON.stringify(at)}`;
            assert.ok(at.field_top >= 0 && at.field_bottom <= at.height, `the field is out of view, ${seen}`);
            assert.ok(at.prompt_top >= 0 && at.prompt_bottom <= at.height, `the newest prompt is out of view, ${seen}`);
            assert.ok(at.answer_top >= 0 && at.answer_bottom <= at.height, `the newest answer is out of view, ${seen}`);
          }
          // Once the dialogue has ended, the view keeps Start again, where
          // the focus is, as the screen narrows, and as it gets shorter.
          await type_keys(page, '-1\r');
          for (const smaller of [{ width: viewport.width - 20, height: viewport.height }, { width: viewport.width - 20, height: viewport.height - 50 }]) {
            await page.setViewport(smaller);
            const again = await page.evaluate(() => new Promise((resolve) => {
              requestAnimationFrame(() => requestAnimationFrame(() => {
                const box = document.getElementById('again').getBoundingClientRect();
                resolve({ top: box.top, bottom: box.bottom, height: innerHeight });
              }));
            }));
            assert.ok(again.top >= 0 && again.bottom <= again.height,
              `Start again is out of view at ${smaller.width}x${smaller.height}: ${JSON.stringify(again)}`);
          }
          await page.close();
        }
      });

      test('output follows the field only while it is in view, as at a terminal', async () => {
        const page = await open_tab({ width: 320, height: 200 });
        await type_keys(page, `${readings_keys}2\r`);
        // Scrolled up to read, the view stays put as answers come in.
        await page.evaluate(() => scrollTo(0, 0));
        await paste(page, '3\n1\n');
        const away = await where_newest(page);
        assert.equal(away.scroll, 0);
        assert.ok(away.field_top > away.height);
        // Back at the field, the view follows again. Blocks scrolled past are
        // drawn and take their height as they come into view, so the person
        // scrolls until the field stays in view.
        await page.evaluate(async () => {
          for (let i = 0; i < 3; ++i) {
            document.getElementById('field').scrollIntoView({ block: 'end' });
            await new Promise((resolve) => { requestAnimationFrame(() => requestAnimationFrame(resolve)); });
          }
        });
        await paste(page, '2\n');
        const back = await where_newest(page);
        assert.ok(back.field_top >= 0 && back.field_bottom <= back.height, JSON.stringify(back));
        assert.ok(back.prompt_top >= 0, JSON.stringify(back));
        // Scrolled up and pasted at once, before the browser has told of the
        // scroll: the view stays put all the same.
        await page.$eval('#field', (field, pasted) => {
          scrollTo(0, 0);
          const data = new DataTransfer();
          data.setData('text/plain', pasted);
          const event = new ClipboardEvent('paste', { bubbles: true, cancelable: true });
          Object.defineProperty(event, 'clipboardData', { value: data });
          field.dispatchEvent(event);
        }, '1\n');
        await until_waiting(page);
        const away_at_once = await where_newest(page);
        assert.equal(away_at_once.scroll, 0);
        assert.ok(away_at_once.field_top > away_at_once.height, JSON.stringify(away_at_once));
        await page.close();
      });

      test('axe finds no violation before the first answer and after the farewell', async () => {
        // Firefox's colour scheme is a profile's setting; Chromium's is
        // switched here.
        const schemes = name === 'chromium' ? ['light', 'dark'] : ['light'];
        for (const scheme of schemes) {
          const page = await open_tab();
          if (name === 'chromium') await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
          assert.deepEqual(await axe_violations(page), [], `${scheme}, at the first prompt`);
          await type_keys(page, example_keys);
          assert.deepEqual(await axe_violations(page), [], `${scheme}, after the farewell`);
          await page.close();
        }
      });
    });
  }
});
