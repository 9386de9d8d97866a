// A change the user asked for is made though its window goes before its turn comes, in the real
// program: the page's host lost, or "Quit" from the tray. What only reads is dropped then. The
// command thread is kept busy by the settings page's own first question, whether the program
// starts with the login, which reads an entry that is a FIFO here: the read waits until the test
// writes to it.
import { afterEach, beforeEach, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { closeSync, constants, mkdirSync, openSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

import { Desktop, NOZZLE_PAGE, PATIENCE_MS, isAlive, waitFor } from './desktop.mjs';

// How long the program waits at its end for the changes asked for.
const QUIT_WAIT_MS = 5000;
const ENTRY = '[Desktop Entry]\nType=Application\nName=Tavelin\nExec=tavelin --minimized\n';

const schedule = (printer) => ({
  printer, document: NOZZLE_PAGE, printTime: '07:30', weekdays: [false, false, true, false, false, false, false],
});

// What the program's thread `name` waits in, as the kernel names it.
function waitOf(pid, name) {
  for (const task of readdirSync(`/proc/${pid}/task`)) {
    try {
      if (readFileSync(`/proc/${pid}/task/${task}/comm`, 'utf8').trim() === name) {
        return readFileSync(`/proc/${pid}/task/${task}/wchan`, 'utf8').trim();
      }
    } catch {
      // the thread ended meanwhile
    }
  }
  return undefined;
}

// Whether anything waits to read the FIFO `path`: opening it to write without waiting fails when
// nothing does.
function hasReader(path) {
  try {
    closeSync(openSync(path, constants.O_WRONLY | constants.O_NONBLOCK));
    return true;
  } catch (error) {
    if (error.code === 'ENXIO') return false;
    throw error;
  }
}

// Sends a page request and leaves it: its answer may never come.
function send(page, name, args = {}) {
  return page.evaluate(([n, a]) => { window.__tavelin.invoke(n, a).catch(() => {}); }, [name, args]);
}

// Resolves once the window host has written to the program every request the page sent before:
// the host reads a page's texts in order, writes each request to the program before it reads the
// next, and answers a text without a command itself, so that answer comes after them.
async function passedOn(page) {
  const id = `passed-on-${Date.now()}`;
  await page.evaluate((probe) => {
    window.__passedOn = false;
    window.__tavelinTransport.onMessage((text) => {
      if (JSON.parse(text).id === probe) window.__passedOn = true;
    });
    window.__tavelinTransport.send(JSON.stringify({ id: probe }));
  }, id);
  await waitFor('the window host to pass the requests on', () => page.evaluate(() => window.__passedOn));
}

describe('a change asked for while the command thread is busy', () => {
  let session;
  let run;
  let main;
  let settings;

  // A desktop each: the tray of a program that ended may still be registered a while.
  beforeEach(async () => {
    session = await Desktop.start({ trayHost: 'status-notifier' });
  });
  afterEach(async () => { await session?.stop(); });

  // A program whose command thread waits on the login entry, asked by the settings page.
  async function busyProgram() {
    mkdirSync(dirname(session.autostartEntry), { recursive: true });
    execFileSync('rm', ['-f', session.autostartEntry]);
    execFileSync('mkfifo', [session.autostartEntry]);
    run = session.launch();
    await session.connect();
    main = await session.page('index.html');
    await waitFor('the main page to finish loading', async () => (await main.locator('#loading-screen').count()) === 0);
    await main.locator('.btn-settings').click();
    settings = await session.page('settings.html');
    await waitFor('the command thread to wait on the login entry', () => waitOf(run.pid, 'commands') === 'wait_for_partner');
  }

  // Lets the command thread's read of the login entry end.
  const release = () => writeFileSync(session.autostartEntry, ENTRY);

  test('the window host lost: the change is made, the read is dropped', { timeout: 600000 }, async () => {
    await busyProgram();
    await send(main, 'update_scheduler_config', schedule('Kept'));
    await send(settings, 'plugin:autostart|is_enabled');
    await passedOn(main);
    await passedOn(settings);
    await session.disconnect();
    process.kill(session.hostOf(run), 'SIGKILL');
    await waitFor('the program to see its host gone', () => run.stderr.includes('the window host is gone'));

    release();
    await waitFor('the change to be stored', () => session.store().scheduler_config?.printer === 'Kept')
      .catch(() => {});
    assert.deepEqual(session.store().scheduler_config,
      { printer: 'Kept', document: NOZZLE_PAGE, print_time: '07:30', weekdays: schedule().weekdays, is_active: false },
      'the change asked for before the host was lost');
    // Had the read run, it would wait on the entry again: a moment for a wrong read to show.
    await sleep(1000);
    assert.equal(hasReader(session.autostartEntry), false, 'a read of a page that was gone ran');
    assert.ok(isAlive(run.pid));
  });

  test('"Quit": the change is made before the program ends', { timeout: 600000 }, async () => {
    await busyProgram();
    await send(main, 'update_scheduler_config', schedule('Kept at quit'));
    await passedOn(main);
    const quit = (await session.tray.menuLabels()).at(-1);
    await session.disconnect();
    await session.tray.clickMenu(quit);
    // A moment for a wrong end to show.
    await sleep(1000);
    assert.ok(isAlive(run.pid), 'the program ended without the change');
    release();
    const exit = await Promise.race([run.exited, sleep(PATIENCE_MS).then(() => 'still running')]);
    assert.equal(exit, 0, run.stderr);
    assert.equal(session.store().scheduler_config?.printer, 'Kept at quit');
  });

  test('"Quit": a change that cannot be made holds the end up no longer than its bound', { timeout: 600000 }, async () => {
    await busyProgram();
    await send(main, 'update_scheduler_config', schedule('Never made'));
    await passedOn(main);
    const quit = (await session.tray.menuLabels()).at(-1);
    await session.disconnect();
    const asked = Date.now();
    await session.tray.clickMenu(quit);
    // The change is never made (nothing releases the read before it): only the bound ends the wait.
    const exit = await Promise.race([run.exited, sleep(PATIENCE_MS).then(() => 'still running')]);
    const took = Date.now() - asked;
    assert.equal(exit, 0, run.stderr);
    assert.ok(took >= QUIT_WAIT_MS - 500, `the program ended after ${took} ms, without waiting for the change`);
    assert.match(run.stderr, /the changes the pages asked for were not all made within 5000 ms/);
    assert.notEqual(session.store().scheduler_config?.printer, 'Never made');
  });
});
