// A stored, running schedule whose printer the print system does not list (a network printer
// that sleeps, a queue that was removed), in the real program: opening the window again and
// again, and changing the page's language, leave the schedule as the user saved it. The page
// gets the printer list before the stored schedule, as it asked, so the stored printer stays
// chosen and the running schedule sends nothing. The same against a print system that never
// answers.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { Desktop, NOZZLE_PAGE, silentPrintSystem, waitFor } from './desktop.mjs';
import { optionsOf, printerChoice, statusOf } from './main_page.mjs';

const p2 = (n) => String(n).padStart(2, '0');
// Six hours from now (the desktop's clock is UTC): never due while the test runs.
const later = new Date(Date.now() + 6 * 3600 * 1000);
const STORED = {
  printer: 'Sleeping Printer',
  document: NOZZLE_PAGE,
  print_time: `${p2(later.getUTCHours())}:${p2(later.getUTCMinutes())}`,
  weekdays: [true, true, true, true, true, true, true],
  is_active: true,
};
// How the status line begins once the page has its printer list, or knows it failed.
const LISTED = {
  en: { loaded: 'Loaded 1 printer(s)', failed: 'Failed to get printer list: ' },
  zh: { loaded: '已加载 1 台打印机', failed: '获取打印机列表失败: ' },
};
// What the program writes when a page sends a schedule.
const UPDATED = '调度器配置已更新';

const printSystems = [
  { what: 'a print system that lists other printers', silent: false },
  { what: 'a print system that never answers', silent: true },
];

for (const { what, silent } of printSystems) {
  describe(`a running schedule whose printer is not listed, with ${what}`, () => {
    let session;
    let run;
    let silentSystem;

    before(async () => {
      session = await Desktop.start({ trayHost: 'status-notifier' });
      session.cups.addQueue('office');
      mkdirSync(session.dataFolder, { recursive: true });
      writeFileSync(session.storeFile, JSON.stringify({ language: 'en', scheduler_config: STORED }, null, 2));
      const env = {};
      if (silent) {
        silentSystem = await silentPrintSystem(join(session.root, 'silent-cups.sock'));
        env.CUPS_SERVER = silentSystem.path;
      }
      run = session.launch([], env);
    });
    after(async () => {
      silentSystem?.release();
      await session?.stop();
    });

    // The main page once its first loads are done, the printer list among them.
    async function loadedMainPage() {
      await session.connect();
      const main = await session.page('index.html');
      await waitFor('the page to finish loading', async () => (await main.locator('#loading-screen').count()) === 0);
      return main;
    }

    async function expectTheScheduleAsStored(main, when) {
      assert.equal(await printerChoice(main).inputValue(), STORED.printer, `${when}: the chosen printer`);
      if (!silent) assert.deepEqual(await optionsOf(printerChoice(main)), [STORED.printer, 'office'], when);
      // A push would be on its way by now: the live sync sends at once.
      await main.waitForTimeout(1000);
      assert.deepEqual(session.store().scheduler_config, STORED, `${when}: the stored schedule`);
      assert.ok(!run.stdout.includes(UPDATED), `${when}: the page sent a schedule\n${run.stdout}`);
    }

    test('opening the window, five times, keeps the stored printer and sends nothing', { timeout: 600000 }, async () => {
      await expectTheScheduleAsStored(await loadedMainPage(), 'at start');
      const [toggle] = await session.tray.menuLabels();
      for (let open = 2; open <= 5; open += 1) {
        await session.disconnect();
        await session.tray.clickMenu(toggle);  // hides, and the window is gone
        await waitFor('the window host to end', () => session.hostOf(run) === undefined);
        await session.tray.clickMenu(toggle);  // built again
        await expectTheScheduleAsStored(await loadedMainPage(), `opened ${open} times`);
      }
    });

    test('changing the language, twice, keeps the stored printer and sends nothing', { timeout: 600000 }, async () => {
      const main = await loadedMainPage();
      await main.locator('.btn-settings').click();
      const settings = await session.page('settings.html');
      for (const lang of ['zh', 'en']) {
        await settings.locator('select').selectOption(lang);
        // The page loads again in the new language: the status tells the printer list's outcome.
        await waitFor(`the printer list loaded again in ${lang}`,
          async () => (await statusOf(main)).startsWith(LISTED[lang][silent ? 'failed' : 'loaded']));
        await expectTheScheduleAsStored(main, `in ${lang}`);
      }
    });
  });
}
