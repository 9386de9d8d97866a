// What reaches the program from a page or from disk that it must not trust: a corrupt store at
// start, malformed and forbidden commands, a printer name made to break a command line, and a
// schedule whose document lies outside "resources".
import test from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { BUILD, NOZZLE_PAGE, invoke, waitFor, withDesktop } from '../desktop.mjs';
import { listedPrinters } from '../main_page.mjs';

process.env.TZ = 'UTC';
const desktop = withDesktop(test, (d) => d.cups.addQueue('working'), { lang: 'zh_CN.UTF-8' });
const CORRUPT = '{"language": "en", "last_print_time": ';
const nozzlePath = join(BUILD, 'resources', NOZZLE_PAGE);

const rejected = [
  { what: 'a number for a text', name: 'print_pdf_async', args: { path: 5, printer: 'working' },
    error: /^invalid args `path` for command `print_pdf_async`: invalid type: .*, expected a string$/ },
  { what: 'a missing argument', name: 'set_language', args: {},
    error: /^invalid args `lang` for command `set_language`: command set_language missing required key lang$/ },
  { what: 'a text for the weekdays', name: 'start_scheduler',
    args: { printer: 'working', document: NOZZLE_PAGE, printTime: '10:00', weekdays: 'mon' },
    error: /^invalid args `weekdays` for command `start_scheduler`: invalid type: .*, expected a sequence$/ },
  { what: 'an unknown command', name: 'format_disk', args: {}, error: /^Command format_disk not found$/ },
  { what: 'start with login from the main page', name: 'plugin:autostart|enable', args: {},
    error: /^Command plugin:autostart\|enable not allowed by ACL$/ },
  { what: "a module the pages are never granted", name: 'plugin:shell|execute', args: { program: 'sh' },
    error: /^Command plugin:shell\|execute not allowed by ACL$/ },
];

test('untrusted input', async (t) => {
  const d = desktop();
  mkdirSync(d.dataFolder, { recursive: true });
  writeFileSync(d.storeFile, CORRUPT);
  const program = d.launch();
  const page = await d.page();

  await t.test('a corrupt store is moved aside whole and the program carries on', async () => {
    const aside = readdirSync(d.dataFolder).filter((f) => f.startsWith('app-data.json.corrupt-'));
    assert.equal(aside.length, 1);
    assert.equal(readFileSync(join(d.dataFolder, aside[0]), 'utf8'), CORRUPT);
    assert.match(program.output, /\[Store\]/);
    await listedPrinters(page, ['working']);
    // The page's language reaches a new, readable store.
    await waitFor('a new store with the language', () => d.store().language === 'zh');
  });

  await t.test('malformed and forbidden commands are answered with the rejection and change nothing', async () => {
    const before = readFileSync(d.storeFile, 'utf8');
    for (const c of rejected) {
      const answer = await invoke(page, c.name, c.args);
      assert.equal(answer.ok, false, c.what);
      assert.match(answer.error, c.error, c.what);
    }
    assert.equal(existsSync(d.autostartEntry), false);
    assert.equal(readFileSync(d.storeFile, 'utf8'), before);
    assert.equal(d.cups.printed('working').length, 0);
    const still = await invoke(page, 'list_printers');
    assert.equal(still.ok, true);
    assert.match(still.value, /working/);
  });

  await t.test('a printer name with quotes, blanks and a command reaches the print system as one name', async () => {
    const witness = join(d.root, 'witness');
    const printer = `it's a "printer"; touch ${witness} #`;
    const answer = await invoke(page, 'print_pdf_async', { path: nozzlePath, printer });
    assert.equal(answer.ok, true);
    assert.match(answer.value, /^打印任务已启动 \(PID: \d+\)$/);
    // The engine refuses a printer that CUPS does not know.
    const failed = await d.notifications.waitFor(/^打印任务失败/);
    assert.equal(failed.body, '打印任务失败，退出码: 3');
    assert.equal(existsSync(witness), false);
    assert.equal(d.cups.printed('working').length, 0);
  });

  await t.test('a schedule naming a document outside "resources" prints nothing', async () => {
    const now = new Date();
    const p2 = (n) => String(n).padStart(2, '0');
    const answer = await invoke(page, 'start_scheduler', {
      printer: 'working', document: '../sm.exe',
      printTime: `${p2(now.getUTCHours())}:${p2(now.getUTCMinutes())}`,
      weekdays: [0, 1, 2, 3, 4, 5, 6].map((i) => i === (now.getUTCDay() + 6) % 7),
    });
    assert.equal(answer.ok, true);
    const line = `[Scheduler] 定时打印失败: 打印文件不存在: ${join(BUILD, 'resources')}/../sm.exe`;
    await waitFor(() => `the refusal on standard error in:\n${program.output}`, () => program.output.includes(line));
    assert.equal(d.cups.printed('working').length, 0);
    assert.deepEqual(d.cups.waitingJobs('working'), []);
    assert.equal(await invoke(page, 'stop_scheduler').then((a) => a.ok), true);
  });

  await d.stopProgram(program);
});
