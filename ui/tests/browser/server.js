// Serves the built pages on loopback, with the test's own documents under /resources/.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize } from 'node:path';
import { fileURLToPath } from 'node:url';

const DIST = fileURLToPath(new URL('../../dist/', import.meta.url));
const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.png': 'image/png',
  '.pdf': 'application/pdf',
  '.wasm': 'application/wasm',
};

/** Starts the server; `documents` maps a file name to the bytes served at /resources/<name>. */
export async function startServer(documents = {}) {
  const requests = [];
  const server = createServer(async (req, res) => {
    const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    requests.push(req.url);
    const send = (status, body, type) => {
      res.writeHead(status, { 'Content-Type': type ?? 'text/plain' });
      res.end(body);
    };
    if (path.startsWith('/resources/')) {
      const doc = documents[path.slice('/resources/'.length)];
      return doc ? send(200, doc, TYPES['.pdf']) : send(404, 'not found');
    }
    const file = normalize(join(DIST, path === '/' ? 'index.html' : path));
    if (!file.startsWith(DIST)) return send(403, 'forbidden');
    try {
      send(200, await readFile(file), TYPES[extname(file)]);
    } catch {
      send(404, 'not found');
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const origin = `http://127.0.0.1:${server.address().port}`;
  return {
    origin,
    requests,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}
