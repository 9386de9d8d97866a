// The desktop every real-program test runs the program on, all of it the suite's own: a temporary
// HOME and XDG folders, an X server with a tray host, a session bus with a notification server,
// a CUPS scheduler for test queues, and the web engine's debugging port on loopback, through
// which the tests drive the pages. Every process is started here and stopped by its id.
import { spawn } from 'node:child_process';
import { chmodSync, cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { NotificationBus } from './notifications.mjs';
import { PrintSystem, silentPrintSystem } from './print_system.mjs';
import { PATIENCE_MS, childrenOf, isAlive, processesNamed, startHelper, stopChild, treeOf, unusedPort, waitFor } from './processes.mjs';
import { TrayHost } from './tray_host.mjs';
import { XDisplay } from './x_display.mjs';

export { childrenOf, isAlive, PATIENCE_MS, PrintSystem, processesNamed, silentPrintSystem, waitFor };

export const BUILD = fileURLToPath(new URL('../../build/', import.meta.url));
export const program = join(BUILD, 'tavelin');
export const NOZZLE_PAGE = 'Inkjet Printer Nozzle Test Page.pdf';
// What the program starts or reads from its own folder: its window host, its print engine, its
// printer lister and the documents it prints.
const PROGRAM_PARTS = ['tavelin', 'tavelin-web', 'sm.exe', 'tavelin-printers', 'resources'];
const require = createRequire(new URL('../../ui/package.json', import.meta.url));
const { chromium } = require('playwright-core');

// One run of the program: its output as it comes, and `exited`, which settles with its exit
// code (or the signal that ended it).
export class Program {
  stdout = '';
  stderr = '';
  // Both, in the order they came.
  output = '';

  constructor(child) {
    this.child = child;
    this.pid = child.pid;
    child.stdout.setEncoding('utf8').on('data', (d) => { this.stdout += d; this.output += d; });
    child.stderr.setEncoding('utf8').on('data', (d) => { this.stderr += d; this.output += d; });
    this.exited = new Promise((done) => child.once('exit', (code, signal) => done(code ?? signal)));
  }
}

// Runs a command from a page, as the page itself would send it: {ok: true, value} or
// {ok: false, error}.
export function invoke(page, name, args = {}) {
  return page.evaluate(([n, a]) => window.__tavelin.invoke(n, a).then(
    (value) => ({ ok: true, value }), (error) => ({ ok: false, error: String(error?.message ?? error) })),
  [name, args]);
}

export class Desktop {
  windows = new XDisplay();
  #helpers = [];
  #connectedTo;
  programs = [];
  browser = null;

  /**
   * @param {object} options
   * @param {'xembed'|'status-notifier'} [options.trayHost] trayer, or a StatusNotifierWatcher
   * @param {string} [options.lang] the LANG every program gets unless its launch says otherwise
   */
  static async start({ trayHost = 'xembed', lang = 'en_US.UTF-8' } = {}) {
    const desktop = new Desktop(trayHost, lang);
    try {
      await desktop.#startServices();
    } catch (error) {
      await desktop.stop();
      throw error;
    }
    return desktop;
  }

  constructor(trayHost, lang) {
    this.lang = lang;
    this.root = mkdtempSync(join(tmpdir(), 'tavelin-e2e-'));
    // The print system's backends run as another user and must reach its folder.
    chmodSync(this.root, 0o755);
    this.home = join(this.root, 'home');
    this.dataHome = join(this.root, 'data');
    this.configHome = join(this.root, 'config');
    this.cacheHome = join(this.root, 'cache');
    for (const f of [this.home, this.dataHome, this.configHome, this.cacheHome]) mkdirSync(f);
    // Private, as the program requires of the folder that holds its engine and its socket.
    this.runtime = join(this.root, 'runtime');
    mkdirSync(this.runtime, { mode: 0o700 });
    this.port = unusedPort();
    this.cups = new PrintSystem(join(this.root, 'cups'));
    this.notifications = new NotificationBus(this.root);
    this.tray = new TrayHost(trayHost, this.windows, this.notifications);
  }

  async #startServices() {
    await this.windows.start();
    this.display = this.windows.display;
    await this.notifications.start();
    await this.tray.start();
    await this.cups.start();
  }

  get dataFolder() { return join(this.dataHome, 'com.morvek.tavelin'); }
  get storeFile() { return join(this.dataFolder, 'app-data.json'); }
  get autostartEntry() { return join(this.configHome, 'autostart', 'Tavelin.desktop'); }

  /** What the program has stored, or {} before it stored anything. */
  store() {
    return existsSync(this.storeFile) ? JSON.parse(readFileSync(this.storeFile, 'utf8')) : {};
  }

  // What a program on this desktop gets, and nothing of the machine's user.
  env() {
    return {
      PATH: process.env.PATH,
      LANG: this.lang,
      TZ: 'UTC',
      HOME: this.home,
      DISPLAY: this.display,
      XDG_DATA_HOME: this.dataHome,
      XDG_CONFIG_HOME: this.configHome,
      XDG_CACHE_HOME: this.cacheHome,
      XDG_RUNTIME_DIR: this.runtime,
      CUPS_SERVER: this.cups.socket,
      DBUS_SESSION_BUS_ADDRESS: this.notifications.address,
      QTWEBENGINE_DISABLE_SANDBOX: '1',
      QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${this.port}`,
    };
  }

  /** A helper program on this desktop's display and bus, ended with the desktop. */
  helper(command, args) {
    const helper = startHelper(command, args, this.env());
    this.#helpers.push(helper.child);
    return helper;
  }

  /**
   * Starts the program as a user would; `env` adds to or replaces the desktop's variables.
   * `user`: the id of the user (and of their group) it runs as, where root would go anywhere.
   * Such a user runs a copy in this desktop's folder: the build may lie where only root can go
   * (a clone in root's home, which is for root alone), out of that user's reach.
   */
  launch(args = [], env = {}, { user } = {}) {
    // A program that starts while another of this desktop runs hands over to it (or ends),
    // and the pages stay where they are; otherwise it gets a port of its own.
    if (!this.programs.some((run) => isAlive(run.pid))) this.port = unusedPort();
    const as = user === undefined ? {} : { uid: user, gid: user };
    const command = user === undefined ? program : this.#reachableProgram();
    const child = spawn(command, args, { env: { ...this.env(), ...env }, stdio: ['ignore', 'pipe', 'pipe'], ...as });
    const run = new Program(child);
    this.programs.push(run);
    return run;
  }

  // The program with what it starts and reads from beside itself, copied once into a folder of
  // this desktop's that every user may pass through and read.
  #reachableProgram() {
    const folder = join(this.root, 'program');
    if (!existsSync(folder)) {
      mkdirSync(folder, { mode: 0o755 });
      for (const part of PROGRAM_PARTS) cpSync(join(BUILD, part), join(folder, part), { recursive: true });
    }
    return join(folder, 'tavelin');
  }

  /** The running window host of the program, or undefined. */
  hostOf(run) {
    return childrenOf(run.pid).find((pid) => {
      try {
        return readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('tavelin-web') && isAlive(pid);
      } catch {
        return false;
      }
    });
  }

  // --- the pages, through the window host's debugging port -------------------------------------

  // The browser endpoint of the window host now serving the debugging port: a host started
  // anew (after a close to the tray, say) has one of its own. Throws while none serves.
  async #endpoint() {
    const answer = await fetch(`http://127.0.0.1:${this.port}/json/version`);
    if (!answer.ok) throw new Error(`the debugging port answers ${answer.status}`);
    return (await answer.json()).webSocketDebuggerUrl;
  }

  async #connectTo(endpoint) {
    await this.disconnect();
    const browser = await chromium.connectOverCDP(endpoint, { noDefaults: true });
    browser.on('disconnected', () => { if (this.browser === browser) this.browser = null; });
    this.browser = browser;
    this.#connectedTo = endpoint;
    return browser;
  }

  /** Connects afresh to the window host now running, once its debugging port serves. */
  async connect() {
    return this.#connectTo(await waitFor('the debugging port', () => this.#endpoint()));
  }

  /** The page whose path ends with `name` (index.html: "main"), once it has loaded. */
  async page(name = 'index.html', timeoutMs = PATIENCE_MS) {
    const page = await waitFor(`the page ${name}`, async () => {
      const endpoint = await this.#endpoint();
      if (!this.browser?.isConnected() || endpoint !== this.#connectedTo) await this.#connectTo(endpoint);
      const pages = this.browser.contexts().flatMap((c) => c.pages());
      return pages.find((p) => new URL(p.url()).pathname.endsWith(name));
    }, timeoutMs);
    page.setDefaultTimeout(PATIENCE_MS);
    await page.waitForLoadState('load');
    await page.waitForFunction(() => window.__tavelin?.invoke);
    return page;
  }

  async disconnect() {
    const browser = this.browser;
    this.browser = null;
    await browser?.close().catch(() => {});
  }

  // --- ending ----------------------------------------------------------------------------------

  /** Ends a program as the desktop would at logout and waits for its host to end too. */
  async stopProgram(run) {
    const host = this.hostOf(run);
    await stopChild(run.child);
    if (host) await waitFor('the window host to end', () => !isAlive(host));
  }

  /** Ends every program this desktop started, and their hosts, so that the next test starts alone. */
  async stopPrograms() {
    await this.disconnect();
    for (const run of this.programs.splice(0)) {
      const host = this.hostOf(run);
      // The host with the web engine's processes, which may hold what the next host needs.
      const hostTree = host ? treeOf(host) : [];
      await stopChild(run.child, 'SIGKILL');
      // Gone for certain before the folders it writes its pages' storage into are removed.
      for (const pid of hostTree) if (isAlive(pid)) process.kill(pid, 'SIGKILL');
      await waitFor('the window host and its engine to end', () => hostTree.every((pid) => !isAlive(pid)));
    }
  }

  async stop() {
    await this.stopPrograms();
    for (const child of this.#helpers.splice(0).reverse()) await stopChild(child);
    await this.cups.stop();
    await this.tray.stop();
    await this.notifications.stop();
    await this.windows.stop();
    rmSync(this.root, { recursive: true, force: true });
  }
}

// One desktop for the tests of a file: started before the first, stopped after the last.
export function withDesktop(test, setup = () => {}, options = {}) {
  let desktop;
  test.before(async () => {
    desktop = await Desktop.start(options);
    await setup(desktop);
  });
  test.after(async () => { await desktop?.stop(); });
  return () => desktop;
}
