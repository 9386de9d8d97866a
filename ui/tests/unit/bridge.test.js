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

test('a refusal with an empty error text still rejects', async () => {
  const call = bridge.invokeCommand('stop_scheduler', {});
  deliver({ id: lastRequest().id, ok: false, error: '' });
  await expect(call).rejects.toBe('');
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

const requestOf = (cmd) => sent.findLast((m) => m.cmd === cmd);
const answer = (cmd, reply) => deliver({ id: requestOf(cmd).id, ...reply });

// Starts one createWindow call and answers its subscription with `eventId` and its creation
// request with `createReply`, in the order the native side sends them.
function createSettingsWindow(eventId, createReply, onError) {
  const creating = bridge.createWindow('settings', { url: 'settings.html' }, onError);
  answer('plugin:event|listen', { ok: true, value: eventId });
  answer('plugin:webview|create_webview_window', createReply);
  return creating;
}

const CREATED = { ok: true, value: null };

test('a window that cannot be built is reported once, to its own creator only', async () => {
  const errors = [];
  await createSettingsWindow(3, CREATED, (e) => errors.push(e));
  expect(requestOf('plugin:webview|create_webview_window').args).toEqual({
    options: { label: 'settings', url: 'settings.html' },
  });

  deliver({ event: 'window-create-error', eventId: 3, payload: { label: 'other', error: 'x' } });
  deliver({ event: 'window-create-error', eventId: 3, payload: { label: 'settings', error: 'no' } });
  deliver({ event: 'window-create-error', eventId: 3, payload: { label: 'settings', error: 'no' } });
  expect(errors).toEqual([{ label: 'settings', error: 'no' }]);
});

test('the creation goes out at once, without waiting for the error subscription', async () => {
  bridge.createWindow('settings', { url: 'settings.html' });
  expect(sent.map((m) => m.cmd)).toEqual([
    'plugin:event|listen',
    'plugin:webview|create_webview_window',
  ]);
  // Ends the subscription of this attempt, so the next test starts clean.
  answer('plugin:event|listen', { ok: true, value: 20 });
  answer('plugin:webview|create_webview_window', CREATED);
  await flush();
});

test('an error event sent right after the subscription answer is not lost', () => {
  const errors = [];
  bridge.createWindow('settings', { url: 'settings.html' }, (e) => errors.push(e));
  // Both messages in one go, with no chance for promise callbacks in between.
  answer('plugin:event|listen', { ok: true, value: 21 });
  deliver({ event: 'window-create-error', eventId: 21, payload: { label: 'settings', error: 'gone' } });
  expect(errors).toEqual([{ label: 'settings', error: 'gone' }]);
});

test('a refused subscription still builds the window, and rejects nothing', async () => {
  const errors = [];
  const creating = bridge.createWindow('settings', { url: 'settings.html' }, (e) => errors.push(e));
  answer('plugin:event|listen', { ok: false, error: 'not allowed' });
  answer('plugin:webview|create_webview_window', CREATED);
  await expect(creating).resolves.toEqual({ label: 'settings' });
  expect(errors).toEqual([]);
});

test('opening a window again ends the error subscription of the attempt before', async () => {
  await createSettingsWindow(11, CREATED);
  sent.length = 0;
  await createSettingsWindow(12, CREATED);
  expect(sent[0]).toMatchObject({ cmd: 'plugin:event|unlisten', args: { eventId: 11 } });
  expect(sent.filter((m) => m.cmd === 'plugin:event|unlisten')).toHaveLength(1);
});

test('a refused creation reaches the error handler once and ends its subscription', async () => {
  const errors = [];
  await expect(
    createSettingsWindow(13, { ok: false, error: 'refused' }, (e) => errors.push(e)),
  ).resolves.toEqual({ label: 'settings' });
  expect(errors).toEqual(['refused']);
  await flush();
  expect(lastRequest()).toMatchObject({ cmd: 'plugin:event|unlisten', args: { eventId: 13 } });
  deliver({ event: 'window-create-error', eventId: 13, payload: { label: 'settings', error: 'no' } });
  expect(errors).toEqual(['refused']);
});

test('the bridge publishes invoke for the inspector and end-to-end tests', () => {
  expect(window.__tavelin.invoke).toBe(bridge.invoke);
});
