import test from 'node:test';
import assert from 'node:assert/strict';
import { eventually, openWorld, runningSchedule, statusOf, withBrowser } from './harness.js';

const browser = withBrowser(test);
const RUNNING = runningSchedule();
const settle = () => new Promise((r) => setTimeout(r, 250));
const switchOf = (page) => page.locator('.toggle input');
const noteOf = (page) => page.locator('.settings-note').textContent();
const storedRecord = (page) => page.evaluate(() => localStorage.getItem('app-settings'));

/** A world with the settings window open (and the main window first, when `withMain`). */
async function withSettings({ setup, withMain = false, ...options }, body) {
  const world = await openWorld(browser(), { locale: 'en-US', ...options });
  try {
    setup?.(world.broker);
    const main = withMain ? await world.openPage('main') : null;
    if (main) await main.waitForSelector('#loading-screen', { state: 'detached' });
    const page = await world.openPage('settings');
    await page.waitForSelector('.settings-window');
    await eventually(() => world.broker.callsOf('get_scheduler_config', 'settings').length > 0, 'mount');
    await settle();
    await body({ page, main, broker: world.broker, world });
  } finally {
    await world.close();
  }
}

test('what the switch shows at mount', async (t) => {
  const cases = [
    { name: 'off and no schedule', enabled: false, active: false, on: false },
    { name: 'off at the plug-in but the schedule runs', enabled: false, active: true, on: true },
    { name: 'on at the plug-in', enabled: true, active: false, on: true },
    { name: 'plug-in fails, stored record on', enabled: 'fail', stored: '{"autoStart":true}', active: false, on: true },
    { name: 'plug-in fails, nothing stored', enabled: 'fail', active: false, on: false },
  ];
  for (const c of cases) {
    await t.test(c.name, () =>
      withSettings(
        {
          storage: c.stored ? { 'app-settings': c.stored } : {},
          setup: (b) => {
            b.on('plugin:autostart|is_enabled', () => {
              if (c.enabled === 'fail') throw 'registry unreadable';
              return c.enabled;
            });
            b.on('get_scheduler_config', () => ({ ...RUNNING, is_active: c.active }));
          },
        },
        async ({ page }) => {
          assert.equal(await switchOf(page).isChecked(), c.on);
          assert.equal(JSON.parse(await storedRecord(page)).autoStart, c.on);
          assert.equal(
            await noteOf(page),
            c.active
              ? 'A scheduled task is currently running. Disabling auto-start will also stop the current scheduled task.'
              : 'If you start a scheduled task later, this will be automatically switched to enabled.',
          );
        },
      ),
    );
  }

  await t.test('the schedule query fails: the switch stays off and nothing is saved', () =>
    withSettings(
      {
        storage: { 'app-settings': '{"autoStart":true,"keep":1}' },
        setup: (b) =>
          b.on('get_scheduler_config', () => {
            throw 'store error';
          }),
      },
      async ({ page }) => {
        assert.equal(await switchOf(page).isChecked(), false);
        assert.equal(await storedRecord(page), '{"autoStart":true,"keep":1}');
      },
    ),
  );
});

test('turning the switch on without a schedule shows the hint and changes nothing', () =>
  withSettings({}, async ({ page, broker }) => {
    await page.locator('.toggle').click();
    assert.equal(await page.locator('.confirm-dialog h3').textContent(), 'Notice');
    assert.equal(
      await page.locator('.confirm-message').textContent(),
      'Please start scheduled printing on the main page first before enabling auto-start.',
    );
    assert.equal(await switchOf(page).isChecked(), false);
    await page.locator('.confirm-dialog .btn-secondary').click();
    assert.equal(await page.locator('.confirm-overlay').count(), 0);
    assert.equal(broker.callsOf('plugin:autostart|enable').length, 0);
  }));

