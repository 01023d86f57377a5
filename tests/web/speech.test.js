// What the page gives a screen reader to say, checked in the page itself in
// headless Chromium and Firefox: one new element of the live region each
// time the program waits, holding exactly what it wrote since the last
// wait, and never the same text twice in a row. Whether a screen reader
// then says it is screen_reader_test.py's to tell: these checks cannot
// hear.
//
//   node --test tests/web/speech.test.js    after cmake --workflow --preset web
'use strict';

const assert = require('node:assert/strict');
const { describe, test } = require('node:test');

const { browser_names } = require('./browsers.js');
const {
  click, focused_id, open_for_tests, open_page, paste, set_clock, shown, type_keys, until_told, until_waiting,
} = require('./page_driver.js');

const start = `---=== VOK Temperature Calculator V2.0 ===---
Please enter the number of days, between 3 and 10, inclusive: `;
const query = 'Enter a number between 1 and 3 to see the average temperature for the entered number of days, '
  + 'enter a negative number to exit: ';
const not_a_day_count = '\nInvalid entry, please enter a number between 3 and 10, inclusive: ';
const not_a_query = '\nInvalid entry, please enter a number between 1 and 3, inclusive: ';
const table = `
Day  Hi  Low
1    6    -3
2    7    -5
3    9    -4

${query}`;
const help = 'Type an answer and press Enter; Ctrl-D or End session ends the session, and then Enter begins a new one.';
const session_ended = 'The session has ended: Enter or Start again begins a new one.';
// For what is said rather than when: the page's timers that give a screen
// reader time to speak are hurried.
const hurried = { clock: 'hurried' };

// Keys, then each announcement they bring, in order. Carriage return is
// Enter and 0x04 is Ctrl-D.
const typed_steps = [
  ['x\r', not_a_day_count],
  ['x\r', not_a_day_count],
  ['3\r', '\nDay 1 - High: '],
  ['six\r', 'Day 1 - High: '],
  ['6\r', 'Day 1 - Low: '],
  ['-3\r', 'Day 2 - High: '],
  ['7\r', 'Day 2 - Low: '],
  ['-5\r', 'Day 3 - High: '],
  ['9\r', 'Day 3 - Low: '],
  ['-4\r', table],
  ['0\r', not_a_query],
  ['2\r', `
The average temperature up to day 2 is: 1.25

${query}`],
  ['-1\r', `
Goodbye!
`, session_ended],
];

// What a screen reader says of an announcement: not the white space around
// it.
function as_heard(text) {
  return text.trim();
}

// Put in the page before its own script: watches the live region from the
// start. Each element added to it goes in window.heard, as its text then,
// with the region's whole text and the focus; each that goes, in
// window.gone; any other change to it, which a screen reader could say as
// well, in window.heard too.
function watch_announcements() {
  window.heard = [];
  window.gone = [];
  new MutationObserver((records) => {
    const region = document.getElementById('announcements');
    for (const record of records) {
      if (region === null || !region.contains(record.target)) continue;
      const at = performance.now();
      if (record.type === 'childList' && record.target === region) {
        for (const node of record.addedNodes) {
          window.heard.push({ text: node.textContent, region: region.textContent, focus: document.activeElement?.id ?? '', at });
        }
        for (const node of record.removedNodes) window.gone.push({ text: node.textContent, at });
      } else {
        window.heard.push({ changed: record.type });
      }
    }
  }).observe(document, { childList: true, subtree: true, characterData: true, attributes: true });
}

// What was announced since the last call.
function heard(page) {
  return page.evaluate(() => window.heard.splice(0));
}

// Opens the page, watching its live region, and waits until the first
// prompt is announced, which is a moment after the page has loaded; clock
// is open_page's.
async function open_and_hear_first_prompt(browser, url, { clock = 'real' } = {}) {
  const page = await browser.newPage();
  await set_clock(page, clock);
  await page.evaluateOnNewDocument(watch_announcements);
  await page.setViewport({ width: 800, height: 600 });
  await page.goto(url);
  await page.waitForFunction(() => window.heard.length > 0);
  assert.deepEqual((await heard(page)).map(({ text }) => text), [start], 'as the page opened');
  return page;
}

