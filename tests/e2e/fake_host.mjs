#!/usr/bin/env node
// A window host that shows no window and follows a plan instead, for what a real host never
// sends. A copy of the program finds it beside itself as tavelin-web. FAKE_HOST_PLAN names the
// plan; FAKE_HOST_LOG, when set, is a file that receives every line the program sends.
import { appendFileSync, existsSync, writeFileSync } from 'node:fs';
import { once } from 'node:events';
import { createInterface } from 'node:readline';
import { setTimeout as sleep } from 'node:timers/promises';

const MiB = 1024 * 1024;
// Arguments that make a request line of nearly the most the program reads.
const nearlyALine = () => 'x'.repeat(MiB - 200);

async function send(message) {
  const line = `${typeof message === 'string' ? message : JSON.stringify(message)}\n`;
  if (!process.stdout.write(line)) await once(process.stdout, 'drain');
}

// Every window the program builds has an instance number of its own; a request names the one it
// comes from, as a real host's do (0 for a window that was never built).
const instances = new Map();
const builtWaiters = new Map();
const replyWaiters = new Map();
// What the program sent before the plan asked for a log is kept for it.
let logged = null;
const early = [];

function built(label) {
  if (instances.has(label)) return Promise.resolve();
  return new Promise((done) => builtWaiters.set(label, done));
}

const reader = createInterface({ input: process.stdin });
reader.on('line', (line) => {
  if (logged) appendFileSync(logged, `${line}\n`);
  else early.push(line);
  let message;
  try { message = JSON.parse(line); } catch { return; }
  if (message.type === 'reply') replyWaiters.get(message.id)?.();
  if (message.type !== 'create') return;
  instances.set(message.window.label, message.instance);
  builtWaiters.get(message.window.label)?.();
});

function answered(id) {
  return new Promise((done) => replyWaiters.set(id, done));
}

const request = (label, id, cmd, args = {}) => ({
  type: 'request', ...(label === undefined ? {} : { label }), instance: instances.get(label) ?? 0, id, cmd, args,
});

function logLines(file = process.env.FAKE_HOST_LOG) {
  logged = file;
  if (logged) appendFileSync(logged, early.map((line) => `${line}\n`).join(''));
}

// From here on nothing the program sends is read.
function stopReading() {
  reader.close();
  process.stdin.pause();
}

const plans = {
  // Requests from windows the program does not know, or from none.
  async answers() {
    logLines();
    await send(request('ghost', 1, 'plugin:window|get_all_windows'));
    await send(request(undefined, 2, 'plugin:window|get_all_windows'));
    await send(request('', 3, 'list_printers'));
    await send(request('main', 4, 'plugin:window|get_all_windows'));
  },
  // What a real host refuses to pass on: a request nested deeper than any command needs, one of
  // more values than a page may send, and one longer than a page may send.
  async deep() {
    const depth = 300;
    await send(`{"type":"request","label":"main","instance":${instances.get('main')},"id":1,"cmd":"list_printers","args":${'['.repeat(depth)}${']'.repeat(depth)}}`);
  },
  async many() {
    await send(request('main', 1, 'list_printers', Array(100000).fill(0)));
  },
  async long() {
    await send(request('main', 1, 'list_printers', 'x'.repeat(2 * MiB)));
  },
  // Listings as fast as the pipe takes them, while the print system keeps them waiting; what the
  // program answers is noted.
  async flood() {
    logLines();
    for (let id = 1; id <= 5000; id += 1) await send(request('main', id, 'list_printers'));
  },
  // Listings of nearly the largest line each, more than the program holds at a time.
  async heavy() {
    logLines();
    const large = nearlyALine();
    for (let id = 1; id <= 70; id += 1) await send(request('main', id, 'list_printers', large));
  },
  // Listings as in flood, far past what the refusals of the program add up to, none of which is
  // read.
  async deafFlood() {
    stopReading();
    for (let id = 1; id <= 1000000; id += 1) await send(request('main', id, 'list_printers'));
  },
  // A request that waits for the print system, and an end before its answer comes; the next run
  // asks again. Each run notes what it is sent, the first in a file of its own.
  async orphan() {
    const firstRun = `${process.env.FAKE_HOST_LOG}.first-run`;
    if (!existsSync(firstRun)) {
      logLines(firstRun);
      await send(request('main', 1, 'list_printers'));
      await sleep(300);
      process.exit(0);
    }
    logLines();
    await send(request('main', 2, 'list_printers'));
  },
  // One run of many: a listing that waits for the print system and forty more of nearly the
  // largest line each, then an end once the program has read them all (the answer to a window it
  // does not know comes after them). The run after FAKE_HOST_LOG.last appears asks for the
  // schedule and a listing instead, notes what it is sent, and stays.
  async runs() {
    if (existsSync(`${process.env.FAKE_HOST_LOG}.last`)) {
      logLines();
      await send(request('main', 1, 'get_scheduler_config'));
      await send(request('main', 2, 'list_printers'));
      return;
    }
    await send(request('main', 1, 'list_printers'));
    const large = nearlyALine();
    for (let id = 2; id <= 41; id += 1) await send(request('main', id, 'list_printers', large));
    const read = answered(42);
    await send(request('ghost', 42, 'list_printers'));
    await read;
    process.exit(0);
  },
  // A listing, then four answers as large as the store makes them, all held behind it; once a
  // request of the settings window tells that the four are done, FAKE_HOST_GO lets the listing
  // end (its lister waits for that file).
  async release() {
    logLines();
    await send(request('main', 1, 'list_printers'));
    await send(request('main', 2, 'plugin:webview|create_webview_window', {
      options: { label: 'settings', url: 'settings.html', title: 'Settings', width: 400, height: 300, parent: 'main' },
    }));
    await built('settings');
    for (let id = 3; id <= 6; id += 1) await send(request('main', id, 'get_scheduler_config'));
    const read = answered(7);
    await send(request('settings', 7, 'get_last_print_info'));
    await read;
    writeFileSync(process.env.FAKE_HOST_GO, '');
  },
  // Once FAKE_HOST_LOG.go appears, ten document listings, one after another, each answered with
  // an error: the resources folder beside the program makes each answer too large to send.
  async tooLarge() {
    logLines();
    while (!existsSync(`${process.env.FAKE_HOST_LOG}.go`)) await sleep(50);
    for (let id = 1; id <= 10; id += 1) {
      const read = answered(id);
      await send(request('main', id, 'list_resources'));
      await read;
    }
  },
  // Requests with answers of nearly a mebibyte each, none of them read.
  async deaf() {
    stopReading();
    const path = nearlyALine();
    for (let id = 1; id <= 200; id += 1) await send(request('main', id, 'plugin:path|join', { paths: [path] }));
  },
};

const plan = plans[process.env.FAKE_HOST_PLAN];
if (!plan) {
  process.stderr.write(`fake host: unknown plan "${process.env.FAKE_HOST_PLAN}"\n`);
  process.exit(2);
}
// Ends with the program that started it, whether or not that reads what it was sent.
const parent = process.ppid;
setInterval(() => { if (process.ppid !== parent) process.exit(0); }, 200);
await send({ type: 'hello', version: 1 });
await built('main');
await plan();
