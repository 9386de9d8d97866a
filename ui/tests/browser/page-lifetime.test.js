// What a page guarantees about its subscriptions while it lives: each event it listens to is
// subscribed once and stays subscribed, and a subscription still being set up holds nothing up.
// (What a page sends while it goes away is not sure to leave it: the native side ends a closed or
// reloaded page's subscriptions itself, and its own tests say so.)
import test from 'node:test';
import assert from 'node:assert/strict';
import { deferred } from './broker.js';
import { eventually, openWorld, withBrowser } from './harness.js';

const browser = withBrowser(test);

const cases = [
  {
    name: 'the main page, its settings window opened while one listen waits for its answer',
    label: 'main',
    late: 'app-settings-sync',
    ready: (page) => page.waitForSelector('#loading-screen', { state: 'detached' }),
    // Starts the settings window's error subscription as well.
    use: async (page, broker) => {
      await page.locator('.btn-settings').click();
      await eventually(() => broker.windows.has('settings'), 'settings window');
    },
    answeredFirst: ['print-completed', 'window-create-error'],
  },
  {
    name: 'the settings page, its one listen answered late',
    label: 'settings',
    late: 'app-settings-sync',
    ready: (page) => page.waitForSelector('.settings-window'),
    use: async () => {},
    answeredFirst: [],
  },
];

for (const c of cases) {
  test(`${c.name}: holds each of its subscriptions once while it lives`, async () => {
    const world = await openWorld(browser(), { locale: 'en-US' });
    try {
      const { broker } = world;
      const late = deferred();
      broker.on('plugin:event|listen', (args, label) =>
        label === c.label && args.event === c.late
          ? late.promise.then(() => broker.subscribe(label, args.event))
          : broker.subscribe(label, args.event),
      );
      const page = await world.openPage(c.label);
      await c.ready(page);
      await c.use(page, broker);
      const events = () =>
        broker.listeners
          .filter((l) => l.label === c.label)
          .map((l) => l.event)
          .sort();
      await eventually(() => events().length === c.answeredFirst.length, 'the subscriptions answered first');
      assert.deepEqual(events(), c.answeredFirst);

      late.resolve();
      await eventually(() => events().length === c.answeredFirst.length + 1, 'the late subscription');
      assert.deepEqual(events(), [...c.answeredFirst, c.late].sort());
      const listens = broker.callsOf('plugin:event|listen', c.label).map((call) => call.args.event);
      assert.deepEqual(listens.sort(), events(), 'one listen for each event');
      assert.deepEqual(broker.callsOf('plugin:event|unlisten', c.label), [], 'a living page keeps them');
      assert.deepEqual(world.pageErrors, []);
    } finally {
      await world.close();
    }
  });
}
