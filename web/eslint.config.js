// SPDX-License-Identifier: MIT
// ESLint's recommended rules, no-undef among them, over every script of the
// page, its workers, the module, its worklet, the tests and the benchmark,
// each with the globals of the place it runs in.
import js from '@eslint/js';
import globals from 'globals';

export default [
  { ignores: ['node_modules/'] },
  js.configs.recommended,
  {
    files: ['**/*.js'],
    languageOptions: { ecmaVersion: 2024, sourceType: 'module' },
    rules: { 'no-undef': 'error', 'no-unused-vars': ['error', { caughtErrors: 'none' }] },
  },
  { files: ['page/*.js', 'module/quenvale.js'], languageOptions: { globals: globals.browser } },
  { files: ['page/render-worker.js'], languageOptions: { globals: globals.worker } },
  { files: ['page/service-worker.js'], languageOptions: { globals: globals.serviceworker } },
  {
    files: ['module/quenvale-processor.js'],
    // The AudioWorkletGlobalScope, which the globals package does not list.
    languageOptions: {
      globals: {
        ...globals.es2021, WebAssembly: 'readonly', AudioWorkletProcessor: 'readonly', registerProcessor: 'readonly',
        sampleRate: 'readonly', currentTime: 'readonly', currentFrame: 'readonly',
      },
    },
  },
  { files: ['eslint.config.js', 'tests/**/*.js', 'bench/**/*.js'], languageOptions: { globals: globals.node } },
  // What the browser tests hand to page.evaluate runs in the page.
  { files: ['tests/page*.js', 'tests/browser.js', 'tests/screenshots.js', 'bench/page*.js'], languageOptions: { globals: { ...globals.node, ...globals.browser } } },
];
