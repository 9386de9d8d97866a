// The program's notifications reach the desktop's notification server on the session bus, as the
// call a bus monitor sees.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';

import { Desktop, waitFor } from './desktop.mjs';

let session;
before(async () => { session = await Desktop.start(); });
after(async () => { await session?.stop(); });

test('a start in the background is announced through the notification server, with the program\'s name and icon', { timeout: 600000 }, async () => {
  const monitor = session.helper('dbus-monitor', ['--session', "interface='org.freedesktop.Notifications',member='Notify'"]);
  // The monitor's own first message on the bus tells that it listens.
  await waitFor('the bus monitor', () => monitor.stdout.includes('NameAcquired'));

  session.launch(['--minimized']);
  const call = await waitFor('the Notify call', () => {
    const at = monitor.stdout.indexOf('member=Notify');
    return at >= 0 && monitor.stdout.includes('int32 -1', at) ? monitor.stdout.slice(at) : null;
  });
  // Application name, then title and body in the program's default language, in the order the
  // server takes them.
  assert.match(call, /string "Tavelin"\s+uint32 0\s+string ""\s+string "塔维灵"\s+string "应用程序已在后台启动"/);
  // The 32 x 32 icon travels as raw pixels: width, height, row stride.
  assert.match(call, /string "image-data"\s+variant\s+struct {\s+int32 32\s+int32 32\s+int32 128/);
  // The server took it, as the user sees it.
  const shown = await session.notifications.waitFor('应用程序已在后台启动');
  assert.deepEqual([shown.app_name, shown.summary, shown.hints.includes('image-data')], ['Tavelin', '塔维灵', true]);
});
