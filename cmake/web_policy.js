// Puts the hash of the page's one inline script into its Content Security
// Policy, so that the browser runs that script and no other inline script or
// handler. Run by the build after emscripten's link, in place:
//
//   node cmake/web_policy.js PAGE.html
//
// The policy in the page names the script 'sha256-SCRIPT-HASH' until then.
// Stops with an error if the page has not exactly one inline script and one
// such placeholder before it, so that no page leaves the build with a policy
// that refuses its own script or lets another one run.
'use strict';

const crypto = require('node:crypto');
const fs = require('node:fs');

const file = process.argv[2];
const page = fs.readFileSync(file, 'utf8');
const placeholder = "'sha256-SCRIPT-HASH'";
const scripts = [...page.matchAll(/<script>([\s\S]*?)<\/script>/g)];
if (scripts.length !== 1 || page.split('<script').length !== 2) {
  console.error(`${file}: expected exactly one inline <script>`);
  process.exit(1);
}
const slot = page.indexOf(placeholder);
if (slot < 0 || slot !== page.lastIndexOf(placeholder) || slot > scripts[0].index) {
  console.error(`${file}: expected one ${placeholder} before the script`);
  process.exit(1);
}
const digest = crypto.createHash('sha256').update(scripts[0][1], 'utf8').digest('base64');
fs.writeFileSync(file, page.replace(placeholder, `'sha256-${digest}'`));
