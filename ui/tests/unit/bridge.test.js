import { beforeEach, expect, test } from 'vitest';

// A transport that records what the page sends and lets the test answer.
const sent = [];
let deliver;
globalThis.window = {
  __tavelinTransport: {
    send: (text) => sent.push(JSON.parse(text)),
    onMessage: (callback) => {
      deliver = (message) => callback(JSON.stringify(message));
    },
  },
};
const bridge = await import('../../src/bridge.js');

const lastRequest = () => sent[sent.length - 1];
const flush = () => new Promise((r) => setTimeout(r, 0));

beforeEach(() => {
  sent.length = 0;
});

test('answers reach their own request, in whatever order they come', async () => {
  const first = bridge.invokeCommand('list_printers', {});
  const second = bridge.invokeCommand('stop_scheduler', {});
  const [a, b] = sent;
  expect(a).toMatchObject({ cmd: 'list_printers', args: {} });
  deliver({ id: b.id, ok: false, error: 'Scheduler is not running' });
  deliver({ id: a.id, ok: true, value: '[]' });
  await expect(first).resolves.toBe('[]');
  await expect(second).rejects.toBe('Scheduler is not running');
});

test('events reach the handler of their subscription until it ends', async () => {
  const received = [];
  const subscribing = bridge.listenEvent('print-completed', (p) => received.push(p));
  expect(lastRequest()).toMatchObject({
    cmd: 'plugin:event|listen',
    args: { event: 'print-completed', target: { kind: 'Any' } },
  });
  deliver({ id: lastRequest().id, ok: true, value: 7 });
  const unlisten = await subscribing;

  deliver({ event: 'print-completed', eventId: 7, payload: { source: 'manual' } });
  deliver({ event: 'print-completed', eventId: 8, payload: { source: 'other listener' } });
  expect(received).toEqual([{ source: 'manual' }]);

  unlisten();
  expect(lastRequest()).toMatchObject({
    cmd: 'plugin:event|unlisten',
    args: { event: 'print-completed', eventId: 7 },
  });
  deliver({ event: 'print-completed', eventId: 7, payload: { source: 'late' } });
  expect(received).toHaveLength(1);
});

test('findWindow answers null for a label that is not open', async () => {
  const found = bridge.findWindow('settings');
  deliver({ id: lastRequest().id, ok: true, value: ['main'] });
  await expect(found).resolves.toBeNull();
  const again = bridge.findWindow('settings');
  deliver({ id: lastRequest().id, ok: true, value: ['main', 'settings'] });
  await expect(again).resolves.toEqual({ label: 'settings' });
});

test('a window that cannot be built is reported once, to its own creator only', async () => {
  const errors = [];
  const creating = bridge.createWindow('settings', { url: 'settings.html' }, (e) => errors.push(e));
  deliver({ id: lastRequest().id, ok: true, value: 3 });
  await flush();
  expect(lastRequest()).toMatchObject({
    cmd: 'plugin:webview|create_webview_window',
    args: { options: { label: 'settings', url: 'settings.html' } },
  });
  deliver({ id: lastRequest().id, ok: true, value: null });
  await creating;

  deliver({ event: 'window-create-error', eventId: 3, payload: { label: 'other', error: 'x' } });
  deliver({ event: 'window-create-error', eventId: 3, payload: { label: 'settings', error: 'no' } });
  deliver({ event: 'window-create-error', eventId: 3, payload: { label: 'settings', error: 'no' } });
  expect(errors).toEqual([{ label: 'settings', error: 'no' }]);
});

// Answers the subscription and the creation request of one createWindow call.
async function createSettingsWindow(eventId, createAnswer) {
  const creating = bridge.createWindow('settings', { url: 'settings.html' });
  deliver({ id: lastRequest().id, ok: true, value: eventId });
  await flush();
  deliver({ id: lastRequest().id, ...createAnswer });
  return creating;
}

test('opening a window again ends the error subscription of the attempt before', async () => {
  await createSettingsWindow(11, { ok: true, value: null });
  sent.length = 0;
  await createSettingsWindow(12, { ok: true, value: null });
  expect(sent[0]).toMatchObject({ cmd: 'plugin:event|unlisten', args: { eventId: 11 } });
  expect(sent.filter((m) => m.cmd === 'plugin:event|unlisten')).toHaveLength(1);
});

test('a rejected creation ends its error subscription and reports the rejection', async () => {
  await expect(createSettingsWindow(13, { ok: false, error: 'refused' })).rejects.toBe('refused');
  expect(lastRequest()).toMatchObject({ cmd: 'plugin:event|unlisten', args: { eventId: 13 } });
});

test('the bridge publishes invoke for the inspector and end-to-end tests', () => {
  expect(window.__tavelin.invoke).toBe(bridge.invoke);
});
