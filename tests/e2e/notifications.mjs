// A session bus of the suite's own with a notification server on it; the suite reads every
// notification the program shows. Both processes are started here and stopped by their ids.
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { createInterface } from 'node:readline';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { setTimeout as sleep } from 'node:timers/promises';

const serverProgram = fileURLToPath(new URL('../../build/tests/e2e_notification_server', import.meta.url));

function firstLine(child, what) {
  return new Promise((resolve, reject) => {
    const lines = createInterface({ input: child.stdout });
    lines.once('line', resolve);
    child.once('exit', (code) => reject(new Error(`${what} ended before it was ready (exit ${code})`)));
  });
}

async function stopChild(child) {
  if (!child || child.exitCode !== null || child.signalCode !== null) return;
  const ended = once(child, 'exit');
  process.kill(child.pid, 'SIGTERM');
  await ended;
}

export class NotificationBus {
  #bus;
  #server;
  // What the program has shown so far: {app, summary, body}, oldest first.
  received = [];

  constructor(root) {
    this.address = `unix:path=${join(root, 'session-bus')}`;
  }

  async start() {
    this.#bus = spawn('/usr/bin/dbus-daemon', ['--session', '--nofork', `--address=${this.address}`, '--print-address'],
      { stdio: ['ignore', 'pipe', 'ignore'] });
    await firstLine(this.#bus, 'dbus-daemon');
    this.#server = spawn(serverProgram, [], {
      stdio: ['ignore', 'pipe', 'inherit'],
      env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: this.address, QT_QPA_PLATFORM: 'offscreen' },
    });
    const lines = createInterface({ input: this.#server.stdout });
    const ready = new Promise((resolve, reject) => {
      lines.on('line', (line) => (line === 'ready' ? resolve() : this.received.push(JSON.parse(line))));
      this.#server.once('exit', (code) => reject(new Error(`notification server ended (exit ${code})`)));
    });
    await ready;
    return this;
  }

  // Waits until a notification whose body matches `body` (a text or a RegExp) has arrived.
  async waitFor(body, timeoutMs = 30000) {
    const matches = (n) => (body instanceof RegExp ? body.test(n.body) : n.body === body);
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      const found = this.received.find(matches);
      if (found) return found;
      if (Date.now() > deadline) {
        throw new Error(`no notification ${body}; received: ${JSON.stringify(this.received)}`);
      }
      await sleep(50);
    }
  }

  async stop() {
    await stopChild(this.#server);
    await stopChild(this.#bus);
  }
}
