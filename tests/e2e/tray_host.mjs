// The tray host of a test desktop, of one of two kinds, and what a user does with the program's
// icon in it:
// - "xembed": trayer, the icon an embedded X window, clicked with xdotool;
// - "status-notifier": a StatusNotifierWatcher on the session bus (status_notifier_watcher.py);
//   the icon is read and driven over D-Bus (status_notifier_client.py), as a panel does.
import { execFile } from 'node:child_process';
import { join } from 'node:path';
import { promisify } from 'node:util';

import { PYTHON, startHelper, startReadyHelper, stopChild, waitFor } from './processes.mjs';

const run = promisify(execFile);
const here = import.meta.dirname;
export const TRAY_HOSTS = ['xembed', 'status-notifier'];

export class TrayHost {
  #x;
  #bus;
  #child;

  constructor(kind, x, bus) {
    if (!TRAY_HOSTS.includes(kind)) throw new Error(`no tray host "${kind}": one of ${TRAY_HOSTS.join(', ')}`);
    this.kind = kind;
    this.#x = x;
    this.#bus = bus;
  }

  async start() {
    if (this.kind === 'status-notifier') {
      const watcher = join(here, 'status_notifier_watcher.py');
      this.#child = (await startReadyHelper(PYTHON, [watcher], this.#bus.env())).child;
      return this;
    }
    const trayer = startHelper('trayer', ['--edge', 'top', '--align', 'right', '--widthtype', 'request', '--height', '32'],
      this.#x.env());
    this.#child = trayer.child;
    // An icon made before the tray host holds the tray is shown nowhere.
    await waitFor(() => `the tray panel (trayer: ${trayer.stderr.trim() || 'nothing on its error output'})`, async () => {
      const { exitCode, signalCode } = trayer.child;
      if (exitCode !== null || signalCode !== null) {
        throw new Error(`trayer ended (${exitCode ?? signalCode}) before its panel was shown: ${trayer.stderr}`);
      }
      return (await this.#x.xdotool('search', '--name', '^panel$')).length > 0;
    });
    return this;
  }

  /** Resolves once the program's icon is in the tray: with trayer, the icon's window. */
  async icon(program) {
    const ended = () => {
      if (program.child.exitCode !== null) throw new Error(`the program ended: ${program.stderr}`);
    };
    if (this.kind === 'status-notifier') {
      return waitFor('the tray icon on the bus', async () => {
        ended();
        return (await this.tooltip()) !== undefined;
      });
    }
    // The program's only shown window of its own while no window of it is open.
    return waitFor('the tray icon in the panel', async () => {
      ended();
      const [id] = await this.#x.shownOf(program.pid);
      return id;
    });
  }

  async clickIcon(program, { double = false } = {}) {
    const icon = await this.icon(program);
    const repeat = double ? ['--repeat', '2', '--delay', '80'] : [];
    await this.#x.xdotool('mousemove', '--window', icon, '8', '8', 'click', ...repeat, '1');
  }

  async #statusNotifier(...args) {
    const client = join(here, 'status_notifier_client.py');
    const { stdout } = await run(PYTHON, [client, ...args], { env: this.#bus.env() });
    return JSON.parse(stdout);
  }

  /** The icon's tooltip text, as a panel reads it from the StatusNotifierItem. */
  async tooltip() {
    return (await this.#statusNotifier('tooltip')).title;
  }

  async menuLabels() {
    return (await this.#statusNotifier('menu')).map((item) => item.label);
  }

  async clickMenu(label) {
    await this.#statusNotifier('click', label);
  }

  async stop() {
    await stopChild(this.#child);
  }
}
