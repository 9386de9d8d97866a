// What the program maps while it only waits in the tray: none of the libraries that only a
// shown window or a printer listing needs, after a "--minimized" start and after its window
// listed the printers and was closed to the tray.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { after, before, describe, it } from 'node:test';

import { Desktop, invoke, isAlive, waitFor } from './desktop.mjs';

// Libraries a program that waits in the tray must not map, each by its file name and why.
const NOT_MAPPED_IN_THE_TRAY = [
  { library: 'libQt6WebEngine', because: 'the web engine belongs to the window host' },
  { library: 'libQt6Network.so', because: 'the hand-over socket is a plain local socket' },
  // the printer lister's, with what libcups pulls in (p11-kit, once loaded, can never be unloaded)
  { library: 'libcups.so', because: 'printers are listed by a program of their own' },
  { library: 'libgnutls.so', because: 'libcups pulls it in' },
  { library: 'libp11-kit.so', because: 'libcups pulls it in, through GnuTLS' },
  { library: 'libffi.so', because: 'libcups pulls it in, through p11-kit' },
  { library: 'libkrb5.so', because: 'libcups pulls it in' },
  { library: 'libavahi-client.so', because: 'libcups pulls it in' },
  { library: 'libavahi-common.so', because: 'libcups pulls it in' },
];

function mappedOfThem(pid) {
  const maps = readFileSync(`/proc/${pid}/maps`, 'utf8');
  return NOT_MAPPED_IN_THE_TRAY.filter(({ library }) => maps.includes(`/${library}`))
    .map(({ library, because }) => `${library}: ${because}`);
}

describe('the program waiting in the tray', () => {
  let desktop;
  let program;

  before(async () => {
    desktop = await Desktop.start({ trayHost: 'xembed' });
    desktop.cups.addQueue('Office');
  });

  after(async () => { await desktop?.stop(); });

  it('maps none of them after a --minimized start', async () => {
    program = desktop.launch(['--minimized']);
    await desktop.tray.icon(program);
    await waitFor('the start notification', () => desktop.notifications.received.length === 1);
    assert.deepEqual(mappedOfThem(program.pid), []);
  });

  it('maps none of them after its window listed the printers and was closed to the tray', async () => {
    const later = desktop.launch([]);
    assert.equal(await later.exited, 0);
    const page = await desktop.page('index.html');
    assert.deepEqual(await invoke(page, 'list_printers'), { ok: true, value: '[{"Name":"Office"}]' });

    const host = desktop.hostOf(program);
    const [window] = await waitFor('the main window', async () => {
      const shown = await desktop.windows.shown('Tavelin');
      return shown.length ? shown : undefined;
    });
    await desktop.disconnect();
    await desktop.windows.close(window);
    await waitFor('the window host to end', () => !isAlive(host));
    await waitFor('the close notification', () => desktop.notifications.received.length === 2);
    assert.equal(program.child.exitCode, null, program.stderr);
    assert.deepEqual(mappedOfThem(program.pid), []);
  });
});