test('turning the switch off while the schedule runs stops it; the main page turns idle', () =>
  withSettings(
    { withMain: true, setup: (b) => b.on('get_scheduler_config', () => ({ ...RUNNING })) },
    async ({ page, main, broker }) => {
      assert.equal(await main.locator('.action-buttons .btn').nth(1).textContent(), 'Stop Timer');
      await page.locator('.toggle').click();
      assert.equal(
        await page.locator('.confirm-message').textContent(),
        'After disabling auto-start, the app will no longer launch on system startup. The current scheduled task will also be stopped.',
      );
      broker.on('stop_scheduler', () => {
        broker.on('get_scheduler_config', () => ({ ...RUNNING, is_active: false }));
        return 'stopped';
      });
      await page.locator('.confirm-dialog .btn-danger').click();
      const status = 'Auto-start disabled, scheduled task stopped';
      await eventually(async () => (await statusOf(main)) === status, 'main status');
      assert.equal(await main.locator('.action-buttons .btn').nth(1).textContent(), 'Start Timer');
      assert.equal(broker.callsOf('stop_scheduler', 'settings').length, 1);
      assert.equal(broker.callsOf('plugin:autostart|disable').length, 0);
      assert.equal(await switchOf(page).isChecked(), false);
      assert.equal(JSON.parse(await storedRecord(page)).autoStart, false);
      assert.match(await noteOf(page), /^If you start/);
    },
  ));

test('turning the switch off with no schedule calls the plug-in', () =>
  withSettings(
    { withMain: true, setup: (b) => b.on('plugin:autostart|is_enabled', () => true) },
    async ({ page, main, broker }) => {
      await page.locator('.toggle').click();
      assert.equal(
        await page.locator('.confirm-message').textContent(),
        'After disabling auto-start, the app will no longer launch on system startup.',
      );
      await page.locator('.confirm-dialog .btn-danger').click();
      await eventually(async () => (await statusOf(main)) === 'Auto-start disabled', 'main status');
      assert.equal(broker.callsOf('plugin:autostart|disable', 'settings').length, 1);
      assert.equal(broker.callsOf('stop_scheduler').length, 0);
      assert.equal(await switchOf(page).isChecked(), false);
    },
  ));

test('turning the switch off asks whether a schedule runs now, not what the page saw before', async (t) => {
  const cases = [
    { name: 'stopped meanwhile: the plug-in alone', seen: true, now: false, disables: 1, stops: 0, status: 'Auto-start disabled' },
    { name: 'started meanwhile: the schedule alone', seen: false, now: true, disables: 0, stops: 1, status: 'Auto-start disabled, scheduled task stopped' },
  ];
  for (const c of cases) {
    await t.test(c.name, () =>
      withSettings(
        {
          setup: (b) => {
            b.on('plugin:autostart|is_enabled', () => true);
            b.on('get_scheduler_config', () => ({ ...RUNNING, is_active: c.seen }));
          },
        },
        async ({ page, broker }) => {
          assert.equal(await switchOf(page).isChecked(), true);
          assert.match(await noteOf(page), c.seen ? /^A scheduled task/ : /^If you start/);
          // Changed at the native side without a sync event reaching this window.
          broker.on('get_scheduler_config', () => ({ ...RUNNING, is_active: c.now }));
          await page.locator('.toggle').click();
          await page.locator('.confirm-dialog .btn-danger').click();
          await eventually(() => broker.callsOf('plugin:event|emit').length === 1, 'sync event');
          assert.equal(broker.callsOf('plugin:autostart|disable').length, c.disables);
          assert.equal(broker.callsOf('stop_scheduler').length, c.stops);
          assert.deepEqual(broker.callsOf('plugin:event|emit')[0].args.payload, {
            autoStart: false,
            schedulerActive: false,
            status: c.status,
          });
        },
      ),
    );
  }
});

test('cancelling the disable dialog, or clicking its backdrop, keeps the switch on', () =>
  withSettings({ setup: (b) => b.on('plugin:autostart|is_enabled', () => true) }, async ({ page, broker }) => {
    await page.locator('.toggle').click();
    await page.locator('.confirm-dialog .btn-secondary').click();
    await page.locator('.toggle').click();
    await page.locator('.confirm-overlay').click({ position: { x: 5, y: 5 } });
    assert.equal(await page.locator('.confirm-overlay').count(), 0);
    assert.equal(await switchOf(page).isChecked(), true);
    assert.equal(broker.callsOf('plugin:event|emit').length, 0);
    assert.equal(broker.callsOf('plugin:autostart|disable').length, 0);
  }));

