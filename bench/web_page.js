// How fast the web page is in headless Chromium: the time from navigation
// to the first prompt shown, and the time to answer the 10,000 queries of
// bench/generate.py pasted at once with the longest task meanwhile, as the
// machine runs and with the processor slowed four times as on a slow phone,
// beside the native program's time for the same input. The queries are
// pasted two ways: by a paste event made in the page, and as a person
// does, by Ctrl+V from the browser's clipboard. It measures and reports; it
// judges nothing.
//
//   node bench/web_page.js [--quick] [--trace]
//                          after cmake --workflow --preset web and --preset release
//
// --quick runs each measure a few times only, to check that it works. The
// figures are also written to build/web/bench/results.json; --trace also
// writes there a performance trace of one slowed paste from the clipboard,
// for Chromium's or Perfetto's trace viewer.
'use strict';

const { spawnSync: spawn_sync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const { launch } = require('../tests/web/browsers.js');
const { serve_page, source_dir } = require('../tests/web/page_driver.js');

const quick = process.argv.includes('--quick');
const start_rounds = quick ? 3 : 30;
const paste_rounds = quick ? 2 : 10;
const slowed_paste_rounds = quick ? 2 : 20;
const profile = process.argv.includes('--trace');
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

// Readies the page to time one paste: window.pasted then gives the
// milliseconds from the paste, or the key press that makes it, to the end
// of the frame that shows the farewell, and the longest of the tasks that
// the browser itself reports as long (over 50 ms) meanwhile, 0 if none
// was. Both ends are marked for the trace.
function watch_paste() {
  window.pasted = new Promise((resolve) => {
    const tasks = [];
    const long_tasks = new PerformanceObserver((list) => tasks.push(...list.getEntries()));
    long_tasks.observe({ type: 'longtask' });
    let start = null;
    window.paste_begins = () => {
      if (start !== null) return;
      start = performance.now();
      performance.mark('paste begins');
    };
    addEventListener('keydown', (event) => {
      if (event.key === 'v') window.paste_begins();
    }, { capture: true });
    // The finished lines' box; its last block ends with the farewell once
    // it is drawn. (Start again is shown only later, once a screen reader
    // has had time to say the farewell.)
    const finished = document.getElementById('transcript').firstElementChild;
    new MutationObserver((changes, observer) => {
      if (!finished.lastElementChild?.textContent.endsWith('\nGoodbye!\n')) return;
      observer.disconnect();
      window.after_next_frame(() => {
        const end = performance.now();
        performance.mark('paste shown');
        long_tasks.disconnect();
        resolve({ ms: end - start, long_task_ms: Math.max(0, ...tasks.map((t) => t.duration)) });
      });
    }).observe(finished, { childList: true });
  });
}

// The longest task the page's main thread ran between the marks of
// watch_paste, in milliseconds, from a trace of its toplevel category:
// unlike the browser's report of long tasks, it tells how close to 50 ms
// the others come.
function longest_task_traced(trace_json) {
  const events = JSON.parse(trace_json).traceEvents;
  const mark = (name) => events.find((e) => e.name === name && e.cat.includes('blink.user_timing'));
  const begins = mark('paste begins');
  const shown = mark('paste shown');
  if (!begins || !shown) throw new Error('the trace has no marks of the paste');
  const tasks = events.filter((e) => e.ph === 'X' && e.pid === begins.pid && e.tid === begins.tid
    && (e.name === 'RunTask' || e.name === 'ThreadControllerImpl::RunTask')
    && e.ts < shown.ts && e.ts + e.dur > begins.ts);
  return Math.max(0, ...tasks.map((e) => e.dur / 1000));
}

// Pastes text by a paste event made in the page, as the browser tests do.
function paste_event(text) {
  const data = new DataTransfer();
  data.setData('text/plain', text);
  const paste = new ClipboardEvent('paste', { bubbles: true, cancelable: true });
  Object.defineProperty(paste, 'clipboardData', { value: data });
  window.paste_begins();
  document.getElementById('field').dispatchEvent(paste);
}

// The two ways to paste: each puts text in the focused field of page.
const paste_ways = {
  event: (page, text) => page.evaluate(paste_event, text),
  clipboard: async (page) => {
    await page.keyboard.down('Control');
    await page.keyboard.press('KeyV');
    await page.keyboard.up('Control');
  },
};

function time_native() {
  const start = process.hrtime.bigint();
  const run = spawn_sync(program, { input: session, stdio: ['pipe', 'ignore', 'inherit'] });
  if (run.status !== 0) throw new Error(`${program} failed`);
  return Number(process.hrtime.bigint() - start) / 1e6;
}

// The figures of rounds pastes in the way named, each in a fresh page,
// with the processor slowed by rate (Chromium's own throttling, 1 for
// none). Each paste is traced lightly, for its tasks. With profile_file, one
// paste more comes first, traced in full to that file: such a trace slows
// the page, and that paste's figures are left out.
async function measure_paste(page, url, { way, rate, rounds, profile_file }) {
  const cdp = await page.createCDPSession();
  const pasted = [];
  for (let i = profile_file === undefined ? 0 : -1; i < rounds; ++i) {
    await time_to_first_prompt(page, url);
    await page.focus('#field');
    if (way === 'clipboard') await page.evaluate((text) => navigator.clipboard.writeText(text), session);
    await page.evaluate(watch_paste);
    await page.tracing.start(i < 0 ? { path: profile_file } : { categories: ['toplevel', 'blink.user_timing'] });
    await cdp.send('Emulation.setCPUThrottlingRate', { rate });
    await paste_ways[way](page, session);
    const figures = await page.evaluate(() => window.pasted);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
    const traced = await page.tracing.stop();
    if (i < 0) continue;
    figures.longest_task_ms = longest_task_traced(new TextDecoder().decode(traced));
    pasted.push(figures);
  }
  await cdp.detach();
  const longest = pasted.map((p) => p.longest_task_ms);
  const long = pasted.map((p) => p.long_task_ms);
  return {
    paste_10000_queries_ms: { median: median(pasted.map((p) => p.ms)), rounds: pasted.length, target: 1000 },
    longest_task_during_paste_ms: {
      median: median(longest),
      longest: Math.max(...longest),
      rounds: pasted.length,
      target: 50,
    },
    long_tasks_reported: {
      pastes_with_one: long.filter((ms) => ms > 0).length,
      longest_ms: Math.max(...long),
      rounds: long.length,
    },
  };
}

async function measure(browser, url) {
  await browser.defaultBrowserContext().overridePermissions(new URL(url).origin, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(watch_first_prompt);
  const first_prompt = [];
  for (let i = 0; i < start_rounds; ++i) first_prompt.push(await time_to_first_prompt(page, url));
  const pastes = {};
  for (const way of Object.keys(paste_ways)) {
    pastes[way] = {
      ...await measure_paste(page, url, { way, rate: 1, rounds: paste_rounds }),
      slowed_four_times: await measure_paste(page, url, {
        way,
        rate: 4,
        rounds: slowed_paste_rounds,
        profile_file: profile && way === 'clipboard' ? path.join(output_dir, 'clipboard-paste-trace.json') : undefined,
      }),
    };
  }
  const native = Array.from({ length: native_rounds }, time_native);
  return {
    browser: await browser.version(),
    first_prompt_ms: { median: median(first_prompt), rounds: first_prompt.length, target: 300 },
    paste_event: pastes.event,
    paste_from_clipboard: pastes.clipboard,
    native_10000_queries_ms: { median: median(native), rounds: native.length },
  };
}

function report(results) {
  fs.writeFileSync(path.join(output_dir, 'results.json'), `${JSON.stringify(results, null, 2)}\n`);
  const ms = (figure) => `${figure.toFixed(1)} ms`;
  const cell = (f) => {
    if (f === undefined) return '';
    return f.longest === undefined ? ms(f.median) : `${ms(f.median)}, longest ${ms(f.longest)}`;
  };
  const row = (what, figure, slowed) => {
    const target = figure.target ? `≤ ${figure.target} ms` : '';
    const rounds = slowed ? `${figure.rounds}, ${slowed.rounds}` : `${figure.rounds}`;
    console.log(`| ${what} | ${cell(figure)} | ${cell(slowed)} | ${rounds} | ${target} |`);
  };
  const long = (f) => (f.pastes_with_one === 0 ? 'none' : `in ${f.pastes_with_one}, longest ${ms(f.longest_ms)}`);
  console.log(`${results.browser}, medians:\n`);
  console.log('| measure | time | slowed four times | rounds | target |\n|---|---|---|---|---|');
  row('navigation to the first prompt shown', results.first_prompt_ms);
  for (const [way, figures] of [['a paste event', results.paste_event], ['Ctrl+V from the clipboard', results.paste_from_clipboard]]) {
    const slowed = figures.slowed_four_times;
    row(`10,000 queries pasted by ${way}, answered and shown`, figures.paste_10000_queries_ms, slowed.paste_10000_queries_ms);
    row('the longest task meanwhile', figures.longest_task_during_paste_ms, slowed.longest_task_during_paste_ms);
    console.log(`| the browser's own long tasks (over 50 ms) meanwhile | ${long(figures.long_tasks_reported)} | ${long(slowed.long_tasks_reported)} | | |`);
  }
  row('the native program, the same input from a pipe', results.native_10000_queries_ms);
}

async function main() {
  const { browser, close } = await launch('chromium');
  const server = await serve_page();
  fs.mkdirSync(output_dir, { recursive: true });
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
