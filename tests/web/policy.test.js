// The build's policy step (cmake/web_policy.js) on small pages: the one it
// takes gets its script's hash in its policy, and a page it refuses is left
// nowhere, so that no page a person could open has a policy that refuses its
// own script or lets another one run.
//
//   node --test tests/web/policy.test.js     (ctest runs it in the web build)
'use strict';

const assert = require('node:assert/strict');
const { spawnSync: spawn_sync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test } = require('node:test');

const step = path.resolve(__dirname, '../../cmake/web_policy.js');
const policy = '<meta http-equiv="Content-Security-Policy" content="script-src \'sha256-SCRIPT-HASH\'">';

// Runs the step on a page of its own in a folder of its own, and tells its
// exit status, what it said, and what the folder holds after it.
function run_step(page) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'web-policy-'));
  try {
    const file = path.join(folder, 'page.html');
    if (page !== null) fs.writeFileSync(file, page);
    const run = spawn_sync(process.execPath, [step, file], { encoding: 'utf8' });
    const left = Object.fromEntries(fs.readdirSync(folder).map((name) => [name, fs.readFileSync(path.join(folder, name), 'utf8')]));
    return { status: run.status, said: run.stderr.replaceAll(folder, 'FOLDER'), left };
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

test('the page\'s one inline script is named by its hash in the policy, and nothing else changes', () => {
  assert.deepEqual(run_step(`${policy}\n<p>x</p>\n<script>x</script>\n`), {
    status: 0,
    said: '',
    left: { 'page.html': `<meta http-equiv="Content-Security-Policy" content="script-src 'sha256-LXEWQrcmsEQBYnyp+6wy9chTD7GQPMTbAiWHF5IaSIE='">`
      + '\n<p>x</p>\n<script>x</script>\n' },
  });
});

// Pages the step refuses, and what it says of each.
const refused = [
  { name: 'no script', page: `${policy}<p>x</p>`, said: 'expected exactly one inline <script>' },
  { name: 'two inline scripts', page: `${policy}<script>x</script><script>y</script>`, said: 'expected exactly one inline <script>' },
  { name: 'a script from a file alone', page: `${policy}<script src="y.js"></script>`, said: 'expected exactly one inline <script>' },
  { name: 'a script from a file beside the inline one', page: `${policy}<script>x</script><script src="y.js"></script>`, said: 'expected exactly one inline <script>' },
  { name: 'no placeholder', page: '<meta content="script-src \'self\'"><script>x</script>', said: "expected one 'sha256-SCRIPT-HASH' before the script" },
  { name: 'two placeholders', page: `${policy}${policy}<script>x</script>`, said: "expected one 'sha256-SCRIPT-HASH' before the script" },
  { name: 'the placeholder only after the script', page: `<script>x</script>${policy}`, said: "expected one 'sha256-SCRIPT-HASH' before the script" },
];

test('a page without exactly one inline script and one placeholder before it is refused and removed', async (t) => {
  for (const c of refused) {
    await t.test(c.name, () => {
      assert.deepEqual(run_step(c.page), { status: 1, said: `FOLDER/page.html: ${c.said}\n`, left: {} });
    });
  }
});

test('a page that cannot be read is refused, and nothing is written', () => {
  const run = run_step(null);
  assert.equal(run.status, 1);
  assert.match(run.said, /^FOLDER\/page\.html: ENOENT/);
  assert.deepEqual(run.left, {});
});
