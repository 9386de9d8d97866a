// "Quit" from the tray menu while windows are open, in the real program on a private desktop: the
// program ends with code 0 and takes its window host and every window of its own with it, the host
// ending by itself once its input closes rather than being killed at the program's deadline.
import assert from 'node:assert/strict';
import { afterEach, beforeEach, describe, it } from 'node:test';
import { finished } from 'node:stream/promises';
import { setTimeout as sleep } from 'node:timers/promises';

import { Desktop, PATIENCE_MS, isAlive, waitFor } from './desktop.mjs';

const MAIN_TITLE = 'Tavelin';
const SETTINGS_TITLE = 'Settings - Tavelin';
// The menu is built in the stored language, which is Chinese until a page has stored another.
const QUIT = '退出';
// What the program says when its host outlasts the deadline it is given at quit. A host that ends
// only when killed still lets the program end, so its end alone cannot tell.
const HOST_KILLED = /the window host did not end in \d+ ms; it is killed/;

async function shownWindow(desktop, title) {
  return waitFor(`the window "${title}" to be shown`, async () => (await desktop.windows.shown(title))[0]);
}

async function mappedWindowsOfTheProgram(desktop) {
  return [...await desktop.windows.shown(MAIN_TITLE), ...await desktop.windows.shown(SETTINGS_TITLE)];
}

/** What is still mapped once the X server has dropped a gone client's windows, as it does once it notices. */
async function windowsLeft(desktop) {
  const end = Date.now() + PATIENCE_MS;
  for (;;) {
    const mapped = await mappedWindowsOfTheProgram(desktop);
    if (mapped.length === 0 || Date.now() > end) return mapped;
    await sleep(100);
  }
}

describe('"Quit" from the tray with windows open', () => {
  let desktop;
  let program;
  let host;

  beforeEach(async () => {
    desktop = await Desktop.start({ trayHost: 'status-notifier' });
    program = desktop.launch();
    await desktop.tray.icon(program);
    await shownWindow(desktop, MAIN_TITLE);
    host = desktop.hostOf(program);
    assert.ok(host, 'the window host runs');
  });

  afterEach(async () => {
    // A host left behind is no longer the program's child, so the session cannot find it.
    if (host && isAlive(host)) process.kill(host, 'SIGKILL');
    await desktop?.stop();
  });

  async function quitAndCheck() {
    await desktop.disconnect();
    await desktop.tray.clickMenu(QUIT);
    const exit = await Promise.race([program.exited, sleep(PATIENCE_MS).then(() => 'still running')]);
    // The program's last lines may still be on their way when its end is seen; a host left behind
    // holds the error output open.
    await Promise.race([finished(program.child.stderr).catch(() => {}), sleep(2000)]);
    const after = {
      exit,
      hostRunning: isAlive(host),
      hostKilled: HOST_KILLED.test(program.stderr),
      windowsShown: await windowsLeft(desktop),
    };
    assert.deepEqual(after, { exit: 0, hostRunning: false, hostKilled: false, windowsShown: [] }, program.stderr);
  }

  it('with the main window shown: ends with code 0, no window host and no window left', async () => {
    await quitAndCheck();
  });

  it('with the settings window open too: ends with code 0, no window host and no window left', async () => {
    const main = await desktop.page('index.html');
    await main.locator('.btn-settings').click();
    await shownWindow(desktop, SETTINGS_TITLE);
    assert.equal(desktop.hostOf(program), host, 'one host shows both windows');
    await quitAndCheck();
  });
});
