// The real program on a private desktop (desktop.mjs), its pages driven through the web engine's
// debugging port.
import { after, afterEach, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, statSync } from 'node:fs';
import { connect } from 'node:net';

import { Desktop, childrenOf, isAlive, waitFor } from './desktop.mjs';

const OWN_ORIGIN = 'tavelin://localhost';
const settingsOptions = { label: 'settings', url: 'settings.html', title: 'Settings', width: 500, height: 420,
  center: true, resizable: false, parent: 'main' };

// Each answer as [ok, value or error], so one evaluate gives a table to compare.
function invokeAll(page, calls) {
  return page.evaluate(async (list) => {
    const answers = [];
    for (const [cmd, args] of list) {
      try {
        answers.push([true, await window.__tavelin.invoke(cmd, args)]);
      } catch (error) {
        answers.push([false, String(error)]);
      }
    }
    return answers;
  }, calls);
}

function socketPath(session) {
  return `${session.runtime}/tavelin/instance.sock`;
}

// Whether a program accepts later starts: a socket file alone may be a crashed one's.
function listening(session) {
  return new Promise((done) => {
    const socket = connect(socketPath(session));
    socket.on('connect', () => { socket.destroy(); done(true); });
    socket.on('error', () => done(false));
  });
}

async function openSettings(session, main) {
  await main.evaluate((options) => window.__tavelin.invoke('plugin:webview|create_webview_window', { options }),
    settingsOptions);
  return session.page('settings.html');
}

