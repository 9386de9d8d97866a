// The X server of a test desktop, and what a user does with its windows: find the shown ones by
// title, close one as its close button does, type into one.
import { execFile, spawn } from 'node:child_process';
import { join } from 'node:path';
import { promisify } from 'node:util';

import { PYTHON, stopChild } from './processes.mjs';

const run = promisify(execFile);

export class XDisplay {
  #server;

  async start() {
    // -displayfd picks a free display and writes its number on that descriptor once it serves.
    // -noreset: by default the server resets when its last client leaves and drops any client
    // that is still connecting then, so a helper started beside a short xdotool call could not
    // open the display.
    this.#server = spawn('/usr/bin/Xvfb',
      ['-displayfd', '3', '-noreset', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
      { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
    this.display = await new Promise((done, fail) => {
      let text = '';
      this.#server.stdio[3].on('data', (chunk) => {
        text += chunk;
        if (text.includes('\n')) done(`:${text.trim()}`);
      });
      this.#server.once('exit', () => fail(new Error('Xvfb ended at start')));
    });
    return this;
  }

  // For the X clients of the suite. xdotool reads window titles in the locale's encoding.
  env() {
    return { PATH: process.env.PATH, DISPLAY: this.display, LANG: 'C.UTF-8', PYTHONDONTWRITEBYTECODE: '1' };
  }

  async xdotool(...args) {
    try {
      const { stdout } = await run('xdotool', args, { env: this.env() });
      return stdout.split('\n').filter(Boolean);
    } catch (error) {
      if (error.code === 1 && args[0] === 'search') return []; // nothing found
      throw error;
    }
  }

  /** The ids of the shown windows of the process `pid`. */
  shownOf(pid) {
    return this.xdotool('search', '--onlyvisible', '--pid', String(pid));
  }

  /** The ids of the shown top-level windows whose title is exactly `title`. */
  async shown(title) {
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
  async close(windowId) {
    await run(PYTHON, [join(import.meta.dirname, 'close_window.py'), windowId], { env: this.env() });
  }

  /** Types keys into a window, through the X server's input as a keyboard does. */
  async typeInto(windowId, ...keys) {
    await this.xdotool('windowfocus', '--sync', windowId);
    await this.xdotool('key', '--clearmodifiers', ...keys);
  }

  async stop() {
    await stopChild(this.#server);
  }
}
