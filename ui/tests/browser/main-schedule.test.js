import test from 'node:test';
import assert from 'node:assert/strict';
import { DEFAULT_SCHEDULE, deferred } from './broker.js';
import {
  eventually,
  NOZZLE_PAGE,
  openMainPage,
  openWorld,
  runningSchedule,
  statusOf,
  switchLanguageFromOtherWindow,
  withBrowser,
} from './harness.js';

const browser = withBrowser(test);
const STARTED = 'Scheduled task started, auto-start enabled';
const STOPPED = 'Scheduled task stopped, auto-start disabled';
const MON_WED = [true, false, true, false, false, false, false];

const dayButton = (page, day) => page.locator('.weekday-btn', { hasText: day });
const scheduleButton = (page) => page.locator('.action-buttons .btn').nth(1);
const timeField = (page) => page.locator('.time-select input');
/** The day buttons' selection, Monday first, whatever the page language. */
const dayFlags = (page) =>
  page.locator('.weekday-btn').evaluateAll((buttons) => buttons.map((b) => b.classList.contains('active')));
// A moment for what must not happen to show.
const settle = () => new Promise((r) => setTimeout(r, 250));
const updates = (broker) => broker.callsOf('update_scheduler_config');

async function withMain(body, options = {}) {
  const { world, page } = await openMainPage(browser(), options);
  try {
    await body({ page, broker: world.broker });
  } finally {
    await world.close();
  }
}

async function startFromDialog(page) {
  await scheduleButton(page).click();
  await page.locator('.confirm-dialog .btn-primary').click();
}

function syncEvents(broker) {
  return broker.callsOf('plugin:event|emit').map((c) => c.args);
}

test('start, live changes sent once each, and stop', () =>
  withMain(async ({ page, broker }) => {
    await dayButton(page, 'Wed').click();
    await scheduleButton(page).click();
    assert.deepEqual(await page.locator('.confirm-info p').allTextContents(), [
      'Printer: Office Inkjet',
      `Document: ${NOZZLE_PAGE}`,
      'Time: 10:00',
      'Days: Every Mon, Every Wed',
    ]);
    await page.locator('.confirm-dialog .btn-primary').click();
    await eventually(async () => (await statusOf(page)) === STARTED, 'started');

    assert.deepEqual(broker.callsOf('start_scheduler')[0].args, {
      printer: 'Office Inkjet',
      document: NOZZLE_PAGE,
      printTime: '10:00',
      weekdays: MON_WED,
    });
    assert.deepEqual(syncEvents(broker), [
      { event: 'app-settings-sync', payload: { autoStart: true, schedulerActive: true, status: STARTED } },
    ]);
    assert.equal(
      await page.evaluate(() => localStorage.getItem('app-settings')),
      '{"autoStart":true}',
    );
    assert.match(await page.locator('.status-bar').getAttribute('class'), /\bactive\b/);
    assert.equal(await scheduleButton(page).textContent(), 'Stop Timer');
    // Wednesday 09:00, so the next print is today.
    assert.equal(await page.locator('.next-print-info').textContent(), 'Next print: 10:00 (Office Inkjet)');
    await settle();
    assert.equal(broker.callsOf('update_scheduler_config').length, 0, 'a start is not echoed');

    await dayButton(page, 'Fri').click();
    await page.locator('.time-select input').fill('11:30');
    await page.getByText('Refresh Printer List').click(); // renders again, changes nothing
    await eventually(() => updates(broker).length >= 2, 'the two changes sent');
    await settle();
    assert.deepEqual(
      broker.callsOf('update_scheduler_config').map((c) => [c.args.printTime, c.args.weekdays[4]]),
      [
        ['10:00', true],
        ['11:30', true],
      ],
    );

    for (const day of ['Mon', 'Wed', 'Fri']) await dayButton(page, day).click();
    await eventually(() => updates(broker).at(-1).args.weekdays.every((on) => !on), 'every day off sent');
    await settle();
    const last = broker.callsOf('update_scheduler_config').at(-1).args;
    assert.deepEqual(last.weekdays, [false, false, false, false, false, false, false]);
    assert.equal(await page.locator('.next-print-info').count(), 0);
    assert.equal(await scheduleButton(page).textContent(), 'Stop Timer');

    await scheduleButton(page).click();
    assert.equal(
      await page.locator('.confirm-stop-msg').textContent(),
      'Scheduled printing will stop and auto-start will be disabled.',
    );
    await page.locator('.confirm-dialog .btn-danger').click();
    await eventually(async () => (await statusOf(page)) === STOPPED, 'stopped');
    assert.equal(broker.callsOf('stop_scheduler').length, 1);
    assert.deepEqual(syncEvents(broker).at(-1).payload, {
      autoStart: false,
      schedulerActive: false,
      status: STOPPED,
    });
    assert.equal(await scheduleButton(page).textContent(), 'Start Timer');
    assert.equal(await page.evaluate(() => localStorage.getItem('app-settings')), '{"autoStart":false}');
  }));

