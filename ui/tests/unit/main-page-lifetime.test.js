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
  listening: new Map(), // eventId -> event
  nextEventId: 1,
  held: new Map(), // cmd -> the held answers, each a function that sends it, set by hold()
  failUnlisten: false,
  sent: [], // the command of every request, in order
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
  'plugin:window|get_all_windows': () => ['main'],
  'plugin:webview|create_webview_window': () => null,
  'plugin:autostart|is_enabled': () => false,
  'plugin:event|listen': ({ event }) => {
    const id = native.nextEventId++;
    native.listening.set(id, event);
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
    native.sent.push(cmd);
    // Sends the answer; gives the request's arguments and the value it was answered with.
    const answer = () => {
      try {
        const value = ANSWERS[cmd](args);
        deliver(JSON.stringify({ id, ok: true, value }));
        return { args, value };
      } catch (error) {
        deliver(JSON.stringify({ id, ok: false, error }));
        return { args };
      }
    };
    if (native.held.has(cmd)) native.held.get(cmd).push(answer);
    else queueMicrotask(answer);
  },
  onMessage(callback) {
    deliver = callback;
  },
};
const hold = (cmd) => native.held.set(cmd, []);
/** Sends every held answer of `cmd` in one go, with no chance for promise callbacks between. */
const release = (cmd) => {
  const answers = native.held.get(cmd);
  native.held.delete(cmd);
  return answers.map((answer) => answer());
};

const { default: MainPage } = await import('../../src/MainPage.jsx');
const { default: SettingsPage } = await import('../../src/SettingsPage.jsx');

// Lets every answer and every render that follows from it happen.
const settle = () =>
  act(async () => {
    for (let i = 0; i < 5; i++) await new Promise((r) => setImmediate(r));
  });

let root;
const unhandled = [];
const onUnhandled = (reason) => unhandled.push(reason);

async function mount(page) {
  document.body.innerHTML = '<div id="loading-screen"></div><div id="root"></div>';
  root = createRoot(document.getElementById('root'));
  await act(async () => root.render(createElement(page)));
  await settle();
}

beforeEach(async () => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
  process.on('unhandledRejection', onUnhandled);
  await mount(MainPage);
});

afterEach(() => {
  process.off('unhandledRejection', onUnhandled);
  native.failUnlisten = false;
  native.listening.clear();
  native.held.clear();
  native.sent.length = 0;
  localStorage.clear();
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
  [
    'after it opened the settings window',
    async () => {
      await act(async () => document.querySelector('.btn-settings').click());
      await settle();
      expect([...native.listening.values()]).toContain('window-create-error');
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

// Each page with what its subscriptions' handlers leave behind when an event reaches them.
const PAGES = [
  {
    name: 'main page',
    page: MainPage,
    // Starts the settings window's error subscription as well.
    use: () => document.querySelector('.btn-settings').click(),
    payloads: {
      'print-completed': { printer: 'Office Inkjet', source: 'manual' },
      'app-settings-sync': { autoStart: true, schedulerActive: true, status: 'from the other window' },
      'window-create-error': { label: 'settings', error: 'no display' },
    },
    heard: (sentSince) => sentSince.includes('get_last_print_info'),
  },
  {
    name: 'settings page',
    page: SettingsPage,
    use: () => {},
    payloads: { 'app-settings-sync': { autoStart: true, schedulerActive: true, status: '' } },
    heard: () => JSON.parse(localStorage.getItem('app-settings') ?? '{}').autoStart === true,
  },
];

test.each(PAGES.map((row) => [row.name, row]))(
  'the %s unmounted while its listen requests wait: each ends once answered, hearing nothing',
  async (_, { page, use, payloads, heard }) => {
    await unmount();
    hold('plugin:event|listen');
    await mount(page);
    await act(async () => use());
    await settle();
    const subscribing = native.held.get('plugin:event|listen').length;
    expect(subscribing).toBe(Object.keys(payloads).length);
    await unmount();
    const sentBefore = native.sent.length;
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});

    // Each answer comes with an event of its subscription right behind it.
    for (const { args, value } of release('plugin:event|listen')) {
      deliver(JSON.stringify({ event: args.event, eventId: value, payload: payloads[args.event] }));
    }
    await settle();
    const logged = errors.mock.calls.map((args) => args.join(' '));
    errors.mockRestore();

    expect(native.listening.size).toBe(0);
    const sentSince = native.sent.slice(sentBefore);
    expect(sentSince).toEqual(Array(subscribing).fill('plugin:event|unlisten'));
    expect(heard(sentSince)).toBe(false);
    expect(logged).toEqual([]);
  },
);
