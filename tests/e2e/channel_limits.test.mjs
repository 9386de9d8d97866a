// The two channels at their edges: what a page can put into a request (any string, any nesting,
// any size), and a window host that sends what a real one never does. Every request is answered
// once, and neither process falls over or grows without end.
import { after, afterEach, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { chmodSync, copyFileSync, existsSync, mkdirSync, readFileSync, statSync, symlinkSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

import { Desktop, PATIENCE_MS, childrenOf, isAlive, processesNamed, program, silentPrintSystem, waitFor } from './desktop.mjs';

// Sends one text as the page's own transport carries it and waits for the answer with its id.
// The texts are made in the page: some of them are larger than a test should pass around.
function answerTo(page, id) {
  return page.evaluate(async (which) => {
    const texts = {
      // Not escaped: the lone surrogate itself goes through the web channel.
      surrogate: () => '{"id":"surrogate","cmd":"plugin:path|join","args":{"paths":["a\ud800"]}}',
      large: () => `{"id":"large","cmd":"list_printers","args":"${'y'.repeat(17 * 1024 * 1024)}"}`,
      // 16.5 MB, which the program once read into a tree of 1.8 GiB.
      empty: () => `{"id":"empty","cmd":"get_scheduler_config","args":[${Array(5500000).fill('{}').join(',')}]}`,
      // Under a mebibyte, but a hundred times that as a tree.
      many: () => `{"id":"many","cmd":"get_scheduler_config","args":[${Array(300000).fill('{}').join(',')}]}`,
      deep: () => `{"id":"deep","cmd":"list_printers","args":${'['.repeat(300)}${']'.repeat(300)}}`,
      // A mebibyte of the page's own bytes, and one byte more; what the host adds does not count.
      atBound: () => mebibyteJoin('atBound', 0),
      pastBound: () => mebibyteJoin('pastBound', 1),
    };
    function mebibyteJoin(id, more) {
      const head = `{"id":"${id}","cmd":"plugin:path|join","args":{"paths":["`;
      const tail = '"]}}';
      return head + 'y'.repeat(1024 * 1024 - head.length - tail.length + more) + tail;
    }
    if (!window.__answersById) {
      window.__answersById = new Map();
      window.__tavelinTransport.onMessage((text) => {
        const message = JSON.parse(text);
        if (typeof message.id === 'string') window.__answersById.set(message.id, message);
      });
    }
    window.__tavelinTransport.send(texts[which]());
    const end = Date.now() + 90000;
    while (!window.__answersById.has(which) && Date.now() < end) await new Promise((done) => setTimeout(done, 50));
    const answer = window.__answersById.get(which);
    return answer ? { ok: answer.ok, value: answer.ok ? answer.value : answer.error } : 'no answer';
  }, id);
}

function windowLabels(page) {
  return page.evaluate(() => window.__tavelin.invoke('plugin:window|get_all_windows', {}));
}

function peakMemory(pid) {
  try {
    return readFileSync(`/proc/${pid}/status`, 'utf8').match(/VmHWM:\s*(.*)/)[1];
  } catch {
    return 'gone';
  }
}

function peakMiB(pid) {
  return Math.round(Number(readFileSync(`/proc/${pid}/status`, 'utf8').match(/VmHWM:\s*(\d+) kB/)[1]) / 1024);
}

function residentMiB(pid) {
  return Math.round(Number(readFileSync(`/proc/${pid}/status`, 'utf8').match(/VmRSS:\s*(\d+) kB/)[1]) / 1024);
}

// The replies a fake host noted in its log.
function repliesIn(log) {
  if (!existsSync(log)) return [];
  return readFileSync(log, 'utf8').split('\n').filter(Boolean).map((line) => JSON.parse(line))
    .filter((message) => message.type === 'reply');
}

// A copy of the program in a folder of the session's home, with the fake host beside it as its
// window host, and the printer lister, or the script given in its place.
function programWithFakeHost(session, name, lister = null) {
  const folder = join(session.home, name);
  mkdirSync(folder);
  const files = lister === null ? ['tavelin', 'sm.exe', 'tavelin-printers'] : ['tavelin', 'sm.exe'];
  for (const file of files) {
    copyFileSync(join(dirname(program), file), join(folder, file));
    chmodSync(join(folder, file), 0o755);
  }
  if (lister !== null) writeFileSync(join(folder, 'tavelin-printers'), lister, { mode: 0o755 });
  symlinkSync(join(import.meta.dirname, 'fake_host.mjs'), join(folder, 'tavelin-web'));
  return folder;
}

// One program for these tests: none of them may cost it its window.
describe('the window host and what a page sends', () => {
  let session;
  let run;
  let main;
  before(async () => {
    session = await Desktop.start();
    run = session.launch();
    await session.connect();
    main = await session.page('index.html');
  });
  after(async () => { await session?.stop(); });

  test('requests with random texts, lone surrogates among them, are all answered once', { timeout: 180000 }, async () => {
    const outcome = await main.evaluate(async (count) => {
      const answers = new Map();
      window.__tavelinTransport.onMessage((text) => {
        const { id } = JSON.parse(text);
        if (typeof id === 'number') answers.set(id, (answers.get(id) ?? 0) + 1);
      });
      const unit = () => String.fromCharCode(Math.random() < 0.3
        ? 0xd800 + Math.floor(Math.random() * 0x800) : Math.floor(Math.random() * 0x10000));
      const text = () => Array.from({ length: 1 + Math.floor(Math.random() * 8) }, unit).join('');
      const timeout = new Promise((done) => setTimeout(() => done('no answer'), 90000));
      // In rounds, as a page sends them: a few hundred at a time.
      const outcomes = [];
      for (let round = 0; round < count / 200; round += 1) {
        outcomes.push(...await Promise.all(Array.from({ length: 200 }, () => Promise.race([
          window.__tavelin.invoke('plugin:path|join', { paths: [text(), text()] }).then(() => 'answered', () => 'answered'),
          timeout,
        ]))));
      }
      await new Promise((done) => setTimeout(done, 500));
      return {
        unanswered: outcomes.filter((o) => o !== 'answered').length,
        answeredTwice: [...answers.values()].filter((n) => n > 1).length,
      };
    }, 2000);
    assert.deepEqual(outcome, { unanswered: 0, answeredTwice: 0 });
  });

  test('a lone surrogate arrives as U+FFFD', { timeout: 180000 }, async () => {
    const joined = await main.evaluate(() => Promise.all(
      [['a\ud800b'], ['\udc00'], ['end\ud83d'], ['\ud83d\ude00'], ['\\ud800']].map((paths) =>
        window.__tavelin.invoke('plugin:path|join', { paths }).catch((error) => `refused: ${error}`))));
    assert.deepEqual(joined, ['a\ufffdb', '\ufffd', 'end\ufffd', '\u{1f600}', '\\ud800']);
    // Not escaped, the surrogate meets Qt's own conversion of the text first, which writes "?".
    assert.deepEqual(await answerTo(main, 'surrogate'), { ok: true, value: 'a?' });
  });

  test('after a burst of large requests, the program hands their memory back', { timeout: 180000 }, async (t) => {
    const before = residentMiB(run.pid);
    // Forty joins of nearly a mebibyte each, of many parts, all at once, and their answers as large.
    const answered = await main.evaluate(async () => {
      const paths = Array(900).fill('p'.repeat(1100));
      const joins = Array.from({ length: 40 }, () => window.__tavelin.invoke('plugin:path|join', { paths }));
      return (await Promise.allSettled(joins)).filter((outcome) => outcome.status === 'fulfilled').length;
    });
    assert.equal(answered, 40);
    // The hand-back runs once the answers are out; on a loaded machine that can take a while.
    await waitFor('the memory handed back', () => residentMiB(run.pid) - before < 16, 60000).catch(() => {});
    const after = residentMiB(run.pid);
    t.diagnostic(`resident memory of the program: ${before} -> ${after} MiB (peak ${peakMiB(run.pid)} MiB)`);
    assert.ok(after - before < 16, `the program kept ${after - before} MiB after its requests were answered`);
  });

  test('a request of exactly a mebibyte is answered by its command', { timeout: 180000 }, async () => {
    const answer = await answerTo(main, 'atBound');
    assert.equal(answer.ok, true, JSON.stringify(answer).slice(0, 200));
    assert.match(answer.value, /^y{1048000,}$/);
  });

  const refused = [
    { id: 'pastBound', what: 'a request one byte longer than a mebibyte', error: /^request too large: 1048577 bytes, at most 1048576$/ },
    { id: 'large', what: 'a text longer than the channel carries', error: /^request too large: \d+ bytes, at most 1048576$/ },
    { id: 'empty', what: '5.5 million empty objects', error: /^request too large: 16500052 bytes, at most 1048576$/ },
    { id: 'many', what: '300,000 empty objects, under a mebibyte', error: /^request too large: more than 1000 values$/ },
    { id: 'deep', what: 'a text nested 300 levels deep', error: /^request nested too deeply: more than 256 levels$/ },
  ];
  for (const c of refused) {
    test(`${c.what} is refused with an answer, and nothing else happens`, { timeout: 180000 }, async (t) => {
      const peak = peakMiB(run.pid);
      const answer = await answerTo(main, c.id);
      assert.equal(answer.ok, false, JSON.stringify(answer).slice(0, 200));
      assert.match(answer.value, c.error);
      assert.deepEqual(await windowLabels(main), ['main']);
      assert.doesNotMatch(run.stderr, /the window host is gone/);
      // The request never became a tree in the program: its peak stays where it was.
      t.diagnostic(`peak memory of the program: ${peak} -> ${peakMiB(run.pid)} MiB`);
      assert.ok(peakMiB(run.pid) - peak < 16, `the program's peak grew from ${peak} to ${peakMiB(run.pid)} MiB`);
    });
  }
});

// A copy of the program with the scripted host beside it as its window host, and the printer
// lister, whose wait on a print system that never answers holds the listings up: one at a time,
// each up to its time limit.
describe('a window host that misbehaves', () => {
  let session;
  let folder;
  const runs = [];
  const printSystems = [];
  let stalledCount = 0;

  before(async () => {
    session = await Desktop.start();
    folder = programWithFakeHost(session, 'fake');
    // Documents whose names each take 1.4 kB as JSON: their list is too large to send.
    mkdirSync(join(folder, 'resources'));
    for (let n = 0; n < 20000; n += 1) writeFileSync(join(folder, 'resources', `${'\x01'.repeat(240)}${n}.pdf`), '');
  });
  afterEach(async () => {
    for (const run of runs.splice(0)) {
      const hosts = childrenOf(run.pid);
      if (isAlive(run.pid)) run.child.kill('SIGKILL');
      await run.exited;
      for (const host of hosts) if (isAlive(host)) process.kill(host, 'SIGKILL');
    }
    for (const printSystem of printSystems.splice(0)) printSystem.release();
  });
  after(async () => { await session?.stop(); });

  // A print system that takes every connection and never answers: a listing that asks it waits
  // until its time limit, or until `release` hangs up on it.
  async function stalledPrintSystem() {
    const printSystem = await silentPrintSystem(join(session.home, `stalled-cups-${stalledCount += 1}.sock`));
    printSystems.push(printSystem);
    return printSystem;
  }

  const listers = (printSystem) => processesNamed('tavelin-printers', `CUPS_SERVER=${printSystem.path}`);

  function launch(plan, env = {}) {
    const log = join(session.home, `${plan}.log`);
    const child = spawn(join(folder, 'tavelin'), [], {
      env: { ...session.env(), FAKE_HOST_PLAN: plan, FAKE_HOST_LOG: log, ...env },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    const run = { child, pid: child.pid, log, stderr: '' };
    child.stderr.on('data', (chunk) => { run.stderr += chunk; });
    child.stdout.resume();
    run.exited = new Promise((done) => child.on('exit', (code, signal) => done(code ?? signal)));
    runs.push(run);
    return run;
  }

  const replies = (run, log = run.log) => repliesIn(log);

  const hostsGone = (run) => run.stderr.split('the window host is gone').length - 1;

  test('a request from a window the program does not know, or from none, is answered with an error', { timeout: 180000 }, async () => {
    const run = launch('answers');
    await waitFor('four answers', () => replies(run).length >= 4, 90000).catch(() => {});
    await sleep(500);
    const answers = replies(run).map(({ id, ok, value }) => [id, ok, value]).sort(([a], [b]) => a - b);
    assert.deepEqual(answers, [
      [1, false, 'no window with label "ghost"'],
      [2, false, 'no window with label ""'],
      [3, false, 'no window with label ""'],
      [4, true, ['main']],
    ], run.stderr);
    assert.ok(isAlive(run.pid));
  });

  test('the answer to a request of a host that is gone reaches no later host', { timeout: 180000 }, async () => {
    const printSystem = await stalledPrintSystem();
    const run = launch('orphan', { CUPS_SERVER: printSystem.path });
    await waitFor('the first host to end', () => hostsGone(run) === 1);
    assert.deepEqual(replies(run, `${run.log}.first-run`), [], 'the first host was answered before it ended');
    // A later start shows the window again, in a new run of the host.
    assert.equal(await launch('orphan', { CUPS_SERVER: printSystem.path }).exited, 0);
    await waitFor('the second host', () => existsSync(run.log));
    assert.equal(listers(printSystem).length, 1, "the first host's listing no longer waits");
    // Once the print system hangs up, the listings get their answers in turn: the first run's,
    // then the second's.
    printSystem.release();
    await waitFor('the answer to the second run', () => replies(run).length > 0);
    await sleep(300);
    assert.deepEqual(replies(run).map(({ id }) => id), [2]);
  });

  test('answers refused as too large leave no memory behind', { timeout: 400000 }, async (t) => {
    const run = launch('tooLarge');
    await waitFor('the window host to start', () => existsSync(run.log), 90000);
    const before = residentMiB(run.pid);
    writeFileSync(`${run.log}.go`, '');
    await waitFor('ten answers', () => replies(run).length >= 10, 240000);
    for (const { ok, value } of replies(run)) {
      assert.equal(ok, false);
      assert.match(value, /^answer too large: \d+ bytes, at most 16777216$/);
    }
    // The hand-back runs once the answers are out; on a loaded machine that can take a while.
    await waitFor('the memory handed back', () => residentMiB(run.pid) - before < 16, 60000).catch(() => {});
    const after = residentMiB(run.pid);
    t.diagnostic(`resident memory of the program: ${before} -> ${after} MiB (peak ${peakMiB(run.pid)} MiB)`);
    assert.ok(after - before < 16, `the program kept ${after - before} MiB after its requests were answered`);
  });

  const floods = [
    { plan: 'flood', what: 'more listings than the backlog holds', sent: 5000, held: 1024,
      refusal: /^request refused: 1024 requests are waiting for their answers$/ },
    { plan: 'heavy', what: 'more bytes of listings than the backlog holds', sent: 70, held: 64,
      refusal: /^request refused: the requests waiting for their answers would pass 67108864 bytes$/ },
  ];
  for (const c of floods) {
    test(`a host that sends ${c.what} gets every answer and is kept`, { timeout: 300000 }, async () => {
      const printSystem = await stalledPrintSystem();
      const run = launch(c.plan, { CUPS_SERVER: printSystem.path });
      const refused = c.sent - c.held;
      // While the first listing waits, the backlog fills and every request past it is refused.
      await waitFor('the requests past the backlog to be refused', () => replies(run).length >= refused, 90000)
        .catch(() => {});
      assert.equal(replies(run).filter(({ value }) => c.refusal.test(value)).length, refused, run.stderr);
      assert.equal(replies(run).length, refused, 'a listing was answered before the print system hung up');
      printSystem.release();
      await waitFor('every request to be answered', () => replies(run).length >= c.sent, 240000).catch(() => {});
      await sleep(300);
      const answers = replies(run);
      assert.equal(answers.length, c.sent, 'each request answered once');
      assert.equal(new Set(answers.map(({ id }) => id)).size, c.sent, 'each request answered once');
      assert.equal(answers.filter(({ value }) => value === 'Failed to enumerate printers via CUPS').length, c.held);
      assert.doesNotMatch(run.stderr, /the window host is gone/);
      assert.ok(isAlive(run.pid));
    });
  }

  test('host runs one after another, each ending with a backlog, do not add up', { timeout: 600000 }, async (t) => {
    const printSystem = await stalledPrintSystem();
    const env = { CUPS_SERVER: printSystem.path };
    const run = launch('runs', env);
    const resident = [];
    const RUNS = 6;
    for (let n = 1; n <= RUNS; n += 1) {
      await waitFor(`run ${n} of the host to end`, () => hostsGone(run) === n, 90000);
      await sleep(300);
      resident.push(residentMiB(run.pid));
      // A later start shows the window again, in a new run of the host.
      if (n < RUNS) assert.equal(await launch('runs', env).exited, 0);
    }
    t.diagnostic(`resident memory of the program after each run (MiB): ${resident.join(', ')}`);
    // Each run left 40 MiB of requests behind; the program keeps none of them.
    assert.ok(resident.at(-1) - resident[0] < 64, `the program grew from ${resident[0]} to ${resident.at(-1)} MiB`);

    // A new run's listing waits for the one listing running, not for what the runs before asked.
    writeFileSync(`${run.log}.last`, '');
    assert.equal(await launch('runs', env).exited, 0);
    await waitFor("the last run's answers", () => replies(run).length === 2, 90000).catch(() => {});
    assert.deepEqual(replies(run).map(({ id, ok, value }) => [id, ok, id === 1 ? typeof value : value]),
      [[1, true, 'object'], [2, false, 'Failed to enumerate printers via CUPS']], run.stderr);
  });

  const dropped = [
    { plan: 'deep', what: 'a request nested 300 levels deep', reason: /unreadable \(.*nested too deeply/ },
    { plan: 'many', what: 'a request of more values than a page may send', reason: /unreadable \(.*more than \d+ values/ },
    { plan: 'long', what: 'a request longer than a page may send',
      reason: /unreadable \(a line of \d+ bytes\)|a line that never ends/ },
    { plan: 'deaf', what: 'a host that never reads its answers', reason: /does not read what the program sends/ },
    { plan: 'deafFlood', what: 'a host that asks past the backlog and never reads the refusals',
      reason: /does not read what the program sends/,
      env: async () => ({ CUPS_SERVER: (await stalledPrintSystem()).path }) },
  ];
  for (const c of dropped) {
    test(`${c.what}: the program drops the host and keeps running`, { timeout: 180000 }, async (t) => {
      const run = launch(c.plan, await c.env?.() ?? {});
      await waitFor('the host to be dropped', () => run.stderr.includes('the window host is gone'), 90000)
        .catch(() => {});
      t.diagnostic(`peak memory of the program: ${peakMemory(run.pid)}`);
      assert.match(run.stderr, c.reason);
      await sleep(500);
      assert.ok(isAlive(run.pid), 'the program keeps running');
    });
  }
});

// Answers held behind a slow one go to the host together once its answer comes: 64 MB at once
// and more, which a host that reads must not be taken for one that does not. A copy of the
// program with the fake host, a lister that lists nearly as much as the program reads of one
// when the fake host says so, and a stored printer name that makes each schedule read 16 MB.
describe('answers released together after a slow one', () => {
  let session;
  let folder;
  let run;
  const PRINTERS = 39000;

  before(async () => {
    session = await Desktop.start();
    const names = join(session.home, 'names');
    writeFileSync(names, Array.from({ length: PRINTERS },
      (_, n) => `Printer ${String(n).padStart(6, '0')} ${'p'.repeat(85)}\0`).join(''));
    folder = programWithFakeHost(session, 'release',
      `#!/bin/sh\nwhile [ ! -e "$FAKE_HOST_GO" ]; do sleep 0.05; done\nexec cat '${names}'\n`);
    mkdirSync(session.dataFolder, { recursive: true });
    writeFileSync(session.storeFile, JSON.stringify({
      language: 'en',
      scheduler_config: {
        printer: 'x'.repeat(15999000), document: 'a.pdf', print_time: '10:00',
        weekdays: [true, false, false, false, false, false, false], is_active: false,
      },
    }));
  });
  after(async () => {
    if (run) await endRun();
    await session?.stop();
  });

  // One run of the plan: what the host was answered, and what the program said.
  async function releaseRun(attempt) {
    const log = join(session.home, `release-${attempt}.log`);
    const go = join(folder, `go-${attempt}`);
    const child = spawn(join(folder, 'tavelin'), [], {
      env: { ...session.env(), FAKE_HOST_PLAN: 'release', FAKE_HOST_LOG: log, FAKE_HOST_GO: go },
      stdio: ['ignore', 'ignore', 'pipe'],
    });
    run = { child, pid: child.pid, stderr: '' };
    child.stderr.on('data', (chunk) => { run.stderr += chunk; });
    run.exited = new Promise((done) => child.on('exit', done));
    const total = () => (existsSync(log) ? statSync(log).size : 0);
    // Everything, or the listing's failure at its time limit: the reads were not done by then.
    await waitFor('the answers, or the host dropped',
      () => total() > 68e6 || run.stderr.includes('the window host is gone') ||
        (total() < 1e6 && repliesIn(log).some(({ id, ok }) => id === 1 && !ok)), PATIENCE_MS).catch(() => {});
    return { answers: repliesIn(log), stderr: run.stderr, alive: isAlive(run.pid) };
  }

  async function endRun() {
    const hosts = childrenOf(run.pid);
    if (isAlive(run.pid)) run.child.kill('SIGKILL');
    await run.exited;
    for (const host of hosts) if (isAlive(host)) process.kill(host, 'SIGKILL');
    run = null;
  }

  test('reach a host that reads, in order, and the host is kept', { timeout: 1200000 }, async (t) => {
    // The listing waits for the reads behind it only up to its time limit: a machine too busy to
    // do the reads by then leaves nothing held, and the run is tried again.
    let outcome = null;
    for (let attempt = 1; attempt <= 3 && !outcome; attempt += 1) {
      const tried = await releaseRun(attempt);
      const listing = tried.answers.find(({ id }) => id === 1);
      if (tried.stderr.includes('the window host is gone') || listing?.ok) {
        outcome = tried;
        break;
      }
      t.diagnostic(`attempt ${attempt}: the listing gave up before the reads behind it were done`);
      await endRun();
    }
    // The reads held behind the listing are what is tried here; without them there is nothing
    // to tell (the window manager's own test holds the same order without a time limit).
    if (!outcome) {
      t.skip('the machine was too busy to do the reads within the listing\'s time limit');
      return;
    }
    const { answers, stderr, alive } = outcome;
    assert.doesNotMatch(stderr, /the window host is gone/);
    assert.deepEqual(answers.map(({ id, ok }) => [id, ok]),
      [[7, true], [1, true], [2, true], [3, true], [4, true], [5, true], [6, true]], stderr);
    // The premise: the listing waited for the four reads and gave its whole list, 4 MB.
    assert.equal(JSON.parse(answers[1].value).length, PRINTERS);
    for (const read of answers.slice(3)) assert.equal(read.value.printer.length, 15999000);
    assert.ok(alive);
  });
});
