// The events the main page receives, with the payloads that can reach it: the native side's
// "print-completed" and "window-create-error", the settings window's "app-settings-sync", and the
// storage events of another window. Any page may send any event with any payload (the bridge's
// invoke is open to the inspector), so malformed payloads are among the cases.
import test from 'node:test';
import assert from 'node:assert/strict';
import {
  deliverEvent,
  eventually,
  freezeClock,
  openMainPage,
  runningSchedule,
  statusOf,
  withBrowser,
} from './harness.js';

const browser = withBrowser(test);
const printButton = (page) => page.locator('.action-buttons .btn').first();
const scheduleButton = (page) => page.locator('.action-buttons .btn').nth(1);
const lastPrintLine = (page) => page.locator('.last-print-info');

// 2025-03-05 09:05:03 in the tests' time zone (+08:00).
const PRINTED_AT = Date.UTC(2025, 2, 5, 1, 5, 3);
const LOADED = 'Loaded 1 printer(s)';
const WAIT_TIMEOUT_TEXT =
  'The print request has been waiting for more than 30 seconds. Waiting has ended; please check the printer queue for the result.';

async function withMain(options, body) {
  const { world, page } = await openMainPage(browser(), options);
  try {
    await body({ world, page, broker: world.broker });
    assert.deepEqual(world.pageErrors, []);
  } finally {
    await world.close();
  }
}

/**
 * Returns once whatever the events delivered before it changed is on the screen: a scheduled
 * completion changes nothing but the last-print line, and is rendered after them.
 */
async function afterEarlierEvents(page, broker) {
  broker.on('get_last_print_info', () => [PRINTED_AT, 'Marker Printer']);
  assert.deepEqual(
    await deliverEvent(broker, 'print-completed', { printer: 'Marker Printer', source: 'scheduled' }),
    [],
  );
  await eventually(
    async () => (await page.locator('.last-print-info', { hasText: 'Marker Printer' }).count()) === 1,
    'the marker completion on the screen',
  );
}

test('"print-completed" while a print waits: only a manual one ends the wait', async (t) => {
  const cases = [
    { name: 'manual', payload: { printer: 'Office Inkjet', source: 'manual' }, ends: true },
    { name: 'manual, started by an earlier page on another printer', payload: { printer: 'Night Printer', source: 'manual' }, ends: true },
    { name: 'manual, with an empty printer name', payload: { printer: '', source: 'manual' }, ends: true },
    { name: 'scheduled', payload: { printer: 'Office Inkjet', source: 'scheduled' }, ends: false },
    { name: 'an unknown source', payload: { printer: 'Office Inkjet', source: 'remote' }, ends: false },
    { name: 'an empty source', payload: { printer: 'Office Inkjet', source: '' }, ends: false },
    { name: 'the source in other letters', payload: { printer: 'Office Inkjet', source: 'Manual' }, ends: false },
    { name: 'no source', payload: { printer: 'Office Inkjet' }, ends: false },
    { name: 'a source that is not a text', payload: { printer: 'Office Inkjet', source: ['manual'] }, ends: false },
    { name: 'no payload', payload: null, ends: false },
    { name: 'a payload that is a text', payload: 'manual', ends: false },
  ];
  for (const c of cases) {
    await t.test(c.name, () =>
      withMain({}, async ({ page, broker }) => {
        await freezeClock(page);
        await printButton(page).click();
        await eventually(async () => (await statusOf(page)) === 'Print task started', 'print start');
        // The line shows what the native side recorded, never the event's own fields.
        broker.on('get_last_print_info', () => [PRINTED_AT, 'Office Inkjet']);
        assert.deepEqual(await deliverEvent(broker, 'print-completed', c.payload), []);
        await eventually(async () => (await lastPrintLine(page).count()) === 1, 'last-print line');
        assert.equal(
          await lastPrintLine(page).textContent(),
          'Last successful print: Office Inkjet, 2025-03-05 09:05:03',
        );
        if (c.ends) {
          await eventually(async () => (await statusOf(page)) === 'Print task completed', 'completion');
          assert.equal(await printButton(page).isDisabled(), false);
          await page.clock.fastForward(31000);
          assert.equal(await statusOf(page), 'Print task completed');
        } else {
          assert.equal(await statusOf(page), 'Print task started');
          assert.equal(await printButton(page).isDisabled(), true);
          await page.clock.fastForward(30000);
          await eventually(async () => (await statusOf(page)) === WAIT_TIMEOUT_TEXT, 'the wait still ends');
        }
      }),
    );
  }
});