test('a failed change rolls the switch and the record back; the next change is made', async (t) => {
  const enabled = (b) => b.on('plugin:autostart|is_enabled', () => true);
  const running = (b) => b.on('get_scheduler_config', () => ({ ...RUNNING }));
  // The switch can be off while a schedule runs only when the other window said so.
  const offWhileRunning = (broker) =>
    broker.emit('app-settings-sync', { autoStart: false, schedulerActive: true, status: '' });
  const cases = [
    { name: 'disable: the plug-in refuses', on: true, setup: enabled, cmd: 'plugin:autostart|disable' },
    { name: 'disable: the schedule query fails', on: true, setup: enabled, cmd: 'get_scheduler_config' },
    { name: 'disable: stopping the schedule fails', on: true, setup: running, cmd: 'stop_scheduler' },
    { name: 'disable: the sync event fails', on: true, setup: enabled, cmd: 'plugin:event|emit' },
    { name: 'enable: the plug-in refuses', on: false, before: offWhileRunning, cmd: 'plugin:autostart|enable' },
    { name: 'enable: the sync event fails', on: false, before: offWhileRunning, cmd: 'plugin:event|emit' },
  ];
  for (const c of cases) {
    await t.test(c.name, () =>
      withSettings({ setup: c.setup }, async ({ page, broker, world }) => {
        await c.before?.(broker);
        await eventually(async () => (await switchOf(page).isChecked()) === c.on, 'switch at start');
        const change = async () => {
          await page.locator('.toggle').click();
          if (c.on) await page.locator('.confirm-dialog .btn-danger').click();
        };
        const syncs = () => broker.callsOf('plugin:event|emit').length;
        const restore = broker.refuse(c.cmd, 'access denied');
        const calls = broker.callsOf(c.cmd).length;
        await change();
        await eventually(() => broker.callsOf(c.cmd).length === calls + 1, c.cmd);
        // The refusal handled, and the page drawn since: the switch takes input again.
        const failed = `Failed to ${c.on ? 'disable' : 'enable'} auto-start:`;
        await eventually(() => world.consoleLines.some((l) => l.text.startsWith(failed)), 'the failure handled');
        await eventually(async () => !(await switchOf(page).isDisabled()), 'the switch usable again');
        await settle();
        assert.equal(await switchOf(page).isChecked(), c.on);
        assert.equal(await switchOf(page).isDisabled(), false);
        assert.equal(JSON.parse(await storedRecord(page)).autoStart, c.on);
        assert.equal(syncs(), c.cmd === 'plugin:event|emit' ? 1 : 0);

        restore();
        await change();
        await eventually(() => syncs() === (c.cmd === 'plugin:event|emit' ? 2 : 1), 'sync event');
        await eventually(async () => (await switchOf(page).isChecked()) === !c.on, 'the switch turned');
        await settle();
        assert.equal(await switchOf(page).isChecked(), !c.on);
        assert.equal(JSON.parse(await storedRecord(page)).autoStart, !c.on);
        assert.equal(broker.callsOf('plugin:event|emit').at(-1).args.payload.autoStart, !c.on);
      }),
    );
  }
});

test('turning the switch on while the schedule runs keeps start with login', () =>
  withSettings({}, async ({ page, broker }) => {
    await broker.emit('app-settings-sync', { autoStart: false, schedulerActive: true, status: '' });
    await eventually(async () => /^A scheduled task/.test(await noteOf(page)), 'running note');
    await page.locator('.toggle').click();
    await eventually(() => broker.callsOf('plugin:autostart|enable').length === 1, 'enable');
    await eventually(() => broker.callsOf('plugin:event|emit').length === 1, 'sync event');
    await settle();
    assert.equal(await switchOf(page).isChecked(), true);
    assert.equal(JSON.parse(await storedRecord(page)).autoStart, true);
    assert.deepEqual(
      broker.callsOf('plugin:event|emit').map((c) => c.args.payload),
      [
        {
          autoStart: true,
          schedulerActive: true,
          status: 'Auto-start kept, scheduled task will run on system startup',
        },
      ],
    );
  }));

