// Starting a measured program and stopping it, and whatever it started, by process id.
import { spawn } from 'node:child_process';
import { openSync, closeSync } from 'node:fs';
import { createServer } from 'node:net';
import { join } from 'node:path';
import { descendants, isAlive } from './procfs.mjs';
import { waitFor } from './stats.mjs';

// A loopback port nobody listens on right now, for the engine's debugging port.
export function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// Starts `program` with its output in `<logFolder>/<name>.log`. `startedAt` is the wall clock
// (ms since the epoch, sub-millisecond) just before the start, comparable with a page's
// performance.timeOrigin.
export function launch(name, program, args, { env = {}, logFolder }) {
  const log = openSync(join(logFolder, `${name}.log`), 'a');
  const startedAt = performance.timeOrigin + performance.now();
  const child = spawn(program, args, {
    env: { ...process.env, ...env },
    stdio: ['ignore', log, log],
  });
  closeSync(log);
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  return { name, pid: child.pid, startedAt, exited };
}

// Ends a started program by its id and waits for it; then any process it left behind (a window
// host, the engine's helpers), each by its own id.
export async function stop(started, limitMs = 10000) {
  const below = descendants(started.pid);
  if (isAlive(started.pid)) process.kill(started.pid, 'SIGTERM');
  try {
    await waitFor(`${started.name} to end`, () => !isAlive(started.pid), limitMs);
  } catch {
    process.kill(started.pid, 'SIGKILL');
  }
  await started.exited;
  for (const pid of below) {
    try {
      await waitFor(`process ${pid} of ${started.name} to end`, () => !isAlive(pid), 3000);
    } catch {
      if (isAlive(pid)) process.kill(pid, 'SIGKILL');
    }
  }
}
