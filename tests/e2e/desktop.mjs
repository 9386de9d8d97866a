// The desktop the program meets in the end-to-end suite, all of it the suite's own: a temporary
// HOME and XDG folders, an X server with a tray host, a session bus with a notification server
// and a CUPS scheduler with test queues. Every process is started here and stopped by its id.
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { chmodSync, mkdirSync, mkdtempSync, readFileSync, rmSync, existsSync } from 'node:fs';
import { createRequire } from 'node:module';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { setTimeout as sleep } from 'node:timers/promises';
import { childrenOf, isAlive } from './desktop_session.mjs';
import { NotificationBus } from './notifications.mjs';
import { PrintSystem } from './print_system.mjs';

export const BUILD = fileURLToPath(new URL('../../build/', import.meta.url));
export const NOZZLE_PAGE = 'Inkjet Printer Nozzle Test Page.pdf';
const require = createRequire(new URL('../../ui/package.json', import.meta.url));
const { chromium } = require('playwright-core');

async function stopChild(child, signal = 'SIGTERM') {
  if (!child || child.exitCode !== null || child.signalCode !== null) return;
  const ended = once(child, 'exit');
  process.kill(child.pid, signal);
  await ended;
}

function freePort() {
  return new Promise((resolve) => {
    const server = createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// The window host among a program's children, or undefined.
function hostOf(pid) {
  return childrenOf(pid).find((child) => {
    try { return readFileSync(`/proc/${child}/comm`, 'utf8').trim() === 'tavelin-web'; } catch { return false; }
  });
}

// Waits until `check` gives a true value; `what` (a text, or a function giving one at the end)
// names it in the failure.
export async function eventually(check, what, timeoutMs = 20000) {
  const deadline = Date.now() + timeoutMs;
  let last;
  for (;;) {
    try {
      const value = await check();
      if (value) return value;
    } catch (error) {
      last = error;
    }
    if (Date.now() > deadline) {
      const name = typeof what === 'function' ? what() : what;
      throw new Error(`timed out waiting for ${name}${last ? `: ${last.message}` : ''}`);
    }
    await sleep(100);
  }
}

class XServer {
  #server;
  #tray;

  async start() {
    // -displayfd picks a free display and writes its number on that descriptor.
    this.#server = spawn('/usr/bin/Xvfb', ['-displayfd', '3', '-screen', '0', '1280x900x24', '-nolisten', 'tcp'],
      { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
    let text = '';
    for await (const chunk of this.#server.stdio[3]) {
      text += chunk;
      if (text.includes('\n')) break;
    }
    this.display = `:${text.trim()}`;
    this.#tray = spawn('/usr/bin/trayer', ['--edge', 'top', '--align', 'right', '--widthtype', 'pixel', '--width', '120'],
      { stdio: 'ignore', env: { ...process.env, DISPLAY: this.display } });
    return this;
  }

  async stop() {
    await stopChild(this.#tray);
    await stopChild(this.#server);
  }
}

// One run of the program: its console output, its exit, its pages through the debugging port.
export class Program {
  #child;
  #browser;
  output = '';

  constructor(child, port) {
    this.#child = child;
    this.port = port;
    child.stdout.setEncoding('utf8').on('data', (d) => { this.output += d; });
    child.stderr.setEncoding('utf8').on('data', (d) => { this.output += d; });
    this.exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
  }

  get pid() { return this.#child.pid; }

  async #connect() {
    if (this.#browser?.isConnected()) return this.#browser;
    const url = `http://127.0.0.1:${this.port}`;
    await eventually(async () => (await fetch(`${url}/json/version`)).ok, 'the window host debugging port');
    this.#browser = await chromium.connectOverCDP(url, { noDefaults: true });
    this.#browser.on('disconnected', () => { this.#browser = undefined; });
    return this.#browser;
  }

  // The page of the given file (index.html is "main", settings.html "settings") once it shows.
  async page(file = 'index.html', timeoutMs = 30000) {
    return eventually(async () => {
      const browser = await this.#connect();
      const pages = browser.contexts().flatMap((c) => c.pages());
      return pages.find((p) => new URL(p.url()).pathname === `/${file}`);
    }, `the page ${file}`, timeoutMs);
  }

  // Runs a command from a page, as the page itself would send it.
  invoke(page, name, args = {}) {
    return page.evaluate(([n, a]) => window.__tavelin.invoke(n, a).then(
      (value) => ({ ok: true, value }), (error) => ({ ok: false, error: String(error?.message ?? error) })),
    [name, args]);
  }

  async stop() {
    await this.#browser?.close().catch(() => {});
    // A window host ends by itself once its program is gone, putting its pages' storage on the
    // disk as it goes: wait for it, so that it writes nothing into a folder about to be removed.
    const host = hostOf(this.pid);
    await stopChild(this.#child);
    if (host !== undefined) {
      // One that stays is a fault of its own: ended here, and told.
      await eventually(() => !isAlive(host), `the window host ${host} to end`, 10000).catch((error) => {
        if (isAlive(host)) process.kill(host, 'SIGKILL');
        throw error;
      });
    }
    return this.exited;
  }
}

export class Desktop {
  #x = new XServer();
  #programs = [];

  constructor() {
    this.root = mkdtempSync(join(tmpdir(), 'tavelin-e2e-'));
    // The print system's backends run as another user and must reach its folder.
    chmodSync(this.root, 0o755);
    this.home = join(this.root, 'home');
    this.dataHome = join(this.root, 'data');
    this.configHome = join(this.root, 'config');
    this.runtimeDir = join(this.root, 'runtime');
    for (const f of [this.home, this.dataHome, this.configHome]) mkdirSync(f);
    mkdirSync(this.runtimeDir, { mode: 0o700 });
    this.cups = new PrintSystem(join(this.root, 'cups'));
    this.notifications = new NotificationBus(this.root);
  }

  get dataFolder() { return join(this.dataHome, 'com.morvek.tavelin'); }
  get storeFile() { return join(this.dataFolder, 'app-data.json'); }
  get autostartEntry() { return join(this.configHome, 'autostart', 'Tavelin.desktop'); }

  store() {
    return existsSync(this.storeFile) ? JSON.parse(readFileSync(this.storeFile, 'utf8')) : {};
  }

  async start() {
    await this.#x.start();
    await this.notifications.start();
    await this.cups.start();
    return this;
  }

  // Starts the program as a user would, with `args` and a browser language from `lang`.
  async launch(args = [], { lang = 'zh_CN.UTF-8', env = {} } = {}) {
    const port = await freePort();
    const child = spawn(join(BUILD, 'tavelin'), args, {
      stdio: ['ignore', 'pipe', 'pipe'],
      env: {
        PATH: process.env.PATH,
        LANG: lang,
        LANGUAGE: '',
        TZ: process.env.TZ ?? 'UTC',
        DISPLAY: this.#x.display,
        HOME: this.home,
        XDG_DATA_HOME: this.dataHome,
        XDG_CONFIG_HOME: this.configHome,
        XDG_RUNTIME_DIR: this.runtimeDir,
        CUPS_SERVER: this.cups.socket,
        DBUS_SESSION_BUS_ADDRESS: this.notifications.address,
        QTWEBENGINE_DISABLE_SANDBOX: '1',
        QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}`,
        ...env,
      },
    });
    const program = new Program(child, port);
    this.#programs.push(program);
    return program;
  }

  async stop() {
    for (const p of this.#programs) await p.stop();
    await this.cups.stop();
    await this.notifications.stop();
    await this.#x.stop();
    rmSync(this.root, { recursive: true, force: true });
  }
}

// One desktop for a group of tests in a file: started before the first, stopped after the last.
export function withDesktop(test, setup = () => {}) {
  let desktop;
  test.before(async () => {
    desktop = await new Desktop().start();
    await setup(desktop);
  });
  test.after(async () => { await desktop?.stop(); });
  return () => desktop;
}
