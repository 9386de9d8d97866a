// The program's notifications reach the desktop's notification server on the session bus.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';

import { DesktopSession, waitFor } from './desktop_session.mjs';

const server = '/usr/lib/notification-daemon/notification-daemon';

let session;
before(async () => {
  session = await DesktopSession.start();
  await session.startBus();
});
after(async () => { await session?.stop(); });

test('a start in the background is announced through the notification server, with the program\'s name and icon', { timeout: 60000, skip: !existsSync(server) && 'no notification server installed' }, async () => {
  const monitor = session.helper('dbus-monitor', ['--session', "interface='org.freedesktop.Notifications',member='Notify'"]);
  session.helper(server, []);
  await waitFor('the notification server', async () => {
    const names = session.helper('dbus-send', ['--session', '--print-reply', '--dest=org.freedesktop.DBus',
      '/org/freedesktop/DBus', 'org.freedesktop.DBus.ListNames']);
    await new Promise((done) => names.child.on('exit', done));
    return names.stdout.includes('org.freedesktop.Notifications');
  });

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
});
