// ESLint over the project's JavaScript: the web page's script, its browser
// tests, the page's benchmark and the build's policy step. Any finding fails
// `.ci/lint`, as clang-tidy's do for the C++.
//
//   npx eslint          as .ci/lint runs it, after npm ci
'use strict';

const js = require('@eslint/js');
const globals = require('globals');

// Names are lowercase_with_underscores, as in the C++: one style across the
// project, so that a concern reads the same in src/web_page.cpp and in the
// script on the other side of its calls, and a name is searched for in one
// spelling. Only what is declared here is held to it; the browser's and
// node's own names (getBoundingClientRect, spawnSync) are called as they are.
const snake_case = '^[a-z][a-z0-9]*(_[a-z0-9]+)*$';

const rules = {
  ...js.configs.recommended.rules,
  // JavaScript's camelCase is not this project's style (see above); id-match
  // holds declarations to snake_case instead.
  'camelcase': 'off',
  'id-match': ['error', snake_case, { properties: false, onlyDeclarations: true, ignoreDestructuring: false }],
  // Strictness beyond the recommended set.
  'strict': ['error', 'global'],
  'no-use-before-define': ['error', { functions: true, classes: true, variables: true }],
  'no-shadow': 'error',
  'no-var': 'error',
  'prefer-const': 'error',
  'eqeqeq': 'error',
  'curly': ['error', 'multi-line'],
  'no-param-reassign': 'error',
  'no-implicit-coercion': 'error',
  'no-eval': 'error',
  'no-implied-eval': 'error',
  'no-new-func': 'error',
  'no-new-wrappers': 'error',
  'no-throw-literal': 'error',
  'no-promise-executor-return': 'error',
  'no-unused-vars': ['error', { caughtErrors: 'all' }],
  'no-unused-expressions': 'error',
  'no-useless-concat': 'error',
  'no-useless-return': 'error',
  'no-lone-blocks': 'error',
  'no-sequences': 'error',
  'no-labels': 'error',
  'no-caller': 'error',
  'no-extend-native': 'error',
  'no-return-assign': 'error',
  'no-self-compare': 'error',
  'no-template-curly-in-string': 'error',
  'no-unmodified-loop-condition': 'error',
  'no-unreachable-loop': 'error',
  'no-constant-binary-expression': 'error',
  'array-callback-return': 'error',
  'default-param-last': 'error',
  'object-shorthand': 'error',
  'prefer-template': 'error',
  'prefer-rest-params': 'error',
  'prefer-spread': 'error',
  'require-await': 'error',
  'radix': 'error',
};

module.exports = [
  {
    ignores: ['build/**'],
  },
  {
    linterOptions: { reportUnusedDisableDirectives: 'error' },
  },
  {
    // The page's script: a file for each concern, run in the page as one
    // classic script after emscripten's Module object is made, and each
    // handing its parts to the next through Module.
    files: ['web/*.js'],
    languageOptions: {
      ecmaVersion: 2022,
      sourceType: 'script',
      globals: {
        ...globals.browser,
        // emscripten's: the object the program is, and its memory.
        Module: 'writable',
        HEAPU8: 'readonly',
      },
    },
    rules: {
      ...rules,
      // The window's own names that a missing declaration would reach
      // without a word from no-undef.
      'no-restricted-globals': ['error', 'event', 'name', 'status', 'screen', 'history', 'length', 'open',
        'close', 'closed', 'origin', 'parent', 'top', 'self', 'stop', 'find', 'print'],
      // The page's policy lets no HTML be parsed from a string: text goes in
      // by textContent alone.
      'no-restricted-properties': ['error',
        { property: 'innerHTML', message: 'text goes in by textContent' },
        { property: 'outerHTML', message: 'text goes in by textContent' },
        { property: 'insertAdjacentHTML', message: 'text goes in by textContent' },
        { object: 'document', property: 'write', message: 'the page writes no HTML' },
        { object: 'document', property: 'writeln', message: 'the page writes no HTML' }],
    },
  },
  {
    // The rest, such as the browser tests, the benchmark and the build's
    // policy step, runs under node; the tests and the benchmark hand
    // functions to the page to run there.
    files: ['**/*.js', '**/*.cjs'],
    ignores: ['web/*.js'],
    languageOptions: {
      ecmaVersion: 2022,
      sourceType: 'commonjs',
      globals: { ...globals.node, ...globals.browser },
    },
    rules,
  },
];
