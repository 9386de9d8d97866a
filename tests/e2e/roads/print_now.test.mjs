// Print Now on real queues: what arrives at the printer, what the page, the store and the
// notifications say, for a working, a stopped and a failing queue.
import test from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { BUILD, NOZZLE_PAGE, waitFor, withDesktop } from '../desktop.mjs';
import { lastPrintLine, localTime, printOn, waitForStatus } from '../main_page.mjs';

process.env.TZ = 'UTC';
const desktop = withDesktop(test, (d) => {
  d.cups.addQueue('working');
  d.cups.addQueue('failing', 'fail');
  d.cups.addQueue('stopped');
  d.cups.stopQueue('stopped');
}, { lang: 'zh_CN.UTF-8' });
const nozzlePage = () => readFileSync(join(BUILD, 'resources', NOZZLE_PAGE));

test('Print Now from the main page', async (t) => {
  const d = desktop();
  // A job on a stopped queue is left there when the engine's wait ends; a short wait keeps the
  // road short.
  const program = d.launch([], { TAVELIN_ENGINE_TIMEOUT_SECONDS: '3' });
  const page = await d.page();
  const bodies = () => d.notifications.received.map((n) => n.body);

  await t.test('on the working queue the nozzle page arrives whole and every witness agrees', async () => {
    const asked = Date.now();
    await printOn(page, 'working');
    await waitForStatus(page, '打印任务已完成');
    const told = Date.now();
    const printed = d.cups.printed('working');
    assert.equal(printed.length, 1);
    assert.ok(readFileSync(printed[0]).equals(nozzlePage()), 'the printed bytes are the nozzle page');

    const store = d.store();
    assert.equal(store.last_print_printer, 'working');
    // Millisecond times of the program's clock and ours, the same clock here.
    assert.ok(store.last_print_time >= asked && store.last_print_time <= told,
      `the print time ${store.last_print_time} is between the click (${asked}) and the status (${told})`);
    await waitFor('the last-print line', async () => (await lastPrintLine(page).textContent()) ===
      `上次成功打印：working，${localTime(store.last_print_time)}`);
    await d.notifications.waitFor('打印任务已完成');
    assert.deepEqual(bodies().filter((b) => b === '打印任务已完成'), ['打印任务已完成']);
    assert.match(program.output, /\[Printer\]/);
  });

  await t.test('on a stopped queue the job waits and prints once the queue is started', async () => {
    await printOn(page, 'stopped');
    await waitFor('the job waiting in the queue', () => d.cups.waitingJobs('stopped').length === 1);
    assert.deepEqual(d.cups.printed('stopped'), []);
    // The engine's wait ends with the job still queued and no error: the program counts it done.
    await waitFor('the second completion', () => bodies().filter((b) => b === '打印任务已完成').length === 2);
    assert.deepEqual(d.cups.waitingJobs('stopped').length, 1);
    d.cups.startQueue('stopped');
    await waitFor('the held job printed', () => d.cups.printed('stopped').length === 1);
    assert.ok(readFileSync(d.cups.printed('stopped')[0]).equals(nozzlePage()));
  });

  await t.test('on the failing queue the failure is notified with its code and nothing is recorded', async () => {
    const before = d.store();
    await printOn(page, 'failing');
    const failure = await d.notifications.waitFor(/^打印任务失败，退出码: \d+$/);
    assert.equal(failure.body, '打印任务失败，退出码: 4');
    assert.deepEqual(d.store().last_print_printer, before.last_print_printer);
    assert.equal(d.store().last_print_time, before.last_print_time);
    assert.deepEqual(d.cups.printed('failing'), []);
    assert.equal(bodies().filter((b) => b === '打印任务已完成').length, 2);
  });

  await d.stopProgram(program);
});
