// Serving the page and working it as a person does: keys, pastes and clicks,
// and what the page shows.
'use strict';

const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const { pathToFileURL: path_to_file_url } = require('node:url');
const { after, before } = require('node:test');

const { launch } = require('./browsers.js');

const source_dir = path.resolve(__dirname, '../..');
const page_file = process.env.TEMPERATURE_PAGE ?? path.join(source_dir, 'build/web/temperature-calculator.html');
const page_url_on_disk = path_to_file_url(page_file).href;

// Serves the page, and nothing else, on the loopback interface; requests
// lists every path asked for.
async function serve_page() {
  const page = fs.readFileSync(page_file);
  const requests = [];
  const server = http.createServer((request, response) => {
    requests.push(`${request.method} ${request.url}`);
    if (request.url !== '/temperature-calculator.html') {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' }).end(page);
  });
  await new Promise((resolve) => { server.listen(0, '127.0.0.1', resolve); });
  const url = `http://127.0.0.1:${server.address().port}/temperature-calculator.html`;
  return { url, requests, close: () => new Promise((resolve) => { server.close(resolve); }) };
}

// For the suite of tests in the browser called name: starts the browser and
// serves the page before the suite's first test, and stops both after its
// last. The object returned holds them, as browser and server, meanwhile.
function open_for_tests(name) {
  const opened = {};
  let close_browser;
  before(async () => {
    ({ browser: opened.browser, close: close_browser } = await launch(name));
    opened.server = await serve_page();
  });
  after(async () => {
    await close_browser?.();
    await opened.server?.close();
  });
  return opened;
}

// Waits until the program waits for input, or the session has ended.
async function until_waiting(page) {
  await page.waitForSelector('#transcript[aria-busy="false"]');
}

// Waits until the page's status shows text.
async function until_told(page, text) {
  await page.waitForFunction((told) => document.getElementById('status').textContent === told, {}, text);
}

// Put in the page before its own script: its timers, set on a clock of the
// test's own, run one at a time in the order of the times they were set
// for, each as soon as the page has nothing else to do, or, while held,
// only once let_time_pass is called. Every clock the page reads keeps that
// time: the browser's, moved on by the time each timer run early skipped.
function test_clock(held_at_first) {
  let held = held_at_first;
  const run_later = window.setTimeout.bind(window);
  const real_now = performance.now.bind(performance);
  const real_date_now = Date.now;
  const pending = new Map();
  let next_id = 1;
  let skipped = 0;
  const now = () => real_now() + skipped;
  performance.now = now;
  Date.now = () => real_date_now() + skipped;
  const run_earliest = () => {
    let first = null;
    for (const [id, timer] of pending) if (first === null || timer.due < first[1].due) first = [id, timer];
    if (first === null) return false;
    pending.delete(first[0]);
    skipped += Math.max(0, first[1].due - now());
    first[1].run(...first[1].args);
    return true;
  };
  window.setTimeout = (run, delay = 0, ...args) => {
    const id = next_id++;
    pending.set(id, { due: now() + Math.max(0, Number(delay) || 0), run, args });
    run_later(() => held || run_earliest());
    return id;
  };
  window.clearTimeout = (id) => pending.delete(id);
  window.let_time_pass = () => {
    held = false;
    // A timer that sets itself again would run for ever.
    for (let i = 0; i < 1000 && run_earliest(); ++i);
  };
}

// How the page's own timers run for a test. They wait for a screen reader,
// to take in the page before the first prompt is said and to say the
// farewell before the page tells that the session has ended: 'real' keeps
// the browser's; 'hurried'
// runs them on the test's clock, so that a test with no screen reader waits
// only for the page's work; 'held' holds them until let_time_pass(page),
// which runs those due in order and then hurries the rest. Takes effect at
// the page's next load; in WebKit, whose driver cannot run a script before
// the page's own, once that load is done, so that a timer the page sets as
// it loads keeps the browser's clock.
async function set_clock(page, clock) {
  if (clock !== 'real') await page.evaluateOnNewDocument(test_clock, clock === 'held');
}

function let_time_pass(page) {
  return page.evaluate(() => window.let_time_pass());
}

// Opens the page in a new tab and waits for the first prompt.
async function open_page(browser, url, viewport = { width: 800, height: 600 }, { clock = 'real' } = {}) {
  const page = await browser.newPage();
  await set_clock(page, clock);
  await page.setViewport(viewport);
  await page.goto(url);
  await until_waiting(page);
  return page;
}

// What the page shows of the session: all of its transcript's text.
function shown(page) {
  return page.$eval('#transcript', (log) => log.textContent);
}

function focused_id(page) {
  return page.evaluate(() => document.activeElement?.id ?? '');
}

// Types keys one at a time as terminal_session.py does: a carriage return is
// Enter and 0x04 is Ctrl-D, after each of which it waits for the program.
// Throws if the field has lost the focus after an answer, or the end.
async function type_keys(page, keys) {
  // The characters before each Enter or Ctrl-D go in one call: in Firefox
  // each call is a round trip.
  let typed = '';
  for (const key of keys) {
    if (key !== '\r' && key !== '\x04') {
      typed += key;
      continue;
    }
    if (typed !== '') await page.keyboard.type(typed);
    typed = '';
    if (key === '\r') {
      await page.keyboard.press('Enter');
    } else {
      await page.keyboard.down('Control');
      await page.keyboard.press('KeyD');
      await page.keyboard.up('Control');
    }
    await until_waiting(page);
    const focus = await page.evaluate(() => document.activeElement?.id ?? '');
    if (focus !== 'field') throw new Error(`after an answer the focus is on "${focus}", not the field`);
  }
  if (typed !== '') await page.keyboard.type(typed);
}

// Pastes text into the field as the browser does on Ctrl-V. Firefox gives a
// paste event made in the page empty clipboard data of its own, so the text
// is put on the event itself.
async function paste(page, text) {
  await page.$eval('#field', (field, pasted) => {
    const data = new DataTransfer();
    data.setData('text/plain', pasted);
    const event = new ClipboardEvent('paste', { bubbles: true, cancelable: true });
    Object.defineProperty(event, 'clipboardData', { value: data });
    field.dispatchEvent(event);
  }, text);
  await until_waiting(page);
}

async function click(page, selector) {
  await page.click(selector);
  await until_waiting(page);
}

module.exports = {
  click, focused_id, let_time_pass, open_for_tests, open_page, page_file, page_url_on_disk, paste, serve_page, set_clock, shown,
  source_dir, type_keys, until_told, until_waiting,
};
