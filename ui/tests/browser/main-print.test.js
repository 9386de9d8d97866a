import test from 'node:test';
import assert from 'node:assert/strict';
import { deferred } from './broker.js';
import {
  eventually,
  freezeClock,
  NOZZLE_PAGE,
  openMainPage,
  statusOf,
  switchLanguageFromOtherWindow,
  withBrowser,
} from './harness.js';

const browser = withBrowser(test);
const printButton = (page) => page.locator('.action-buttons .btn').first();
const lastPrintLine = (page) => page.locator('.last-print-info');
const WAIT_TIMEOUT_TEXT =
  'The print request has been waiting for more than 30 seconds. Waiting has ended; please check the printer queue for the result.';

const PRINT_ARGS = { path: `/opt/tavelin/resources/${NOZZLE_PAGE}`, printer: 'Office Inkjet' };

// 2025-03-05 09:05:03 in the tests' time zone (+08:00).
const PRINTED_AT = Date.UTC(2025, 2, 5, 1, 5, 3);

async function withMain(body, options = {}) {
  const { world, page } = await openMainPage(browser(), options);
  try {
    await body({ world, page, broker: world.broker });
  } finally {
    await world.close();
  }
}

async function startPrint(page) {
  await printButton(page).click();
  await eventually(async () => (await statusOf(page)) === 'Print task started', 'print start');
}

test('a print sends the document path and printer and waits, disabled, for its completion', () =>
  withMain(async ({ page, broker }) => {
    await freezeClock(page);
    await startPrint(page);
    assert.deepEqual(broker.callsOf('plugin:path|join')[0].args, {
      paths: ['/opt/tavelin', `resources/${NOZZLE_PAGE}`],
    });
    assert.deepEqual(broker.callsOf('print_pdf_async')[0].args, PRINT_ARGS);
    assert.equal(await printButton(page).textContent(), 'Printing...');
    assert.equal(await printButton(page).isDisabled(), true);

    broker.on('get_last_print_info', () => [PRINTED_AT, 'Office Inkjet']);
    await broker.emit('print-completed', { printer: 'Office Inkjet', source: 'manual' });
    await eventually(async () => (await statusOf(page)) === 'Print task completed', 'completion');
    assert.equal(await printButton(page).isDisabled(), false);
    assert.equal(
      await lastPrintLine(page).textContent(),
      'Last successful print: Office Inkjet, 2025-03-05 09:05:03',
    );
    // The wait ended with the event: its timer must not overwrite the status later.
    await page.clock.fastForward(31000);
    assert.equal(await statusOf(page), 'Print task completed');
  }));

test('a print that never completes ends its wait after 30 s; a late completion still counts', () =>
  withMain(async ({ page, broker }) => {
    await freezeClock(page);
    await startPrint(page);
    await page.clock.fastForward(29000);
    assert.equal(await printButton(page).isDisabled(), true);
    await page.clock.fastForward(1000);
    await eventually(async () => (await statusOf(page)) === WAIT_TIMEOUT_TEXT, 'wait timeout');
    assert.equal(await printButton(page).isDisabled(), false);
    assert.equal(await printButton(page).textContent(), 'Print Now');

    broker.on('get_last_print_info', () => [PRINTED_AT, 'Office Inkjet']);
    await broker.emit('print-completed', { printer: 'Office Inkjet', source: 'manual' });
    await eventually(async () => (await statusOf(page)) === 'Print task completed', 'late completion');
    assert.match(await lastPrintLine(page).textContent(), /09:05:03$/);

    // The next print waits its own full 30 s.
    await startPrint(page);
    assert.equal(broker.callsOf('print_pdf_async').length, 2);
    await page.clock.fastForward(29000);
    assert.equal(await printButton(page).isDisabled(), true);
    await page.clock.fastForward(1000);
    await eventually(async () => (await statusOf(page)) === WAIT_TIMEOUT_TEXT, 'second wait timeout');
  }));

test('a scheduled completion refreshes only the last-print line', () =>
  withMain(async ({ page, broker }) => {
    assert.equal(await lastPrintLine(page).count(), 0);
    const before = await statusOf(page);
    broker.on('get_last_print_info', () => [PRINTED_AT, 'Night Printer']);
    await broker.emit('print-completed', { printer: 'Night Printer', source: 'scheduled' });
    await eventually(async () => (await lastPrintLine(page).count()) === 1, 'last-print line');
    assert.equal(
      await lastPrintLine(page).textContent(),
      'Last successful print: Night Printer, 2025-03-05 09:05:03',
    );
    assert.equal(await statusOf(page), before);
  }));

