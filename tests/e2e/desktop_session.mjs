// A private desktop for the real program: its own X server, data, runtime and config folders,
// and the web engine's debugging port on loopback. Everything started here is stopped by its
// process id.
import { spawn } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { createRequire } from 'node:module';

const root = resolve(import.meta.dirname, '../..');
const require = createRequire(join(root, 'ui/package.json'));
const { chromium } = require('playwright-core');

export const program = join(root, 'build/tavelin');

export async function waitFor(what, check, timeoutMs = 20000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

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

async function freePort() {
  const server = createServer();
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  const { port } = server.address();
  await new Promise((done) => server.close(done));
  return port;
}

async function startXvfb() {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
  });
  const display = await new Promise((done, fail) => {
    let text = '';
    xvfb.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) done(`:${text.trim()}`);
    });
    xvfb.on('exit', () => fail(new Error('Xvfb ended at start')));
  });
  return { xvfb, display };
}

export class DesktopSession {
  static async start() {
    const session = new DesktopSession();
    session.home = mkdtempSync(join(tmpdir(), 'tavelin-e2e-'));
    // Private, as the program requires of the folder that holds its engine and its socket.
    session.runtime = join(session.home, 'runtime');
    mkdirSync(session.runtime);
    chmodSync(session.runtime, 0o700);
    const { xvfb, display } = await startXvfb();
    session.xvfb = xvfb;
    session.display = display;
    session.port = await freePort();
    return session;
  }

  constructor() {
    this.programs = [];
    this.helpers = [];
  }

  // A private session bus for this session's programs; stopped with the session.
  async startBus() {
    const bus = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], { stdio: ['ignore', 'pipe', 'ignore'] });
    this.helpers.push(bus);
    this.busAddress = await new Promise((done, fail) => {
      let text = '';
      bus.stdout.on('data', (chunk) => {
        text += chunk;
        if (text.includes('\n')) done(text.trim());
      });
      bus.on('exit', () => fail(new Error('dbus-daemon ended at start')));
    });
  }

  // A helper program on this session's display and bus, ended with the session.
  helper(command, args) {
    const child = spawn(command, args, { env: this.env(), stdio: ['ignore', 'pipe', 'ignore'] });
    const run = { child, stdout: '' };
    child.stdout.on('data', (chunk) => { run.stdout += chunk; });
    this.helpers.push(child);
    return run;
  }

  env() {
    return {
      PATH: process.env.PATH,
      HOME: this.home,
      DISPLAY: this.display,
      XDG_DATA_HOME: join(this.home, 'data'),
      XDG_CONFIG_HOME: join(this.home, 'config'),
      XDG_CACHE_HOME: join(this.home, 'cache'),
      XDG_RUNTIME_DIR: this.runtime,
      // No printer system and no session bus: this run must not touch the machine's.
      CUPS_SERVER: join(this.home, 'no-cups.sock'),
      DBUS_SESSION_BUS_ADDRESS: this.busAddress ?? `unix:path=${join(this.home, 'no-bus')}`,
      QTWEBENGINE_DISABLE_SANDBOX: '1',
      QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${this.port}`,
      LANG: 'en_US.UTF-8',
    };
  }

  // Starts the program; `exited` settles with its exit code. `env` adds to or replaces the
  // session's variables.
  launch(args = [], env = {}) {
    const child = spawn(program, args, { env: { ...this.env(), ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
    const run = { child, pid: child.pid, stderr: '', stdout: '' };
    child.stderr.on('data', (chunk) => { run.stderr += chunk; });
    child.stdout.on('data', (chunk) => { run.stdout += chunk; });
    run.exited = new Promise((done) => child.on('exit', (code, signal) => done(code ?? signal)));
    this.programs.push(run);
    return run;
  }

  hostOf(run) {
    return childrenOf(run.pid).find((pid) => {
      try {
        return readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('tavelin-web');
      } catch {
        return false;
      }
    });
  }

  async connect() {
    const url = `http://127.0.0.1:${this.port}`;
    await waitFor('the debugging port', async () => {
      try {
        return (await fetch(`${url}/json/version`)).ok;
      } catch {
        return false;
      }
    });
    this.browser = await chromium.connectOverCDP(url, { noDefaults: true });
    return this.browser;
  }

  // The page of the own origin whose path ends with `name`, once it has loaded.
  async page(name) {
    const context = this.browser.contexts()[0];
    const page = await waitFor(`page ${name}`, () =>
      context.pages().find((p) => new URL(p.url()).pathname.endsWith(name)));
    await page.waitForLoadState('load');
    await page.waitForFunction(() => window.__tavelin?.invoke);
    return page;
  }

  async disconnect() {
    await this.browser?.close().catch(() => {});
    this.browser = null;
  }

  // Ends a program as the desktop would at logout and waits for its host to end too.
  async stopProgram(run) {
    const host = this.hostOf(run);
    if (isAlive(run.pid)) run.child.kill('SIGTERM');
    await run.exited;
    if (host) await waitFor('the window host to end', () => !isAlive(host), 15000);
  }

  // Ends every program this session started, and their hosts, so the next test starts alone.
  async stopPrograms() {
    await this.disconnect();
    for (const run of this.programs.splice(0)) {
      const host = this.hostOf(run);
      if (isAlive(run.pid)) run.child.kill('SIGKILL');
      await run.exited;
      if (host && isAlive(host)) process.kill(host, 'SIGKILL');
    }
  }

  async stop() {
    await this.stopPrograms();
    for (const child of this.helpers.reverse()) {
      if (child.exitCode === null && child.signalCode === null) {
        child.kill();
        await new Promise((done) => child.on('exit', done));
      }
    }
    this.xvfb.kill();
    await new Promise((done) => (this.xvfb.exitCode !== null ? done() : this.xvfb.on('exit', done)));
    if (existsSync(this.home)) rmSync(this.home, { recursive: true, force: true });
  }
}

