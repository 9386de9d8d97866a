// One program per user, in the real program: the socket through which a later start hands over
// to the running program survives a flood of connections and the loss of its file, and without a
// runtime folder, a folder another user made first at the shared temporary path neither stops the
// start nor gets the program's socket or engine.
import { after, afterEach, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { chownSync, existsSync, mkdirSync, readdirSync, rmSync, statSync } from 'node:fs';
import { connect } from 'node:net';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

import { Desktop, isAlive, waitFor, PATIENCE_MS } from './desktop.mjs';

const FILE_LIMIT = 1024;
const FLOOD = FILE_LIMIT + 16;
const NOBODY = 65534;

function runtimeSocket(session) {
  return join(session.runtime, 'tavelin', 'instance.sock');
}

// One connection to the socket: resolves with the open socket, or with the error's code. The
// socket notes when the other side ended it.
function open(path) {
  return new Promise((done) => {
    const socket = connect(path);
    socket.once('connect', () => done(socket));
    socket.once('error', (error) => done(error.code));
    socket.once('end', () => { socket.endedByProgram = true; });
    socket.resume();
  });
}

// Whether a program accepts later starts at `path`: a socket file alone may be a crashed one's.
async function listening(path) {
  const socket = await open(path);
  if (typeof socket === 'string') return false;
  socket.destroy();
  return true;
}

function openDescriptors(pid) {
  return readdirSync(`/proc/${pid}/fd`).length;
}

// A normal later start: it must hand over and end, and the running program shows its window.
async function handsOver(session, first) {
  const later = session.launch();
  const code = await Promise.race([later.exited, sleep(PATIENCE_MS).then(() => 'still running')]);
  assert.equal(code, 0, `the later start ended: ${later.stderr}`);
  await waitFor('the running program to show its window', () => session.hostOf(first));
  assert.ok(isAlive(first.pid), 'the first program runs on');
}

describe('one program per user', () => {
  let session;
  before(async () => { session = await Desktop.start(); });
  afterEach(async () => { await session?.stopPrograms(); });
  after(async () => { await session?.stop(); });

  test('more connections than it has file descriptors neither take its socket nor let a later start run beside it', { timeout: 600000 }, async () => {
    const first = session.launch(['--minimized']);
    const path = runtimeSocket(session);
    await waitFor('the single-start socket', () => listening(path));
    execFileSync('prlimit', ['--pid', String(first.pid), `--nofile=${FILE_LIMIT}:${FILE_LIMIT}`]);
    const before = openDescriptors(first.pid);

    // Every connection is kept open and sends nothing, as a stuck or hostile start would.
    const held = [];
    let mostDescriptors = before;
    const end = Date.now() + PATIENCE_MS;
    while (held.length < FLOOD && Date.now() < end) {
      const batch = await Promise.all(Array.from({ length: Math.min(64, FLOOD - held.length) }, () => open(path)));
      held.push(...batch.filter((socket) => typeof socket !== 'string'));
      mostDescriptors = Math.max(mostDescriptors, openDescriptors(first.pid));
      if (batch.some((socket) => typeof socket === 'string')) await sleep(50);
    }
    // A connection that sends nothing may stay only a while.
    await waitFor('the program to end a connection that sent nothing', () => held.some((socket) => socket.endedByProgram));
    mostDescriptors = Math.max(mostDescriptors, openDescriptors(first.pid));
    const ended = held.filter((socket) => socket.endedByProgram).length;
    assert.ok(isAlive(first.pid), `the program runs: ${first.stderr}`);
    assert.ok(statSync(path).isSocket(), 'the socket file is still there');
    assert.ok(await listening(path), 'the program still listens');
    for (const socket of held) socket.destroy();

    await handsOver(session, first);
    assert.equal(held.length, FLOOD, 'every connection of the flood was made');
    assert.ok(ended > 0, 'the program ended connections that sent nothing');
    assert.ok(mostDescriptors < before + 16,
      `the program held a few connections at a time (${before} descriptors before, ${mostDescriptors} at most)`);
  });

  test('a socket file removed under the running program comes back', { timeout: 600000 }, async () => {
    const first = session.launch(['--minimized']);
    const path = runtimeSocket(session);
    await waitFor('the single-start socket', () => listening(path));
    rmSync(path);
    await waitFor('the socket to come back', () => listening(path));
    await handsOver(session, first);
  });

  test('without a runtime folder, a folder another user made at the shared temporary path does not stop the start', { timeout: 600000 }, async () => {
    // The temporary folder any user can write in, with the folder a program of theirs made first.
    const shared = join(session.home, 'tmp');
    const taken = join(shared, `tavelin-${process.getuid()}`);
    mkdirSync(taken, { recursive: true, mode: 0o700 });
    chownSync(taken, NOBODY, NOBODY);
    const env = { XDG_RUNTIME_DIR: undefined, TMPDIR: shared };

    const first = session.launch(['--minimized'], env);
    const own = join(session.env().XDG_CACHE_HOME, 'com.morvek.tavelin');
    // The socket is there before the print engine is copied beside it.
    await waitFor('the single-start socket and the print engine in the cache folder', async () => {
      if (!isAlive(first.pid)) throw new Error(`the program ended: ${first.stderr}`);
      return existsSync(join(own, 'sm.exe')) && listening(join(own, 'instance.sock'));
    });
    assert.equal(statSync(own).mode & 0o777, 0o700);
    assert.deepEqual(readdirSync(taken), []);

    const later = session.launch([], env);
    assert.equal(await later.exited, 0);
    await waitFor('the running program to show its window', () => session.hostOf(first));
  });
});