test('a print that fails on its way to the native side ends the wait at once with its error', async (t) => {
  const cases = [
    { name: 'the print command', cmd: 'print_pdf_async', error: 'Printing program sm.exe not found', printCalls: 1 },
    { name: 'the resource folder', cmd: 'plugin:path|resolve_directory', error: 'Cannot get parent directory', printCalls: 0 },
    { name: 'joining the path', cmd: 'plugin:path|join', error: 'path refused', printCalls: 0 },
  ];
  for (const c of cases) {
    await t.test(c.name, () =>
      withMain(async ({ page, broker }) => {
        const restore = broker.refuse(c.cmd, c.error);
        await freezeClock(page);
        await printButton(page).click();
        await eventually(async () => (await statusOf(page)) === `Print failed: ${c.error}`, 'failure status');
        assert.equal(await printButton(page).isDisabled(), false);
        assert.equal(broker.callsOf('print_pdf_async').length, c.printCalls);
        await page.clock.fastForward(31000);
        assert.equal(await statusOf(page), `Print failed: ${c.error}`);

        // Once the native side answers again, the same button prints.
        restore();
        await startPrint(page);
        assert.equal(await printButton(page).isDisabled(), true);
        assert.deepEqual(
          broker.callsOf('print_pdf_async').map((call) => call.args),
          Array(c.printCalls + 1).fill(PRINT_ARGS),
        );
      }),
    );
  }
});

test('a failed last-print read only reaches the console; the line keeps what it showed', () =>
  withMain(
    async ({ world, page, broker }) => {
      const logged = () =>
        world.consoleLines.filter((l) => l.text === 'Failed to load last print info: store unreadable');
      assert.equal(await lastPrintLine(page).count(), 0);
      assert.equal(logged().length, 1);
      assert.equal(await statusOf(page), 'Loaded 1 printer(s)');

      broker.on('get_last_print_info', () => [PRINTED_AT, 'Office Inkjet']);
      await broker.emit('print-completed', { printer: 'Office Inkjet', source: 'scheduled' });
      await eventually(async () => (await lastPrintLine(page).count()) === 1, 'last-print line');

      broker.on('get_last_print_info', () => {
        throw 'store unreadable';
      });
      await startPrint(page);
      await broker.emit('print-completed', { printer: 'Office Inkjet', source: 'manual' });
      await eventually(async () => (await statusOf(page)) === 'Print task completed', 'completion');
      await eventually(() => logged().length === 2, 'second console line');
      assert.equal(
        await lastPrintLine(page).textContent(),
        'Last successful print: Office Inkjet, 2025-03-05 09:05:03',
      );
    },
    {
      setup: (b) =>
        b.on('get_last_print_info', () => {
          throw 'store unreadable';
        }),
    },
  ));

test('after a language change each "print-completed" is handled once, in the new language', () =>
  withMain(async ({ page, broker }) => {
    const subscriptions = () =>
      broker.callsOf('plugin:event|listen', 'main').filter((c) => c.args.event === 'print-completed');
    await switchLanguageFromOtherWindow(page, 'zh');
    await eventually(async () => (await statusOf(page)) === '已加载 1 台打印机', 'reloaded in Chinese');
    await eventually(() => subscriptions().length === 2, 'subscribed again');
    await eventually(
      () => broker.answered.filter((c) => c === 'get_last_print_info').length === 2,
      'reloaded last print',
    );
    await new Promise((r) => setTimeout(r, 250));
    const reads = broker.callsOf('get_last_print_info').length;

    await broker.emit('print-completed', { printer: 'Office Inkjet', source: 'manual' });
    await eventually(async () => (await statusOf(page)) === '打印任务已完成', 'completion in Chinese');
    await eventually(() => broker.callsOf('get_last_print_info').length > reads, 'the last print read again');
    await new Promise((r) => setTimeout(r, 250));
    assert.equal(broker.callsOf('get_last_print_info').length - reads, 1);
  }));

