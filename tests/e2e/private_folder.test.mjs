// Without a runtime folder, the program keeps its engine copy, its single-start socket and its
// lock file in a folder of its own under the cache folder. In the real program, with `nobody` as
// the other user: where that user could change a folder on the way, the start is refused with one
// line and nothing is made there; once the user opened a folder on the way after the start, an
// engine that user swapped in never runs; and, run as `nobody` itself, the program passes through
// root's folders as any path does.
import { after, afterEach, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { chmodSync, chownSync, existsSync, mkdirSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

import { Desktop, PATIENCE_MS, waitFor } from './desktop.mjs';
import { printOn, statusOf } from './main_page.mjs';

const NOBODY = 65534;
const FOLDER = 'com.morvek.tavelin';
const NO_RUNTIME = { XDG_RUNTIME_DIR: undefined };

function asNobody(script) {
  execFileSync('setpriv', ['--reuid', String(NOBODY), '--regid', String(NOBODY), '--clear-groups', 'sh', '-c', script]);
}

// A folder with exactly this mode, whatever the umask.
function folderWithMode(path, mode) {
  mkdirSync(path, { recursive: true });
  chmodSync(path, mode);
  return path;
}

// The exit code of a start, or 'running' when it has not ended in time.
function ending(run) {
  return Promise.race([run.exited, sleep(PATIENCE_MS, 'running', { ref: false })]);
}

describe('the folders on the way to the private folder', () => {
  let session;
  before(async () => {
    session = await Desktop.start();
    session.cups.addQueue('office');
  });
  afterEach(async () => { await session?.stopPrograms(); });
  after(async () => { await session?.stop(); });

  // Each start is refused with its line and leaves `untouched` as it was.
  const refusals = [
    {
      what: 'a cache folder yet to be made in a folder others can write',
      arrange: () => {
        const shared = folderWithMode(join(session.root, 'shared'), 0o777);
        return { cache: join(shared, 'cache'), blamed: shared, untouched: shared, reason: 'can be written by other users' };
      },
    },
    {
      // The rename attack's first step: in a shared temporary folder, the other user makes the
      // cache folder first, to rename the program's folder in it later and put theirs there.
      what: 'a cache folder another user made first in a sticky folder all can write',
      arrange: () => {
        const tmp = folderWithMode(join(session.root, 'tmp'), 0o1777);
        const cache = join(tmp, 'cache');
        asNobody(`mkdir -m 777 '${cache}'`);
        return { cache, blamed: cache, untouched: cache, reason: 'belongs to another user' };
      },
    },
  ];
  for (const { what, arrange } of refusals) {
    test(`${what}: the start is refused with one line`, { timeout: 600000 }, async () => {
      const { cache, blamed, untouched, reason } = arrange();
      const run = session.launch(['--minimized'], { ...NO_RUNTIME, XDG_CACHE_HOME: cache });
      assert.equal(await ending(run), 101, run.output);
      const line = `[Printer] ${blamed} ${reason}, so nothing private can be kept under it`;
      assert.deepEqual(run.output.split('\n').filter((l) => l.includes(untouched)), [line]);
      assert.match(run.stderr, /^fatal: Gagal$/m);
      assert.deepEqual(readdirSync(untouched), [], 'nothing was made on the refused way');
    });
  }

  // The home of a user who is not root, under folders of root's that the user can neither list
  // nor change (the desktop's own folder, in the shared temporary folder, is one as well).
  const rootsWays = [
    {
      what: 'under a folder of root\'s one may only pass through, as some keep the homes\' parent',
      queue: 'homes',
      arrange: () => folderWithMode(join(session.root, 'homes'), 0o711),
    },
    {
      what: 'under a folder of root\'s in a sticky folder all can write',
      queue: 'shared',
      arrange: () => folderWithMode(join(folderWithMode(join(session.root, 'tmp'), 0o1777), 'shared'), 0o755),
    },
  ];
  for (const { what, queue, arrange } of rootsWays) {
    test(`a user's home ${what}: the program starts as that user and prints`, { timeout: 600000 }, async () => {
      session.cups.addQueue(queue);
      const home = join(arrange(), 'user');
      const [data, config, cache, runtime] = ['.local/share', '.config', '.cache', 'run'].map((f) => join(home, f));
      for (const folder of [home, data, config, cache, runtime]) {
        folderWithMode(folder, 0o700);
        chownSync(folder, NOBODY, NOBODY);
      }
      const run = session.launch([], {
        HOME: home, XDG_DATA_HOME: data, XDG_CONFIG_HOME: config, XDG_CACHE_HOME: cache, XDG_RUNTIME_DIR: runtime,
      }, { user: NOBODY });
      const page = await Promise.race([session.page(), run.exited.then((code) => {
        throw new Error(`the program ended with ${code}: ${run.output}`);
      })]);
      const engine = statSync(join(runtime, 'tavelin', 'sm.exe'));
      assert.equal(engine.uid, NOBODY, 'the engine copy is the user\'s');

      // Each print walks the way again before it runs the engine.
      await printOn(page, queue);
      const ended = await waitFor('the print to end', async () => {
        const status = await statusOf(page);
        return (status === 'Print task completed' || status.startsWith('Print failed')) && status;
      });
      assert.equal(ended, 'Print task completed');
      assert.equal(session.cups.printed(queue).length, 1);
    });
  }

  test('a private folder another user swapped in after the start: Print Now runs none of their engine', { timeout: 600000 }, async () => {
    const cache = folderWithMode(join(session.root, 'own-cache'), 0o700);
    const folder = join(cache, FOLDER);
    session.launch([], { ...NO_RUNTIME, XDG_CACHE_HOME: cache });
    const page = await session.page();
    assert.ok(existsSync(join(folder, 'sm.exe')), 'the engine was installed');

    // The user opens the cache folder to others later; the other user then moves the program's
    // folder aside and puts one of theirs in its place, with an engine of theirs.
    chmodSync(cache, 0o777);
    const theirRun = join(session.root, 'their-engine-ran');
    const theirs = join(session.root, 'their-engine');
    writeFileSync(theirs, `#!/bin/sh\ntouch '${theirRun}'\n`, { mode: 0o755 });
    asNobody(`mv '${folder}' '${cache}/moved' && mkdir '${folder}' && cp '${theirs}' '${folder}/sm.exe'`);

    await printOn(page, 'office');
    await waitFor('the print to fail or their engine to run', async () =>
      existsSync(theirRun) || (await statusOf(page)).includes('Failed to start print process'));
    assert.ok(!existsSync(theirRun), 'the other user\'s engine ran as this user');
    assert.match(await statusOf(page), new RegExp(`${cache}[^]*can be written by other users`));
    assert.deepEqual(session.cups.printed('office'), []);
  });
});
