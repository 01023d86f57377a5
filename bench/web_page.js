// How fast the web page is in headless Chromium: the time from navigation
// to the first prompt shown, and the time to answer the 10,000 queries of
// bench/generate.py pasted at once with the longest task meanwhile, as the
// machine runs and with the processor slowed four times as on a slow phone,
// beside the native program's time for the same input. It measures and
// reports; it judges nothing.
//
//   node bench/web_page.js [--quick]   after cmake --workflow --preset web
//                                      and --preset release
//
// --quick runs each measure a few times only, to check that it works. The
// figures are also written to build/web/bench/results.json.
'use strict';

const { spawnSync: spawn_sync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const { launch } = require('../tests/web/browsers.js');
const { serve_page, source_dir } = require('../tests/web/page_driver.js');

const quick = process.argv.includes('--quick');
const start_rounds = quick ? 3 : 30;
const paste_rounds = quick ? 2 : 10;
const native_rounds = quick ? 3 : 30;
const program = process.env.TEMPERATURE_PROGRAM ?? path.join(source_dir, 'build/release/temperature-calculator');
const output_dir = path.join(source_dir, 'build/web/bench');

const session = spawn_sync('python3', [path.join(source_dir, 'bench/generate.py'), '10000'], { encoding: 'latin1' }).stdout;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

// Milliseconds from navigation to the end of the frame that first shows a
// prompt: the observer is in the page before its own script runs.
async function time_to_first_prompt(page, url) {
  await page.goto(url);
  return page.evaluate(() => window.first_prompt_shown);
}

function watch_first_prompt() {
  // A task posted from a frame's callback runs once that frame is drawn.
  window.after_next_frame = (then) => requestAnimationFrame(() => {
    const channel = new MessageChannel();
    channel.port1.onmessage = then;
    channel.port2.postMessage(0);
  });
  window.first_prompt_shown = new Promise((resolve) => {
    new MutationObserver((changes, observer) => {
      if (document.getElementById('prompt')?.textContent === '') return;
      observer.disconnect();
      window.after_next_frame(() => resolve(performance.now()));
    }).observe(document, { subtree: true, childList: true, characterData: true });
  });
}

// Milliseconds from the paste to the end of the frame that shows the
// farewell, and the longest of the tasks over 50 ms that the main thread ran
// meanwhile (0 if none was).
function answer_paste(text) {
  return new Promise((resolve) => {
    const tasks = [];
    const long_tasks = new PerformanceObserver((list) => tasks.push(...list.getEntries()));
    long_tasks.observe({ type: 'longtask' });
    // The finished lines' box; its last block ends with the farewell once
    // it is drawn. (Start again is shown only later, once a screen reader
    // has had time to say the farewell.)
    const finished = document.getElementById('transcript').firstElementChild;
    const field = document.getElementById('field');
    const start = performance.now();
    new MutationObserver((changes, observer) => {
      if (!finished.lastElementChild?.textContent.endsWith('\nGoodbye!\n')) return;
      observer.disconnect();
      window.after_next_frame(() => {
        const end = performance.now();
        long_tasks.disconnect();
        resolve({ ms: end - start, longest_task_ms: Math.max(0, ...tasks.map((t) => t.duration)) });
      });
    }).observe(finished, { childList: true });
    const data = new DataTransfer();
    data.setData('text/plain', text);
    const paste = new ClipboardEvent('paste', { bubbles: true, cancelable: true });
    Object.defineProperty(paste, 'clipboardData', { value: data });
    field.dispatchEvent(paste);
  });
}

function time_native() {
  const start = process.hrtime.bigint();
  const run = spawn_sync(program, { input: session, stdio: ['pipe', 'ignore', 'inherit'] });
  if (run.status !== 0) throw new Error(`${program} failed`);
  return Number(process.hrtime.bigint() - start) / 1e6;
}

// The paste's figures over paste_rounds fresh pages, the processor slowed
// by rate (Chromium's own throttling, 1 for none).
async function measure_paste(page, url, rate) {
  const cdp = await page.createCDPSession();
  const pasted = [];
  for (let i = 0; i < paste_rounds; ++i) {
    await time_to_first_prompt(page, url);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate });
    pasted.push(await page.evaluate(answer_paste, session));
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
  }
  await cdp.detach();
  const longest = pasted.map((p) => p.longest_task_ms);
  return {
    paste_10000_queries_ms: { median: median(pasted.map((p) => p.ms)), rounds: pasted.length, target: 1000 },
    longest_task_during_paste_ms: { median: median(longest), longest: Math.max(...longest), rounds: pasted.length, target: 50 },
  };
}

async function measure(browser, url) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(watch_first_prompt);
  const first_prompt = [];
  for (let i = 0; i < start_rounds; ++i) first_prompt.push(await time_to_first_prompt(page, url));
  const unthrottled = await measure_paste(page, url, 1);
  const slowed = await measure_paste(page, url, 4);
  const native = Array.from({ length: native_rounds }, time_native);
  return {
    browser: await browser.version(),
    first_prompt_ms: { median: median(first_prompt), rounds: first_prompt.length, target: 300 },
    ...unthrottled,
    slowed_four_times: slowed,
    native_10000_queries_ms: { median: median(native), rounds: native.length },
  };
}

function report(results) {
  fs.mkdirSync(output_dir, { recursive: true });
  fs.writeFileSync(path.join(output_dir, 'results.json'), `${JSON.stringify(results, null, 2)}\n`);
  const ms = (figure) => (figure === undefined ? '' : `${figure.toFixed(1)} ms`);
  const row = (what, figure, slowed) => {
    const target = figure.target ? `≤ ${figure.target} ms` : '';
    const longest = (f) => (f?.longest === undefined ? '' : ` (longest ${ms(f.longest)})`);
    console.log(`| ${what} | ${ms(figure.median)}${longest(figure)} | ${slowed ? ms(slowed.median) + longest(slowed) : ''} | ${figure.rounds} | ${target} |`);
  };
  console.log(`${results.browser}, medians:\n`);
  console.log('| measure | time | slowed four times | rounds | target |\n|---|---|---|---|---|');
  const slowed = results.slowed_four_times;
  row('navigation to the first prompt shown', results.first_prompt_ms);
  row('10,000 pasted queries answered and shown', results.paste_10000_queries_ms, slowed.paste_10000_queries_ms);
  row('the longest task over 50 ms meanwhile (0: none)', results.longest_task_during_paste_ms,
    slowed.longest_task_during_paste_ms);
  row('the native program, the same input from a pipe', results.native_10000_queries_ms);
}

async function main() {
  const { browser, close } = await launch('chromium');
  const server = await serve_page();
  try {
    report(await measure(browser, server.url));
  } finally {
    await close();
    await server.close();
  }
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
