// The main page against a print system that takes the connection and never answers, as a hung
// scheduler does, in the real program: the printer listing gives up at its time limit; what the
// page asks after a listing is answered in its turn, right after it; listings asked while one
// waits share its answer; a page that asks faster than that gets an answer to everything and
// keeps its window; and a quit ends the lister with the program.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

import { Desktop, NOZZLE_PAGE, PATIENCE_MS, invoke, processesNamed, silentPrintSystem, waitFor } from './desktop.mjs';

const FAILED = 'Failed to enumerate printers via CUPS';
// The listing's time limit is 10 s. A listing without one would wait for ever on this print
// system; one that keeps it is answered within it and what a busy machine adds, far less than this.
const LISTING_LIMIT_MS = 10000;
const LISTING_CEILING_MS = LISTING_LIMIT_MS + PATIENCE_MS;
const BACKLOG = 1024;

describe('a print system that never answers', () => {
  let session;
  let printSystem;
  let run;
  let main;

  before(async () => {
    session = await Desktop.start({ trayHost: 'status-notifier' });
    printSystem = await silentPrintSystem(join(session.root, 'silent-cups.sock'));
    // The engine of a print started here gives up on the silent print system soon.
    run = session.launch([], { CUPS_SERVER: printSystem.path, TAVELIN_ENGINE_TIMEOUT_SECONDS: '2' });
    await session.connect();
    main = await session.page('index.html');
  });
  after(async () => {
    printSystem?.release();
    await session?.stop();
  });

  const listers = () => processesNamed('tavelin-printers', `CUPS_SERVER=${printSystem.path}`);

  test('the listing fails at its time limit, what was asked after it comes right after it, and no lister is left', { timeout: 600000 }, async () => {
    // The page's own listing at its load comes first; the page says it failed.
    await waitFor('the page to tell that the printers could not be listed',
      async () => (await main.textContent('body')).includes(FAILED), LISTING_CEILING_MS);

    const asked = Date.now();
    let listedAt = null;
    const listing = invoke(main, 'list_printers').finally(() => { listedAt = Date.now(); });
    await waitFor('a lister waiting on the print system', () => listers().length === 1);
    const others = [
      ['get_scheduler_config', {}],
      ['get_last_print_info', {}],
      ['list_resources', {}],
      ['print_pdf_async', { path: `resources/${NOZZLE_PAGE}`, printer: 'Office' }],
    ];
    const answers = await Promise.all(others.map(async ([name, args]) => {
      const answer = await invoke(main, name, args);
      return { name, answer, at: Date.now() };
    }));

    assert.deepEqual(await listing, { ok: false, error: FAILED });
    const took = listedAt - asked;
    // Far sooner would mean the print system refused at once, and the time limit went untried.
    assert.ok(took >= LISTING_LIMIT_MS - 1000, `the listing failed after ${took} ms, before the print system held it`);
    assert.ok(took < LISTING_CEILING_MS, `the listing failed after ${took} ms`);
    for (const { name, answer, at } of answers) {
      assert.ok(answer.ok, `${name}: ${JSON.stringify(answer)}`);
      assert.ok(at >= listedAt, `${name} was answered before the listing asked before it`);
      // In its turn right after the listing, not after a time limit of its own: sooner than the
      // listing took, however busy the machine was for both.
      assert.ok(at - listedAt < took, `${name} was answered ${at - listedAt} ms after the listing, which took ${took} ms`);
    }
    assert.deepEqual(answers.map(({ name }) => name), others.map(([name]) => name));
    assert.deepEqual(listers(), [], 'the lister was left behind');
  });

  test('twenty clicks on "Refresh" are answered together, within one time limit of the last', { timeout: 600000 }, async () => {
    const failures = [];
    const onConsole = (message) => {
      if (message.text().startsWith('Failed to get printer list:')) failures.push(Date.now());
    };
    main.on('console', onConsole);
    let mostListers = 0;
    const watching = setInterval(() => { mostListers = Math.max(mostListers, listers().length); }, 100);
    try {
      const refresh = main.locator('.printer-select .btn-secondary');
      for (let click = 0; click < 20; click += 1) {
        await refresh.click();
        await sleep(200);
      }
      const lastClick = Date.now();
      await waitFor('every refresh to fail', () => failures.length === 20, LISTING_CEILING_MS).catch(() => {});
      assert.equal(failures.length, 20, `${failures.length} of the 20 refreshes were answered`);
      const latest = Math.max(...failures) - lastClick;
      assert.ok(latest < LISTING_CEILING_MS, `the last refresh was answered ${latest} ms after the last click`);
      assert.equal(mostListers, 1, 'the refreshes did not share one listing');
    } finally {
      clearInterval(watching);
      main.off('console', onConsole);
    }
  });

  test('a page that asks faster than the listings answer gets every answer and keeps its window', { timeout: 600000 }, async () => {
    const count = BACKLOG + 400;
    await main.evaluate((n) => {
      window.__listings = { listed: 0, failed: 0, refused: 0, other: [] };
      for (let i = 0; i < n; i += 1) {
        window.__tavelin.invoke('list_printers', {}).then(() => { window.__listings.listed += 1; }, (error) => {
          const text = String(error?.message ?? error);
          if (text === 'Failed to enumerate printers via CUPS') window.__listings.failed += 1;
          else if (text.startsWith('request refused: ')) window.__listings.refused += 1;
          else window.__listings.other.push(text);
        });
      }
    }, count);
    const tally = () => main.evaluate(() => ({ ...window.__listings }));
    // While the first listing waits on the print system, the backlog fills and the rest is refused.
    await waitFor('the requests past the backlog to be refused', async () => (await tally()).refused >= count - BACKLOG);
    assert.deepEqual(await tally(), { listed: 0, failed: 0, refused: count - BACKLOG, other: [] });
    assert.doesNotMatch(run.stderr, /the window host is gone/);
    assert.ok(session.hostOf(run), 'the window host runs');

    // The listings waiting share one run: they fail together at its time limit.
    const settled = await waitFor('every listing to be answered', async () => {
      const now = await tally();
      return now.failed + now.refused + now.listed + now.other.length === count && now;
    }, LISTING_CEILING_MS);
    assert.deepEqual(settled, { listed: 0, failed: BACKLOG, refused: count - BACKLOG, other: [] });
    assert.deepEqual(await invoke(main, 'plugin:window|get_all_windows'), { ok: true, value: ['main'] });
    assert.doesNotMatch(run.stderr, /the window host is gone/);
  });

  // Last: the program ends here.
  test('"Quit" while a listing waits ends the lister with the program', { timeout: 600000 }, async () => {
    invoke(main, 'list_printers').catch(() => {});
    await waitFor('a lister waiting on the print system', () => listers().length === 1);
    const quit = (await session.tray.menuLabels()).at(-1);
    await session.disconnect();
    await session.tray.clickMenu(quit);
    const exit = await Promise.race([run.exited, sleep(PATIENCE_MS).then(() => 'still running')]);
    assert.equal(exit, 0, run.stderr);
    // A killed lister is gone once its parent's heir has reaped it: a moment.
    await waitFor('the lister to end', () => listers().length === 0).catch(() => {});
    assert.deepEqual(listers(), [], 'a lister outlived the program');
  });
});
