// A private desktop for the program: an X server (Xvfb), a session bus of its own with a
// notification server that records what it receives, and a tray host: either a
// StatusNotifierWatcher on the bus (the icon is then read and driven over D-Bus, as a panel does)
// or trayer (the icon is an embedded X window, clicked with xdotool). The program runs with a
// temporary HOME and XDG folders, so nothing of the machine's user is read or written.
import { execFile } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import net from 'node:net';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';

import { ChildProcess, childrenNamed, isAlive, waitFor } from './child_processes.mjs';

const run = promisify(execFile);
const here = import.meta.dirname;
const root = path.resolve(here, '../..');
const { chromium } = createRequire(path.join(root, 'ui/package.json'))('playwright-core');

export const PROGRAM = path.join(root, 'build/tavelin');
const HOST_NAME = 'tavelin-web';
// Debian's interpreter: the D-Bus and X bindings are Debian packages.
const PYTHON = '/usr/bin/python3';

async function freePort() {
  const server = net.createServer();
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

// A bus that activates nothing: only the services a test starts are on it.
function busConfig(socketFolder) {
  return `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=${socketFolder}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
`;
}

export class TrayDesktop {
  /**
   * @param {object} options
   * @param {'status-notifier'|'xembed'} options.trayHost
   * @param {string} [options.lang] the locale the program (and so its pages) starts in
   */
  static async start({ trayHost, lang = 'en_US.UTF-8' }) {
    const desktop = new TrayDesktop(trayHost, lang);
    try {
      await desktop.startServices();
    } catch (error) {
      await desktop.stop();
      throw error;
    }
    return desktop;
  }

  constructor(trayHost, lang) {
    this.trayHost = trayHost;
    this.lang = lang;
    this.dir = mkdtempSync(path.join(tmpdir(), 'tavelin-tray-'));
    this.received = path.join(this.dir, 'notifications.jsonl');
    this.services = [];
    this.program = null;
    this.hostPids = new Set();
    this.browser = null;
  }

  async startServices() {
    const xvfb = this.track(new ChildProcess('Xvfb', 'Xvfb',
      ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'], { extraFds: 1 }));
    let displayNumber = '';
    xvfb.child.stdio[3].setEncoding('utf8').on('data', (text) => {
      displayNumber += text;
    });
    await waitFor(() => displayNumber.endsWith('\n') || (xvfb.exited && Promise.reject(new Error(xvfb.output))),
      'Xvfb to name its display');
    this.display = `:${displayNumber.trim()}`;

    const socketFolder = path.join(this.dir, 'bus');
    mkdirSync(socketFolder);
    const configFile = path.join(this.dir, 'bus.conf');
    writeFileSync(configFile, busConfig(socketFolder));
    const bus = this.track(new ChildProcess('dbus-daemon', 'dbus-daemon',
      ['--config-file', configFile, '--nofork', '--print-address=1']));
    this.busAddress = await waitFor(() => {
      if (bus.exited) throw new Error(bus.output);
      const line = bus.output.split('\n')[0];
      return bus.output.includes('\n') ? line : undefined;
    }, 'the session bus address');

    const notifications = this.track(new ChildProcess('notification server', PYTHON,
      [path.join(here, 'notification_server.py'), this.received], { env: this.baseEnv() }));
    await notifications.waitForLine('ready');

    if (this.trayHost === 'status-notifier') {
      const watcher = this.track(new ChildProcess('status notifier watcher', PYTHON,
        [path.join(here, 'status_notifier_watcher.py')], { env: this.baseEnv() }));
      await watcher.waitForLine('ready');
    } else {
      this.track(new ChildProcess('trayer', 'trayer',
        ['--edge', 'top', '--align', 'right', '--widthtype', 'request', '--height', '32'], { env: this.baseEnv() }));
      await waitFor(async () => (await this.xdotool('search', '--name', '^panel$')).length > 0,
        'the tray panel');
    }
  }

  track(child) {
    this.services.push(child);
    return child;
  }

  baseEnv() {
    return {
      PATH: process.env.PATH,
      HOME: path.join(this.dir, 'home'),
      DISPLAY: this.display,
      DBUS_SESSION_BUS_ADDRESS: this.busAddress,
      // xdotool reads window titles in the locale's encoding.
      LANG: 'C.UTF-8',
    };
  }

  /** Starts the program; resolves once its tray icon is up. */
  async launch(args = []) {
    const folders = ['home', 'data', 'config', 'cache', 'runtime'].map((name) => path.join(this.dir, name));
    for (const folder of folders) mkdirSync(folder, { recursive: true });
    chmodSync(path.join(this.dir, 'runtime'), 0o700);
    this.debugPort = await freePort();
    const env = {
      ...this.baseEnv(),
      XDG_DATA_HOME: folders[1],
      XDG_CONFIG_HOME: folders[2],
      XDG_CACHE_HOME: folders[3],
      XDG_RUNTIME_DIR: folders[4],
      // No print system is needed here; this keeps the machine's one out of reach.
      CUPS_SERVER: path.join(this.dir, 'no-cups.sock'),
      LANG: this.lang,
      TZ: 'UTC',
      QTWEBENGINE_DISABLE_SANDBOX: '1',
      QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${this.debugPort}`,
    };
    this.program = new ChildProcess('tavelin', PROGRAM, args, { env });
    if (this.trayHost === 'status-notifier') {
      await waitFor(() => this.statusNotifier('tooltip'), 'the tray icon on the bus');
    } else {
      await this.trayIconWindow();
    }
    return this.program;
  }

  // --- what the user sees ---------------------------------------------------------------------

  /** Every notification the server has received, in order. */
  notifications() {
    if (!existsSync(this.received)) return [];
    return readFileSync(this.received, 'utf8').split('\n').filter(Boolean).map((line) => JSON.parse(line));
  }

  /** The language stored by the program, or undefined before any was stored. */
  storedLanguage() {
    const file = path.join(this.dir, 'data', 'com.morvek.tavelin', 'app-data.json');
    if (!existsSync(file)) return undefined;
    return JSON.parse(readFileSync(file, 'utf8')).language;
  }

  /** The live window host of the program, or undefined. */
  hostPid() {
    const [pid] = childrenNamed(this.program.pid, HOST_NAME);
    if (pid !== undefined) this.hostPids.add(pid);
    return pid;
  }

  async xdotool(...args) {
    try {
      const { stdout } = await run('xdotool', args, { env: this.baseEnv() });
      return stdout.split('\n').filter(Boolean);
    } catch (error) {
      if (error.code === 1 && args[0] === 'search') return []; // nothing found
      throw error;
    }
  }

  /** The ids of the shown top-level windows whose title is exactly `title`. */
  async shownWindows(title) {
    // Compared here rather than by xdotool's pattern, which reads the Latin-1 title property and
    // so cannot match a title outside Latin-1.
    const shown = [];
    for (const id of await this.xdotool('search', '--onlyvisible', '--name', '')) {
      const [name] = await this.xdotool('getwindowname', id).catch(() => []);
      if (name === title) shown.push(id);
    }
    return shown;
  }

  /** Asks the window to close, as its close button does. */
  async closeWindow(windowId) {
    await run(PYTHON, [path.join(here, 'close_window.py'), windowId], { env: this.baseEnv() });
  }

  /** Types keys into a window, through the X server's input as a keyboard does. */
  async typeInto(windowId, ...keys) {
    await this.xdotool('windowfocus', '--sync', windowId);
    await this.xdotool('key', '--clearmodifiers', ...keys);
  }

  // --- the tray icon ----------------------------------------------------------------------------

  async statusNotifier(...args) {
    const { stdout } = await run(PYTHON, [path.join(here, 'status_notifier_client.py'), ...args],
      { env: this.baseEnv() });
    return JSON.parse(stdout);
  }

  /** The icon's tooltip text, as a panel reads it from the StatusNotifierItem. */
  async tooltip() {
    return (await this.statusNotifier('tooltip')).title;
  }

  async menuLabels() {
    return (await this.statusNotifier('menu')).map((item) => item.label);
  }

  async clickMenu(label) {
    await this.statusNotifier('click', label);
  }

  /** The icon's window in trayer's panel. */
  async trayIconWindow() {
    return waitFor(async () => {
      const [id] = await this.xdotool('search', '--onlyvisible', '--pid', String(this.program.pid));
      if (this.program.exited) throw new Error(`the program ended: ${this.program.output}`);
      return id;
    }, 'the tray icon in the panel');
  }

  async clickIcon({ double = false } = {}) {
    const icon = await this.trayIconWindow();
    const repeat = double ? ['--repeat', '2', '--delay', '80'] : [];
    await this.xdotool('mousemove', '--window', icon, '8', '8', 'click', ...repeat, '1');
  }

  // --- the main page ----------------------------------------------------------------------------

  /** The main page of the window host now running, ready for commands. */
  async mainPage() {
    if (this.browser) await this.browser.close().catch(() => {});
    this.browser = null;
    this.browser = await waitFor(
      () => chromium.connectOverCDP(`http://127.0.0.1:${this.debugPort}`, { noDefaults: true }),
      'the window host\'s debugging port');
    return waitFor(async () => {
      const page = this.browser.contexts().flatMap((context) => context.pages())
        .find((candidate) => candidate.url().endsWith('/index.html'));
      if (!page) return undefined;
      const ready = await page.evaluate(() => typeof window.__tavelin?.invoke === 'function');
      return ready ? page : undefined;
    }, 'the main page');
  }

  async invoke(page, command, args = {}) {
    return page.evaluate(([name, values]) => window.__tavelin.invoke(name, values), [command, args]);
  }

  // --- the end --------------------------------------------------------------------------------

  async stop() {
    if (this.browser) await this.browser.close().catch(() => {});
    if (this.program) {
      await this.program.stop();
      // The host ends when the program's channel closes; one that lingers is ended by its pid.
      for (const pid of this.hostPids) {
        await waitFor(() => !isAlive(pid), `window host ${pid} to end`, 5000).catch(() => {
          if (isAlive(pid)) process.kill(pid, 'SIGKILL');
        });
      }
    }
    for (const service of this.services.reverse()) await service.stop();
    rmSync(this.dir, { recursive: true, force: true });
  }
}