test('the settings button opens the settings window once, then shows and focuses it', () =>
  withMain(async ({ page, broker }) => {
    await page.locator('.btn-settings').click();
    await eventually(() => broker.windows.has('settings'), 'settings window');
    assert.deepEqual(broker.callsOf('plugin:webview|create_webview_window')[0].args.options, {
      label: 'settings',
      url: 'settings.html',
      title: 'Settings - Tavelin',
      width: 500,
      height: 420,
      center: true,
      resizable: false,
      parent: 'main',
    });
    const settings = broker.windows.get('settings');
    await settings.waitForSelector('.settings-window');

    await page.locator('.btn-settings').click();
    await eventually(() => broker.callsOf('plugin:window|set_focus').length === 1, 'focus');
    assert.deepEqual(
      broker.calls.filter((c) => c.cmd.startsWith('plugin:window|s')).map((c) => [c.cmd, c.args]),
      [
        ['plugin:window|show', { label: 'settings' }],
        ['plugin:window|set_focus', { label: 'settings' }],
      ],
    );
    assert.equal(broker.callsOf('plugin:webview|create_webview_window').length, 1);
  }));

test('the settings window is titled in the language the main page switched to', () =>
  withMain(async ({ page, broker }) => {
    await switchLanguageFromOtherWindow(page, 'zh');
    await eventually(async () => (await statusOf(page)) === '已加载 1 台打印机', 'main page in Chinese');
    await page.locator('.btn-settings').click();
    await eventually(() => broker.callsOf('plugin:webview|create_webview_window').length === 1, 'creation');
    assert.equal(
      broker.callsOf('plugin:webview|create_webview_window')[0].args.options.title,
      '设置 - Tavelin',
    );
  }));

test('a double click on the settings button builds one window', () =>
  withMain(async ({ page, broker }) => {
    // Both clicks land before the native side answers the first.
    const answered = deferred();
    broker.on('plugin:window|get_all_windows', () => answered.promise.then(() => [...broker.windows.keys()]));
    await page.locator('.btn-settings').dblclick();
    await new Promise((r) => setTimeout(r, 100));
    answered.resolve();
    await eventually(() => broker.windows.has('settings'), 'settings window');
    await new Promise((r) => setTimeout(r, 250));
    assert.equal(broker.callsOf('plugin:webview|create_webview_window').length, 1);
  }));

test('the settings window when the native side refuses part of its opening, and the next click', async (t) => {
  const refusedSubscription = (b) =>
    b.on('plugin:event|listen', (args, label) => {
      if (args.event === 'window-create-error') throw 'not allowed';
      return b.subscribe(label, args.event);
    });
  const laterFailure = (b) =>
    b.on('plugin:webview|create_webview_window', () => {
      setTimeout(() => b.emit('window-create-error', { label: 'settings', error: 'no display' }), 50);
      return null;
    });
  const refused = (cmd) => (b) => b.refuse(cmd, 'not allowed');
  const failedToOpen = 'Failed to open settings window: not allowed';
  const cases = [
    { name: 'error subscription refused: the window still opens', refuse: refusedSubscription, opens: true, logged: 'Failed to listen for window creation errors: not allowed' },
    { name: 'creation refused', refuse: refused('plugin:webview|create_webview_window'), logged: failedToOpen },
    { name: 'creation failing later', refuse: laterFailure, logged: /^Failed to open settings window: / },
    { name: 'the window list refused', refuse: refused('plugin:window|get_all_windows'), logged: failedToOpen },
    { name: 'showing the open window refused', openFirst: true, refuse: refused('plugin:window|show'), logged: failedToOpen },
  ];
  for (const c of cases) {
    await t.test(c.name, () =>
      withMain(async ({ world, page, broker }) => {
        const button = page.locator('.btn-settings');
        if (c.openFirst) {
          await button.click();
          await eventually(() => broker.windows.has('settings'), 'window opened before');
        }
        const restore = c.refuse(broker);
        await button.click();
        const matches = (l) => (typeof c.logged === 'string' ? l.text === c.logged : c.logged.test(l.text));
        await eventually(() => world.consoleLines.some(matches), 'console line');
        const opens = Boolean(c.opens || c.openFirst);
        if (opens) await eventually(() => broker.windows.has('settings'), 'window');
        else await new Promise((r) => setTimeout(r, 250));
        assert.equal(broker.windows.has('settings'), opens);

        // The native side answers again: the next click opens the window, or shows the open one.
        const created = broker.callsOf('plugin:webview|create_webview_window').length;
        restore();
        await button.click();
        if (opens) await eventually(() => broker.callsOf('plugin:window|set_focus').length === 1, 'focus');
        else await eventually(() => broker.windows.has('settings'), 'window on the next click');
        assert.equal(broker.callsOf('plugin:webview|create_webview_window').length, created + (opens ? 0 : 1));
        assert.equal(world.consoleLines.filter(matches).length, 1);
        assert.deepEqual(world.pageErrors, []);
      }),
    );
  }
});
