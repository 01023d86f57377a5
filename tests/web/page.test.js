// The web page in Chromium and Firefox, headless: the dialogue as a person
// meets it there, set against the native program at a terminal.
//
//   npm test        after cmake --workflow --preset web and --preset release
//
// TEMPERATURE_PAGE and TEMPERATURE_PROGRAM name another page or native
// program; CHROMIUM and FIREFOX another browser.
'use strict';

const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { after, before, describe, test } = require('node:test');

const { browser_names, launch } = require('./browsers.js');
const {
  click, focused_id, open_page, page_url_on_disk, paste, serve_page, shown, source_dir, type_keys, until_waiting,
} = require('./page_driver.js');

const program = process.env.TEMPERATURE_PROGRAM ?? path.join(source_dir, 'build/release/temperature-calculator');
const screenshots = path.join(source_dir, 'build/web/screenshots');
const axe_source = fs.readFileSync(path.join(source_dir, 'node_modules/axe-core/axe.min.js'), 'utf8');

// The example session's keys: its lines, each ended by Enter.
const example_keys = fs.readFileSync(path.join(source_dir, 'tests/example_session.in'), 'latin1').replaceAll('\n', '\r');

// What the native program shows at a terminal for these keys.
function at_terminal(keys) {
  const run = spawnSync('python3', [path.join(source_dir, 'tests/web/terminal_session.py'), program], {
    input: Buffer.from(keys, 'latin1'), timeout: 30000, maxBuffer: 1 << 20,
  });
  assert.equal(run.status, 0, `terminal_session.py: ${run.stderr}`);
  return run.stdout.toString('latin1');
}

// What the native program writes for this input from a pipe.
function from_pipe(input) {
  const run = spawnSync(program, { input, timeout: 30000, maxBuffer: 1 << 26 });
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
];

async function axe_violations(page) {
  await page.evaluate(axe_source);
  const results = await page.evaluate(() => window.axe.run());
  return results.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
}

describe('the page', { concurrency: true }, () => {
  for (const name of browser_names) {
    describe(name, { concurrency: 1 }, () => {
      let browser;
      let server;
      let close_browser;

      before(async () => {
        ({ browser, close: close_browser } = await launch(name));
        server = await serve_page();
      });
      after(async () => {
        await close_browser?.();
        await server?.close();
      });

      test('each session typed key by key shows as the native program does at a terminal', async (t) => {
        const page = await open_page(browser, server.url);
        for (const session of typed_sessions) {
          await t.test(session.name, async () => {
            await page.reload();
            await until_waiting(page);
            await type_keys(page, session.keys);
            if (session.end_by) await click(page, session.end_by);
            assert.equal(await shown(page), at_terminal(session.keys + (session.end_by ? '\x04' : '')));
            assert.equal(await focused_id(page), 'again');
          });
        }
        await page.close();
      });

      test('opened from disk, it runs the example session', async () => {
        const page = await open_page(browser, page_url_on_disk, { width: 520, height: 860 });
        await type_keys(page, example_keys);
        assert.equal(await shown(page), at_terminal(example_keys));
        // The README's picture of the page.
        fs.mkdirSync(screenshots, { recursive: true });
        await page.screenshot({ path: path.join(screenshots, `${name}-example-session.png`) });
        await page.close();
      });

      test('a pasted session feeds every line in order and keeps the last one in the field', async () => {
        const page = await open_page(browser, server.url);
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
        const page = await open_page(browser, server.url);
        await type_keys(page, '3\r6\r\x04');
        await click(page, '#again');
        assert.equal(await shown(page), banner_and_first_prompt);
        assert.equal(await focused_id(page), 'field');
        await type_keys(page, example_keys);
        assert.equal(await shown(page), at_terminal(example_keys));
        await page.close();
      });

      test('10,000 pasted queries are all answered, the newest line in view, and the page still takes keys', async () => {
        const page = await open_page(browser, server.url, { width: 800, height: 600 });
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
        await type_keys(page, '-1\r');
        const piped = from_pipe(`${pasted}-1\n`);
        const farewell = '\nGoodbye!\n';
        assert.ok(piped.startsWith(banner_and_first_prompt) && piped.endsWith(farewell));
        const expected = banner_and_first_prompt + pasted
          + piped.slice(banner_and_first_prompt.length, -farewell.length) + '-1\n' + farewell;
        const transcript = await shown(page);
        assert.equal(transcript.split('The average temperature').length - 1, 6000);
        assert.ok(transcript === expected, 'the transcript is not the native program\'s answers with the paste echoed');
        await page.close();
      });

      test('the page makes no request but for itself', async () => {
        const page = await browser.newPage();
        const requested = [];
        server.requests.length = 0;
        page.on('request', (request) => requested.push(request.url()));
        await page.goto(server.url);
        await type_keys(page, example_keys);
        await click(page, '#again');
        await type_keys(page, '3\r\x04');
        await page.close();
        // A data: URL is in the page itself.
        assert.deepEqual(requested.filter((url) => !url.startsWith('data:')), [server.url]);
        assert.deepEqual(server.requests, ['GET /temperature-calculator.html']);
      });

      test('long lines wrap and nothing scrolls sideways at 360 and 1280 pixels wide', async () => {
        fs.mkdirSync(screenshots, { recursive: true });
        for (const width of [360, 1280]) {
          const page = await open_page(browser, server.url, { width, height: 640 });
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
        const page = await open_page(browser, server.url);
        await page.evaluate(() => {
          window.taken = {};
          Object.defineProperty(navigator, 'clipboard', {
            value: { writeText: async (text) => { window.taken.copied = text; } },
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

      test('axe finds no violation before the first answer and after the farewell', async () => {
        // Firefox's colour scheme is a profile's setting; Chromium's is
        // switched here.
        const schemes = name === 'chromium' ? ['light', 'dark'] : ['light'];
        for (const scheme of schemes) {
          const page = await open_page(browser, server.url);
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
