// The main window's life through the tray, in the real program on a private desktop: closing hides
// the window to the tray (the window host ends, the program stays), the tray brings a fresh main
// page back, a close while a schedule runs asks first, "quit" ends the program, and the tray
// icon's tooltip follows the language and the schedule.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import { Desktop, PATIENCE_MS, invoke, isAlive, waitFor } from './desktop.mjs';

// How long a test watches for something that must not happen.
const SETTLE_MS = 1500;

const MINIMIZED_EN = { app_name: 'Tavelin', summary: 'Tavelin', body: 'App minimized to tray' };
const MINIMIZED_ZH = { app_name: 'Tavelin', summary: '塔维灵', body: '应用已最小化到托盘' };

function texts(notifications) {
  return notifications.map(({ app_name, summary, body }) => ({ app_name, summary, body }));
}

/** A mark on the page's own global: a page built afresh does not have it. */
async function markPage(page) {
  await page.evaluate(() => {
    window.__shownBefore = true;
  });
}

async function isMarked(page) {
  return page.evaluate(() => window.__shownBefore === true);
}

/** Starts the program in the locale `lang`; resolves once its tray icon is up. */
async function launchToTray(desktop, lang = 'en_US.UTF-8') {
  const program = desktop.launch([], { LANG: lang });
  await desktop.tray.icon(program);
  return program;
}

/** The main window (title "Tavelin") of the running host, once it is shown. */
async function shownMainWindow(desktop, program) {
  return waitFor('the main window to be shown', async () => {
    const host = desktop.hostOf(program);
    if (host === undefined) return undefined;
    const shown = await desktop.windows.shown('Tavelin');
    const ofHost = await desktop.windows.shownOf(host);
    return shown.find((id) => ofHost.includes(id));
  });
}

async function hostEnded(desktop, pid) {
  await waitFor(`the window host ${pid} to end`, () => !isAlive(pid));
}

/** Marks the main page, closes its window and waits for the hide: the host gone, one more notification. */
async function closeToTray(desktop, program) {
  await markPage(await desktop.page('index.html'));
  const host = desktop.hostOf(program);
  const before = desktop.notifications.received.length;
  await desktop.windows.close(await shownMainWindow(desktop, program));
  await hostEnded(desktop, host);
  await waitFor('the notification', () => desktop.notifications.received.length === before + 1);
}

// The next run's "MM-DD 10:00" when the schedule runs on every weekday but today's (UTC).
function tomorrowAtTen() {
  const tomorrow = new Date(Date.now() + 86_400_000);
  const two = (n) => String(n).padStart(2, '0');
  return `${two(tomorrow.getUTCMonth() + 1)}-${two(tomorrow.getUTCDate())} 10:00`;
}

function everyDayButToday() {
  const today = (new Date().getUTCDay() + 6) % 7; // Monday is 0
  return Array.from({ length: 7 }, (_, day) => day !== today);
}

