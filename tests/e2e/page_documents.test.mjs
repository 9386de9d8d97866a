// A window whose page is loaded again, or moves to another of the program's pages, starts with no
// subscriptions of the document before it: a page cannot be relied on to end them as it goes, so
// the program ends them itself. Another window's subscriptions stay. Nor does an answer the
// document before was still owed reach the next one, whose requests start from the same ids.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { after, afterEach, before, describe, test } from 'node:test';

import { Desktop, invoke, isAlive, processesNamed, silentPrintSystem, waitFor } from './desktop.mjs';

const EVENT = 'document-check';
const settingsOptions = { label: 'settings', url: 'settings.html', title: 'Settings', width: 500, height: 420,
  center: true, resizable: false, parent: 'main' };

// Subscribes the page to EVENT, as the test's own and not any component's: the page's own
// clean-up knows nothing of it. Every event message the document gets from then on is kept.
async function subscribe(page) {
  await page.evaluate(() => {
    window.__events = [];
    window.__tavelinTransport.onMessage((text) => {
      const message = JSON.parse(text);
      if ('event' in message) window.__events.push(message);
    });
  });
  const listened = await invoke(page, 'plugin:event|listen', { event: EVENT, target: { kind: 'Any' } });
  assert.ok(listened.ok, listened.error);
  return listened.value;
}

// The ids of the subscriptions that EVENT reached in the page, once it reached `eventId`: the
// program sends an event to its subscriptions in the order they were made, so an older one of the
// window's is in the list by then.
async function reached(page, eventId) {
  await waitFor(`the event for subscription ${eventId}`,
    () => page.evaluate((id) => window.__events.some((m) => m.eventId === id), eventId));
  return page.evaluate((event) => window.__events.filter((m) => m.event === event).map((m) => m.eventId), EVENT);
}

async function emit(page) {
  const emitted = await invoke(page, 'plugin:event|emit', { event: EVENT, payload: null });
  assert.ok(emitted.ok, emitted.error);
}

describe('a new document in a window', () => {
  let session;
  before(async () => { session = await Desktop.start(); });
  afterEach(async () => { await session?.stopPrograms(); });
  after(async () => { await session?.stop(); });

  const cases = [
    { name: 'the page loaded again', replace: (page) => page.reload() },
    {
      name: 'the page moved to another of the program\'s pages',
      replace: async (page) => {
        await page.evaluate(() => { setTimeout(() => location.assign('index.html?again'), 0); });
        await page.waitForURL(/\?again$/);
      },
    },
  ];
  for (const { name, replace } of cases) {
    test(`${name}: the subscriptions of the document before are ended, another window's kept`, { timeout: 600000 }, async () => {
      session.launch();
      await session.connect();
      const main = await session.page('index.html');
      const opened = await invoke(main, 'plugin:webview|create_webview_window', { options: settingsOptions });
      assert.ok(opened.ok, opened.error);
      const settings = await session.page('settings.html');
      const kept = await subscribe(settings);
      const old = await subscribe(main);
      await emit(main);
      assert.deepEqual(await reached(main, old), [old], 'the subscription works before the page is replaced');

      await replace(main);
      await main.waitForFunction(() => window.__tavelin?.invoke && !window.__events);
      const fresh = await subscribe(main);
      await emit(main);

      assert.deepEqual(await reached(main, fresh), [fresh]);
      assert.deepEqual(await reached(settings, kept), [kept, kept]);
    });
  }

  test('an answer the document before was owed does not answer the next one\'s request of the same id', { timeout: 900000 }, async (t) => {
    const printSystem = await silentPrintSystem(join(session.root, 'silent-cups.sock'));
    t.after(() => printSystem.release());
    const listers = () => processesNamed('tavelin-printers', `CUPS_SERVER=${printSystem.path}`);
    session.launch([], { CUPS_SERVER: printSystem.path });
    await session.connect();
    const main = await session.page('index.html');
    await waitFor('the page\'s own listing to give up',
      async () => (await main.locator('#loading-screen').count()) === 0 && listers().length === 0);

    // The listing waits on the print system up to its time limit: a machine too busy to load the
    // page again by then leaves nothing owed, and the reload is tried again.
    for (let attempt = 1; attempt <= 3; attempt += 1) {
      await main.evaluate(() => window.__tavelinTransport.send(JSON.stringify({ id: 'owed', cmd: 'list_printers' })));
      const [lister] = await waitFor('the owed listing to start', () => (listers().length === 1 ? listers() : null));
      await main.reload();
      await main.waitForFunction(() => window.__tavelinTransport);
      await main.evaluate(() => {
        window.__owed = [];
        window.__tavelinTransport.onMessage((text) => {
          const message = JSON.parse(text);
          if (message.id === 'owed') window.__owed.push(message);
        });
        window.__tavelinTransport.send(JSON.stringify({ id: 'owed', cmd: 'plugin:path|join', args: { paths: ['a', 'b'] } }));
      });
      if (!isAlive(lister)) {
        await waitFor('the listings to end', () => listers().length === 0);
        continue;
      }
      // Held behind the owed listing's answer: once it is here, that answer has gone out too.
      await waitFor('the answer to the new document\'s request',
        () => main.evaluate(() => window.__owed.some((m) => m.ok && m.value === 'a/b')));
      assert.deepEqual(await main.evaluate(() => window.__owed), [{ id: 'owed', ok: true, value: 'a/b' }]);
      return;
    }
    t.skip('the page took longer to load again than a listing may wait, three times');
  });
});
