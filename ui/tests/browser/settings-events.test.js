// The event the settings page receives, "app-settings-sync", with the payloads that can reach it:
// the main page's start and stop, the page's own sends coming back, and whatever else a page may
// send (the bridge's invoke is open to the inspector).
import test from 'node:test';
import assert from 'node:assert/strict';
import { deferred } from './broker.js';
import { deliverEvent, eventually, openWorld, runningSchedule, withBrowser } from './harness.js';
import zh from '../../src/locales/zh.js';

const browser = withBrowser(test);
const switchOf = (page) => page.locator('.toggle input');
const noteOf = (page) => page.locator('.settings-note').textContent();
const storedRecord = async (page) => JSON.parse(await page.evaluate(() => localStorage.getItem('app-settings')));

const STARTED = 'Scheduled task started, auto-start enabled';
const STOPPED = 'Scheduled task stopped, auto-start disabled';
const RUNNING = {
  setup: (b) => {
    b.on('get_scheduler_config', () => runningSchedule());
    b.on('plugin:autostart|is_enabled', () => true);
  },
  on: true,
  running: true,
};
const IDLE = { setup: () => {}, on: false, running: false };
const MOUNT_QUESTIONS = ['get_scheduler_config', 'plugin:autostart|is_enabled'];

/** The settings window in a world where the stored record holds one field of its own. */
async function withSettings(setup, body) {
  const world = await openWorld(browser(), {
    locale: 'en-US',
    storage: { 'app-settings': '{"autoStart":false,"keep":1}' },
  });
  try {
    setup(world.broker);
    const page = await world.openPage('settings');
    await page.waitForSelector('.settings-window');
    await body({ world, page, broker: world.broker });
    assert.deepEqual(world.pageErrors, []);
  } finally {
    await world.close();
  }
}

/**
 * Returns once whatever the events delivered before it changed is on the screen: the language
 * picked in another window arrives as a storage event and is rendered after them. The page then
 * speaks Chinese.
 */
async function afterEarlierEvents(world, page) {
  const other = await world.context.newPage();
  await other.goto(`${world.server.origin}/resources/none`);
  await other.evaluate(() => localStorage.setItem('language', 'zh'));
  await eventually(
    async () => (await page.locator('.settings-window-header h2').textContent()) === zh.settings.title,
    'the language from the other window on the screen',
  );
}

async function assertShows(page, { on, running }) {
  assert.equal(await switchOf(page).isChecked(), on);
  assert.equal(await noteOf(page), running ? zh.settings.schedulerActiveNote : zh.settings.noSchedulerNote);
  assert.deepEqual(await storedRecord(page), { autoStart: on, keep: 1 });
}

test('"app-settings-sync": the switch, the note and the stored record', async (t) => {
  const cases = [
    { name: 'the schedule started on the main page', from: IDLE, payload: { autoStart: true, schedulerActive: true, status: STARTED }, on: true, running: true },
    { name: 'the schedule stopped on the main page', from: RUNNING, payload: { autoStart: false, schedulerActive: false, status: STOPPED }, on: false, running: false },
    { name: 'an empty status', from: IDLE, payload: { autoStart: true, schedulerActive: true, status: '' }, on: true, running: true },
    { name: 'no status', from: IDLE, payload: { autoStart: true, schedulerActive: true }, on: true, running: true },
    { name: 'no start-with-login flag', from: RUNNING, payload: { schedulerActive: false, status: STOPPED }, on: true, running: false },
    { name: 'a start-with-login flag that is a text', from: IDLE, payload: { autoStart: 'true', schedulerActive: true, status: '' }, on: false, running: true },
    { name: 'no running state', from: RUNNING, payload: { autoStart: false, status: STOPPED }, on: false, running: true },
    { name: 'a running state that is a text', from: IDLE, payload: { autoStart: true, schedulerActive: 'true', status: '' }, on: true, running: false },
    { name: 'no payload', from: RUNNING, payload: null, on: true, running: true },
    { name: 'a payload that is a text', from: RUNNING, payload: 'stopped', on: true, running: true },
  ];
  for (const c of cases) {
    await t.test(c.name, () =>
      withSettings(c.from.setup, async ({ world, page, broker }) => {
        await eventually(
          () =>
            MOUNT_QUESTIONS.every((cmd) => broker.answered.includes(cmd)) &&
            broker.listenerCount('app-settings-sync', 'settings') === 1,
          'the first load answered, the event listened to',
        );
        await eventually(async () => (await switchOf(page).isChecked()) === c.from.on, 'the switch at mount');
        assert.deepEqual(await deliverEvent(broker, 'app-settings-sync', c.payload), []);
        await afterEarlierEvents(world, page);
        await assertShows(page, c);
        // The page passes on nothing it hears.
        assert.deepEqual(broker.callsOf('plugin:event|emit'), []);
      }),
    );
  }
});

// The page's first load asks two questions; the main page may start or stop the schedule between
// their answers. The event is the newer news, and the later answer must not take it back.
test('"app-settings-sync" between the answers of the page\'s first load', async (t) => {
  const cases = [
    { name: 'a stop', runsAtFirst: true, payload: { autoStart: false, schedulerActive: false, status: STOPPED }, enabledAfter: false, on: false, running: false },
    { name: 'a start', runsAtFirst: false, payload: { autoStart: true, schedulerActive: true, status: STARTED }, enabledAfter: true, on: true, running: true },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const enabled = deferred();
      const setup = (b) => {
        b.on('get_scheduler_config', () => runningSchedule({ is_active: c.runsAtFirst }));
        b.on('plugin:autostart|is_enabled', () => enabled.promise);
      };
      return withSettings(setup, async ({ world, page, broker }) => {
        await eventually(
          () => broker.answered.includes('get_scheduler_config') && broker.callsOf('plugin:autostart|is_enabled').length === 1,
          'the schedule answered, start with login asked',
        );
        await eventually(() => broker.listenerCount('app-settings-sync', 'settings') === 1, 'the event listened to');
        assert.deepEqual(await deliverEvent(broker, 'app-settings-sync', c.payload), []);
        enabled.resolve(c.enabledAfter);
        await eventually(() => broker.answered.includes('plugin:autostart|is_enabled'), 'start with login answered');
        await afterEarlierEvents(world, page);
        await assertShows(page, c);
      });
    });
  }
});
