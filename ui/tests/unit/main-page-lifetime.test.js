// @vitest-environment happy-dom
// The main window is destroyed on every hide and built again on every show, so each page must
// leave nothing behind when it unmounts: no running timer, no subscription at the native side.
import { act, createElement } from 'react';
import { createRoot } from 'react-dom/client';
import { afterEach, beforeEach, expect, test, vi } from 'vitest';

vi.mock('../../src/PdfPreview.jsx', () => ({ default: () => null }));

globalThis.IS_REACT_ACT_ENVIRONMENT = true;

// A native side that answers at once, except for commands the test holds back.
const native = {
  listening: new Set(),
  nextEventId: 1,
  held: new Map(), // cmd -> release(), set by hold()
  failUnlisten: false,
};
const ANSWERS = {
  list_printers: () => '[{"Name":"Office Inkjet"}]',
  list_resources: () => ['Nozzle.pdf'],
  get_last_print_info: () => null,
  get_scheduler_config: () => ({ printer: '', document: '', print_time: '10:00', weekdays: [true, false, false, false, false, false, false], is_active: false }),
  set_language: () => null,
  print_pdf_async: () => 'Print task started (PID: 1)',
  'plugin:path|resolve_directory': () => '/opt/tavelin',
  'plugin:path|join': ({ paths }) => paths.join('/'),
  'plugin:event|listen': () => {
    const id = native.nextEventId++;
    native.listening.add(id);
    return id;
  },
  'plugin:event|unlisten': ({ eventId }) => {
    if (native.failUnlisten) throw 'window is gone';
    native.listening.delete(eventId);
    return null;
  },
};
let deliver;
window.__tavelinTransport = {
  send(text) {
    const { id, cmd, args } = JSON.parse(text);
    const answer = () => {
      try {
        deliver(JSON.stringify({ id, ok: true, value: ANSWERS[cmd](args) }));
      } catch (error) {
        deliver(JSON.stringify({ id, ok: false, error }));
      }
    };
    if (native.held.has(cmd)) native.held.set(cmd, answer);
    else queueMicrotask(answer);
  },
  onMessage(callback) {
    deliver = callback;
  },
};
const hold = (cmd) => native.held.set(cmd, null);
const release = (cmd) => {
  const answer = native.held.get(cmd);
  native.held.delete(cmd);
  answer();
};

const { default: MainPage } = await import('../../src/MainPage.jsx');

// Lets every answer and every render that follows from it happen.
const settle = () =>
  act(async () => {
    for (let i = 0; i < 5; i++) await new Promise((r) => setImmediate(r));
  });

let root;
const unhandled = [];
const onUnhandled = (reason) => unhandled.push(reason);

beforeEach(async () => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
  process.on('unhandledRejection', onUnhandled);
  document.body.innerHTML = '<div id="loading-screen"></div><div id="root"></div>';
  root = createRoot(document.getElementById('root'));
  await act(async () => root.render(createElement(MainPage)));
  await settle();
});

afterEach(() => {
  process.off('unhandledRejection', onUnhandled);
  native.failUnlisten = false;
  native.listening.clear();
  unhandled.length = 0;
  vi.useRealTimers();
});

const printButton = () => document.querySelector('.action-buttons .btn');
const status = () => document.querySelector('.status-bar').textContent;

async function unmount() {
  await act(async () => root.unmount());
  await settle();
}

test.each([
  ['while the loading screen fades', async () => {}],
  [
    'while a print waits for its completion',
    async () => {
      await act(async () => printButton().click());
      await settle();
      expect(status()).toBe('Print task started');
    },
  ],
  [
    'before the print command has answered',
    async () => {
      hold('print_pdf_async');
      await act(async () => printButton().click());
      await settle();
      return () => release('print_pdf_async');
    },
  ],
])('unmounted %s: no timer and no subscription remain', async (_, reach) => {
  expect(native.listening.size).toBeGreaterThan(0);
  expect(vi.getTimerCount()).toBeGreaterThan(0);
  const afterUnmount = await reach();
  await unmount();
  afterUnmount?.();
  await settle();
  expect(vi.getTimerCount()).toBe(0);
  expect(native.listening.size).toBe(0);
});

test('an unsubscribe that fails is written to the console and rejects nothing', async () => {
  const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
  native.failUnlisten = true;
  await unmount();
  const lines = errors.mock.calls.map(([text, error]) => `${text} ${error}`);
  errors.mockRestore();
  expect(lines).toContain('Failed to stop listening to print-completed: window is gone');
  expect(lines).toContain('Failed to stop listening to app-settings-sync: window is gone');
  expect(unhandled).toEqual([]);
});
