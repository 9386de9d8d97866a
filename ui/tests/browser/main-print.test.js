import test from 'node:test';
import assert from 'node:assert/strict';
import { eventually, NOZZLE_PAGE, openMainPage, statusOf, withBrowser } from './harness.js';

const browser = withBrowser(test);
const printButton = (page) => page.locator('.action-buttons .btn').first();
const lastPrintLine = (page) => page.locator('.last-print-info');
const WAIT_TIMEOUT_TEXT =
  'The print request has been waiting for more than 30 seconds. Waiting has ended; please check the printer queue for the result.';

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
    await startPrint(page);
    assert.deepEqual(broker.callsOf('plugin:path|join')[0].args, {
      paths: ['/opt/tavelin', `resources/${NOZZLE_PAGE}`],
    });
    assert.deepEqual(broker.callsOf('print_pdf_async')[0].args, {
      path: `/opt/tavelin/resources/${NOZZLE_PAGE}`,
      printer: 'Office Inkjet',
    });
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

test('a print command that fails ends the wait at once with its error text', () =>
  withMain(async ({ page, broker }) => {
    broker.on('print_pdf_async', () => {
      throw 'Printing program sm.exe not found';
    });
    await printButton(page).click();
    await eventually(
      async () => (await statusOf(page)) === 'Print failed: Printing program sm.exe not found',
      'failure status',
    );
    assert.equal(await printButton(page).isDisabled(), false);
    await page.clock.fastForward(31000);
    assert.equal(await statusOf(page), 'Print failed: Printing program sm.exe not found');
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
