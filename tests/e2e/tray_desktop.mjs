// A desktop session with a tray host and a notification server whose received notifications a
// test reads. The tray host is either a StatusNotifierWatcher on the session bus (the icon is then
// read and driven over D-Bus, as a panel does) or trayer (the icon is an embedded X window,
// clicked with xdotool).
import { execFile } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { promisify } from 'node:util';

import { DesktopSession, isAlive, waitFor } from './desktop_session.mjs';

export { isAlive, waitFor };

const run = promisify(execFile);
const here = import.meta.dirname;
// Debian's interpreter: the D-Bus and X bindings are Debian packages.
const PYTHON = '/usr/bin/python3';

// A probe that fails while the thing it reads is not there yet counts as "not yet".
const orNothing = (promise) => promise.catch(() => undefined);

export class TrayDesktop {
  /**
   * @param {object} options
   * @param {'status-notifier'|'xembed'} options.trayHost
   */
  static async start({ trayHost }) {
    const desktop = new TrayDesktop(await DesktopSession.start(), trayHost);
    try {
      await desktop.startServices();
    } catch (error) {
      await desktop.stop();
      throw error;
    }
    return desktop;
  }

  constructor(session, trayHost) {
    this.session = session;
    this.trayHost = trayHost;
    this.received = path.join(session.home, 'notifications.jsonl');
    this.program = null;
  }

  async startServices() {
    await this.session.startBus();
    await this.helperReady(path.join(here, 'notification_server.py'), this.received);
    if (this.trayHost === 'status-notifier') {
      await this.helperReady(path.join(here, 'status_notifier_watcher.py'));
    } else {
      this.session.helper('trayer', ['--edge', 'top', '--align', 'right', '--widthtype', 'request', '--height', '32']);
      await waitFor('the tray panel', async () => (await this.xdotool('search', '--name', '^panel$')).length > 0);
    }
  }

  async helperReady(script, ...args) {
    const helper = this.session.helper(PYTHON, [script, ...args]);
    await waitFor(`${path.basename(script)} to be ready`, () => {
      if (helper.child.exitCode !== null) throw new Error(`${script} ended`);
      return helper.stdout.split('\n').includes('ready');
    });
  }

  /** Starts the program in the locale `lang`; resolves once its tray icon is up. */
  async launch({ lang = 'en_US.UTF-8' } = {}) {
    // The time zone fixes the next run's date and time that the tooltip shows.
    this.program = this.session.launch([], { LANG: lang, TZ: 'UTC' });
    if (this.trayHost === 'status-notifier') {
      await waitFor('the tray icon on the bus', () => orNothing(this.tooltip()).then((text) => text !== undefined));
    } else {
      await this.trayIconWindow();
    }
    return this.program;
  }

  helperEnv() {
    // xdotool reads window titles in the locale's encoding.
    return { ...this.session.env(), LANG: 'C.UTF-8' };
  }

  // --- what the user sees ---------------------------------------------------------------------

  /** Every notification the server has received, in order. */
  notifications() {
    if (!existsSync(this.received)) return [];
    return readFileSync(this.received, 'utf8').split('\n').filter(Boolean).map((line) => JSON.parse(line));
  }

  /** The language stored by the program, or undefined before any was stored. */
  storedLanguage() {
    const file = path.join(this.session.env().XDG_DATA_HOME, 'com.morvek.tavelin', 'app-data.json');
    if (!existsSync(file)) return undefined;
    return JSON.parse(readFileSync(file, 'utf8')).language;
  }

  /** The live window host of the program, or undefined. */
  hostPid() {
    const pid = this.session.hostOf(this.program);
    return pid !== undefined && isAlive(pid) ? pid : undefined;
  }

  async xdotool(...args) {
    try {
      const { stdout } = await run('xdotool', args, { env: this.helperEnv() });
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
    await run(PYTHON, [path.join(here, 'close_window.py'), windowId], { env: this.helperEnv() });
  }

  /** Types keys into a window, through the X server's input as a keyboard does. */
  async typeInto(windowId, ...keys) {
    await this.xdotool('windowfocus', '--sync', windowId);
    await this.xdotool('key', '--clearmodifiers', ...keys);
  }

  // --- the tray icon ----------------------------------------------------------------------------

  async statusNotifier(...args) {
    const { stdout } = await run(PYTHON, [path.join(here, 'status_notifier_client.py'), ...args],
      { env: this.helperEnv() });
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

  /** The icon's window in trayer's panel: the program's only shown window of its own. */
  async trayIconWindow() {
    return waitFor('the tray icon in the panel', async () => {
      if (this.program.child.exitCode !== null) throw new Error(`the program ended: ${this.program.stderr}`);
      const [id] = await this.xdotool('search', '--onlyvisible', '--pid', String(this.program.pid));
      return id;
    });
  }

  async clickIcon({ double = false } = {}) {
    const icon = await this.trayIconWindow();
    const repeat = double ? ['--repeat', '2', '--delay', '80'] : [];
    await this.xdotool('mousemove', '--window', icon, '8', '8', 'click', ...repeat, '1');
  }

  // --- the main page ----------------------------------------------------------------------------

  /** The main page of the window host now running, ready for commands. */
  async mainPage() {
    // A host built anew opens a debugging port of its own: connect afresh each time.
    await this.session.disconnect();
    await this.session.connect();
    return this.session.page('/index.html');
  }

  async invoke(page, command, args = {}) {
    return page.evaluate(([name, values]) => window.__tavelin.invoke(name, values), [command, args]);
  }

  async stop() {
    await this.session.stop();
  }
}
