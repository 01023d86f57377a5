// What the page gives a screen reader to say, checked in the page itself in
// headless Chromium and Firefox: one new element of the live region each
// time the program waits, holding exactly what it wrote since the last
// wait. Whether a screen reader then says it is screen_reader_test.py's to
// tell: these checks cannot hear.
//
//   node --test tests/web/speech.test.js    after cmake --workflow --preset web
'use strict';

const assert = require('node:assert/strict');
const { describe, test } = require('node:test');

const { browser_names } = require('./browsers.js');
const {
  click, focused_id, open_for_tests, open_page, paste, shown, type_keys, until_waiting,
} = require('./page_driver.js');

const start = `---=== VOK Temperature Calculator V2.0 ===---
Please enter the number of days, between 3 and 10, inclusive: `;
const query = 'Enter a number between 1 and 3 to see the average temperature for the entered number of days, '
  + 'enter a negative number to exit: ';
const help_during_dialogue = 'Type an answer and press Enter; Ctrl-D or End input ends the dialogue.';
const help_after_dialogue = 'The dialogue has ended: Start again begins a new session.';
// For what is said rather than when: the page's timers that give a screen
// reader time to speak are hurried.
const hurried = { clock: 'hurried' };

// Keys, then each announcement they bring, in order. Carriage return is
// Enter and 0x04 is Ctrl-D.
const typed_steps = [
  ['x\r', '\nInvalid entry, please enter a number between 3 and 10, inclusive: '],
  ['x\r', '\nInvalid entry, please enter a number between 3 and 10, inclusive: '],
  ['3\r', '\nDay 1 - High: '],
  ['six\r', 'Day 1 - High: '],
  ['6\r', 'Day 1 - Low: '],
  ['-3\r', 'Day 2 - High: '],
  ['7\r', 'Day 2 - Low: '],
  ['-5\r', 'Day 3 - High: '],
  ['9\r', 'Day 3 - Low: '],
  ['-4\r', `
Day  Hi  Low
1    6    -3
2    7    -5
3    9    -4

${query}`],
  ['0\r', '\nInvalid entry, please enter a number between 1 and 3, inclusive: '],
  ['2\r', `
The average temperature up to day 2 is: 1.25

${query}`],
  ['-1\r', `
Goodbye!
`],
];

// Watches the live region: each element added to it, as its text then, and
// any other change to it, which a screen reader could say as well. What it
// already holds counts as heard: the page may have announced the first
// prompt before the watch began.
function watch_announcements(page) {
  return page.evaluate(() => {
    if (window.heard) return;
    const region = document.getElementById('announcements');
    window.heard = [...region.children].map((node) => ({ text: node.textContent, focus: '', at: 0 }));
    new MutationObserver((records) => {
      for (const record of records) {
        if (record.type === 'childList' && record.target === region) {
          for (const node of record.addedNodes) {
            window.heard.push({ text: node.textContent, focus: document.activeElement?.id ?? '', at: performance.now() });
          }
        } else {
          window.heard.push({ changed: record.type });
        }
      }
    }).observe(region, { childList: true, subtree: true, characterData: true, attributes: true });
  });
}

// What was announced since the last call.
function heard(page) {
  return page.evaluate(() => window.heard.splice(0));
}

