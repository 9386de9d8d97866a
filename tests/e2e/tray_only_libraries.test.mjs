// What the program maps while it only waits in the tray: none of the libraries that only a
// printer listing needs, after a "--minimized" start and after its window listed the printers
// and was closed to the tray.
import assert from 'node:assert/strict';
import { chmodSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { PrintSystem } from './print_system.mjs';
import { isAlive, TrayDesktop, waitFor } from './tray_desktop.mjs';

// Libraries a program that waits in the tray must not map, each by the start of its file name.
const NOT_MAPPED_IN_THE_TRAY = [
  // loaded only while printers are listed, with what it pulls in
  'libcups.so',
  'libgnutls.so',
  'libavahi-client.so',
  'libavahi-common.so',
];

function mappedOfThem(pid) {
  const maps = readFileSync(`/proc/${pid}/maps`, 'utf8');
  return NOT_MAPPED_IN_THE_TRAY.filter((library) => maps.includes(`/${library}`));
}

describe('the program waiting in the tray', () => {
  let desktop;
  let cupsRoot;
  let cups;
  let program;

  before(async () => {
    desktop = await TrayDesktop.start({ trayHost: 'xembed' });
    // Its backends run as another user, so its folder is open to all.
    cupsRoot = mkdtempSync(join(tmpdir(), 'tavelin-e2e-cups-'));
    chmodSync(cupsRoot, 0o755);
    cups = new PrintSystem(cupsRoot);
    await cups.start();
    cups.addQueue('Office');
  });

  after(async () => {
    await desktop?.stop();
    await cups?.stop();
    if (cupsRoot) rmSync(cupsRoot, { recursive: true, force: true });
  });

  it('maps none of them after a --minimized start', async () => {
    program = desktop.session.launch(['--minimized'], { CUPS_SERVER: cups.socket });
    desktop.program = program;
    await desktop.trayIconWindow();
    await waitFor('the start notification', () => desktop.notifications().length === 1);
    assert.deepEqual(mappedOfThem(program.pid), []);
  });

  it('maps none of them after its window listed the printers and was closed to the tray', async () => {
    const later = desktop.session.launch([], { CUPS_SERVER: cups.socket });
    assert.equal(await later.exited, 0);
    const page = await desktop.mainPage();
    assert.equal(await desktop.invoke(page, 'list_printers'), '[{"Name":"Office"}]');

    const host = desktop.hostPid();
    const [window] = await waitFor('the main window', async () => {
      const shown = await desktop.shownWindows('Tavelin');
      return shown.length ? shown : undefined;
    });
    await desktop.closeWindow(window);
    await waitFor('the window host to end', () => !isAlive(host));
    await waitFor('the close notification', () => desktop.notifications().length === 2);
    assert.equal(program.child.exitCode, null, program.stderr);
    assert.deepEqual(mappedOfThem(program.pid), []);
  });
});