test('start with no day selected says so and sends nothing', () =>
  withMain(async ({ page, broker }) => {
    await dayButton(page, 'Mon').click();
    await scheduleButton(page).click();
    assert.equal(await page.locator('.confirm-info p').nth(3).textContent(), 'Days: Not selected');
    await page.locator('.confirm-dialog .btn-primary').click();
    await eventually(
      async () => (await statusOf(page)) === 'Please select at least one print day',
      'no-day status',
    );
    assert.equal(broker.callsOf('start_scheduler').length, 0);
    assert.equal(await page.locator('.confirm-overlay').count(), 0);
  }));

const RUNNING_SCHEDULE = runningSchedule({ weekdays: MON_WED });
const runningAtMount = (b) => b.on('get_scheduler_config', () => ({ ...RUNNING_SCHEDULE }));

test('cancel and a click on the backdrop close a dialog and change nothing', async (t) => {
  const cases = [
    { name: 'start dialog', setup: undefined, command: 'start_scheduler', button: 'Start Timer' },
    { name: 'stop dialog', setup: runningAtMount, command: 'stop_scheduler', button: 'Stop Timer' },
  ];
  for (const c of cases) {
    await t.test(c.name, () =>
      withMain(
        async ({ page, broker }) => {
          await scheduleButton(page).click();
          await page.locator('.confirm-dialog h3').click(); // inside the box: stays open
          assert.equal(await page.locator('.confirm-overlay').count(), 1);
          await page.locator('.confirm-overlay').click({ position: { x: 5, y: 5 } });
          assert.equal(await page.locator('.confirm-overlay').count(), 0);
          await scheduleButton(page).click();
          await page.locator('.confirm-dialog .btn-secondary').click();
          assert.equal(await page.locator('.confirm-overlay').count(), 0);
          await settle();
          assert.equal(broker.callsOf(c.command).length, 0);
          assert.equal(broker.callsOf('plugin:event|emit').length, 0);
          assert.equal(await scheduleButton(page).textContent(), c.button);
        },
        { setup: c.setup },
      ),
    );
  }
});

