// The two windows have fixed sizes (the settings window cannot be resized), so every control and
// text must fit them in both languages, also with the page at its fullest.
import test from 'node:test';
import assert from 'node:assert/strict';
import { eventually, freezeClock, openWorld, runningSchedule, statusOf, withBrowser } from './harness.js';

const browser = withBrowser(test);
const MAIN_SIZE = { width: 950, height: 700 };
const SETTINGS_SIZE = { width: 500, height: 420 };
const RUNNING = runningSchedule({ weekdays: [true, true, true, true, true, true, true] });

/** What does not fit: the page scrolling, or one of `selector`'s elements outside or cut off. */
function misfitsOf(page, selector) {
  return page.evaluate((sel) => {
    const found = [];
    const { innerWidth: w, innerHeight: h } = window;
    const root = document.documentElement;
    if (root.scrollWidth > w) found.push(`page ${root.scrollWidth} wide`);
    if (root.scrollHeight > h) found.push(`page ${root.scrollHeight} high`);
    for (const el of document.querySelectorAll(sel)) {
      const r = el.getBoundingClientRect();
      const name = `${el.tagName.toLowerCase()}.${el.className} "${el.textContent.slice(0, 20)}"`;
      if (r.left < 0 || r.top < 0 || r.right > w + 0.5 || r.bottom > h + 0.5) found.push(`${name} outside`);
      if (el.scrollWidth > el.clientWidth + 1 || el.scrollHeight > el.clientHeight + 1) {
        found.push(`${name} cut off`);
      }
    }
    return found;
  }, selector);
}

const MAIN_PARTS =
  '.right-panel, .right-panel-header, .printer-select, .time-select, .weekday-selector, ' +
  '.weekday-buttons, .last-print-info, .next-print-info, .action-buttons, .btn, .status-bar, ' +
  '.document-selector, .pdf-preview, .pdf-preview-header';
const DIALOG_PARTS = '.confirm-dialog, .confirm-dialog .btn, .confirm-dialog p';
const SETTINGS_PARTS =
  '.settings-window-header, .settings-section, .settings-item, .settings-item-copy, .toggle, ' +
  '.settings-note, select';

const PRINT_STARTED = { zh: '打印任务已启动', en: 'Print task started' };

/**
 * Ends a manual print's wait, which leaves the longest status text. The page starts its 30 s wait
 * only once the print command has answered, and the clock is stepped after that: a wait set after
 * the step would be set on a stopped clock and never end.
 */
async function printUntilTimeout(page, lang) {
  await freezeClock(page);
  await page.locator('.action-buttons .btn').first().click();
  await eventually(async () => (await statusOf(page)) === PRINT_STARTED[lang], 'print start');
  await page.clock.fastForward(30000);
  await eventually(async () => /30/.test(await statusOf(page)), 'the wait-timeout text');
}

for (const lang of ['zh', 'en']) {
  test(`both windows at their real sizes, in ${lang}`, async () => {
    const world = await openWorld(browser(), { storage: { language: lang } });
    try {
      world.broker.on('get_last_print_info', () => [Date.UTC(2025, 2, 4, 2, 0, 12), 'Office Inkjet']);
      const main = await world.openPage('main');
      await main.setViewportSize(MAIN_SIZE);
      await main.waitForSelector('#loading-screen', { state: 'detached' });

      await printUntilTimeout(main, lang);
      assert.deepEqual(await misfitsOf(main, MAIN_PARTS), [], 'idle');
      await main.locator('.action-buttons .btn').nth(1).click();
      assert.deepEqual(await misfitsOf(main, DIALOG_PARTS), [], 'start dialog');
      await main.locator('.confirm-dialog .btn-primary').click();
      await eventually(async () => (await main.locator('.next-print-info').count()) === 1, 'running');
      await world.screenshot(main, `main-${lang}-950x700`);
      await printUntilTimeout(main, lang);
      assert.deepEqual(await misfitsOf(main, MAIN_PARTS), [], 'running');
      await main.locator('.action-buttons .btn').nth(1).click();
      assert.deepEqual(await misfitsOf(main, DIALOG_PARTS), [], 'stop dialog');

      world.broker.on('get_scheduler_config', () => ({ ...RUNNING }));
      const settings = await world.openPage('settings');
      await settings.setViewportSize(SETTINGS_SIZE);
      await eventually(async () => settings.locator('.toggle input').isChecked(), 'switch on');
      await world.screenshot(settings, `settings-${lang}-500x420`);
      assert.deepEqual(await misfitsOf(settings, SETTINGS_PARTS), [], 'settings');
      await settings.locator('.toggle').click();
      assert.deepEqual(await misfitsOf(settings, DIALOG_PARTS), [], 'disable dialog');
    } finally {
      await world.close();
    }
  });
}
