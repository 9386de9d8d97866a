// A window that goes away ends, from the page, every subscription the native side has answered,
// while a subscription still being set up does not hold anything up.
import test from 'node:test';
import assert from 'node:assert/strict';
import { deferred } from './broker.js';
import { eventually, openWorld, withBrowser } from './harness.js';

const browser = withBrowser(test);

const cases = [
  {
    name: 'the main page, its settings window opened and one listen answered late',
    label: 'main',
    late: 'app-settings-sync',
    ready: (page) => page.waitForSelector('#loading-screen', { state: 'detached' }),
    // Starts the settings window's error subscription as well.
    use: async (page, broker) => {
      await page.locator('.btn-settings').click();
      await eventually(() => broker.windows.has('settings'), 'settings window');
    },
    subscribed: ['print-completed', 'window-create-error'],
  },
  {
    name: 'the settings page',
    label: 'settings',
    ready: (page) => page.waitForSelector('.settings-window'),
    use: async () => {},
    subscribed: ['app-settings-sync'],
  },
];

for (const c of cases) {
  test(`${c.name}: closing it ends its answered subscriptions`, async () => {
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
      const answered = () => broker.listeners.filter((l) => l.label === c.label);
      await eventually(() => answered().length === c.subscribed.length, 'answered subscriptions');
      assert.deepEqual(answered().map((l) => l.event).sort(), c.subscribed);
      const ids = answered().map((l) => l.eventId);

      await page.close({ runBeforeUnload: true });
      await eventually(() => answered().length === 0, 'every answered subscription ended');
      const ended = broker.callsOf('plugin:event|unlisten', c.label).map((call) => call.args.eventId);
      assert.deepEqual(ended.sort(), ids.sort());
      // The late answer finds the window gone; the native side forgets a destroyed window's
      // subscriptions itself.
      late.resolve();
      assert.deepEqual(world.pageErrors, []);
    } finally {
      await world.close();
    }
  });
}
