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
  await page.waitForSelector('#transcript[aria-busy="false"]', { timeout: 20000 });
}

// Opens the page in a new tab and waits for the first prompt.
async function open_page(browser, url, viewport = { width: 800, height: 600 }) {
  const page = await browser.newPage();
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
// Throws if the field has lost the focus after an answer.
async function type_keys(page, keys) {
  for (const key of keys) {
    if (key === '\r') {
      await page.keyboard.press('Enter');
    } else if (key === '\x04') {
      await page.keyboard.down('Control');
      await page.keyboard.press('KeyD');
      await page.keyboard.up('Control');
    } else {
      await page.keyboard.type(key);
      continue;
    }
    await until_waiting(page);
    const ended = await page.$eval('#entry', (entry) => entry.hidden);
    const focus = await focused_id(page);
    if (!ended && focus !== 'field') throw new Error(`after an answer the focus is on "${focus}", not the field`);
  }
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
  click, focused_id, open_for_tests, open_page, page_file, page_url_on_disk, paste, serve_page, shown, source_dir, type_keys,
  until_waiting,
};
