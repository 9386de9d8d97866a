// Starting the program: in the background with "--minimized", where no window host runs until a
// window is asked for, and a second start, which hands over to the running program and leaves.
import test from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { waitFor, withDesktop } from '../desktop.mjs';

const desktop = withDesktop(test, () => {}, { lang: 'zh_CN.UTF-8' });

// The names of the program's child processes, from /proc.
function childNames(pid) {
  const names = [];
  for (const task of readdirSync(`/proc/${pid}/task`)) {
    const children = readFileSync(`/proc/${pid}/task/${task}/children`, 'utf8').split(' ').filter(Boolean);
    for (const child of children) {
      try { names.push(readFileSync(`/proc/${child}/comm`, 'utf8').trim()); } catch { /* ended */ }
    }
  }
  return names;
}

test('a background start, then a second start', async () => {
  const d = desktop();
  const first = d.launch(['--minimized']);
  const started = await d.notifications.waitFor('应用程序已在后台启动');
  assert.equal(started.summary, '塔维灵');
  assert.equal(childNames(first.pid).includes('tavelin-web'), false, 'no window host in the background');

  const second = d.launch([]);
  assert.equal(await second.exited, 0);
  // The running program shows its main window: its host starts and loads the main page.
  const page = await d.page();
  await waitFor('the main page', async () => (await page.locator('.panel-title').textContent()) === '选择打印机');
  assert.equal(childNames(first.pid).includes('tavelin-web'), true);
  assert.equal(d.notifications.received.filter((n) => n.body === '应用程序已在后台启动').length, 1);
  await d.stopProgram(first);
});
