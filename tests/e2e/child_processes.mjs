// Processes that a test starts, each stopped by its own pid, and waiting for what they show.
import { spawn } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { setTimeout as sleep } from 'node:timers/promises';

const STOP_GRACE_MS = 5000;

/**
 * Polls `probe` until it gives something other than undefined/false and returns that; fails with
 * `what` and the last thing the probe threw once `timeoutMs` has passed.
 */
export async function waitFor(probe, what, timeoutMs = 20000, intervalMs = 100) {
  const deadline = Date.now() + timeoutMs;
  let lastError;
  for (;;) {
    try {
      const value = await probe();
      if (value !== undefined && value !== false) return value;
    } catch (error) {
      lastError = error;
    }
    if (Date.now() > deadline) {
      const cause = lastError ? ` (last error: ${lastError.message ?? lastError})` : '';
      throw new Error(`timed out after ${timeoutMs} ms waiting for ${what}${cause}`);
    }
    await sleep(intervalMs);
  }
}

/** A started process: its pid, everything it wrote, and its end. */
export class ChildProcess {
  constructor(name, command, args, { env, extraFds = 0 } = {}) {
    this.name = name;
    this.output = '';
    const stdio = ['ignore', 'pipe', 'pipe', ...Array(extraFds).fill('pipe')];
    this.child = spawn(command, args, { env, stdio });
    this.pid = this.child.pid;
    for (const stream of [this.child.stdout, this.child.stderr]) {
      stream.setEncoding('utf8');
      stream.on('data', (text) => {
        this.output += text;
      });
    }
    this.exit = new Promise((resolve) => {
      this.child.on('exit', (code, signal) => resolve({ code, signal }));
      this.child.on('error', (error) => resolve({ code: null, signal: null, error }));
    });
    this.exited = false;
    this.exit.then(() => {
      this.exited = true;
    });
  }

  /** Resolves when the process has written `line` as a whole line; fails if it ends first. */
  async waitForLine(line, timeoutMs = 20000) {
    await waitFor(() => {
      if (this.output.split('\n').includes(line)) return true;
      if (this.exited) throw new Error(`${this.name} ended: ${this.output}`);
      return false;
    }, `"${line}" from ${this.name}`, timeoutMs);
  }

  /** Ends the process by its pid: SIGTERM, then SIGKILL when it lingers. */
  async stop() {
    if (this.exited || this.pid === undefined) return this.exit;
    process.kill(this.pid, 'SIGTERM');
    const ended = await Promise.race([this.exit, sleep(STOP_GRACE_MS).then(() => null)]);
    if (ended) return ended;
    process.kill(this.pid, 'SIGKILL');
    return this.exit;
  }
}

/** Whether a process of that pid is alive: it exists and has not ended (a zombie has ended). */
export function isAlive(pid) {
  let stat;
  try {
    stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  } catch {
    return false;
  }
  const state = stat.slice(stat.lastIndexOf(')') + 2, stat.lastIndexOf(')') + 3);
  return state !== 'Z' && state !== 'X';
}

/** The pids of the live children of `pid` whose command name is `name`. */
export function childrenNamed(pid, name) {
  const children = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try {
      stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
    } catch {
      continue; // ended meanwhile
    }
    const close = stat.lastIndexOf(')');
    const comm = stat.slice(stat.indexOf('(') + 1, close);
    const [state, parent] = stat.slice(close + 2).split(' ');
    if (Number(parent) === pid && comm === name && state !== 'Z' && state !== 'X') children.push(Number(entry));
  }
  return children;
}