describe('what a screen reader is given to say', { concurrency: true }, () => {
  for (const name of browser_names) {
    describe(name, { concurrency: 1 }, () => {
      const opened = open_for_tests(name);

      test('each Enter brings one announcement: all the program wrote since, and no echo', async () => {
        const page = await open_and_hear_first_prompt(opened.browser, opened.server.url, hurried);
        for (const [keys, ...announced] of typed_steps) {
          await type_keys(page, keys);
          if (announced.includes(session_ended)) await until_told(page, session_ended);
          const said = await heard(page);
          assert.deepEqual(said.map(({ text, changed }) => (text === undefined ? `a change: ${changed}` : as_heard(text))),
            announced.map(as_heard), `after ${JSON.stringify(keys)}`);
        }
        await page.close();
      });

      test('the first prompt is announced, and again after Start again, with nothing left of the last session', async () => {
        const page = await open_and_hear_first_prompt(opened.browser, opened.server.url, hurried);
        await type_keys(page, '3\r6\r\x04');
        await until_told(page, session_ended);
        await heard(page);
        await click(page, '#again');
        assert.deepEqual((await heard(page)).map(({ text, region }) => [text, region]), [[start, start]]);
        await page.close();
      });

      test('a paste is answered in one announcement, given when the program waits for more', async () => {
        const page = await open_and_hear_first_prompt(opened.browser, opened.server.url, hurried);
        await paste(page, '3\n6\n-3\n7\n-5\n9\n-4\n2\n1');
        // Lines typed ahead of their prompts take a line feed of their own.
        assert.deepEqual((await heard(page)).map(({ text }) => text), [`
Day 1 - High: Day 1 - Low: Day 2 - High: Day 2 - Low: Day 3 - High: Day 3 - Low: 
Day  Hi  Low
1    6    -3
2    7    -5
3    9    -4

${query}
The average temperature up to day 2 is: 1.25

${query}`]);
        await type_keys(page, '\r');
        assert.deepEqual((await heard(page)).map(({ text }) => text), [`
The average temperature up to day 1 is: 1.50

${query}`]);
        await page.close();
      });

      test('a long output is said by its last lines, after how many came before, and the transcript keeps all', async () => {
        const page = await open_and_hear_first_prompt(opened.browser, opened.server.url);
        const queries = Array.from({ length: 200 }, (_, i) => i % 3 + 1);
        await paste(page, `3\n6\n-3\n7\n-5\n9\n-4\n${queries.join('\n')}\n`);
        assert.deepEqual((await heard(page)).map(({ text }) => text), [`605 earlier lines are in the transcript. The last lines:
The average temperature up to day 2 is: 1.25

${query}`]);
        const answers = { 1: '1.50', 2: '1.25', 3: '1.67' };
        assert.equal((await shown(page)).match(/The average temperature .*\n/g).join(''),
          queries.map((day) => `The average temperature up to day ${day} is: ${answers[day]}\n`).join(''));
        await page.close();
      });

      // Lines pasted, and what the program writes for them, of the length
      // given: up to 500 characters it is said whole; longer, by its last
      // lines that fit in 250 characters, at least the last, after how many
      // lines came before.
      const readings = '3\n6\n-3\n7\n-5\n';
      const prompts = '\nDay 1 - High: Day 1 - Low: Day 2 - High: Day 2 - Low: ';
      const around_the_limit = [
        {
          length: 500,
          pasted: `${readings}${'x\n'.repeat(3)}9\n${'x\n'.repeat(15)}-4\n`,
          written: `${prompts}${'Day 3 - High: '.repeat(4)}${'Day 3 - Low: '.repeat(16)}${table}`,
          said: `${prompts}${'Day 3 - High: '.repeat(4)}${'Day 3 - Low: '.repeat(16)}${table}`,
        },
        {
          length: 501,
          pasted: `${readings}${'x\n'.repeat(4)}9\n${'x\n'.repeat(14)}-4\n`,
          written: `${prompts}${'Day 3 - High: '.repeat(5)}${'Day 3 - Low: '.repeat(15)}${table}`,
          said: `2 earlier lines are in the transcript. The last lines:${table}`,
        },
        {
          length: 505,
          pasted: `3\n${'x\n'.repeat(35)}`,
          written: `\n${'Day 1 - High: '.repeat(36)}`,
          said: `1 earlier line is in the transcript. The last line:\n${'Day 1 - High: '.repeat(36)}`,
        },
      ];

      test('output of up to 500 characters is said whole, and just over them by its end', async () => {
        for (const { length, pasted, written, said } of around_the_limit) {
          assert.equal(written.length, length);
          const page = await open_and_hear_first_prompt(opened.browser, opened.server.url, hurried);
          await paste(page, pasted);
          assert.ok((await shown(page)).endsWith(`${pasted}${written}`), `the program wrote ${length} characters`);
          assert.deepEqual((await heard(page)).map(({ text }) => text), [said], `${length} characters written`);
          await page.close();
        }
      });

      // Keys, or what the person does, then what is heard, in order: an
      // answer the same as the one before is said again, in text that is
      // not the same, but for white space, which is not heard.
      const tab_and_back = async (page) => {
        await page.keyboard.press('Tab');
        await page.keyboard.down('Shift');
        await page.keyboard.press('Tab');
        await page.keyboard.up('Shift');
      };
      const up_and_enter = async (page) => {
        await page.keyboard.press('ArrowUp');
        await type_keys(page, '\r');
      };
      const average_to_day_2 = `
The average temperature up to day 2 is: 1.25

${query}`;
      const repeated = [
        ['x\r', [not_a_day_count]],
        ['x\r', [not_a_day_count]],
        ['x\r', [not_a_day_count]],
        ['3\r6\r', ['\nDay 1 - High: ', 'Day 1 - Low: ']],
        [tab_and_back, ['Day 1 - Low: ']],
        [tab_and_back, ['Day 1 - Low: ']],
        ['-3\r7\r-5\r9\r-4\r', ['Day 2 - High: ', 'Day 2 - Low: ', 'Day 3 - High: ', 'Day 3 - Low: ', table]],
        ['2\r', [average_to_day_2]],
        ['2\r', [average_to_day_2]],
        [up_and_enter, [average_to_day_2]],
        ['5\r', [not_a_query]],
        ['0\r', [not_a_query]],
      ];

      test('an answer the same as the one before is announced again, never in the same text twice in a row', async () => {
        const page = await open_and_hear_first_prompt(opened.browser, opened.server.url, hurried);
        const texts = [start];
        for (const [keys, announced] of repeated) {
          if (typeof keys === 'string') await type_keys(page, keys);
          else await keys(page);
          const said = (await heard(page)).map(({ text }) => text);
          assert.deepEqual(said.map(as_heard), announced.map(as_heard), `after ${keys.name || JSON.stringify(keys)}`);
          texts.push(...said);
        }
        const alike = texts.filter((text, i) => i > 0 && text === texts[i - 1]);
        assert.deepEqual(alike, [], 'announced in the same text as the one before');
        await page.close();
      });

      test('once said, an announcement leaves the page, where a person reading it meets the transcript alone', async () => {
        const page = await open_and_hear_first_prompt(opened.browser, opened.server.url);
        await type_keys(page, '3\r');
        const [said] = await heard(page);
        assert.equal(said.text, '\nDay 1 - High: ');
        await page.waitForFunction((text) => window.gone.some((gone) => gone.text === text), {}, said.text);
        const gone = await page.evaluate((text) => window.gone.find((element) => element.text === text), said.text);
        // A screen reader takes an announcement as it comes, which may be a
        // moment later on a busy machine.
        assert.ok(gone.at - said.at >= 500, `the announcement went ${gone.at - said.at} ms after it came`);
        const page_text = await page.$eval('main', (main) => main.textContent);
        assert.equal(page_text.split('Day 1 - High: ').length - 1, 1, 'the answer is on the page once, in the transcript');
        await page.close();
      });

      test('Ctrl-D and End session: the farewell is announced, and the input entered with End session first', async () => {
        // Keys, then text left in the field, then what ends the input.
        for (const [keys, left, end_by, announced] of [
          ['3\r6\r', '', 'Ctrl-D', ['\nGoodbye!\n', session_ended]],
          ['3\r6\r', '', '#end', ['\nGoodbye!\n', session_ended]],
          ['3\r6\r-3\r7\r-5\r9\r-4\r', '2', '#end', [`
The average temperature up to day 2 is: 1.25

${query}
Goodbye!
`, session_ended]],
        ]) {
          const page = await open_and_hear_first_prompt(opened.browser, opened.server.url, hurried);
          await type_keys(page, keys);
          await page.type('#field', left);
          await heard(page);
          if (end_by === 'Ctrl-D') await type_keys(page, '\x04');
          else await click(page, end_by);
          await until_told(page, session_ended);
          assert.deepEqual((await heard(page)).map(({ text }) => text), announced, `${JSON.stringify(keys + left)} and ${end_by}`);
          await page.close();
        }
      });

      test('the farewell is announced with the focus in the field, which keeps it, and the end is told after a while', async () => {
        const page = await open_and_hear_first_prompt(opened.browser, opened.server.url);
        await type_keys(page, '3\r6\r-3\r7\r-5\r9\r-4\r');
        await heard(page);
        await page.evaluate(() => {
          new MutationObserver(() => { window.told_at = performance.now(); }).observe(document.getElementById('status'), { childList: true });
        });
        await type_keys(page, '-1\r');
        await until_told(page, session_ended);
        const [farewell, ...more] = await heard(page);
        assert.deepEqual(more.map(({ text }) => text), [session_ended]);
        assert.equal(farewell.text, '\nGoodbye!\n');
        assert.equal(farewell.focus, 'field');
        assert.equal(await focused_id(page), 'field');
        const waited = await page.evaluate(() => window.told_at) - farewell.at;
        assert.ok(waited >= 500, `the end was told ${waited} ms after the farewell`);
        await page.close();
      });

      test('End session, pressed, gives the keys back to the field, before the farewell is said', async () => {
        const page = await open_and_hear_first_prompt(opened.browser, opened.server.url);
        await type_keys(page, '3\r6\r');
        await heard(page);
        await page.evaluate(() => {
          window.focus_moves = [];
          document.addEventListener('focusout', (event) => {
            window.focus_moves.push(`${event.target.id} to ${event.relatedTarget?.id || 'the page'}`);
          });
        });
        await page.keyboard.press('Tab');
        await page.keyboard.press('Enter');
        await until_waiting(page);
        assert.deepEqual((await heard(page)).map(({ text, focus }) => [text, focus]), [['\nGoodbye!\n', 'field']]);
        assert.deepEqual(await page.evaluate(() => window.focus_moves), ['field to end', 'end to field']);
        assert.equal(await page.$eval('#end', (end) => end.hidden), true);
        await page.close();
      });

      test('keys typed as the farewell is said stay in the field for the next session, which Enter begins', async () => {
        const page = await open_and_hear_first_prompt(opened.browser, opened.server.url);
        await type_keys(page, '3\r6\r');
        await heard(page);
        // Ctrl-D, then keys typed for longer than the farewell takes: Ctrl-D
        // hands nothing to the ended session, nor clears the field.
        for (const key of ['Control+KeyD', '1', 'Control+KeyD', '0', 'Backspace', '0']) {
          await new Promise((resolve) => { setTimeout(resolve, 400); });
          if (key === 'Control+KeyD') await page.keyboard.down('Control');
          await page.keyboard.press(key.replace('Control+', ''));
          if (key === 'Control+KeyD') await page.keyboard.up('Control');
          assert.equal(await focused_id(page), 'field', `after ${key}`);
        }
        // The end is told at the Ctrl-D after it, and once the farewell has
        // had time to be said.
        assert.deepEqual((await heard(page)).map(({ text }) => as_heard(text)), ['Goodbye!', session_ended, session_ended]);
        assert.equal(await page.$eval('#field', (field) => field.value), '10');
        await type_keys(page, '\r');
        assert.deepEqual((await heard(page)).map(({ text }) => text), [`${start}\nDay 1 - High: `]);
        await page.close();
      });

      test('back in the field, the question it waits on is said once more, and only then', async () => {
        const page = await open_and_hear_first_prompt(opened.browser, opened.server.url);
        await type_keys(page, '3\r');
        await heard(page);
        for (const round of ['once', 'twice']) {
          await page.keyboard.press('Tab');
          await page.keyboard.down('Shift');
          await page.keyboard.press('Tab');
          await page.keyboard.up('Shift');
          assert.equal(await focused_id(page), 'field');
          assert.deepEqual((await heard(page)).map(({ text }) => as_heard(text)), ['Day 1 - High:'], `back ${round}`);
        }
        await type_keys(page, '6\r');
        assert.deepEqual((await heard(page)).map(({ text }) => text), ['Day 1 - Low: ']);
        await page.close();
      });

      test('the field keeps its short name and its help, which tells of the end too, and Start again is described by the end', async () => {
        const page = await open_page(opened.browser, opened.server.url, undefined, hurried);
        const name_and_help = () => page.evaluate(() => {
          const field = document.getElementById('field');
          const described = document.getElementById(field.getAttribute('aria-describedby'));
          const label = field.getAttribute('aria-labelledby');
          return {
            name: label === null ? field.getAttribute('aria-label') : document.getElementById(label).textContent,
            help: described.textContent,
          };
        });
        assert.deepEqual(await name_and_help(), { name: 'Answer', help });
        await type_keys(page, '3\r6\r\x04');
        await until_told(page, session_ended);
        assert.deepEqual(await name_and_help(), { name: 'Answer', help });
        assert.equal(await page.$eval('#again', (again) => document.getElementById(again.getAttribute('aria-describedby')).textContent),
          session_ended);
        await page.close();
      });

      test('the transcript is not live: only the announcements are', async () => {
        const page = await open_page(opened.browser, opened.server.url);
        const live = await page.evaluate(() => {
          const roles = ['log', 'status', 'alert', 'marquee', 'timer'];
          const found = [];
          for (let node = document.getElementById('field'); node; node = node.parentElement) {
            if (node.hasAttribute('aria-live') || roles.includes(node.getAttribute('role'))) found.push(node.id);
          }
          for (const node of document.querySelectorAll('#transcript, #transcript *')) {
            if (node.hasAttribute('aria-live') || roles.includes(node.getAttribute('role'))) found.push(node.id);
          }
          const region = document.getElementById('announcements');
          return { found, region: [region.getAttribute('aria-live'), region.getAttribute('aria-atomic')] };
        });
        assert.deepEqual(live, { found: [], region: ['polite', null] });
        await page.close();
      });
    });
  }
});