test('a start or stop that fails part-way leaves the page as it was, with the error; the next one works', async (t) => {
  const cases = [
    {
      name: 'start: the command fails',
      cmd: 'start_scheduler',
      error: 'Cannot save the schedule',
      status: 'Failed to start scheduled task: Cannot save the schedule',
      events: 0,
    },
    {
      name: 'start: the sync event fails after the schedule was started',
      cmd: 'plugin:event|emit',
      error: 'event refused',
      status: 'Failed to start scheduled task: event refused',
      events: 1,
    },
    {
      name: 'stop: the command fails',
      running: true,
      cmd: 'stop_scheduler',
      error: 'Cannot save the schedule',
      status: 'Failed to stop scheduled task: Cannot save the schedule',
      events: 0,
    },
    {
      name: 'stop: the sync event fails after the schedule was stopped',
      running: true,
      cmd: 'plugin:event|emit',
      error: 'event refused',
      status: 'Failed to stop scheduled task: event refused',
      events: 1,
    },
  ];
  for (const c of cases) {
    await t.test(c.name, () =>
      withMain(
        async ({ page, broker }) => {
          const confirm = () =>
            page.locator(`.confirm-dialog ${c.running ? '.btn-danger' : '.btn-primary'}`).click();
          const command = c.running ? 'stop_scheduler' : 'start_scheduler';
          const restore = broker.refuse(c.cmd, c.error);
          await scheduleButton(page).click();
          await confirm();
          await eventually(async () => (await statusOf(page)) === c.status, c.status);
          assert.equal(await scheduleButton(page).textContent(), c.running ? 'Stop Timer' : 'Start Timer');
          assert.equal(
            /\bactive\b/.test(await page.locator('.status-bar').getAttribute('class')),
            Boolean(c.running),
          );
          assert.equal(broker.callsOf('plugin:event|emit').length, c.events);
          // Only a running page sends its changes; the failure must not have changed which it is.
          await dayButton(page, 'Sat').click();
          if (c.running) await eventually(() => updates(broker).length > 0, 'the change sent');
          await settle();
          assert.equal(broker.callsOf('update_scheduler_config').length, c.running ? 1 : 0);

          // The native side answers again: the same button does what it failed to do.
          restore();
          await scheduleButton(page).click();
          await confirm();
          const done = c.running ? STOPPED : STARTED;
          await eventually(async () => (await statusOf(page)) === done, done);
          assert.equal(await scheduleButton(page).textContent(), c.running ? 'Start Timer' : 'Stop Timer');
          assert.equal(broker.callsOf(command).length, 2);
          assert.deepEqual(syncEvents(broker).at(-1).payload, {
            autoStart: !c.running,
            schedulerActive: !c.running,
            status: done,
          });
        },
        { setup: c.running ? runningAtMount : undefined },
      ),
    );
  }
});

test('with no status yet, the status line says whether the schedule runs', async (t) => {
  const cases = [
    { name: 'idle, English', locale: 'en-US', active: false, fallback: 'Click to start scheduled printing', loaded: 'Loaded 1 printer(s)' },
    { name: 'running, Chinese', locale: 'zh-CN', active: true, fallback: '定时任务运行中...', loaded: '已加载 1 台打印机' },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const world = await openWorld(browser(), { locale: c.locale });
      try {
        const list = deferred();
        world.broker.on('list_printers', () => list.promise);
        world.broker.on('get_scheduler_config', () => ({ ...RUNNING_SCHEDULE, is_active: c.active }));
        const page = await world.openPage('main');
        await eventually(() => world.broker.answered.includes('get_scheduler_config'), 'schedule');
        await eventually(async () => (await statusOf(page)) === c.fallback, c.fallback);
        assert.equal(
          /\bactive\b/.test(await page.locator('.status-bar').getAttribute('class')),
          c.active,
        );
        // A message, once there, takes the fallback's place.
        list.resolve(JSON.stringify([{ Name: 'Office Inkjet' }]));
        await eventually(async () => (await statusOf(page)) === c.loaded, c.loaded);
      } finally {
        await world.close();
      }
    });
  }
});

test('a failed live push is reported and not repeated; the next change is sent', () =>
  withMain(async ({ page, broker }) => {
    await startFromDialog(page);
    await eventually(async () => (await statusOf(page)) === STARTED, 'started');
    broker.on('update_scheduler_config', () => {
      throw 'Store unavailable';
    });
    await dayButton(page, 'Sat').click();
    await eventually(
      async () => (await statusOf(page)) === 'Failed to sync scheduler config: Store unavailable',
      'sync failure',
    );
    await page.getByText('Refresh Printer List').click();
    await settle();
    assert.equal(broker.callsOf('update_scheduler_config').length, 1);
    broker.on('update_scheduler_config', () => 'updated');
    await dayButton(page, 'Sun').click();
    await eventually(() => updates(broker).length > 1, 'the next change sent');
    await settle();
    assert.equal(broker.callsOf('update_scheduler_config').length, 2);
  }));

