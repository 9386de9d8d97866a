// The weekly schedule on the real program: started through the page's dialog, it enables start
// with login, prints a run that is due once, keeps that across a restart, and stopping it removes
// the login entry again.
import test from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { NOZZLE_PAGE, waitFor, withDesktop } from '../desktop.mjs';
import { lastPrintLine, listedPrinters, printerChoice, statusOf } from '../main_page.mjs';

process.env.TZ = 'UTC';
const desktop = withDesktop(test, (d) => d.cups.addQueue('working'), { lang: 'zh_CN.UTF-8' });
const p2 = (n) => String(n).padStart(2, '0');

// A time a few minutes ago today (a run the scheduler still catches up), unless that crosses
// midnight; the weekday button of today, Monday first.
function dueNow() {
  const at = new Date(Date.now() - 3 * 60000);
  const now = new Date();
  if (at.getUTCDate() !== now.getUTCDate()) at.setTime(now.getTime());
  return {
    time: `${p2(at.getUTCHours())}:${p2(at.getUTCMinutes())}`,
    weekday: (now.getUTCDay() + 6) % 7,
    date: `${now.getUTCFullYear()}-${p2(now.getUTCMonth() + 1)}-${p2(now.getUTCDate())}`,
  };
}

async function chooseSchedule(page, { time, weekday }) {
  await listedPrinters(page, ['working']);
  await printerChoice(page).selectOption('working');
  await page.locator('.time-select input').fill(time);
  const buttons = page.locator('.weekday-btn');
  for (let i = 0; i < 7; i++) {
    const active = (await buttons.nth(i).getAttribute('class')).includes('active');
    if (active !== (i === weekday)) await buttons.nth(i).click();
  }
}

const scheduledDone = (d) => d.notifications.received.filter((n) => n.body === '定时打印任务已完成');

test('a schedule from its start to its stop', async (t) => {
  const d = desktop();
  const due = dueNow();
  const runKey = `${due.date}|working|${NOZZLE_PAGE}|${due.time}`;
  let program = d.launch();
  let page = await d.page();

  await t.test('started through the dialog, it enables start with login and prints the due run once', async () => {
    await chooseSchedule(page, due);
    await page.getByRole('button', { name: '启动定时' }).click();
    await page.getByRole('button', { name: '确认启动' }).click();
    await waitFor('the autostart entry', () => existsSync(d.autostartEntry));
    const entry = readFileSync(d.autostartEntry, 'utf8');
    assert.match(entry, /^Exec=.*tavelin.* --minimized$/m);

    const done = await d.notifications.waitFor('定时打印任务已完成');
    assert.equal(done.summary, '塔维灵 - 定时打印');
    await waitFor('the scheduled job printed', () => d.cups.printed('working').length === 1);
    const store = d.store();
    assert.equal(store.last_scheduled_run_key, runKey);
    assert.deepEqual(store.scheduler_config, {
      printer: 'working', document: NOZZLE_PAGE, print_time: due.time,
      weekdays: [0, 1, 2, 3, 4, 5, 6].map((i) => i === due.weekday), is_active: true,
    });
    assert.equal(store.last_print_printer, 'working');
    // The page hears of the scheduled print: its last-print line names the printer.
    await waitFor('the last-print line',
      async () => (await lastPrintLine(page).textContent()).startsWith('上次成功打印：working，'));
    // Heard as a scheduled print: a manual one would have replaced the status with its completion.
    assert.equal(await statusOf(page), '已启动定时任务，并开启开机启动');
    assert.equal(await page.getByRole('button', { name: '停止定时' }).count(), 1);
    assert.match(program.output, /\[Scheduler\] 触发定时打印: printer=working/);
  });

  await t.test('after a restart the same run is not printed again', async () => {
    await d.stopProgram(program);
    program = d.launch(['--minimized']);
    await waitFor('the restored schedule', () => program.output.includes('[Scheduler] 已从持久化配置恢复调度器'));
    // The restored thread's first cycle runs at once; give it time to (wrongly) print.
    await new Promise((r) => setTimeout(r, 3000));
    assert.doesNotMatch(program.output, /触发定时打印/);
    assert.equal(d.cups.printed('working').length, 1);
    assert.equal(scheduledDone(d).length, 1);
    assert.equal(d.store().last_scheduled_run_key, runKey);
  });

  await t.test('stopped through the dialog, it removes the autostart entry', async () => {
    await d.stopProgram(program);
    program = d.launch();
    page = await d.page();
    await page.getByRole('button', { name: '停止定时' }).click();
    await page.getByRole('button', { name: '确认停止' }).click();
    await waitFor('the autostart entry removed', () => !existsSync(d.autostartEntry));
    await waitFor('the stored schedule stopped', () => d.store().scheduler_config?.is_active === false);
    await page.getByRole('button', { name: '启动定时' }).waitFor();
  });

  await d.stopProgram(program);
});