describe('tray icon published to a status notifier host', () => {
  let desktop;
  let program;

  before(async () => {
    desktop = await Desktop.start({ trayHost: 'status-notifier' });
    program = await launchToTray(desktop, 'zh_CN.UTF-8');
  });

  after(async () => {
    await desktop?.stop();
  });

  it('after start shows the Chinese title and status in the tooltip, and the menu\'s two items', async () => {
    await desktop.page('index.html');
    // The page tells its language (Chinese, from the locale) when it starts.
    await waitFor('the page to store its language', () => desktop.store().language === 'zh');
    assert.equal(await desktop.tray.tooltip(), '塔维灵\r\n定时: 未启用');
    assert.deepEqual(await desktop.tray.menuLabels(), ['显示/隐藏窗口', '退出']);
  });

  it('turns the tooltip English after set_language "en", and keeps the menu\'s texts', async () => {
    const page = await desktop.page('index.html');
    assert.deepEqual(await invoke(page, 'set_language', { lang: 'en' }), { ok: true, value: null });
    assert.equal(await desktop.tray.tooltip(), 'Tavelin\r\nTimer: Disabled');
    assert.deepEqual(await desktop.tray.menuLabels(), ['显示/隐藏窗口', '退出']);
  });

  it('hides the window to the tray on close, with the notification; the host ends, the program stays', async () => {
    await closeToTray(desktop, program);
    assert.deepEqual(texts(desktop.notifications.received), [MINIMIZED_EN]);
    assert.deepEqual(await desktop.windows.shown('Tavelin'), []);
    await sleep(SETTLE_MS);
    assert.equal(program.child.exitCode, null, program.stderr);
    assert.equal(desktop.hostOf(program), undefined);
    assert.equal(await desktop.tray.tooltip(), 'Tavelin\r\nTimer: Disabled');
  });

  it('brings back a fresh main page from the tray\'s toggle', async () => {
    await desktop.tray.clickMenu('显示/隐藏窗口');
    await shownMainWindow(desktop, program);
    const page = await desktop.page('index.html');
    assert.equal(await isMarked(page), false, 'the page was built afresh');
    assert.equal(desktop.notifications.received.length, 1);
    // Starting afresh, the page tells its own language again, and the tooltip follows it.
    await waitFor('the new page to store its language', () => desktop.store().language === 'zh');
    assert.equal(await desktop.tray.tooltip(), '塔维灵\r\n定时: 未启用');
  });

  it('shows a started schedule in the tooltip', async () => {
    const page = await desktop.page('index.html');
    const answer = await invoke(page, 'start_scheduler', {
      printer: 'P1', document: 'Inkjet Printer Nozzle Test Page.pdf', printTime: '10:00',
      weekdays: everyDayButToday(),
    });
    assert.deepEqual(answer, { ok: true, value: '定时任务已启动' });
    assert.equal(await desktop.tray.tooltip(), `塔维灵\r\n定时: 已启用\r\n${tomorrowAtTen()} P1`);
  });

  it('asks before closing while the schedule runs; Cancel leaves the window as it was', async () => {
    const page = await desktop.page('index.html');
    await markPage(page);
    const host = desktop.hostOf(program);
    const window = await shownMainWindow(desktop, program);
    await desktop.windows.close(window);

    const [dialog] = await waitFor('the confirmation dialog', async () => {
      const found = await desktop.windows.shown('确认关闭');
      return found.length ? found : undefined;
    });
    assert.deepEqual(await desktop.windows.shown('Tavelin'), [window], 'the window stays shown behind it');
    await desktop.windows.typeInto(dialog, 'Escape');

    await waitFor('the dialog to go', async () => (await desktop.windows.shown('确认关闭')).length === 0);
    await sleep(SETTLE_MS);
    assert.deepEqual(await desktop.windows.shown('Tavelin'), [window]);
    assert.equal(desktop.hostOf(program), host);
    assert.equal(await isMarked(page), true, 'the same page is still there');
    assert.equal(desktop.notifications.received.length, 1);
  });

  it('hides to the tray with the notification on Close, and the schedule keeps running', async () => {
    const host = desktop.hostOf(program);
    await desktop.windows.close(await shownMainWindow(desktop, program));
    const [dialog] = await waitFor('the confirmation dialog', async () => {
      const found = await desktop.windows.shown('确认关闭');
      return found.length ? found : undefined;
    });
    await desktop.windows.typeInto(dialog, 'Return');

    await hostEnded(desktop, host);
    await waitFor('the second notification', () => desktop.notifications.received.length === 2);
    assert.deepEqual(texts(desktop.notifications.received), [MINIMIZED_EN, MINIMIZED_ZH]);
    assert.deepEqual(await desktop.windows.shown('确认关闭'), []);
    assert.equal(program.child.exitCode, null);
    assert.equal(await desktop.tray.tooltip(), `塔维灵\r\n定时: 已启用\r\n${tomorrowAtTen()} P1`);
  });

  it('ends the program with exit code 0 on "quit"', async () => {
    await desktop.tray.clickMenu('退出');
    const ended = await Promise.race([program.exited, sleep(PATIENCE_MS).then(() => 'still running')]);
    assert.equal(ended, 0);
  });
});

describe('tray icon embedded in an X tray (trayer)', () => {
  let desktop;
  let program;

  before(async () => {
    desktop = await Desktop.start({ trayHost: 'xembed' });
    program = await launchToTray(desktop);
  });

  after(async () => {
    await desktop?.stop();
  });

  it('brings back a fresh main page on a left double click after a close; a single click does nothing', async () => {
    await closeToTray(desktop, program);
    assert.equal(desktop.notifications.received.length, 1);

    await desktop.tray.clickIcon(program);
    await sleep(SETTLE_MS);
    assert.equal(desktop.hostOf(program), undefined, 'a single click shows nothing');

    await desktop.tray.clickIcon(program, { double: true });
    await shownMainWindow(desktop, program);
    assert.equal(await isMarked(await desktop.page('index.html')), false, 'the page was built afresh');
  });

  it('hides the shown window on a left double click, without a notification', async () => {
    await shownMainWindow(desktop, program);
    const host = desktop.hostOf(program);
    await desktop.tray.clickIcon(program, { double: true });
    await hostEnded(desktop, host);
    await sleep(SETTLE_MS);
    assert.deepEqual(await desktop.windows.shown('Tavelin'), []);
    assert.equal(desktop.notifications.received.length, 1, 'only the close gave one');
    assert.equal(program.child.exitCode, null);
  });
});