test('a stored running schedule is shown at mount; a stop from the other window turns it idle', () =>
  withMain(
    async ({ page, broker }) => {
      assert.equal(await scheduleButton(page).textContent(), 'Stop Timer');
      assert.equal(await page.locator('.time-select input').inputValue(), '08:15');
      // 10:00 on Wednesday has passed; Monday and Wednesday are selected.
      assert.equal(
        await page.locator('.next-print-info').textContent(),
        'Next print: 2025-03-10 08:15 (Office Inkjet)',
      );
      await broker.emit('app-settings-sync', {
        autoStart: false,
        schedulerActive: false,
        status: 'Auto-start disabled, scheduled task stopped',
      });
      await eventually(
        async () => (await statusOf(page)) === 'Auto-start disabled, scheduled task stopped',
        'sync status',
      );
      assert.equal(await scheduleButton(page).textContent(), 'Start Timer');
      assert.equal(await page.locator('.next-print-info').count(), 0);
      await settle();
      assert.equal(broker.callsOf('update_scheduler_config').length, 0);
    },
    {
      time: '2025-03-05T10:00:00',
      setup: (b) =>
        b.on('get_scheduler_config', () => ({
          printer: 'Office Inkjet',
          document: NOZZLE_PAGE,
          print_time: '08:15',
          weekdays: MON_WED,
          is_active: true,
        })),
    },
  ));

test('stored days that are not exactly seven are not taken; the rest of the schedule is', async (t) => {
  const cases = [
    [false, true, false, false, false, false],
    [false, true, false, false, false, false, false, true],
  ];
  for (const weekdays of cases) {
    await t.test(`${weekdays.length} entries`, () =>
      withMain(
        async ({ page }) => {
          assert.equal(await timeField(page).inputValue(), '08:15');
          assert.deepEqual(await dayFlags(page), DEFAULT_SCHEDULE.weekdays);
        },
        {
          setup: (b) =>
            b.on('get_scheduler_config', () => ({ ...DEFAULT_SCHEDULE, print_time: '08:15', weekdays })),
        },
      ),
    );
  }
});

test('a language change loads the stored schedule again over edits not yet started', () =>
  withMain(async ({ page, broker }) => {
    await timeField(page).fill('11:30');
    await dayButton(page, 'Fri').click();
    broker.on('get_scheduler_config', () => ({ ...DEFAULT_SCHEDULE, print_time: '08:15', weekdays: MON_WED }));
    await switchLanguageFromOtherWindow(page, 'zh');
    await eventually(async () => (await timeField(page).inputValue()) === '08:15', 'the stored time');
    assert.deepEqual(await dayFlags(page), MON_WED);
  }));

// The page's loads after a language change apply the printer list before the stored schedule,
// as they were asked. A list that lacks the stored printer replaces it for a moment; the stored
// schedule puts it back. A running schedule must send neither.
test('a language change while running sends nothing when the list lacks the stored printer', () =>
  withMain(
    async ({ page, broker }) => {
      const printerChoice = page.locator('.printer-select select');
      assert.equal(await printerChoice.inputValue(), 'Sleeping Printer');
      const stored = deferred();
      broker.on('get_scheduler_config', () => stored.promise);
      await switchLanguageFromOtherWindow(page, 'zh');
      await eventually(async () => (await statusOf(page)) === '已加载 1 台打印机', 'the list applied again');
      await settle();
      stored.resolve(runningSchedule({ printer: 'Sleeping Printer' }));
      await eventually(async () => (await printerChoice.inputValue()) === 'Sleeping Printer', 'the stored printer');
      await settle();
      assert.deepEqual(broker.callsOf('update_scheduler_config'), []);
    },
    { setup: (b) => b.on('get_scheduler_config', () => runningSchedule({ printer: 'Sleeping Printer' })) },
  ));
