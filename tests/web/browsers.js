// The browsers the page is tested in, found on PATH or named by the settings
// CHROMIUM, FIREFOX and WEBKIT_DRIVER, each started headless with a fresh
// profile: Chromium and Firefox by puppeteer, WebKit by webkit.js.
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require('puppeteer-core');

const { launch_webkit } = require('./webkit.js');

const known = {
  chromium: { setting: 'CHROMIUM', names: ['chromium', 'chromium-browser', 'google-chrome-stable', 'google-chrome'] },
  firefox: { setting: 'FIREFOX', names: ['firefox-esr', 'firefox'] },
  webkit: { setting: 'WEBKIT_DRIVER', names: ['WebKitWebDriver'] },
};

// The browsers puppeteer drives, and with them WebKit.
const browser_names = ['chromium', 'firefox'];
const browsers_with_webkit = [...browser_names, 'webkit'];

// Returns the path of the browser to run as name, or throws an error that
// says how to name one.
function find_browser(name) {
  const { setting, names } = known[name];
  if (process.env[setting]) return process.env[setting];
  for (const folder of (process.env.PATH ?? '').split(path.delimiter)) {
    for (const file of names.map((n) => path.join(folder, n))) {
      try {
        fs.accessSync(file, fs.constants.X_OK);
        return file;
      } catch {
        // Not in this folder.
      }
    }
  }
  throw new Error(`no ${name} (${names.join(', ')}) on PATH: install one, or set ${setting} to its path`);
}

// Starts the browser, with JavaScript turned off if javascript is false;
// close() stops it and removes its profile.
async function launch(name, { javascript = true } = {}) {
  if (name === 'webkit') {
    const browser = await launch_webkit(find_browser(name), { javascript });
    return { browser, close: () => browser.close() };
  }
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), `temperature-calculator-${name}-`));
  const options = { executablePath: find_browser(name), userDataDir: profile };
  if (name === 'firefox') {
    Object.assign(options, { browser: 'firefox', headless: true });
    if (!javascript) options.extraPrefsFirefox = { 'javascript.enabled': false };
  } else {
    // The flags go in as they are: puppeteer adds its own headless flag
    // only when told the browser is to be headless.
    Object.assign(options, {
      headless: false,
      args: [
        '--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
        '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`,
        ...(javascript ? [] : ['--blink-settings=scriptEnabled=false']),
        // A root user's Chromium cannot sandbox itself.
        ...(process.getuid?.() === 0 ? ['--no-sandbox'] : []),
      ],
    });
  }
  // No step has a time limit of its own, the browser's start among them: a
  // loaded machine is slow at any, and the run as a whole has its cap.
  const browser = await puppeteer.launch({ ...options, timeout: 0, protocolTimeout: 0 });
  const new_page = browser.newPage.bind(browser);
  browser.newPage = async (...args) => {
    const page = await new_page(...args);
    page.setDefaultTimeout(0);
    return page;
  };
  return {
    browser,
    async close() {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

module.exports = { browser_names, browsers_with_webkit, find_browser, launch };