// Opens the page, and waits until the first prompt is announced, which is a
// moment after the page has loaded; clock is open_page's.
async function open_and_hear_first_prompt(browser, url, clock = {}) {
  const page = await open_page(browser, url, undefined, clock);
  await watch_announcements(page);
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
        for (const [keys, announced] of typed_steps) {
          await type_keys(page, keys);
          const said = await heard(page);
          assert.deepEqual(said.map(({ text, changed }) => text ?? `a change: ${changed}`), [announced], `after ${JSON.stringify(keys)}`);
        }
        await page.close();
      });

      test('the first prompt is announced, and again after Start again, with nothing left of the last session', async () => {
        const page = await open_and_hear_first_prompt(opened.browser, opened.server.url, hurried);
        await type_keys(page, '3\r6\r\x04');
        await heard(page);
        await click(page, '#again');
        assert.deepEqual((await heard(page)).map(({ text }) => text), [start]);
        assert.equal(await page.$eval('#announcements', (region) => region.textContent), start);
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
        assert.deepEqual((await heard(page)).map(({ text }) => text), [`605 lines before these are in the transcript.
The average temperature up to day 2 is: 1.25

${query}`]);
        const answers = { 1: '1.50', 2: '1.25', 3: '1.67' };
        assert.equal((await shown(page)).match(/The average temperature .*\n/g).join(''),
          queries.map((day) => `The average temperature up to day ${day} is: ${answers[day]}\n`).join(''));
        await page.close();
      });

      test('Ctrl-D and End input: the farewell is announced, and the input entered with End input first', async () => {
        // Keys, then text left in the field, then what ends the input.
        for (const [keys, left, end_by, announced] of [
          ['3\r6\r', '', 'Ctrl-D', ['\nGoodbye!\n']],
          ['3\r6\r', '', '#end', ['\nGoodbye!\n']],
          ['3\r6\r-3\r7\r-5\r9\r-4\r', '2', '#end', [`
The average temperature up to day 2 is: 1.25

${query}
Goodbye!
`]],
        ]) {
          const page = await open_and_hear_first_prompt(opened.browser, opened.server.url, hurried);
          await type_keys(page, keys);
          await page.type('#field', left);
          await heard(page);
          if (end_by === 'Ctrl-D') await type_keys(page, '\x04');
          else await click(page, end_by);
          assert.deepEqual((await heard(page)).map(({ text }) => text), announced, `${JSON.stringify(keys + left)} and ${end_by}`);
          await page.close();
        }
      });

      test('the farewell is announced with the focus still in the field, which leaves it only after a while', async () => {
        const page = await open_and_hear_first_prompt(opened.browser, opened.server.url);
        await type_keys(page, '3\r6\r-3\r7\r-5\r9\r-4\r');
        await heard(page);
        await page.evaluate(() => {
          document.getElementById('again').addEventListener('focus', () => { window.focused_at = performance.now(); });
        });
        await type_keys(page, '-1\r');
        const [farewell, ...more] = await heard(page);
        assert.deepEqual(more, []);
        assert.equal(farewell.text, '\nGoodbye!\n');
        assert.equal(farewell.focus, 'field');
        assert.equal(await focused_id(page), 'again');
        const waited = await page.evaluate(() => window.focused_at) - farewell.at;
        assert.ok(waited >= 500, `the focus moved ${waited} ms after the farewell`);
        await page.close();
      });

      test('End input keeps the focus while the farewell is said, then gives it to Start again, never to the page', async () => {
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
        assert.deepEqual((await heard(page)).map(({ text, focus }) => [text, focus]), [['\nGoodbye!\n', 'end']]);
        assert.deepEqual(await page.evaluate(() => window.focus_moves), ['field to end', 'end to again']);
        await page.waitForSelector('#end', { hidden: true });
        await page.close();
      });

      test('keys typed as the farewell is said stay in the field for the next session, and the focus waits for a pause', async () => {
        const page = await open_and_hear_first_prompt(opened.browser, opened.server.url);
        await type_keys(page, '3\r6\r');
        await heard(page);
        // Ctrl-D, then keys typed for longer than the farewell takes: Enter
        // and Ctrl-D hand nothing to the ended dialogue, nor clear the field.
        for (const key of ['Control+KeyD', '1', 'Enter', 'Control+KeyD', '0', 'Backspace', '0']) {
          await new Promise((resolve) => { setTimeout(resolve, 400); });
          if (key === 'Control+KeyD') await page.keyboard.down('Control');
          await page.keyboard.press(key.replace('Control+', ''));
          if (key === 'Control+KeyD') await page.keyboard.up('Control');
          assert.equal(await focused_id(page), 'field', `after ${key}`);
        }
        // Pasted lines, which the field cannot keep, are refused in words.
        await paste(page, '4\n5\n');
        assert.equal(await page.$eval('#status', (status) => status.textContent),
          'The dialogue has ended: the pasted lines were not entered.');
        await page.waitForFunction(() => document.activeElement?.id === 'again');
        assert.deepEqual((await heard(page)).map(({ text }) => text), ['\nGoodbye!\n']);
        await click(page, '#again');
        assert.equal(await page.$eval('#status', (status) => status.textContent), '');
        assert.equal(await page.$eval('#field', (field) => field.value), '10');
        await heard(page);
        await type_keys(page, '\r');
        assert.deepEqual((await heard(page)).map(({ text }) => text), ['\nDay 1 - High: ']);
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
          assert.deepEqual((await heard(page)).map(({ text }) => text), ['Day 1 - High: '], `back ${round}`);
        }
        await type_keys(page, '6\r');
        assert.deepEqual((await heard(page)).map(({ text }) => text), ['Day 1 - Low: ']);
        await page.close();
      });

      test('the field keeps its short name, and the help line tells when the dialogue has ended', async () => {
        const page = await open_page(opened.browser, opened.server.url, undefined, hurried);
        const name_and_help = () => page.evaluate(() => {
          const field = document.getElementById('field');
          const help = document.getElementById(field.getAttribute('aria-describedby'));
          const label = field.getAttribute('aria-labelledby');
          return {
            name: label === null ? field.getAttribute('aria-label') : document.getElementById(label).textContent,
            help: help.textContent,
          };
        });
        assert.deepEqual(await name_and_help(), { name: 'Answer', help: help_during_dialogue });
        await type_keys(page, '3\r6\r');
        assert.deepEqual(await name_and_help(), { name: 'Answer', help: help_during_dialogue });
        await type_keys(page, '\x04');
        assert.equal(await page.$eval('#field-help', (help) => help.textContent), help_after_dialogue);
        assert.equal(await page.$eval('#again', (again) => document.getElementById(again.getAttribute('aria-describedby')).textContent),
          help_after_dialogue);
        await click(page, '#again');
        assert.deepEqual(await name_and_help(), { name: 'Answer', help: help_during_dialogue });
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
