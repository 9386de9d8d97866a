// The processes of a test desktop: waiting for a condition, reading /proc, and the helper
// programs a desktop starts and stops by their process ids.
import { spawn, spawnSync } from 'node:child_process';
import { once } from 'node:events';
import { readdirSync, readFileSync } from 'node:fs';
import { basename } from 'node:path';
import { createInterface } from 'node:readline';
import { setTimeout as sleep } from 'node:timers/promises';

// Debian's interpreter for the suite's helpers: their D-Bus and X bindings are Debian packages.
export const PYTHON = '/usr/bin/python3';

// How long a test waits for what is sure to come: far above any normal time (the window host
// has taken over half a minute to start on a machine at load 90), so that a busy machine makes
// the suite slower, not red; only what never comes waits so long.
export const PATIENCE_MS = 180000;

// Waits until `check` gives a true value and returns it. A check that throws counts as "not yet";
// its last error is told in the failure. `what` (a text, or a function giving one at the end)
// names the wait.
export async function waitFor(what, check, timeoutMs = PATIENCE_MS) {
  const deadline = Date.now() + timeoutMs;
  let last;
  for (;;) {
    try {
      const value = await check();
      if (value) return value;
    } catch (error) {
      last = error;
    }
    if (Date.now() > deadline) {
      const name = typeof what === 'function' ? what() : what;
      throw new Error(`timed out waiting for ${name}${last ? `: ${last.message}` : ''}`);
    }
    await sleep(100);
  }
}

// Whether the process runs: an ended child that was not reaped yet (a zombie) does not.
export function isAlive(pid) {
  try {
    process.kill(pid, 0);
    return !readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].startsWith('Z');
  } catch {
    return false;
  }
}

export function childrenOf(pid) {
  try {
    return readFileSync(`/proc/${pid}/task/${pid}/children`, 'utf8').trim().split(/\s+/).filter(Boolean).map(Number);
  } catch {
    return [];
  }
}

// `pid` and every process below it.
export function treeOf(pid) {
  return [pid, ...childrenOf(pid).flatMap(treeOf)];
}

// The running processes whose program file is named `name` and whose environment holds the
// line `variable` ("NAME=value"): a test's own, among the same programs of other tests.
export function processesNamed(name, variable) {
  return readdirSync('/proc').filter((entry) => /^\d+$/.test(entry)).map(Number).filter((pid) => {
    try {
      const program = readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0')[0];
      return basename(program) === name && readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').includes(variable)
        && isAlive(pid);
    } catch {
      return false;
    }
  });
}

// A loopback port that no socket uses now, in any state, and that no connection will take as
// its own end later: below the range the system hands out to outgoing connections. A port in
// that range (what listen(0) gives) can be taken by any connection of the machine before the
// program starts; and a port a killed program listened on can stay in use for a while by the
// ends of its connections, so that a program started after it cannot listen there.
export function unusedPort() {
  const [low] = readFileSync('/proc/sys/net/ipv4/ip_local_port_range', 'utf8').trim().split(/\s+/).map(Number);
  const first = Math.max(1024, Math.min(low, 32768) - 12000);
  for (;;) {
    const port = first + Math.floor(Math.random() * Math.max(1, low - first));
    const sockets = spawnSync('ss', ['-Htan', `( sport = :${port} or dport = :${port} )`], { encoding: 'utf8' });
    if (sockets.status !== 0) throw new Error(`ss could not list the ports in use: ${sockets.error ?? sockets.stderr}`);
    if (sockets.stdout.trim() === '') return port;
  }
}

// Ends a child with `signal` unless it has ended, and waits for its end.
export async function stopChild(child, signal = 'SIGTERM') {
  if (!child || child.exitCode !== null || child.signalCode !== null) return;
  const ended = once(child, 'exit');
  process.kill(child.pid, signal);
  await ended;
}

// A helper program whose standard output and error are kept; `lines` gets each line of its
// output as it comes.
export function startHelper(command, args, env, lines = () => {}) {
  const child = spawn(command, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
  const helper = { child, stdout: '', stderr: '' };
  child.stdout.setEncoding('utf8').on('data', (chunk) => { helper.stdout += chunk; });
  child.stderr.setEncoding('utf8').on('data', (chunk) => { helper.stderr += chunk; });
  createInterface({ input: child.stdout }).on('line', lines);
  return helper;
}

// A helper that tells on its standard output when it serves ("ready", unless `readyLine` says
// otherwise); resolves then, fails if it ends first. Its later lines go to `lines`.
export async function startReadyHelper(command, args, env, lines = () => {}, readyLine = (line) => line === 'ready') {
  let ready;
  const isReady = new Promise((done) => { ready = done; });
  let served = false;
  const helper = startHelper(command, args, env, (line) => {
    if (served) return lines(line);
    if (readyLine(line)) {
      served = true;
      ready();
    }
  });
  const ended = once(helper.child, 'exit').then(([code]) => {
    throw new Error(`${command} ${args.join(' ')} ended before it was ready (exit ${code})`);
  });
  ended.catch(() => {}); // once ready, a later end is the desktop's to notice
  await Promise.race([isReady, ended]);
  return helper;
}
