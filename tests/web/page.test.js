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
const { describe, test } = require('node:test');
const zlib = require('node:zlib');

const { browsers_with_webkit, launch } = require('./browsers.js');
const {
  click, focused_id, let_time_pass, open_for_tests, open_page, page_url_on_disk, paste, set_clock, shown, source_dir, type_keys,
  until_told, until_waiting,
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
const session_ended = 'The session has ended: Enter or Start again begins a new one.';

// Sessions typed key by key, each compared with the terminal's. Carriage
// return is Enter and 0x04 is Ctrl-D; end_by clicks the End session button
// at the end instead, as the terminal gets Ctrl-D.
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
  { name: 'End session at a reading', keys: '3\r6\r-3\r7\r', end_by: '#end' },
  { name: 'End session at a query', keys: `${readings_keys}3\r`, end_by: '#end' },
  // With text in the field, End session hands it over and ends the input,
  // as two Ctrl-Ds do at a terminal.
  { name: 'End session with a reading still in the field', keys: '3\r6\r-3', end_by: '#end', at_terminal: '3\r6\r-3\x04\x04' },
  { name: 'End session with a query still in the field', keys: `${readings_keys}2`, end_by: '#end', at_terminal: `${readings_keys}2\x04\x04` },
  { name: 'End session with two answers still in the field', keys: '3\r6 -3', end_by: '#end', at_terminal: '3\r6 -3\x04\x04' },
];

// The page's policy refuses a script element added to it; evaluated by the
// driver (CDP or BiDi), axe runs in the page all the same.
async function axe_violations(page) {
  await page.evaluate(axe_source);
  const results = await page.evaluate(() => window.axe.run());
  return results.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
}

// The README's picture, docs/web-page.png, is Chromium's screenshot of the
// ended example session, with the words the page showed then kept in the
// picture's own text chunk. A page whose words have changed since fails
// here, whatever the fonts draw, until the picture is made again by:
//
//   TEMPERATURE_PICTURE=write node --test --test-name-pattern=picture tests/web/page.test.js
const picture_file = path.join(source_dir, 'docs/web-page.png');
// An iTXt chunk's data: the keyword, then the ends of the keyword, of an
// uncompressed text's flag and method (both 0), of an empty language tag
// and of an empty translated keyword, then the text in UTF-8.
const picture_text_start = Buffer.from('Description\0\0\0\0\0', 'latin1');

// The words a sighted person sees on the page, line by line: its text, less
// what is clipped out of sight for a screen reader alone, and less the empty
// lines that the layout's blocks put between. Hides what is clipped, so it
// is called last.
async function words_seen(page) {
  const text = await page.evaluate(() => {
    for (const element of document.querySelectorAll('body *')) {
      if (getComputedStyle(element).clipPath !== 'none') element.style.display = 'none';
    }
    return document.body.innerText;
  });
  return text.split('\n').map((line) => line.trimEnd()).filter((line) => line !== '').join('\n');
}

// The PNG picture with text put in an iTXt chunk after its header chunk.
function with_text(picture, text) {
  const data = Buffer.concat([picture_text_start, Buffer.from(text, 'utf8')]);
  const chunk = Buffer.alloc(data.length + 12);
  chunk.writeUInt32BE(data.length, 0);
  chunk.write('iTXt', 4, 'latin1');
  data.copy(chunk, 8);
  chunk.writeUInt32BE(zlib.crc32(chunk.subarray(4, 8 + data.length)), 8 + data.length);
  const header_end = 8 + 12 + picture.readUInt32BE(8);
  return Buffer.concat([picture.subarray(0, header_end), chunk, picture.subarray(header_end)]);
}

// The text of the PNG picture's iTXt chunk put there by with_text, or null.
function text_of(picture) {
  for (let at = 8; at + 12 <= picture.length; at += 12 + picture.readUInt32BE(at)) {
    const data = picture.subarray(at + 8, at + 8 + picture.readUInt32BE(at));
    const starts_right = data.subarray(0, picture_text_start.length).equals(picture_text_start);
    if (picture.toString('latin1', at + 4, at + 8) === 'iTXt' && starts_right) {
      return data.subarray(picture_text_start.length).toString('utf8');
    }
  }
  return null;
}

// Leaves the page's screenshot once the session has ended and the page has
// done all it set out to do; in Chromium, checks the README's picture
// against it, or with TEMPERATURE_PICTURE=write makes the picture of it.
async function check_picture(page, name) {
  await let_time_pass(page);
  await page.evaluate(() => new Promise((drawn) => { requestAnimationFrame(() => requestAnimationFrame(drawn)); }));
  fs.mkdirSync(screenshots, { recursive: true });
  const screenshot = Buffer.from(await page.screenshot({ path: path.join(screenshots, `${name}-example-session.png`) }));
  if (name !== 'chromium') return;
  const words = await words_seen(page);
  if (process.env.TEMPERATURE_PICTURE === 'write') fs.writeFileSync(picture_file, with_text(screenshot, words));
  assert.equal(text_of(fs.readFileSync(picture_file)), words,
    'docs/web-page.png shows other words than the page: make it again as tests/web/page.test.js says');
}