test('a schedule started on the main page turns the switch on at once', () =>
  withSettings({ withMain: true }, async ({ page, main }) => {
    await main.locator('.action-buttons .btn').nth(1).click();
    await main.locator('.confirm-dialog .btn-primary').click();
    await eventually(async () => switchOf(page).isChecked(), 'switch on');
    assert.match(await noteOf(page), /^A scheduled task/);
  }));

test('a language picked in the settings window switches both windows', () =>
  withSettings({ withMain: true, locale: 'zh-CN' }, async ({ page, main, broker }) => {
    assert.equal(await main.locator('.panel-title').textContent(), '选择打印机');
    assert.equal(await page.locator('.settings-window-header h2').textContent(), '设置');
    await page.locator('select').selectOption('en');
    assert.equal(await page.locator('.settings-window-header h2').textContent(), 'Settings');
    await eventually(async () => (await main.locator('.panel-title').textContent()) === 'Select Printer', 'main in English');
    await eventually(async () => (await statusOf(main)) === 'Loaded 1 printer(s)', 'reloaded status');
    const calls = broker.callsOf('set_language').map((c) => [c.label, c.args.lang]);
    assert.deepEqual(calls.slice(0, 2), [
      ['main', 'zh'],
      ['settings', 'zh'],
    ]);
    // Both windows report the new language; which one comes first is up to the storage event.
    assert.deepEqual(calls.slice(2).sort(), [
      ['main', 'en'],
      ['settings', 'en'],
    ]);
    assert.deepEqual(broker.callsOf('plugin:window|set_title')[0].args, {
      label: 'settings',
      value: 'Settings - Tavelin',
    });
    assert.equal(await page.evaluate(() => localStorage.getItem('language')), 'en');
  }));

test('a language whose report to the native side fails still switches; the next pick works', async (t) => {
  const cases = [
    { name: 'the language command', cmd: 'set_language', logged: 'Failed to sync language to backend: not now' },
    { name: 'the window title', cmd: 'plugin:window|set_title', logged: 'Failed to set the settings window title: not now' },
  ];
  for (const c of cases) {
    await t.test(c.name, () =>
      withSettings({ locale: 'zh-CN' }, async ({ page, broker, world }) => {
        const heading = () => page.locator('.settings-window-header h2').textContent();
        const restore = broker.refuse(c.cmd, 'not now');
        await page.locator('select').selectOption('en');
        await eventually(() => world.consoleLines.some((l) => l.text === c.logged), 'console line');
        assert.equal(await heading(), 'Settings');
        assert.equal(await page.evaluate(() => localStorage.getItem('language')), 'en');

        restore();
        await page.locator('select').selectOption('zh');
        await eventually(
          () =>
            broker.callsOf('set_language').length === 3 &&
            broker.callsOf('plugin:window|set_title').length === 2 &&
            broker.answered.length === broker.calls.length,
          'second report',
        );
        assert.equal(await heading(), '设置');
        assert.deepEqual(broker.callsOf('set_language', 'settings').map((call) => call.args.lang), ['zh', 'en', 'zh']);
        assert.deepEqual(broker.callsOf('plugin:window|set_title').map((call) => call.args.value), [
          'Settings - Tavelin',
          '设置 - Tavelin',
        ]);
        assert.equal(world.consoleLines.filter((l) => l.text === c.logged).length, 1);
        assert.deepEqual(world.pageErrors, []);
      }),
    );
  }
});

test('a browser language without a table: English texts, its own code, the select on 中文', () =>
  withSettings({ withMain: true, locale: 'fr-FR' }, async ({ page, main, broker }) => {
    assert.equal(await main.locator('.panel-title').textContent(), 'Select Printer');
    assert.equal(await page.locator('select').evaluate((s) => s.selectedOptions[0].textContent), '中文');
    assert.deepEqual(broker.callsOf('set_language').map((c) => c.args.lang), ['fr', 'fr']);
    await page.locator('select').selectOption('en');
    await eventually(() => broker.callsOf('set_language').length === 4, 'switch to en');
    assert.equal(await page.locator('select').inputValue(), 'en');
  }));
