// A CUPS scheduler of the suite's own, never the system's: its own folders, configuration and
// socket, started here and stopped by its process id. Its queues are raw queues on the test
// backend tests/cups/tavtest, which writes each job's bytes to a folder of the queue's own or
// fails as the queue's mode says.
import { spawn, execFileSync } from 'node:child_process';
import { chmodSync, copyFileSync, existsSync, mkdirSync, readdirSync, readFileSync, symlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { setTimeout as sleep } from 'node:timers/promises';
import { connect, createServer } from 'node:net';

const backendSource = fileURLToPath(new URL('../cups/tavtest', import.meta.url));

// Backends run as user lp: every folder on the way must be traversable.
function openFolder(path) {
  mkdirSync(path, { recursive: true });
  chmodSync(path, 0o755);
}

function canConnect(socket) {
  return new Promise((resolve) => {
    const s = connect(socket, () => { s.destroy(); resolve(true); });
    s.on('error', () => resolve(false));
  });
}

export class PrintSystem {
  #root;
  #daemon;
  #folders = new Map();

  constructor(root) {
    this.#root = root;
    this.socket = join(root, 'cups.sock');
  }

  // The environment every CUPS client of this scheduler needs: its socket, and a HOME of its own
  // so that nothing reaches the user's own CUPS settings.
  get env() {
    return { CUPS_SERVER: this.socket, HOME: join(this.#root, 'home') };
  }

  async start() {
    const root = this.#root;
    openFolder(root);
    for (const f of ['etc', 'cache', 'state', 'log', 'home', 'out', 'bin/backend', 'etc/ppd', 'etc/ssl']) {
      openFolder(join(root, f));
    }
    mkdirSync(join(root, 'spool'));
    chmodSync(join(root, 'spool'), 0o777);
    mkdirSync(join(root, 'tmp'));
    chmodSync(join(root, 'tmp'), 0o1777);
    for (const part of ['daemon', 'driver', 'filter', 'notifier', 'cgi-bin', 'monitor']) {
      if (existsSync(`/usr/lib/cups/${part}`)) symlinkSync(`/usr/lib/cups/${part}`, join(root, 'bin', part));
    }
    // Only its owner may read it: the scheduler then runs it as root, free to write anywhere.
    copyFileSync(backendSource, join(root, 'bin/backend/tavtest'));
    chmodSync(join(root, 'bin/backend/tavtest'), 0o700);
    writeFileSync(join(root, 'etc/cupsd.conf'), [
      `Listen ${this.socket}`, 'LogLevel warn', 'Browsing No', 'BrowseLocalProtocols none',
      'DefaultShared No', 'WebInterface No', 'PreserveJobHistory Yes',
      '<Location />', '  Order allow,deny', '  Allow all', '</Location>', ''].join('\n'));
    const at = (p) => join(root, p);
    writeFileSync(join(root, 'etc/cups-files.conf'), [
      `ServerRoot ${at('etc')}`, `RequestRoot ${at('spool')}`, `TempDir ${at('tmp')}`,
      `CacheDir ${at('cache')}`, `StateDir ${at('state')}`, `ServerBin ${at('bin')}`,
      `ServerKeychain ${at('etc/ssl')}`, `AccessLog ${at('log/access_log')}`,
      `ErrorLog ${at('log/error_log')}`, `PageLog ${at('log/page_log')}`,
      `Printcap ${at('state/printcap')}`, 'FileDevice No', ''].join('\n'));
    this.#daemon = spawn('/usr/sbin/cupsd', ['-f', '-c', at('etc/cupsd.conf'), '-s', at('etc/cups-files.conf')],
      { stdio: 'ignore' });
    for (let i = 0; i < 500; i++) {
      if (await canConnect(this.socket)) return this;
      if (this.#daemon.exitCode !== null) break;
      await sleep(20);
    }
    await this.stop();
    throw new Error(`the private CUPS scheduler did not come up: ${this.log()}`);
  }

  log() {
    try { return readFileSync(join(this.#root, 'log/error_log'), 'utf8'); } catch { return ''; }
  }

  #run(command, args) {
    return execFileSync(command, args, { env: { ...process.env, ...this.env }, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
  }

  // mode: print, fail, slow (ten seconds before printing), hold, stop, cancel.
  addQueue(name, mode = 'print') {
    const folder = join(this.#root, 'out', String(this.#folders.size));
    openFolder(folder);
    // A failing job is aborted at once rather than held, as a printer that gave up leaves it.
    this.#run('/usr/sbin/lpadmin', ['-p', name, '-E', '-v', `tavtest:${folder}?mode=${mode}`, '-m', 'raw',
      '-o', 'printer-error-policy=abort-job']);
    this.#folders.set(name, folder);
  }

  // A stopped queue keeps accepting jobs and holds them until it is started again.
  stopQueue(name) { this.#run('/usr/sbin/cupsdisable', [name]); }
  startQueue(name) { this.#run('/usr/sbin/cupsenable', [name]); }

  // The ids of the queue's jobs that have not ended yet.
  waitingJobs(name) {
    return this.#run('/usr/bin/lpstat', ['-o', name]).split('\n').filter(Boolean).map((l) => l.split(/\s+/)[0]);
  }

  // The files the queue has printed so far, oldest job first.
  printed(name) {
    const folder = this.#folders.get(name);
    return readdirSync(folder).filter((f) => /^job-\d+\.pdf$/.test(f))
      .sort((a, b) => Number(a.slice(4, -4)) - Number(b.slice(4, -4)))
      .map((f) => join(folder, f));
  }

  async stop() {
    const daemon = this.#daemon;
    if (!daemon || daemon.exitCode !== null || daemon.signalCode !== null) return;
    const ended = new Promise((resolve) => daemon.once('exit', resolve));
    process.kill(daemon.pid, 'SIGTERM');
    await ended;
  }
}

// A print system that takes every connection at `path` and never says a word, as a hung
// scheduler does: whatever asks it waits until `release` hangs up on every connection and stops
// taking new ones (the socket is gone then, so later askers fail at once).
export async function silentPrintSystem(path) {
  const connections = new Set();
  const server = createServer((socket) => { connections.add(socket); });
  await new Promise((done) => server.listen(path, done));
  return {
    path,
    release() {
      server.close();
      for (const socket of connections) socket.destroy();
    },
  };
}
