// A session bus of the suite's own with a notification server on it (notification_server.py);
// the suite reads every notification the program shows. Both processes are started here and
// stopped by their ids.
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

import { PATIENCE_MS, PYTHON, startReadyHelper, stopChild } from './processes.mjs';

export class NotificationBus {
  #bus;
  #server;
  // What the program has shown so far, oldest first: {app_name, app_icon, summary, body, hints}
  // (hints: the names of the hints given).
  received = [];

  constructor(root) {
    this.address = `unix:path=${join(root, 'session-bus')}`;
  }

  // For the bus's clients: nothing but the bus.
  env() {
    return { PATH: process.env.PATH, DBUS_SESSION_BUS_ADDRESS: this.address, PYTHONDONTWRITEBYTECODE: '1' };
  }

  async start() {
    this.#bus = (await startReadyHelper('/usr/bin/dbus-daemon',
      ['--session', '--nofork', `--address=${this.address}`, '--print-address'], this.env(),
      () => {}, (line) => line.startsWith('unix:'))).child;
    this.#server = (await startReadyHelper(PYTHON, [join(import.meta.dirname, 'notification_server.py')],
      this.env(), (line) => this.received.push(JSON.parse(line)))).child;
    return this;
  }

  // Waits until a notification whose body matches `body` (a text or a RegExp) has arrived.
  async waitFor(body, timeoutMs = PATIENCE_MS) {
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
