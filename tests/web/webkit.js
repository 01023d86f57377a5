// WebKit, the engine of Safari and of every browser on an iPhone or iPad:
// WebKitGTK's MiniBrowser on an X display of its own (Xvfb), driven by
// WebKitWebDriver. That driver speaks classic WebDriver alone, so the part
// of puppeteer's Browser and Page that the browser tests use is made here of
// WebDriver's commands, and the same tests run in WebKit as they are.
'use strict';

const { spawn } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');

// WebDriver's names for the keys that are not characters.
const special_keys = {
  Backspace: '\uE003', Tab: '\uE004', Enter: '\uE007', Shift: '\uE008', Control: '\uE009', Alt: '\uE00A',
  Escape: '\uE00C', End: '\uE010', Home: '\uE011', ArrowLeft: '\uE012', ArrowUp: '\uE013', ArrowRight: '\uE014',
  ArrowDown: '\uE015', Delete: '\uE017', Meta: '\uE03D',
};

// The MiniBrowser's toolbar, in a GTK style of its own, is shrunk so that
// the window can be as narrow as a phone's view: GTK keeps a window at
// least as wide as its toolbar.
const small_toolbar = '* { font-size: 1px; min-width: 0; min-height: 0; padding: 0; margin: 0; border-width: 0; }\n';

// Returns the value WebDriver sends for a key named as puppeteer names it
// ('Enter', 'KeyD', 'Shift', '7'), or throws for a name it does not know.
function key_value(name) {
  if (special_keys[name]) return special_keys[name];
  if (/^Key[A-Z]$/.test(name)) return name.slice(3).toLowerCase();
  if (/^Digit[0-9]$/.test(name)) return name.slice(5);
  if ([...name].length === 1) return name;
  throw new Error(`no WebDriver key for "${name}"`);
}