describe('the desktop program', () => {
  let session;
  before(async () => { session = await Desktop.start(); });
  afterEach(async () => { await session?.stopPrograms(); });
  after(async () => { await session?.stop(); });

  test('serves both pages from its own origin, answers commands under the access check and shares local storage across windows and runs', { timeout: 600000 }, async () => {
    const run = session.launch();
    await session.connect();
    const context = session.browser.contexts()[0];
    const requests = [];
    context.on('request', (request) => requests.push(request.url()));
    const main = await session.page('index.html');
    await main.reload();
    await main.waitForFunction(() => window.__tavelin?.invoke);
    await main.waitForSelector('text=Select Printer');

    assert.deepEqual(await invokeAll(main, [
      ['get_scheduler_config', {}],
      ['plugin:window|get_all_windows', {}],
      ['plugin:autostart|is_enabled', {}],
      ['plugin:window|set_title', { label: 'main', value: 'x' }],
      ['no_such_command', {}],
    ]), [
      [true, { printer: '', document: '', print_time: '10:00', weekdays: [true, false, false, false, false, false, false], is_active: false }],
      [true, ['main']],
      [false, 'Command plugin:autostart|is_enabled not allowed by ACL'],
      [false, 'Command plugin:window|set_title not allowed by ACL'],
      [false, 'Command no_such_command not found'],
    ]);

    // What a broken or hostile page sends is dropped or refused with a line; the channel keeps
    // working, and no path reaches a file outside the compiled-in pages.
    const probe = await main.evaluate(async () => {
      window.__tavelinTransport.send('not json');
      window.__tavelinTransport.send(JSON.stringify({ cmd: 'get_scheduler_config' }));
      window.__tavelinTransport.send(JSON.stringify({ id: 9e9, cmd: 'x', args: 'y'.repeat(17 * 1024 * 1024) }));
      const read = (path) => new Promise((done) => {
        const request = new XMLHttpRequest();
        request.open('GET', path);
        request.onload = () => done(request.responseText.slice(0, 15));
        request.onerror = () => done('error');
        request.send();
      });
      return {
        traversal: await read('/..%2f..%2f..%2fetc%2fpasswd'),
        absolute: await read('/%2fetc%2fpasswd'),
        answer: (await window.__tavelin.invoke('plugin:window|get_all_windows', {}))[0],
      };
    });
    assert.deepEqual(probe, { traversal: '<!doctype html>', absolute: '<!doctype html>', answer: 'main' });
    assert.match(run.stderr, /dropped an unreadable request/);
    assert.match(run.stderr, /refused a request from "main": request too large: \d+ bytes/);

    const settings = await openSettings(session, main);
    const settingsAnswers = await invokeAll(settings, [
      ['plugin:autostart|is_enabled', {}],
      ['plugin:window|show', { label: 'main' }],
      ['plugin:window|get_all_windows', {}],
    ]);
    assert.deepEqual(settingsAnswers, [
      [true, false],
      [false, 'Command plugin:window|show not allowed by ACL'],
      [true, ['main', 'settings']],
    ]);

    // A write in one window reaches the other as a storage event.
    const seen = main.evaluate(() => new Promise((done) => {
      window.addEventListener('storage', (event) => { if (event.key === 'e2e-probe') done(event.newValue); });
    }));
    await settings.evaluate(() => localStorage.setItem('e2e-probe', 'written in settings'));
    assert.equal(await seen, 'written in settings');

    const offOrigin = requests.filter((url) => !url.startsWith(`${OWN_ORIGIN}/`) && !url.startsWith('blob:') && !url.startsWith('data:'));
    assert.deepEqual(offOrigin, []);
    assert.ok(requests.some((url) => url === `${OWN_ORIGIN}/settings.html`), 'the settings page was served');
    assert.ok(requests.some((url) => url.endsWith('.wasm')), 'the preview engine was served');

    // Survives the end of the program and comes back in a new run.
    await session.disconnect();
    await session.stopProgram(run);
    session.launch();
    await session.connect();
    const again = await session.page('index.html');
    assert.equal(await again.evaluate(() => localStorage.getItem('e2e-probe')), 'written in settings');
  });

  test('loads no web engine itself, waits with a hidden window until it is shown, and stays one program per user', { timeout: 600000 }, async () => {
    const first = session.launch(['--minimized']);
    await waitFor('the single-start socket', () => listening(session));
    assert.equal(session.hostOf(first), undefined, 'no window host before a window is shown');
    const maps = readFileSync(`/proc/${first.pid}/maps`, 'utf8');
    assert.doesNotMatch(maps, /WebEngine/);

    // Two starts at once: both hand over to the running program and end.
    const second = session.launch(['--minimized']);
    const third = session.launch();
    assert.deepEqual([await second.exited, await third.exited], [0, 0]);
    assert.ok(isAlive(first.pid));

    // The start without "--minimized" showed the main window.
    await session.connect();
    const main = await session.page('index.html');
    assert.deepEqual(await invokeAll(main, [['plugin:window|get_all_windows', {}]]), [[true, ['main']]]);
    const host = session.hostOf(first);
    assert.ok(host, 'a window host runs while the window is shown');
    await session.disconnect();

    // A host that dies takes its windows with it, not the program.
    process.kill(host, 'SIGKILL');
    await waitFor('the lost host to be noticed', () => first.stderr.includes('the window host is gone'));
    await new Promise((done) => setTimeout(done, 500));
    assert.ok(isAlive(first.pid), 'the program keeps running');
    assert.deepEqual(childrenOf(first.pid).filter((pid) => pid === host), []);

    // A later show brings a new window with a fresh page.
    const fourth = session.launch();
    assert.equal(await fourth.exited, 0);
    await session.connect();
    const rebuilt = await session.page('index.html');
    assert.deepEqual(await invokeAll(rebuilt, [['plugin:window|get_all_windows', {}]]), [[true, ['main']]]);
    assert.notEqual(session.hostOf(first), host);
  });

  test('two starts at the same moment leave one program, and a crashed one leaves no socket in the way', { timeout: 600000 }, async () => {
    const racing = [session.launch(['--minimized']), session.launch(['--minimized'])];
    const firstToEnd = await Promise.race(racing.map((run) => run.exited.then((code) => ({ run, code }))));
    assert.equal(firstToEnd.code, 0);
    const survivor = racing.find((run) => run !== firstToEnd.run);
    await waitFor('the survivor to listen', () => listening(session));
    await new Promise((done) => setTimeout(done, 500));
    assert.ok(isAlive(survivor.pid), 'one program runs');

    survivor.child.kill('SIGKILL');
    await survivor.exited;
    assert.ok(statSync(socketPath(session)).isSocket(), 'the crashed program left its socket');
    const next = session.launch(['--minimized']);
    await waitFor('the next start to listen', async () => !isAlive(next.pid) || listening(session));
    assert.ok(isAlive(next.pid), 'the next start runs');
  });
});