test('"app-settings-sync" from the settings window: the running state and the status line', async (t) => {
  const STOPPED = 'Auto-start disabled, scheduled task stopped';
  const KEPT = 'Auto-start kept, scheduled task will run on system startup';
  const STOPPED_IN_CHINESE = '已关闭开机启动，并停止定时任务';
  const cases = [
    { name: 'start with login off, the schedule stopped', running: true, payload: { autoStart: false, schedulerActive: false, status: STOPPED }, after: { running: false, status: STOPPED } },
    { name: 'start with login kept on', running: true, payload: { autoStart: true, schedulerActive: true, status: KEPT }, after: { running: true, status: KEPT } },
    { name: "a status in the other window's language", running: true, payload: { autoStart: false, schedulerActive: false, status: STOPPED_IN_CHINESE }, after: { running: false, status: STOPPED_IN_CHINESE } },
    { name: 'an empty status', running: true, payload: { autoStart: false, schedulerActive: false, status: '' }, after: { running: false, status: LOADED } },
    { name: 'no status', running: true, payload: { autoStart: false, schedulerActive: false }, after: { running: false, status: LOADED } },
    { name: 'a status that is an object', running: true, payload: { autoStart: false, schedulerActive: false, status: { text: STOPPED } }, after: { running: false, status: LOADED } },
    { name: 'a status that is a number', running: true, payload: { autoStart: false, schedulerActive: false, status: 5 }, after: { running: false, status: LOADED } },
    { name: 'no running state', running: true, payload: { autoStart: false, status: STOPPED }, after: { running: true, status: STOPPED } },
    { name: 'a running state that is a text', running: false, payload: { autoStart: false, schedulerActive: 'false', status: '' }, after: { running: false, status: LOADED } },
    { name: 'no payload', running: true, payload: null, after: { running: true, status: LOADED } },
    { name: 'a payload that is a text', running: true, payload: 'stopped', after: { running: true, status: LOADED } },
  ];
  for (const c of cases) {
    await t.test(c.name, () =>
      withMain(
        c.running ? { setup: (b) => b.on('get_scheduler_config', () => runningSchedule()) } : {},
        async ({ page, broker }) => {
          const buttonText = (running) => (running ? 'Stop Timer' : 'Start Timer');
          assert.equal(await scheduleButton(page).textContent(), buttonText(c.running));
          assert.equal(await statusOf(page), LOADED);
          assert.deepEqual(await deliverEvent(broker, 'app-settings-sync', c.payload), []);
          await afterEarlierEvents(page, broker);
          assert.equal(await scheduleButton(page).textContent(), buttonText(c.after.running));
          assert.equal(await page.locator('.next-print-info').count(), c.after.running ? 1 : 0);
          assert.equal(await statusOf(page), c.after.status);
          // The event carries no schedule: whatever it says, the page sends none back.
          assert.deepEqual(broker.callsOf('update_scheduler_config'), []);
        },
      ),
    );
  }
});

test('storage events of another window: only a new language switches the page', async (t) => {
  const cases = [
    { name: 'another language', write: () => localStorage.setItem('language', 'zh'), switches: true },
    { name: 'an empty language', write: () => localStorage.setItem('language', '') },
    { name: 'the language already shown', write: () => localStorage.setItem('language', 'en') },
    { name: 'the language removed', stored: { language: 'en' }, write: () => localStorage.removeItem('language') },
    { name: 'the storage cleared', stored: { language: 'en' }, write: () => localStorage.clear() },
    { name: 'another key', write: () => localStorage.setItem('app-settings', '{"autoStart":true}') },
  ];
  for (const c of cases) {
    await t.test(c.name, () =>
      withMain({ storage: c.stored ?? {} }, async ({ world, page, broker }) => {
        const reports = () => broker.callsOf('set_language').map((call) => call.args.lang);
        const loads = broker.callsOf('list_printers').length;
        assert.deepEqual(reports(), ['en']);
        // An edit not yet started, which a language change loads the stored schedule over.
        const timeField = page.locator('.time-select input');
        await timeField.fill('11:30');
        // A window of the same origin writes; the browser tells the main page.
        const other = await world.context.newPage();
        await other.goto(`${world.server.origin}/resources/none`);
        await other.evaluate(c.write);
        if (c.switches) {
          await eventually(async () => (await statusOf(page)) === '已加载 1 台打印机', 'reloaded in Chinese');
          assert.deepEqual(reports(), ['en', 'zh']);
          return;
        }
        await afterEarlierEvents(page, broker);
        assert.equal(await page.locator('.panel-title').textContent(), 'Select Printer');
        assert.equal(await statusOf(page), LOADED);
        assert.equal(await timeField.inputValue(), '11:30');
        assert.deepEqual(reports(), ['en']);
        assert.equal(broker.callsOf('list_printers').length, loads);
      }),
    );
  }
});

test('"window-create-error": only a failure of the settings window counts, once', async (t) => {
  const FAILURE = { label: 'settings', error: 'no display' };
  const cases = [
    { name: 'the settings window', payload: FAILURE, taken: true },
    { name: 'the settings window, an empty error text', payload: { label: 'settings', error: '' }, taken: true },
    { name: 'the settings window, no error text', payload: { label: 'settings' }, taken: true },
    { name: 'another window', payload: { label: 'main', error: 'stray' }, taken: false },
    { name: 'no label', payload: { error: 'stray' }, taken: false },
    { name: 'a label that is not a text', payload: { label: ['settings'], error: 'stray' }, taken: false },
    { name: 'no payload', payload: null, taken: false },
  ];
  for (const c of cases) {
    await t.test(c.name, () =>
      withMain({}, async ({ world, page, broker }) => {
        const logged = () => world.consoleLines.filter((l) => l.text.startsWith('Failed to open settings window:'));
        const watching = () => broker.listenerCount('window-create-error', 'main');
        // The native side answers, then cannot build the window.
        const restore = broker.on('plugin:webview|create_webview_window', () => null);
        await page.locator('.btn-settings').click();
        await eventually(
          () => broker.answered.includes('plugin:webview|create_webview_window') && watching() === 1,
          'creation answered, its failure watched',
        );
        assert.deepEqual(await deliverEvent(broker, 'window-create-error', c.payload), []);
        if (!c.taken) {
          // Still watched: the real failure after it is the one reported.
          assert.deepEqual(await deliverEvent(broker, 'window-create-error', FAILURE), []);
        }
        await eventually(() => logged().length === 1 && watching() === 0, 'one failure reported, watch ended');
        assert.equal(broker.windows.has('settings'), false);
        assert.equal(logged()[0].text.includes('stray'), false);

        restore();
        await page.locator('.btn-settings').click();
        await eventually(() => broker.windows.has('settings'), 'the window on the next click');
        assert.equal(broker.callsOf('plugin:webview|create_webview_window').length, 2);
        assert.equal(logged().length, 1);
      }),
    );
  }
});
