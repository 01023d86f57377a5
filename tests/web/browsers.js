// The browsers the page is tested in, found on PATH or named by the settings
// CHROMIUM and FIREFOX, each started headless with a fresh profile.
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require('puppeteer-core');

const known = {
  chromium: { setting: 'CHROMIUM', names: ['chromium', 'chromium-browser', 'google-chrome-stable', 'google-chrome'] },
  firefox: { setting: 'FIREFOX', names: ['firefox-esr', 'firefox'] },
};

const browser_names = Object.keys(known);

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
  const browser = await puppeteer.launch(options);
  return {
    browser,
    async close() {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

module.exports = { browser_names, find_browser, launch };
