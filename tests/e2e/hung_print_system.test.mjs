// The main page against a print system that takes the connection and never answers, as a hung
// scheduler does, in the real program: the printer listing gives up at its time limit, nothing
// else the page asks for waits for it, and a page that asks faster than the listings answer gets
// an answer to everything and keeps its window.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

import { Desktop, NOZZLE_PAGE, invoke, processesNamed, silentPrintSystem, waitFor } from './desktop.mjs';

const FAILED = 'Failed to enumerate printers via CUPS';
// The listing's time limit is 10 s; a loaded machine gets as much again.
const LISTING_LIMIT_MS = 10000;
const SLACK_MS = 10000;
const BACKLOG = 1024;

describe('a print system that never answers', () => {
  let session;
  let printSystem;
  let run;
  let main;

  before(async () => {
    session = await Desktop.start();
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

  test('the listing fails at its time limit, nothing else waits for it, and no lister is left', { timeout: 120000 }, async () => {
    // The page's own listing at its load comes first; the page says it failed.
    await waitFor('the page to tell that the printers could not be listed',
      async () => (await main.textContent('body')).includes(FAILED), LISTING_LIMIT_MS + SLACK_MS);

    const asked = Date.now();
    let listedAt = null;
    const listing = invoke(main, 'list_printers').finally(() => { listedAt = Date.now(); });
    await sleep(500);
    assert.equal(listers().length, 1, 'a lister waits on the print system');
    const others = [
      ['get_scheduler_config', {}],
      ['get_last_print_info', {}],
      ['list_resources', {}],
      ['print_pdf_async', { path: `resources/${NOZZLE_PAGE}`, printer: 'Office' }],
    ];
    for (const [name, args] of others) {
      const answer = await Promise.race([invoke(main, name, args), sleep(SLACK_MS).then(() => 'no answer')]);
      assert.notEqual(answer, 'no answer', `${name} waits for the listing`);
      assert.equal(listedAt, null, `${name} was answered only after the listing`);
      assert.ok(answer.ok, `${name}: ${JSON.stringify(answer)}`);
    }

    assert.deepEqual(await listing, { ok: false, error: FAILED });
    const took = listedAt - asked;
    // Far sooner would mean the print system refused at once, and the time limit went untried.
    assert.ok(took >= LISTING_LIMIT_MS - 1000, `the listing failed after ${took} ms, before the print system held it`);
    assert.ok(took < LISTING_LIMIT_MS + SLACK_MS, `the listing failed after ${took} ms`);
    assert.deepEqual(listers(), [], 'the lister was left behind');
  });

  test('a page that asks faster than the listings answer gets every answer and keeps its window', { timeout: 180000 }, async () => {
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
    await waitFor('the requests past the backlog to be refused', async () => (await tally()).refused >= count - BACKLOG, 30000);
    assert.deepEqual(await tally(), { listed: 0, failed: 0, refused: count - BACKLOG, other: [] });
    assert.doesNotMatch(run.stderr, /the window host is gone/);
    assert.ok(session.hostOf(run), 'the window host runs');

    // Once the print system hangs up, every listing still waiting fails at once.
    printSystem.release();
    const settled = await waitFor('every listing to be answered', async () => {
      const now = await tally();
      return now.failed + now.refused + now.listed + now.other.length === count && now;
    }, 150000);
    assert.deepEqual(settled, { listed: 0, failed: BACKLOG, refused: count - BACKLOG, other: [] });
    assert.deepEqual(await invoke(main, 'plugin:window|get_all_windows'), { ok: true, value: ['main'] });
    assert.doesNotMatch(run.stderr, /the window host is gone/);
  });
});