// Starts a program and resolves once it has written a line on the extra
// pipe (file descriptor 3), with that line; rejects if it ends first.
function start_telling(command, args, env) {
  return new Promise((resolve, reject) => {
    const child = spawn(command, args, { env, stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
    let told = '';
    let said = '';
    child.stderr.on('data', (chunk) => { said += chunk; });
    child.stdio[3].on('data', (chunk) => {
      told += chunk;
      if (told.includes('\n')) resolve({ child, line: told.trim() });
    });
    child.on('error', reject);
    child.on('exit', (code) => reject(new Error(`${command} ended (${code}) before it was ready: ${said}`)));
  });
}

function free_port() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// Sends one WebDriver command and resolves with its value, or rejects with
// the driver's error. No time limit: a loaded machine answers late, and the
// run as a whole has its cap.
function send(port, method, command, body) {
  return new Promise((resolve, reject) => {
    const payload = body === undefined ? '' : JSON.stringify(body);
    const request = http.request({
      host: '127.0.0.1', port, method, path: command,
      headers: { 'Content-Type': 'application/json; charset=utf-8', 'Content-Length': Buffer.byteLength(payload) },
    }, (response) => {
      let text = '';
      response.setEncoding('utf8');
      response.on('data', (chunk) => { text += chunk; });
      response.on('end', () => {
        let value;
        try {
          ({ value } = JSON.parse(text));
        } catch {
          reject(new Error(`WebDriver ${method} ${command}: not JSON: ${text}`));
          return;
        }
        if (response.statusCode === 200) resolve(value);
        else reject(new Error(`WebDriver ${method} ${command}: ${value?.error}: ${value?.message}`));
      });
    });
    request.on('error', reject);
    request.end(payload);
  });
}

// Resolves once the driver on port takes commands; rejects if it has ended.
async function until_listening(port, driver) {
  let ended = null;
  driver.on('exit', (code) => { ended = code; });
  for (;;) {
    try {
      await send(port, 'GET', '/status');
      return;
    } catch (error) {
      if (ended !== null) throw new Error(`WebKitWebDriver ended (${ended}) before it listened`);
      if (error.code !== 'ECONNREFUSED') throw error;
    }
    // The driver opens its port a moment after it starts, and tells no one
    // when: it is asked again, a little later, so as not to take the time
    // it needs to start.
    await new Promise((resolve) => { setTimeout(resolve, 20); });
  }
}

// The session's commands, each in the window it is for: WebDriver sends
// them to one window at a time. The first window, blank, is left open: the
// session ends with its last window, and a new one is opened from it.
function make_session(port, id, first_window) {
  let current = first_window;
  const command = (method, name, body) => send(port, method, `/session/${id}${name}`, body);
  return {
    command,
    async in_window(handle, method, name, body) {
      if (current !== handle) {
        await command('POST', '/window', { handle });
        current = handle;
      }
      return command(method, name, body);
    },
    first_window,
    forget(handle) {
      if (current === handle) current = null;
    },
  };
}

// A script that calls the function given by its source with the arguments.
function call_script(source) {
  return `return (${source}).apply(null, arguments);`;
}

// A page in a window of its own, with puppeteer's methods as the tests use
// them.
async function make_page(session) {
  const { handle } = await session.in_window(session.first_window, 'POST', '/window/new', { type: 'window' });
  const command = (method, name, body) => session.in_window(handle, method, name, body);
  const run = (source, args) => command('POST', '/execute/sync', { script: call_script(source), args });
  // WebDriver has no way to run a script before the page's own, as
  // puppeteer's evaluateOnNewDocument does: these run as soon as each
  // document has loaded, before any key or click.
  const on_new_document = [];
  const loaded = async () => {
    for (const { source, args } of on_new_document) await run(source, args);
  };
  const request_handlers = [];
  const pointer = { x: 0, y: 0 };
  const key_actions = (actions) => command('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions }] });
  const pointer_actions = (actions) => command('POST', '/actions', {
    actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions }],
  });

  const page = {
    async goto(url) {
      await command('POST', '/url', { url });
      await loaded();
    },
    async reload() {
      await command('POST', '/refresh', {});
      await loaded();
    },
    evaluateOnNewDocument(fn, ...args) {
      on_new_document.push({ source: fn.toString(), args });
      return Promise.resolve();
    },
    // Sizes the window so that the page's view is width by height, the
    // window's toolbar taking the rest. The page learns of its new size a
    // moment after the window has it, and only then tells how much the
    // toolbar takes, which a window just resized may not have told right:
    // the window is then sized anew by what the page tells at the size it
    // got, which may differ from the size asked for (a window can be no
    // narrower than 290 pixels), until the toolbar takes the same twice.
    async setViewport({ width, height }) {
      let toolbar = null;
      let window_size = null;
      for (;;) {
        // Looked at each frame, not at each resize event: the window's size
        // and the view's are not told together.
        const seen = await run((w, h) => new Promise((resolve) => {
          const sized = () => {
            // A view larger than its window is the old one, of which the
            // page has not yet learnt the end.
            if ((w !== null && (outerWidth !== w || outerHeight !== h)) || innerWidth > outerWidth || innerHeight > outerHeight) {
              requestAnimationFrame(sized);
              return;
            }
            resolve({ wide: outerWidth - innerWidth, high: outerHeight - innerHeight, view: [innerWidth, innerHeight] });
          };
          sized();
        }), window_size === null ? [null, null] : [window_size.width, window_size.height]);
        if (seen.view[0] === width && seen.view[1] === height) return;
        if (toolbar !== null && seen.wide === toolbar.wide && seen.high === toolbar.high) {
          throw new Error(`the view is ${seen.view.join('x')}, not ${width}x${height}: the window cannot be that size`);
        }
        toolbar = seen;
        window_size = await command('POST', '/window/rect', { width: width + toolbar.wide, height: height + toolbar.high });
      }
    },
    // A string is run as a script; a function is called with the arguments.
    evaluate(script, ...args) {
      if (typeof script === 'string') return command('POST', '/execute/sync', { script, args: [] });
      return run(script.toString(), args);
    },
    $eval(selector, fn, ...args) {
      return run(`(selector, ...rest) => {
        const element = document.querySelector(selector);
        if (element === null) throw new Error('no element matches ' + selector);
        return (${fn})(element, ...rest);
      }`, [selector, ...args]);
    },
    $$eval(selector, fn, ...args) {
      return run(`(selector, ...rest) => (${fn})([...document.querySelectorAll(selector)], ...rest)`, [selector, ...args]);
    },
    // Waits, with no time limit, until an element matches: each change to
    // the document is looked at.
    async waitForSelector(selector) {
      await run((wanted) => new Promise((resolve) => {
        if (document.querySelector(wanted)) {
          resolve();
          return;
        }
        const watch = new MutationObserver(() => {
          if (!document.querySelector(wanted)) return;
          watch.disconnect();
          resolve();
        });
        watch.observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
      }), [selector]);
    },
    // Waits, with no time limit, until fn returns a true value: it is asked
    // at each frame. Puppeteer's options, the second argument, are not used.
    async waitForFunction(fn, options, ...args) {
      await run(`(...args) => new Promise((resolve) => {
        const ask = async () => {
          if (await (${fn})(...args)) resolve();
          else requestAnimationFrame(ask);
        };
        ask();
      })`, args);
    },
    keyboard: {
      type: (text) => key_actions([...text].flatMap((value) => [{ type: 'keyDown', value }, { type: 'keyUp', value }])),
      press: (name) => key_actions([{ type: 'keyDown', value: key_value(name) }, { type: 'keyUp', value: key_value(name) }]),
      down: (name) => key_actions([{ type: 'keyDown', value: key_value(name) }]),
      up: (name) => key_actions([{ type: 'keyUp', value: key_value(name) }]),
    },
    mouse: {
      async move(x, y, { steps = 1 } = {}) {
        const from = { ...pointer };
        const moves = Array.from({ length: steps }, (_, i) => ({
          type: 'pointerMove', origin: 'viewport', duration: 0,
          x: Math.round(from.x + (x - from.x) * (i + 1) / steps), y: Math.round(from.y + (y - from.y) * (i + 1) / steps),
        }));
        await pointer_actions(moves);
        Object.assign(pointer, { x, y });
      },
      down: () => pointer_actions([{ type: 'pointerDown', button: 0 }]),
      up: () => pointer_actions([{ type: 'pointerUp', button: 0 }]),
    },
    // Clicks a control as WebDriver does, which finds it as it clicks, at
    // the middle of its box, brought into view first: the page may move the
    // view a frame after the test's last step. Other elements, which
    // WebDriver will not click but where a control is, at the middle of
    // their part in view, whatever is on top. Resolves once the page has
    // had the click, and fails if it went elsewhere.
    async click(selector) {
      const point = await page.$eval(selector, (element) => {
        window.clicked_by_the_driver = false;
        element.addEventListener('click', () => { window.clicked_by_the_driver = true; }, { once: true, capture: true });
        if (element.matches('button, input')) return null;
        const box = element.getBoundingClientRect();
        const inside = box.top >= 0 && box.left >= 0 && box.bottom <= innerHeight && box.right <= innerWidth;
        if (!inside) element.scrollIntoView({ block: 'center', inline: 'center' });
        const seen = element.getBoundingClientRect();
        const middle = (from, to, room) => Math.round((Math.max(from, 0) + Math.min(to, room)) / 2);
        return { x: middle(seen.left, seen.right, innerWidth), y: middle(seen.top, seen.bottom, innerHeight) };
      });
      if (point === null) {
        const found = await command('POST', '/element', { using: 'css selector', value: selector });
        await command('POST', `/element/${Object.values(found)[0]}/click`, {});
      } else {
        await page.mouse.move(point.x, point.y);
        await page.mouse.down();
        await page.mouse.up();
      }
      // The driver's actions may end before the browser has dispatched
      // their events: they are there by the next frame.
      const clicked = await run(() => new Promise((resolve) => {
        requestAnimationFrame(() => requestAnimationFrame(() => resolve(window.clicked_by_the_driver)));
      }), []);
      if (!clicked) throw new Error(`the click did not reach ${selector}`);
    },
    async screenshot({ path: file }) {
      const picture = Buffer.from(await command('GET', '/screenshot'), 'base64');
      fs.writeFileSync(file, picture);
      return picture;
    },
    // Only 'request' is known. WebDriver does not see the page's requests,
    // and WebKitGTK takes no proxy from it: they are told at close, as the
    // page's own resource timing has them, from its last load. That misses
    // a request that failed, or whose answer was kept from the page (to
    // another origin, say), and a data: URL.
    on(event, handler) {
      if (event !== 'request') throw new Error(`no "${event}" events in WebKit's driver`);
      request_handlers.push(handler);
    },
    async close() {
      if (request_handlers.length > 0) {
        const urls = await run(() => performance.getEntries()
          .filter((entry) => entry.entryType === 'navigation' || entry.entryType === 'resource')
          .map((entry) => entry.name), []);
        for (const url of urls) for (const handler of request_handlers) handler({ url: () => url });
      }
      await command('DELETE', '/window');
      session.forget(handle);
    },
  };
  await page.setViewport({ width: 800, height: 600 });
  return page;
}

// Starts WebKit: Xvfb, the driver and a MiniBrowser session; driver names
// WebKitWebDriver, and javascript false turns JavaScript off in the pages.
// Resolves with puppeteer's browser.newPage() and close() over them.
async function launch_webkit(driver_path, { javascript = true } = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'temperature-calculator-webkit-'));
  fs.mkdirSync(path.join(profile, 'gtk-3.0'));
  fs.writeFileSync(path.join(profile, 'gtk-3.0/gtk.css'), small_toolbar);
  const started = [];
  // Killed also if the tests end without closing it, as puppeteer's are.
  const kill = () => {
    for (const child of started) child.kill();
  };
  process.once('exit', kill);
  // The profile goes once nothing can write to it any more.
  const stop = async () => {
    process.off('exit', kill);
    await Promise.all(started.map((child) => new Promise((resolve) => {
      if (child.exitCode !== null || child.signalCode !== null) {
        resolve();
        return;
      }
      child.once('exit', resolve);
      child.kill();
    })));
    fs.rmSync(profile, { recursive: true, force: true });
  };
  try {
    const screen = await start_telling('Xvfb', ['-displayfd', '3', '-screen', '0', '1920x1200x24', '-nolisten', 'tcp'], process.env);
    started.push(screen.child);
    const env = {
      ...process.env, DISPLAY: `:${screen.line}`, GDK_BACKEND: 'x11', NO_AT_BRIDGE: '1',
      XDG_CONFIG_HOME: profile, XDG_CACHE_HOME: profile, XDG_DATA_HOME: profile,
      // Mesa's shader cache would be written into the profile by the
      // browser's processes as they end, while it is being removed.
      MESA_SHADER_CACHE_DISABLE: 'true',
    };
    const port = await free_port();
    const driver = spawn(driver_path, [`--port=${port}`], { env, stdio: 'ignore' });
    started.push(driver);
    await until_listening(port, driver);
    const args = ['--automation', ...(javascript ? [] : ['--enable-javascript=false'])];
    const { sessionId: id } = await send(port, 'POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { args } } },
    });
    const session = make_session(port, id, await send(port, 'GET', `/session/${id}/window`));
    await session.command('POST', '/timeouts', { script: null, pageLoad: Number.MAX_SAFE_INTEGER });
    return {
      newPage: () => make_page(session),
      async close() {
        await session.command('DELETE', '');
        await stop();
      },
    };
  } catch (error) {
    await stop();
    throw error;
  }
}

module.exports = { launch_webkit };
