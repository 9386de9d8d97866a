// The PDF engine's WebAssembly module comes from the program's own assets, never from the network.
// The engine runs in a web worker, which cannot read the application's scheme, so the page reads
// the module and hands the worker a blob: URL of it.
import pdfiumWasmUrl from '@embedpdf/pdfium/pdfium.wasm?url';
import { installSameOriginFetch, readWithXhr } from './xhr.js';

// A module that never arrives would otherwise leave the preview waiting without end.
export const WASM_READ_TIMEOUT_MS = 20000;

let wasmBlobUrl = null;

/** Resolves with a blob: URL of the engine's module, read once per page once it has worked. */
export function pdfiumWasmBlobUrl() {
  wasmBlobUrl ??= readWithXhr(pdfiumWasmUrl, { timeoutMs: WASM_READ_TIMEOUT_MS })
    .then(({ status, body }) => {
      if (status >= 400) throw new Error(`Cannot read the PDF engine (status ${status})`);
      return URL.createObjectURL(new Blob([body], { type: 'application/wasm' }));
    })
    .catch((error) => {
      // A failed read is not kept: the next preview tries again.
      wasmBlobUrl = null;
      throw error;
    });
  return wasmBlobUrl;
}

installSameOriginFetch();
