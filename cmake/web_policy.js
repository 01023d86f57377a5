// Puts the hash of the page's one inline script into its Content Security
// Policy, so that the browser runs that script and no other inline script or
// handler. Run by the build after emscripten's link, on the page it wrote:
//
//   node cmake/web_policy.js PAGE.html
//
// The policy in the page names the script 'sha256-SCRIPT-HASH' until then.
// Stops with status 1 if the page has not exactly one inline script and one
// such placeholder before it, or cannot be read or written, and then
// removes the page: no page leaves the build with a policy that refuses its
// own script or lets another one run. The page named is written whole or
// not at all, as a new file renamed into its place.
'use strict';

const crypto = require('node:crypto');
const fs = require('node:fs');

const placeholder = "'sha256-SCRIPT-HASH'";

// The page with its script's hash in its policy, or an error message.
function with_hash(page) {
  const scripts = [...page.matchAll(/<script>([\s\S]*?)<\/script>/g)];
  if (scripts.length !== 1 || page.split('<script').length !== 2) {
    return { error: 'expected exactly one inline <script>' };
  }
  const slot = page.indexOf(placeholder);
  if (slot < 0 || slot !== page.lastIndexOf(placeholder) || slot > scripts[0].index) {
    return { error: `expected one ${placeholder} before the script` };
  }
  const digest = crypto.createHash('sha256').update(scripts[0][1], 'utf8').digest('base64');
  return { page: page.replace(placeholder, `'sha256-${digest}'`) };
}

// Writes text to file by way of a new file beside it, so that file is never
// left half written.
function replace_file(file, text) {
  const unfinished = `${file}.unfinished`;
  try {
    fs.writeFileSync(unfinished, text);
    fs.renameSync(unfinished, file);
  } finally {
    fs.rmSync(unfinished, { force: true });
  }
}

function main(file) {
  try {
    const result = with_hash(fs.readFileSync(file, 'utf8'));
    if (result.error) throw new Error(result.error);
    replace_file(file, result.page);
    return 0;
  } catch (error) {
    console.error(`${file}: ${error.message}`);
    fs.rmSync(file, { force: true });
    return 1;
  }
}

if (process.argv.length === 3) {
  process.exitCode = main(process.argv[2]);
} else {
  console.error('usage: node web_policy.js PAGE.html');
  process.exitCode = 2;
}
