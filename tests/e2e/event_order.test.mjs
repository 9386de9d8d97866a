// What a page learns never goes back in time, in the real program. A language change makes the
// main page load again: its printer listing waits on a print system that never answers, and the
// stored schedule it reads right after is held behind the listing. If the user stops the
// schedule from the settings window meanwhile, the event that tells the main page so must come
// after that older read, not before it: otherwise the page, told of the stop first, shows the
// schedule running again once the listing gives up.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { Desktop, NOZZLE_PAGE, invoke, processesNamed, silentPrintSystem, waitFor } from './desktop.mjs';
import { statusOf } from './main_page.mjs';

const p2 = (n) => String(n).padStart(2, '0');
// Six hours from now (the desktop's clock is UTC): never due while the test runs.
const later = new Date(Date.now() + 6 * 3600 * 1000);
const STORED = {
  printer: 'Office',
  document: NOZZLE_PAGE,
  print_time: `${p2(later.getUTCHours())}:${p2(later.getUTCMinutes())}`,
  weekdays: [true, true, true, true, true, true, true],
  is_active: true,
};
// What the settings window tells the main page with the stop.
const STOPPED_ZH = '已关闭开机启动，并停止定时任务';
// Ceilings far above the listing's 10 s time limit, for a loaded machine.
const LOADED_MS = 90000;

// What the main page shows of the schedule: running (stop button, next print line, active
// status) or idle; anything between is a page caught half-way.
async function scheduleShown(main) {
  const running = [
    (await main.locator('.status-bar.active').count()) > 0,
    (await main.locator('.next-print-info').count()) > 0,
    (await main.locator('.action-buttons .btn-secondary').count()) > 0,
  ];
  if (running.every(Boolean)) return 'running';
  if (!running.some(Boolean)) return 'idle';
  return `half: ${running}`;
}

describe('a stop told to the main page while its loads wait on a print system that never answers', () => {
  let session;
  let printSystem;
  let run;

  before(async () => {
    session = await Desktop.start();
    mkdirSync(session.dataFolder, { recursive: true });
    writeFileSync(session.storeFile, JSON.stringify({ language: 'en', scheduler_config: STORED }, null, 2));
    printSystem = await silentPrintSystem(join(session.root, 'silent-cups.sock'));
    run = session.launch([], { CUPS_SERVER: printSystem.path });
  });
  after(async () => {
    printSystem?.release();
    await session?.stop();
  });

  const listers = () => processesNamed('tavelin-printers', `CUPS_SERVER=${printSystem.path}`);

  test('leaves the main page idle, as the store is', { timeout: 240000 }, async () => {
    await session.connect();
    const main = await session.page('index.html');
    await waitFor('the first loads, the failed listing among them',
      async () => (await main.locator('#loading-screen').count()) === 0, LOADED_MS);
    await waitFor('the stored schedule shown running', async () => (await scheduleShown(main)) === 'running', LOADED_MS);

    await main.locator('.btn-settings').click();
    const settings = await session.page('settings.html');
    await waitFor('start with login shown on', () => settings.locator('.toggle input').isChecked(), LOADED_MS);

    await settings.locator('select').selectOption('zh');
    // The main page loads again: its listing waits on the print system, the schedule read behind it.
    await waitFor('the main page to list the printers again', () => listers().length === 1, LOADED_MS);
    await settings.locator('.toggle-slider').click();
    await settings.locator('.confirm-actions .btn-danger').click();
    await waitFor('the stop to be stored', () => session.store().scheduler_config?.is_active === false, LOADED_MS);
    // The premise: all of that happened while the listing, and so the read behind it, waited.
    assert.equal(listers().length, 1, 'the listing ended before the stop: nothing was held');

    await waitFor('the listing to give up', () => listers().length === 0, LOADED_MS);
    // Answered after all that the page was sent before it, the held read and the event included.
    assert.equal((await invoke(main, 'get_last_print_info')).ok, true);
    await waitFor('the page to settle', async () => !(await scheduleShown(main)).startsWith('half'), LOADED_MS);
    assert.equal(await scheduleShown(main), 'idle', 'the page shows a schedule that was stopped');
    assert.equal(await statusOf(main), STOPPED_ZH);
    assert.equal(session.store().scheduler_config.is_active, false);
    assert.equal(await settings.locator('.toggle input').isChecked(), false);
  });
});

// The one exception to the order: what the window host itself refuses (a text too long, of too
// many values, or nested too deeply) it answers at once, since it never reaches the program that
// holds the page's turns. The page is told at once that it asked for too much.
describe('a request the window host refuses, asked behind a listing that waits', () => {
  let session;
  let printSystem;

  before(async () => {
    session = await Desktop.start();
    printSystem = await silentPrintSystem(join(session.root, 'silent-cups.sock'));
    session.launch([], { CUPS_SERVER: printSystem.path });
  });
  after(async () => {
    printSystem?.release();
    await session?.stop();
  });

  test('is answered at once, before the listing asked before it', { timeout: 240000 }, async () => {
    await session.connect();
    const main = await session.page('index.html');
    const order = await main.evaluate(async () => {
      const answered = [];
      const listing = window.__tavelin.invoke('list_printers', {})
        .catch(() => {}).then(() => answered.push('listing'));
      const tooLong = window.__tavelin.invoke('plugin:path|join', { paths: ['y'.repeat(2 * 1024 * 1024)] })
        .catch((error) => answered.push(`refused: ${error?.message ?? error}`));
      await Promise.all([listing, tooLong]);
      return answered;
    });
    assert.equal(order.length, 2, String(order));
    assert.match(order[0], /^refused: request too large: \d+ bytes, at most 1048576$/);
    assert.equal(order[1], 'listing');
  });
});
