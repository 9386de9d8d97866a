// The settings window of the real program: its language reaches the main page and the native
// texts, and start with login is refused while no schedule runs.
import test from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { waitFor, withDesktop } from '../desktop.mjs';
import { printOn } from '../main_page.mjs';

const desktop = withDesktop(test, (d) => d.cups.addQueue('working'), { lang: 'zh_CN.UTF-8' });

test('the settings window', async (t) => {
  const d = desktop();
  const program = d.launch();
  const main = await d.page();
  await main.locator('.btn-settings').click();
  const settings = await d.page('settings.html');
  await waitFor('the settings heading', async () => (await settings.locator('h2').textContent()) === '设置');

  await t.test('start with login cannot be switched on without a running schedule', async () => {
    await settings.locator('.toggle-slider').click();
    await waitFor('the hint', async () => (await settings.locator('.confirm-message').textContent()) ===
      '需要先在主界面启动定时打印，才能设置为开机启动。');
    assert.equal(await settings.locator('.toggle input').isChecked(), false);
    assert.equal(existsSync(d.autostartEntry), false);
    await settings.locator('.confirm-actions .btn').first().click();
  });

  await t.test('English chosen there reaches the main page, the store and the notifications', async () => {
    await settings.locator('.settings-item select').selectOption('en');
    await waitFor('settings in English', async () => (await settings.locator('h2').textContent()) === 'Settings');
    await waitFor('the main page in English',
      async () => (await main.locator('.panel-title').textContent()) === 'Select Printer');
    await waitFor('the language stored', () => d.store().language === 'en');
    await printOn(main, 'working');
    const done = await d.notifications.waitFor('Print task completed');
    assert.equal(done.summary, 'Tavelin');
    assert.equal(d.notifications.received.some((n) => n.body === '打印任务已完成'), false);
  });

  await d.stopProgram(program);
});