describe('the page', { concurrency: true }, () => {
  for (const name of browsers_with_webkit) {
    describe(name, { concurrency: 1 }, () => {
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
            // The keys stay the person's, in the field, also once the page
            // has told that the session has ended.
            await until_told(page, session_ended);
            assert.equal(await focused_id(page), 'field');
          });
        }
        await page.close();
      });

      test('opened from disk, it runs the example session, as the README\'s picture shows it', async () => {
        const page = await open_tab({ width: 520, height: 860 }, page_url_on_disk);
        await type_keys(page, example_keys);
        assert.equal(await shown(page), at_terminal(example_keys));
        await check_picture(page, name);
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

      // Copy transcript and Save transcript pressed, what each took: the text
      // copied, and the file saved, its name and its text.
      async function copy_and_save(page) {
        await page.evaluate(() => {
          window.taken = {};
          Object.defineProperty(navigator, 'clipboard', {
            value: { writeText: (text) => { window.taken.copied = text; return Promise.resolve(); } },
          });
          URL.createObjectURL = (blob) => { window.taken.blob = blob; return 'blob:saved'; };
          HTMLAnchorElement.prototype.click = function save() { window.taken.name = this.download; };
        });
        await page.click('#copy');
        await page.click('#save');
        return page.evaluate(async () => ({ ...window.taken, blob: await window.taken.blob.text() }));
      }

      test('the transcript is copied and saved as shown, its open line too', async () => {
        const page = await open_tab();
        // At a prompt, the transcript's last line is still open.
        await type_keys(page, readings_keys);
        const taken = await copy_and_save(page);
        const transcript = await shown(page);
        assert.ok(transcript.endsWith('enter a negative number to exit: '));
        assert.equal(taken.copied, transcript);
        assert.equal(taken.blob, transcript);
        assert.equal(taken.name, 'temperature-calculator-session.txt');
        await page.close();
      });

      // Keeps, as window.told, each message the status shows from now on,
      // and as window.said, each announcement given a screen reader.
      function watch_told(page) {
        return page.evaluate(() => {
          window.told = [];
          window.said = [];
          new MutationObserver((changes) => {
            for (const change of changes) if (change.addedNodes.length > 0) window.told.push(change.target.textContent);
          }).observe(document.getElementById('status'), { childList: true });
          new MutationObserver((changes) => {
            for (const change of changes) for (const node of change.addedNodes) window.said.push(node.textContent);
          }).observe(document.getElementById('announcements'), { childList: true });
        });
      }

      // Copy transcript pressed twice, with the clipboard's writing allowed
      // or refused: each press shows its message in the status and says it
      // again, in text not the same as the one before, which a screen reader
      // would take for the same message given twice; white space apart,
      // which is not said.
      const copies = [
        {
          name: 'copied',
          refused: false,
          told: ['Transcript copied.', 'Transcript copied.'], status: 'Transcript copied.', selected: '',
        },
        {
          name: 'refused by the browser, the transcript is selected to be copied by hand',
          refused: true,
          told: ['Transcript selected: copy it with Ctrl-C.', 'Transcript selected: copy it with Ctrl-C.'],
          status: 'Transcript selected: copy it with Ctrl-C.', selected: `${banner_and_first_prompt}3\n\nDay 1 - High: `,
        },
      ];

      test('each press of Copy transcript is told, as the transcript is copied or selected', async (t) => {
        const page = await open_tab();
        for (const c of copies) {
          await t.test(c.name, async () => {
            await page.reload();
            await until_waiting(page);
            await page.evaluate((refused) => {
              Object.defineProperty(navigator, 'clipboard', {
                value: { writeText: () => (refused ? Promise.reject(new DOMException('refused', 'NotAllowedError')) : Promise.resolve()) },
              });
            }, c.refused);
            await type_keys(page, '3\r');
            await watch_told(page);
            await page.click('#copy');
            await page.waitForFunction(() => window.told.length === 1);
            await page.click('#copy');
            await page.waitForFunction(() => window.told.length === 2);
            const said = await page.evaluate(() => window.said);
            assert.deepEqual(said.map((text) => text.trim()), c.told);
            assert.notEqual(said[0], said[1], 'said in the same text twice');
            assert.deepEqual(await page.evaluate(() => ({
              told: window.told,
              status: document.getElementById('status').textContent,
              selected: getSelection().toString(),
            })), { told: c.told, status: c.status, selected: c.selected });
          });
        }
        await page.close();
      });

      // What a screen reader reading the page finds of the status: before a
      // message, nothing (Orca would say "statusbar" for an empty status),
      // and then its text. Chromium's tree alone: Firefox's driver gives
      // none.
      if (name === 'chromium') {
        test('the status, while empty, is nothing a screen reader names; its message is read as text', async () => {
          const page = await open_tab();
          const roles_and_names = async () => {
            const walk = (node) => [`${node.role} ${node.name}`, ...(node.children ?? []).flatMap(walk)];
            return walk(await page.accessibility.snapshot({ interestingOnly: false }));
          };
          assert.deepEqual((await roles_and_names()).filter((node) => node.startsWith('status')), []);
          await page.evaluate(() => {
            Object.defineProperty(navigator, 'clipboard', { value: { writeText: () => Promise.resolve() } });
          });
          await page.click('#copy');
          await page.waitForFunction(() => document.getElementById('status').textContent !== '');
          const after = await roles_and_names();
          assert.deepEqual(after.filter((node) => node.startsWith('status')), []);
          assert.ok(after.includes('StaticText Transcript copied.'), after.join(', '));
          await page.close();
        });
      }

      describe('copy and save after Start again', () => {
        test('Copy transcript and Save transcript hold only the session shown', async () => {
          const page = await open_tab();
          // Pasted, as typed keys would hold the focus back for a pause.
          await paste(page, `${readings_keys.replaceAll('\r', '\n')}2\n-1\n`);
          await click(page, '#again');
          await type_keys(page, '3\r');
          const taken = await copy_and_save(page);
          const session = `${banner_and_first_prompt}3

Day 1 - High: `;
          assert.equal(await shown(page), session);
          assert.equal(taken.copied, session);
          assert.equal(taken.blob, session);
          await page.close();
        });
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
      // is, the longer the page waits to say that the session has ended, at
      // about 12 characters a second.
      const farewells = [
        { name: 'Ctrl-D at a low', keys: '\x04', farewell: '\nGoodbye!\n' },
        { name: 'a low handed over by Ctrl-D, then Ctrl-D', keys: '-3\x04\x04', farewell: 'Day 2 - High: \nGoodbye!\n' },
      ];

      test('each answer is said, and the end is told once the farewell has been said', async (t) => {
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
          new MutationObserver(() => { window.told_at = performance.now(); })
            .observe(document.getElementById('status'), { childList: true });
        });
        for (const c of farewells) {
          await t.test(c.name, async () => {
            await type_keys(page, '3\r6\r');
            const answers = await page.evaluate(() => window.said.slice(-2).map(({ text }) => text));
            assert.deepEqual(answers, ['\nDay 1 - High: ', 'Day 1 - Low: ']);
            await type_keys(page, c.keys);
            await until_told(page, session_ended);
            const { said, told_at } = await page.evaluate(() => ({ said: window.said, told_at: window.told_at }));
            // The end is said after the farewell.
            const farewell = said.at(-2);
            assert.deepEqual(said.slice(-2).map(({ text }) => text), [c.farewell, session_ended]);
            // A timer fires no sooner than it is due; the farewell is noted a
            // moment after its timer is set.
            const due = 600 + 80 * c.farewell.length;
            assert.ok(told_at - farewell.at >= due - 20, `the end was told ${told_at - farewell.at} ms after the farewell, before ${due} ms`);
            await click(page, '#again');
          });
        }
        await page.close();
      });

      // What is done once a session has ended by Ctrl-D at the first low, as
      // steps: keys typed (carriage return is Enter, 0x04 Ctrl-D), a pause
      // longer than any of the page's own timers, Start again pressed, or a
      // paste. Without a pause, the steps come while the farewell is being
      // said. Then time passes, and the page shows what is listed: the
      // transcript, the field, each message the status gave and what it
      // holds, and whether each Ctrl-D after the end was kept from the
      // browser. The focus stays in the field throughout.
      const ended_at_a_low = `${banner_and_first_prompt}3

Day 1 - High: 6
Day 1 - Low: 
Goodbye!
`;
      const a_day_count_refused = `${banner_and_first_prompt}456

Invalid entry, please enter a number between 3 and 10, inclusive: `;
      const pause = { pause: true };
      const after_the_end = [
        {
          name: 'digits typed with pauses longer than the page\'s own, then Enter: the next session takes the line',
          steps: ['4', pause, '5', pause, '6', pause, '\r'],
          shown: a_day_count_refused, field: '', told: [session_ended], status: '',
        },
        {
          name: 'an Enter during the farewell: the next session takes the line, and the key after it stays in the field',
          steps: ['456\r7'],
          shown: a_day_count_refused, field: '7', told: [], status: '',
        },
        {
          name: 'letters typed after the end, then Enter',
          steps: [pause, 'abc', pause, '\r'],
          shown: `${banner_and_first_prompt}abc

Invalid entry, please enter a number between 3 and 10, inclusive: `,
          field: '', told: [session_ended], status: '',
        },
        {
          name: 'an empty Enter after the end begins a new session, as Start again does',
          steps: [pause, '\r'],
          shown: banner_and_first_prompt, field: '', told: [session_ended], status: '',
        },
        {
          name: 'Ctrl-D after the end, with text typed and without, is the page\'s, and each press tells that the session has ended',
          steps: ['\x04', pause, '12', '\x04'],
          shown: ended_at_a_low, field: '12', told: [session_ended, session_ended, session_ended], status: session_ended,
          ctrl_d_taken: [true, true],
        },
        {
          name: 'Start again pressed before the farewell has been said: the new session is left as it is once time passes',
          steps: [{ click: '#again' }],
          shown: banner_and_first_prompt, field: '', told: [], status: '',
        },
        {
          name: 'Start again keeps what was typed after the end in the field',
          steps: ['12', pause, { click: '#again' }],
          shown: banner_and_first_prompt, field: '12', told: [session_ended], status: '',
        },
        {
          name: 'lines pasted after the end are refused in words',
          steps: [pause, { paste: '4\n5\n' }],
          shown: ended_at_a_low, field: '',
          told: [session_ended, 'The session has ended: the pasted lines were not entered.'],
          status: 'The session has ended: the pasted lines were not entered.',
        },
      ];

      test('after the end, the keys stay the person\'s: each Enter is the next session\'s, each Ctrl-D told, whatever the timing', async (t) => {
        // The page's timers wait until the test lets their time pass.
        const page = await open_page(opened.browser, opened.server.url, undefined, { clock: 'held' });
        for (const c of after_the_end) {
          await t.test(c.name, async () => {
            await page.reload();
            await until_waiting(page);
            await type_keys(page, '3\r6\r\x04');
            await watch_told(page);
            await page.evaluate(() => {
              window.ctrl_d_taken = [];
              addEventListener('keydown', (event) => {
                if (event.ctrlKey && event.code === 'KeyD') window.ctrl_d_taken.push(event.defaultPrevented);
              });
            });
            for (const step of c.steps) {
              if (step.pause) await let_time_pass(page);
              else if (step.click) await click(page, step.click);
              else if (step.paste) await paste(page, step.paste);
              else await type_keys(page, step);
              assert.equal(await focused_id(page), 'field', `after ${JSON.stringify(step)}`);
            }
            await let_time_pass(page);
            await until_waiting(page);
            assert.deepEqual(await page.evaluate(() => ({
              shown: document.getElementById('transcript').textContent,
              field: document.getElementById('field').value,
              told: window.told,
              status: document.getElementById('status').textContent,
              ctrl_d_taken: window.ctrl_d_taken,
              focus: document.activeElement?.id,
            })), {
              shown: c.shown, field: c.field, told: c.told, status: c.status, ctrl_d_taken: c.ctrl_d_taken ?? [],
              focus: 'field',
            });
          });
        }
        await page.close();
      });

      test('lines, Ctrl-D and lines typed ahead of the program: the lines and the end are the session\'s, those after the next session\'s', async () => {
        const page = await open_tab();
        // All in one task, before the program has read the first line.
        await page.$eval('#field', (field) => {
          for (const line of ['3', '6', '-3']) {
            field.value = line;
            field.form.requestSubmit();
          }
          field.dispatchEvent(new KeyboardEvent('keydown', { key: 'd', code: 'KeyD', ctrlKey: true, bubbles: true, cancelable: true }));
          for (const line of ['', '456', 'x']) {
            field.value = line;
            field.form.requestSubmit();
          }
        });
        await page.waitForFunction((wanted) => document.getElementById('transcript').textContent === wanted, {},
          `${banner_and_first_prompt}456
x

Invalid entry, please enter a number between 3 and 10, inclusive: 
Invalid entry, please enter a number between 3 and 10, inclusive: `);
        assert.equal(await focused_id(page), 'field');
        await page.close();
      });

      // Keys pressed at the second reading, on each layout with each set of
      // modifiers held, where the focus is: key is what the layout writes
      // for the key, code the key's place (where QWERTY has that letter);
      // ends tells whether the input ends there. AltGraph is AltGr as Linux
      // and macOS report it, a state of its own beside Ctrl; Windows
      // reports it as Ctrl with Alt.
      const ctrl_keys = [
        { name: 'QWERTY: Ctrl-D', focus: '#field', key: 'd', code: 'KeyD', modifiers: ['Control'], ends: true },
        { name: 'QWERTY with Caps Lock on: Ctrl-D', focus: '#field', key: 'D', code: 'KeyD', modifiers: ['Control'], ends: true },
        { name: 'QWERTY: Ctrl-Shift-D', focus: '#field', key: 'D', code: 'KeyD', modifiers: ['Control', 'Shift'], ends: false },
        { name: 'QWERTY: Ctrl-Alt-D', focus: '#field', key: 'd', code: 'KeyD', modifiers: ['Control', 'Alt'], ends: false },
        { name: 'QWERTY: Ctrl-Meta-D', focus: '#field', key: 'd', code: 'KeyD', modifiers: ['Control', 'Meta'], ends: false },
        { name: 'Dvorak: Ctrl-D, at QWERTY\'s H', focus: '#field', key: 'd', code: 'KeyH', modifiers: ['Control'], ends: true },
        { name: 'Dvorak: Ctrl-E, at QWERTY\'s D', focus: '#field', key: 'e', code: 'KeyD', modifiers: ['Control'], ends: false },
        { name: 'German: Ctrl-D', focus: '#field', key: 'd', code: 'KeyD', modifiers: ['Control'], ends: true },
        { name: 'German: Ctrl-AltGr-D, which writes ð', focus: '#field', key: 'ð', code: 'KeyD', modifiers: ['Control', 'AltGraph'], ends: false },
        { name: 'German on Windows: Ctrl-AltGr-D, as Ctrl with Alt', focus: '#field', key: 'ð', code: 'KeyD', modifiers: ['Control', 'Alt'], ends: false },
        { name: 'French: Ctrl-D', focus: '#field', key: 'd', code: 'KeyD', modifiers: ['Control'], ends: true },
        { name: 'French: Ctrl-AltGr-D, which writes ð', focus: '#field', key: 'ð', code: 'KeyD', modifiers: ['Control', 'AltGraph'], ends: false },
        { name: 'Russian: Ctrl-в, at QWERTY\'s D', focus: '#field', key: 'в', code: 'KeyD', modifiers: ['Control'], ends: true },
        { name: 'Russian: Ctrl-Shift-В, at QWERTY\'s D', focus: '#field', key: 'В', code: 'KeyD', modifiers: ['Control', 'Shift'], ends: false },
        { name: 'Russian: Ctrl-ы, at QWERTY\'s S', focus: '#field', key: 'ы', code: 'KeyS', modifiers: ['Control'], ends: false },
        { name: 'Greek: Ctrl-δ, at QWERTY\'s D', focus: '#field', key: 'δ', code: 'KeyD', modifiers: ['Control'], ends: true },
        { name: 'Greek: Ctrl-AltGr at QWERTY\'s D, which writes ↓', focus: '#field', key: '↓', code: 'KeyD', modifiers: ['Control', 'AltGraph'], ends: false },
        { name: 'QWERTY: Ctrl-D with the focus on Copy transcript', focus: '#copy', key: 'd', code: 'KeyD', modifiers: ['Control'], ends: true },
        { name: 'QWERTY: Ctrl-D with the focus on the page itself', focus: 'body', key: 'd', code: 'KeyD', modifiers: ['Control'], ends: true },
        { name: 'Greek: Ctrl-AltGr at QWERTY\'s D with the focus on the page itself', focus: 'body', key: '↓', code: 'KeyD', modifiers: ['Control', 'AltGraph'], ends: false },
      ];

      // Presses the key of c, from keydown to keyup, where c has the focus.
      // In Chromium it comes as a person's key does, from the browser's
      // input, but for AltGr, which its input has no flag for; Firefox's
      // driver gives each character the place it has on QWERTY, so there
      // the page gets the events as made in the page.
      async function press_key(page, c) {
        await page.evaluate((focus) => {
          const target = document.querySelector(focus);
          if (target === document.body) document.activeElement.blur();
          else target.focus();
        }, c.focus);
        if (name === 'chromium' && !c.modifiers.includes('AltGraph')) {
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
            modifierAltGraph: modifiers.includes('AltGraph'),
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
        // WebKit's KeyboardEvent takes no AltGr: its rows cannot be made
        // there.
        const made = name === 'webkit' ? ctrl_keys.filter((c) => !c.modifiers.includes('AltGraph')) : ctrl_keys;
        for (const c of made) {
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

      // Presses each key, a modifier before a + held with it, and returns
      // what the field holds after each; after an Enter, once the program
      // waits again.
      async function press_in_field(page, keys) {
        const fields = [];
        for (const key of keys) {
          const [modifier, pressed] = key.includes('+') ? key.split('+') : [null, key];
          if (modifier) await page.keyboard.down(modifier);
          await page.keyboard.press(pressed);
          if (modifier) await page.keyboard.up(modifier);
          if (pressed === 'Enter') await until_waiting(page);
          fields.push(await page.$eval('#field', (field) => field.value));
        }
        return fields;
      }

      test('Up and Down recall earlier entries, and Enter sends what the field holds', async (t) => {
        const page = await open_tab();
        for (const c of recalls) {
          await t.test(c.name, async () => {
            await page.reload();
            await until_waiting(page);
            if (c.pasted) await paste(page, c.pasted);
            else await type_keys(page, c.entered ?? '3\r6\r-3\r');
            assert.deepEqual(await press_in_field(page, c.keys), c.fields);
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

      describe('history', () => {
        // Lines entered (3, 6 and -3, pasted), keys pressed then, and what
        // the field holds after each.
        const recalls_at_the_edges = [
          { name: 'an empty line is not an entry', entered: '3\n6\n\n', keys: ['ArrowUp', 'ArrowUp'], fields: ['6', '3'] },
          {
            name: 'an entry recalled and entered again, as it repeats the last, is the one Up brings next',
            keys: ['ArrowUp', 'Enter', 'ArrowUp', 'ArrowUp'], fields: ['-3', '', '-3', '6'],
          },
          {
            name: 'an entry recalled further back and entered is the newest',
            keys: ['ArrowUp', 'ArrowUp', 'Enter', 'ArrowUp', 'ArrowUp'], fields: ['-3', '6', '', '6', '-3'],
          },
          {
            name: 'Down after Up past the first entry goes on from the first',
            keys: ['ArrowUp', 'ArrowUp', 'ArrowUp', 'ArrowUp', 'ArrowUp', 'ArrowDown', 'ArrowDown'], fields: ['-3', '6', '3', '3', '3', '6', '-3'],
          },
          {
            name: 'Up after Down past the newest entry brings the newest',
            keys: ['ArrowDown', 'ArrowDown', 'ArrowUp', 'ArrowUp'], fields: ['', '', '-3', '6'],
          },
        ];

        test('Up and Down at the history\'s edges', async (t) => {
          const page = await open_tab();
          for (const c of recalls_at_the_edges) {
            await t.test(c.name, async () => {
              await page.reload();
              await until_waiting(page);
              await page.evaluate(() => {
                window.errors = [];
                addEventListener('error', (error) => window.errors.push(error.message));
              });
              await paste(page, c.entered ?? '3\n6\n-3\n');
              assert.deepEqual(await press_in_field(page, c.keys), c.fields);
              assert.deepEqual(await page.evaluate(() => window.errors), []);
            });
          }
          await page.close();
        });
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
          assert.doesNotMatch(seen, /End session|Copy transcript|Ctrl-D/);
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
              // WebKit gives a range that begins a line a box of no width at
              // the end of the row before, where no text is.
              const rows = [...range.getClientRects()].filter((row) => row.width > 0);
              return { top: Math.min(...rows.map((row) => row.top)), bottom: Math.max(...rows.map((row) => row.bottom)) };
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

      test('after each answer the whole answer, its prompt and the field are in view, and the field and Start again once the session has ended, at 400% zoom and on a phone', async () => {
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
          // Once the session has ended, the view keeps the field, where the
          // focus stays, and Start again below it, at once, as the screen
          // narrows, and as it gets shorter.
          await type_keys(page, '-1\r');
          for (const smaller of [viewport, { width: viewport.width - 20, height: viewport.height }, { width: viewport.width - 20, height: viewport.height - 50 }]) {
            await page.setViewport(smaller);
            const boxes = await page.evaluate(() => new Promise((resolve) => {
              requestAnimationFrame(() => requestAnimationFrame(() => {
                const box = (id) => {
                  const { top, bottom } = document.getElementById(id).getBoundingClientRect();
                  return { top, bottom };
                };
                resolve({ field: box('field'), again: box('again'), height: innerHeight });
              }));
            }));
            for (const id of ['field', 'again']) {
              assert.ok(boxes[id].top >= 0 && boxes[id].bottom <= boxes.height,
                `#${id} is out of view at ${smaller.width}x${smaller.height}: ${JSON.stringify(boxes)}`);
            }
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
        // scroll: the view stays put all the same. The scroll is made as the
        // paste event sets out, in its task.
        await page.evaluate(() => addEventListener('paste', () => scrollTo(0, 0), { capture: true, once: true }));
        await paste(page, '1\n');
        const away_at_once = await where_newest(page);
        assert.equal(away_at_once.scroll, 0);
        assert.ok(away_at_once.field_top > away_at_once.height, JSON.stringify(away_at_once));
        await page.close();
      });

      test('the view keeps following when what stands above the field grows by itself, as a block drawn taller than reckoned does', async () => {
        const page = await open_tab({ width: 320, height: 200 });
        await type_keys(page, `${readings_keys}2\r`);
        // In one task, the heading grows, which pushes the field out of view
        // with no scroll, and a query is pasted before the browser has told
        // of anything: the heading grows as the paste event sets out.
        // Chromium and Firefox anchor the view to what it shows; WebKit does
        // not, and there the page must.
        await page.evaluate(() => addEventListener('paste', () => {
          document.querySelector('h1').style.paddingTop = '400px';
        }, { capture: true, once: true }));
        await paste(page, '3\n');
        const at = await where_newest(page);
        assert.ok(at.field_top >= 0 && at.field_bottom <= at.height, JSON.stringify(at));
        assert.ok(at.prompt_top >= 0, JSON.stringify(at));
        await page.close();
      });

      describe('the view', () => {
        // Views a person meets the page in, in CSS pixels: a window of 1280
        // by 1024 at 400% zoom and a shorter one, a phone, a window at 200%,
        // a desktop; and a window at 400% made taller, or narrower: in WebKit
        // as narrow as WebKitGTK's window can be.
        const narrowest = name === 'webkit' ? 300 : 280;
        const views = {
          zoom_400: { width: 320, height: 256 },
          zoom_400_short: { width: 320, height: 200 },
          phone: { width: 360, height: 640 },
          zoom_200: { width: 640, height: 480 },
          desktop: { width: 1280, height: 800 },
          zoom_400_taller: { width: 320, height: 600 },
          zoom_400_narrower: { width: narrowest, height: 256 },
        };

        // Sessions in steps, each typed (keys, Enter as a line feed) or
        // pasted. After a paste of several queries, the newest answer is
        // the last of them, given literally.
        const sessions = {
          typed: ['3\n', '6\n', '-3 7 -5 9\n', '-4\n', '2\n', '3\n', '1\n'].map((keys) => ({ keys })),
          pasted: [
            { pasted: '3\n6\n-3\n7\n-5\n9\n-4\n' },
            { pasted: '2\n3\n1\n', answer: 'The average temperature up to day 1 is: 1.50' },
            { keys: '2\n' },
            { pasted: '3\n2\n', answer: 'The average temperature up to day 2 is: 1.25' },
            { keys: '3\n' },
            { pasted: '1\n', answer: 'The average temperature up to day 1 is: 1.50' },
          ],
        };
        // The dialogue's end, after which Start again has the focus. The
        // focus waits for a pause in the keys, on the browser's clock.
        const end = { keys: '-1\n' };

        // Each session in a view, or in views one after another: from the
        // step given, the view has the size given; some go on to the end.
        const paths = [
          { session: 'typed', views: [[0, views.zoom_400_short]] },
          { session: 'pasted', views: [[0, views.zoom_400_short]] },
          { session: 'typed', views: [[0, views.zoom_400], [5, views.zoom_400_taller], [7, views.zoom_400_short]] },
          { session: 'typed', views: [[0, views.zoom_400], [2, views.zoom_400_narrower], [4, views.zoom_400]] },
          { session: 'pasted', views: [[0, views.zoom_200], [2, views.zoom_400_short], [4, views.zoom_200]] },
          { session: 'typed', views: [[0, views.desktop], [2, views.zoom_400], [5, views.phone]] },
          { session: 'pasted', views: [[0, views.phone], [1, views.desktop], [3, views.zoom_400], [5, views.zoom_400_narrower]], ends: true },
        ];
        const size = ({ width, height }) => `${width}x${height}`;

        // Once the page has settled (the view, the focused control and the
        // transcript the same over two frames): where the focused control
        // and the newest output are against the view, and the transcript's
        // length. The newest output runs from the character at newest.from,
        // or from the last newest.answer, past the line feeds there, to the
        // end of the transcript; its box is that of its rows.
        function where_settled(page, newest) {
          return page.evaluate(async ({ from, answer }) => {
            const transcript = document.getElementById('transcript');
            const frame = () => new Promise((resolve) => { requestAnimationFrame(resolve); });
            const state = () => JSON.stringify([
              scrollY, innerHeight, document.activeElement.getBoundingClientRect().bottom, transcript.getBoundingClientRect().height,
            ]);
            for (let seen = '', same = 0, frames = 0; same < 2 && frames < 100; ++frames) {
              await frame();
              const now = state();
              same = now === seen ? same + 1 : 0;
              seen = now;
            }
            const text = transcript.textContent;
            let at = answer ? text.lastIndexOf(answer) : from;
            while (text[at] === '\n') ++at;
            const walker = document.createTreeWalker(transcript, NodeFilter.SHOW_TEXT);
            let node = walker.nextNode();
            for (; at >= node.length; node = walker.nextNode()) at -= node.length;
            const range = document.createRange();
            range.setStart(node, at);
            range.setEnd(transcript, transcript.childNodes.length);
            // As in where_newest(), boxes of no width hold no text.
            const rows = [...range.getClientRects()].filter((row) => row.width > 0);
            const output = { top: Math.min(...rows.map((row) => row.top)), bottom: Math.max(...rows.map((row) => row.bottom)) };
            const control = document.activeElement.getBoundingClientRect();
            // Once the session has ended, Start again is below the field.
            const again = document.getElementById('again');
            const lowest = again.hidden ? control : again.getBoundingClientRect();
            return {
              control: document.activeElement.id,
              control_top: control.top,
              control_bottom: lowest.bottom,
              output_top: output.top,
              output_bottom: output.bottom,
              height: innerHeight,
              scroll: scrollY,
              length: text.length,
            };
          }, newest);
        }

        // The focused control is at the view's bottom edge, but for the room
        // of its focus ring, unless the page is too short to be scrolled
        // there; the newest output is in view whole where it fits above the
        // control.
        function assert_newest_in_view(at, seen) {
          const below = at.height - at.control_bottom;
          if (at.scroll > 0) assert.ok(below >= -1 && below <= 10, `the ${at.control} is not at the bottom edge, ${seen}`);
          else assert.ok(below >= -1 && at.control_top >= 0, `the ${at.control} is out of view, ${seen}`);
          if (at.control_bottom - at.output_top > at.height - 10) return;
          assert.ok(at.output_top >= -1 && at.output_bottom <= at.height + 1, `the newest output is out of view, ${seen}`);
        }

        test('after each output and each resize the newest output, its prompt and the focused control are in view, the control at the bottom edge', async (t) => {
          const page = await open_tab();
          for (const c of paths) {
            await t.test(`${c.session}, ${c.views.map(([, view]) => size(view)).join(' then ')}`, async () => {
              const steps = c.ends ? [...sessions[c.session], end] : sessions[c.session];
              await page.setViewport(c.views[0][1]);
              await page.reload();
              await until_waiting(page);
              let newest = { from: 0 };
              let length = banner_and_first_prompt.length;
              for (const [i, step] of steps.entries()) {
                const resize = c.views.find(([from]) => from === i && from > 0);
                if (resize) {
                  await page.setViewport(resize[1]);
                  const at = await where_settled(page, newest);
                  assert_newest_in_view(at, `resized to ${size(resize[1])} before step ${i}: ${JSON.stringify(at)}`);
                }
                if (step.pasted) await paste(page, step.pasted);
                else await type_keys(page, step.keys.replaceAll('\n', '\r'));
                newest = step.answer ? { answer: step.answer } : { from: length + (step.pasted ?? step.keys).length };
                const at = await where_settled(page, newest);
                length = at.length;
                assert_newest_in_view(at, `after ${JSON.stringify(step.pasted ?? step.keys)}: ${JSON.stringify(at)}`);
              }
            });
          }
          await page.close();
        });

        // A long session, pasted at 400% zoom; and the views a window goes
        // through, widened 20 pixels at a time from as narrow as it can be
        // to where the screen stops growing, and narrowed at once again.
        async function open_long_session() {
          const page = await open_tab(views.zoom_400);
          const queries = Array.from({ length: 300 }, (_, i) => `${[1, 2, 3][i % 3]}\n`).join('');
          await paste(page, `${readings_keys.replaceAll('\r', '\n')}${queries}`);
          await where_settled(page, { from: 0 });
          return page;
        }
        const widening = [
          ...Array.from({ length: 37 }, (_, i) => ({ width: narrowest + 20 * i, height: 256 })),
          views.zoom_400_short,
        ];

        // The finished lines' height as it stands, against their height with
        // every block drawn. That is measured on a copy, out of the page's
        // flow: drawn in place, the blocks would move the view.
        function assert_blocks_take_their_height(page, seen) {
          return page.evaluate(() => {
            const finished = document.getElementById('transcript').firstElementChild;
            const box = finished.getBoundingClientRect();
            const copy = finished.cloneNode(true);
            copy.style.cssText = `position: fixed; top: 0; left: 0; width: ${box.width}px; visibility: hidden`;
            for (const block of copy.children) block.style.contentVisibility = 'visible';
            document.getElementById('screen').append(copy);
            const drawn = copy.getBoundingClientRect().height;
            copy.remove();
            return { estimated: box.height, drawn };
          }).then(({ estimated, drawn }) => {
            assert.ok(Math.abs(estimated - drawn) <= 0.1 * drawn, `${seen} the finished lines take ${estimated} px, drawn ${drawn} px`);
          });
        }

        test('blocks not drawn yet take about the height they take drawn, at each width the view is given', async () => {
          const page = await open_long_session();
          for (const view of [views.zoom_400, ...widening]) {
            await page.setViewport(view);
            await where_settled(page, { from: 0 });
            await assert_blocks_take_their_height(page, `at ${size(view)}`);
          }
          await page.close();
        });

        test('scrolled up to read, the line read stays at the top of the view as the window is made taller, narrower and wider', async () => {
          const page = await open_long_session();
          // The box of the transcript's character at offset; brought into
          // view, its block is first scrolled to, as WebKit gives no box to
          // text it has not laid out yet.
          const box_of = (offset, { brought = false } = {}) => page.evaluate((from_start, bring) => {
            const walker = document.createTreeWalker(document.getElementById('transcript'), NodeFilter.SHOW_TEXT);
            let node = walker.nextNode();
            let at = from_start;
            for (; at >= node.length; node = walker.nextNode()) at -= node.length;
            if (bring) node.parentElement.scrollIntoView();
            const range = document.createRange();
            range.setStart(node, at);
            range.setEnd(node, at + 1);
            const { top, bottom } = range.getBoundingClientRect();
            return { top, bottom, height: innerHeight };
          }, offset, brought);
          // An answer 40% of the way down the session is brought to the top
          // edge, until the blocks drawn on the way stop moving it.
          const read = await page.evaluate(() => {
            const text = document.getElementById('transcript').textContent;
            return text.indexOf('average temperature', Math.floor(0.4 * text.length));
          });
          await box_of(read, { brought: true });
          for (let i = 0; i < 5; ++i) {
            await where_settled(page, { from: 0 });
            const { top } = await box_of(read);
            await page.evaluate((by) => scrollBy(0, by), top);
          }
          await where_settled(page, { from: 0 });
          const rows = (await box_of(read)).bottom;
          assert.ok(rows > 10 && rows < 30, `the line read is not at the top edge: its row ends at ${rows} px`);
          for (const view of [views.zoom_400_taller, ...widening]) {
            await page.setViewport(view);
            await where_settled(page, { from: 0 });
            const at = await box_of(read);
            // A row's height of leeway either way: the row read begins at a
            // different character as the lines wrap anew.
            assert.ok(at.top >= -rows && at.bottom <= 2 * rows, `at ${size(view)} the line read is at ${at.top} to ${at.bottom} px in a view of ${at.height}`);
            await assert_blocks_take_their_height(page, `read at ${size(view)},`);
          }
          await page.close();
        });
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
