import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import { readdirSync, readFileSync, existsSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { resolve, join } from 'node:path';

const here = fileURLToPath(new URL('.', import.meta.url));
const repoResources = resolve(here, '../resources');

// The documents offered for printing live at the repository root; the preview reads the copies
// that the program carries among its compiled-in assets.
function copyPrintDocuments() {
  return {
    name: 'tavelin-print-documents',
    generateBundle() {
      if (!existsSync(repoResources)) return;
      for (const name of readdirSync(repoResources)) {
        if (!name.endsWith('.pdf')) continue;
        this.emitFile({
          type: 'asset',
          fileName: `resources/${name}`,
          source: readFileSync(join(repoResources, name)),
        });
      }
    },
  };
}

// The PDF library's id maker falls back to Node's `crypto` (through `require`, which a page does
// not have) only where `globalThis.crypto` is missing; every engine the pages run in has it. The
// fallback gets an empty module of ours, so that the build has nothing to warn about; a Node
// module wanted by anything else is still reported.
const NODE_CRYPTO_FALLBACK = '\0tavelin:no-node-crypto';
function noNodeCryptoFallback() {
  return {
    name: 'tavelin-no-node-crypto',
    apply: 'build',
    enforce: 'pre',
    resolveId(source, importer) {
      if (source !== 'crypto' || !/[\\/]node_modules[\\/]@embedpdf[\\/]models[\\/]/.test(importer ?? '')) return null;
      return NODE_CRYPTO_FALLBACK;
    },
    load(id) {
      return id === NODE_CRYPTO_FALLBACK ? 'module.exports = {};' : null;
    },
  };
}

// Code that both pages load goes into one module, so each page fetches it once.
const SHARED_MODULES =
  /node_modules[\\/](react|react-dom|scheduler|i18next|react-i18next|use-sync-external-store|html-parse-stringify|void-elements)[\\/]|[\\/]src[\\/](i18n\.js|bridge\.js|format\.js|useEvent\.js|ConfirmOverlay\.jsx|locales[\\/])/;

export default defineConfig({
  root: here,
  base: '/',
  plugins: [react(), copyPrintDocuments(), noNodeCryptoFallback()],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    // The pages run in an embedded engine of Chromium 102's generation.
    target: 'chrome102',
    assetsInlineLimit: 0,
    // The PDF engine's scripts are large by nature and are read from the program, not a network.
    chunkSizeWarningLimit: 1024,
    modulePreload: { polyfill: false },
    rolldownOptions: {
      // The table of the plugins' share of the build time comes whenever the machine is busy:
      // a figure for whoever tunes the build tool, nothing to act on here.
      checks: { bundlerTimings: false },
      input: {
        index: resolve(here, 'index.html'),
        settings: resolve(here, 'settings.html'),
      },
      output: {
        codeSplitting: {
          groups: [{ name: 'i18n', test: SHARED_MODULES }],
        },
      },
    },
  },
  test: {
    include: ['tests/unit/**/*.test.js'],
    environment: 'node',
    // Local times in the tests are read in one fixed zone without daylight saving.
    env: { TZ: 'Asia/Shanghai' },
  },
});
