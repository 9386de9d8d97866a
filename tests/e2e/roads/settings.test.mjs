// The settings window of the real program: its language reaches the main page and the native
// texts, and start with login is refused while no schedule runs.
import test from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { eventually, withDesktop } from '../desktop.mjs';
import { printOn } from '../main_page.mjs';

const desktop = withDesktop(test, (d) => d.cups.addQueue('working'));

test('the settings window', async (t) => {
  const d = desktop();
  const program = await d.launch();
  const main = await program.page();
  await main.locator('.btn-settings').click();
  const settings = await program.page('settings.html');
  await eventually(async () => (await settings.locator('h2').textContent()) === '设置', 'the settings heading');

  await t.test('start with login cannot be switched on without a running schedule', async () => {
    await settings.locator('.toggle-slider').click();
    await eventually(async () => (await settings.locator('.confirm-message').textContent()) ===
      '需要先在主界面启动定时打印，才能设置为开机启动。', 'the hint');
    assert.equal(await settings.locator('.toggle input').isChecked(), false);
    assert.equal(existsSync(d.autostartEntry), false);
    await settings.locator('.confirm-actions .btn').first().click();
  });

  await t.test('English chosen there reaches the main page, the store and the notifications', async () => {
    await settings.locator('.settings-item select').selectOption('en');
    await eventually(async () => (await settings.locator('h2').textContent()) === 'Settings', 'settings in English');
    await eventually(async () => (await main.locator('.panel-title').textContent()) === 'Select Printer',
      'the main page in English');
    await eventually(() => d.store().language === 'en', 'the language stored');
    await printOn(main, 'working');
    const done = await d.notifications.waitFor('Print task completed');
    assert.equal(done.summary, 'Tavelin');
    assert.equal(d.notifications.received.some((n) => n.body === '打印任务已完成'), false);
  });

  await program.stop();
});
