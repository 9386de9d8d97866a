import test from 'node:test';
import assert from 'node:assert/strict';
import { deferred } from './broker.js';
import { eventually, openMainPage, openWorld, statusOf, withBrowser } from './harness.js';

const browser = withBrowser(test);
const json = (v) => JSON.stringify(v);
const printerSelect = (page) => page.locator('.printer-select select');
const optionTexts = (page) => page.locator('.printer-select option').allTextContents();
const printButton = (page) => page.locator('.action-buttons .btn-primary').first();
const refresh = (page) => page.getByText('Refresh Printer List').click();

function assertStatus(status, expected) {
  if (expected instanceof RegExp) assert.match(status, expected);
  else assert.equal(status, expected);
}

/**
 * Settles a held answer and waits until it has reached the page and the page has rendered it, so
 * that the next one is released after it however slow the machine.
 */
async function release(world, page, held, value, cmd) {
  held.resolve(value);
  await eventually(async () => world.broker.answered.includes(cmd), `answer to ${cmd}`);
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 50))));
}

/** A world whose main page the test opens itself, after holding back the answers it wants to order. */
async function inWorld(body) {
  const world = await openWorld(browser(), { locale: 'en-US' });
  try {
    await body(world);
  } finally {
    await world.close();
  }
}

async function withMain(options, body) {
  const { world, page } = await openMainPage(browser(), options);
  try {
    await body({ world, page, broker: world.broker });
  } finally {
    await world.close();
  }
}

test('the first printer list answer decides list, choice and status', async (t) => {
  const cases = [
    {
      name: 'no printers',
      answer: '[]',
      options: [],
      chosen: null,
      status: 'No printer detected. Please make sure the printer is connected.',
    },
    {
      name: 'virtual printers listed first',
      answer: json([{ Name: 'Microsoft Print to PDF' }, { Name: 'Laser' }, { Name: 'Inkjet' }]),
      options: ['Laser', 'Inkjet', 'Microsoft Print to PDF'],
      chosen: 'Laser',
      status: 'Loaded 3 printer(s)',
    },
    {
      name: 'only virtual printers',
      answer: json([{ Name: 'OneNote (Desktop)' }, { Name: 'Microsoft Print to PDF' }]),
      options: ['OneNote (Desktop)', 'Microsoft Print to PDF'],
      chosen: 'OneNote (Desktop)',
      status: 'Loaded 2 printer(s)',
    },
    {
      name: 'names under name and printer_name, nameless entries dropped',
      answer: json([{ name: 'Lower' }, { id: 3 }, { printer_name: 'Snake' }]),
      options: ['Lower', 'Snake'],
      chosen: 'Lower',
      status: 'Loaded 2 printer(s)',
    },
    {
      name: 'a failing command',
      answer: () => {
        throw 'Failed to enumerate printers via Win32 API';
      },
      options: [],
      chosen: null,
      status: 'Failed to get printer list: Failed to enumerate printers via Win32 API',
    },
    {
      name: 'an entry that cannot be read',
      answer: '[null]',
      options: [],
      chosen: null,
      status: /^Failed to get printer list: TypeError: /,
    },
  ];
  for (const c of cases) {
    await t.test(c.name, () =>
      withMain({ setup: (b) => b.on('list_printers', typeof c.answer === 'function' ? c.answer : () => c.answer) }, async ({ page, broker }) => {
        assert.deepEqual(await optionTexts(page), c.options);
        if (c.chosen) assert.equal(await printerSelect(page).inputValue(), c.chosen);
        else {
          assert.equal(await page.locator('.printer-select .no-printer').textContent(), 'No printer detected');
          assert.equal(await printButton(page).isDisabled(), true);
        }
        assertStatus(await statusOf(page), c.status);

        // Whatever the first answer was, the refresh button reads the list anew.
        broker.on('list_printers', () => json([{ Name: 'Office Inkjet' }]));
        await refresh(page);
        await eventually(async () => (await statusOf(page)) === 'Loaded 1 printer(s)', 'refreshed status');
        assert.deepEqual(await optionTexts(page), ['Office Inkjet']);
        assert.equal(await printButton(page).isDisabled(), false);
      }),
    );
  }
});

test('a failed refresh keeps the list and the choice; the next refresh reads the list', async (t) => {
  const cases = [
    { name: 'an empty answer', answer: () => '', status: 'Printer API returned empty data' },
    { name: 'an answer not a list', answer: () => '{}', status: 'Printer data format error' },
    {
      name: 'a failing command',
      answer: () => {
        throw 'Failed to enumerate printers via CUPS';
      },
      status: 'Failed to get printer list: Failed to enumerate printers via CUPS',
    },
    { name: 'an entry that cannot be read', answer: () => '[null]', status: /^Failed to get printer list: TypeError: / },
  ];
  for (const c of cases) {
    await t.test(c.name, () =>
      withMain({}, async ({ page, broker }) => {
        broker.on('list_printers', () => json([{ Name: 'A' }, { Name: 'B' }]));
        await refresh(page);
        await printerSelect(page).selectOption('B');
        broker.on('list_printers', c.answer);
        await refresh(page);
        await eventually(async () => !/^Loaded/.test(await statusOf(page)), 'failure status');
        assertStatus(await statusOf(page), c.status);
        assert.deepEqual(await optionTexts(page), ['A', 'B']);
        assert.equal(await printerSelect(page).inputValue(), 'B');

        broker.on('list_printers', () => json([{ Name: 'A' }, { Name: 'B' }, { Name: 'C' }]));
        await refresh(page);
        await eventually(async () => (await statusOf(page)) === 'Loaded 3 printer(s)', 'refreshed status');
        assert.deepEqual(await optionTexts(page), ['A', 'B', 'C']);
        assert.equal(await printerSelect(page).inputValue(), 'B');
      }),
    );
  }
});

test('a chosen virtual printer stays chosen after a refresh although real ones exist', () =>
  withMain(
    { setup: (b) => b.on('list_printers', () => json([{ Name: 'Real' }, { Name: 'Microsoft Print to PDF' }])) },
    async ({ page }) => {
      await printerSelect(page).selectOption('Microsoft Print to PDF');
      await page.getByText('Refresh Printer List').click();
      await eventually(async () => (await statusOf(page)) === 'Loaded 2 printer(s)', 'refresh');
      assert.equal(await printerSelect(page).inputValue(), 'Microsoft Print to PDF');
    },
  ));

test('stored schedule and printer list arriving in either order', async (t) => {
  const storedSchedule = {
    printer: 'Old Printer',
    document: 'Inkjet Printer Nozzle Test Page.pdf',
    print_time: '10:00',
    weekdays: [true, false, true, false, false, false, false],
    is_active: true,
  };

  for (const listFirst of [false, true]) {
    await t.test(listFirst ? 'list first: the stored printer stays and nothing is sent' : 'schedule first: the list replaces the printer and the live sync sends it', async () => {
      const list = deferred();
      const schedule = deferred();
      const world = await openWorld(browser(), { locale: 'en-US' });
      try {
        world.broker.on('list_printers', () => list.promise);
        world.broker.on('get_scheduler_config', () => schedule.promise);
        const page = await world.openPage('main');
        const settle = (d, value, cmd) => release(world, page, d, value, cmd);
        const listAnswer = json([{ Name: 'Microsoft Print to PDF' }, { Name: 'New Printer' }]);
        if (listFirst) {
          await settle(list, listAnswer, 'list_printers');
          await settle(schedule, storedSchedule, 'get_scheduler_config');
        } else {
          await settle(schedule, storedSchedule, 'get_scheduler_config');
          await settle(list, listAnswer, 'list_printers');
        }
        await page.waitForSelector('#loading-screen', { state: 'detached' });
        const expected = listFirst ? 'Old Printer' : 'New Printer';
        await eventually(
          async () => (await page.locator('.next-print-info').textContent()) === `Next print: 10:00 (${expected})`,
          'next print line',
        );
        // The list shows the printer that printing and the schedule will use.
        assert.equal(await printerSelect(page).inputValue(), expected);
        assert.deepEqual(
          await optionTexts(page),
          listFirst ? ['Old Printer', 'New Printer', 'Microsoft Print to PDF'] : ['New Printer', 'Microsoft Print to PDF'],
        );
        // What the live sync sends, it has sent a moment after its first.
        if (!listFirst) await eventually(() => world.broker.callsOf('update_scheduler_config').length > 0, 'the live sync');
        await new Promise((r) => setTimeout(r, 200));
        const updates = world.broker.callsOf('update_scheduler_config');
        if (listFirst) assert.equal(updates.length, 0);
        else {
          assert.equal(updates.length, 1);
          assert.deepEqual(updates[0].args, {
            printer: 'New Printer',
            document: storedSchedule.document,
            printTime: '10:00',
            weekdays: storedSchedule.weekdays,
          });
        }
      } finally {
        await world.close();
      }
    });
  }
});

test('a running schedule whose printer and document are gone is sent once, after every start-up load', () =>
  inWorld(async (world) => {
    const held = {};
    for (const cmd of ['get_scheduler_config', 'list_printers', 'list_resources', 'get_last_print_info']) {
      held[cmd] = deferred();
      world.broker.on(cmd, () => held[cmd].promise);
    }
    const page = await world.openPage('main');
    const answer = (cmd, value) => release(world, page, held[cmd], value, cmd);
    const updates = () => world.broker.callsOf('update_scheduler_config').map((c) => c.args);
    const weekdays = [true, false, true, false, false, false, false];
    await answer('get_scheduler_config', {
      printer: 'Old Printer',
      document: 'Gone.pdf',
      print_time: '10:00',
      weekdays,
      is_active: true,
    });
    await answer('list_printers', json([{ Name: 'New Printer' }]));
    await answer('list_resources', ['Inkjet Printer Nozzle Test Page.pdf']);
    await new Promise((r) => setTimeout(r, 200));
    assert.deepEqual(updates(), [], 'nothing is sent while a start-up load is outstanding');

    await answer('get_last_print_info', null);
    await page.waitForSelector('#loading-screen', { state: 'detached' });
    await eventually(() => updates().length > 0, 'the schedule sent');
    await new Promise((r) => setTimeout(r, 200));
    assert.deepEqual(updates(), [
      { printer: 'New Printer', document: 'Inkjet Printer Nozzle Test Page.pdf', printTime: '10:00', weekdays },
    ]);
  }));

test('a failed document listing after a good printer listing shows its own failure', () =>
  inWorld(async (world) => {
    const documents = deferred();
    world.broker.on('list_resources', () => documents.promise);
    const page = await world.openPage('main');
    await eventually(async () => (await statusOf(page)) === 'Loaded 1 printer(s)', 'printer status');
    documents.reject('Cannot get parent directory');
    await page.waitForSelector('#loading-screen', { state: 'detached' });
    assert.equal(await statusOf(page), 'Failed to load file list: Cannot get parent directory');
    assert.equal(await page.locator('.document-selector .no-printer').textContent(), 'No PDF files found');
  }));

test('a stored choice missing from its list is the chosen entry, and is what Print Now uses', async () => {
  const world = await openWorld(browser(), { locale: 'en-US' });
  try {
    const schedule = deferred();
    world.broker.on('list_printers', () => '[]');
    world.broker.on('list_resources', () => ['Inkjet Printer Nozzle Test Page.pdf']);
    world.broker.on('get_scheduler_config', () => schedule.promise);
    const page = await world.openPage('main');
    await eventually(
      () => ['list_printers', 'list_resources'].every((c) => world.broker.answered.includes(c)),
      'the lists',
    );
    schedule.resolve({
      printer: 'Old Printer',
      document: 'Gone.pdf',
      print_time: '10:00',
      weekdays: [true, false, false, false, false, false, false],
      is_active: false,
    });
    await page.waitForSelector('#loading-screen', { state: 'detached' });
    assert.deepEqual(await optionTexts(page), ['Old Printer']);
    assert.equal(await printerSelect(page).inputValue(), 'Old Printer');
    const documentSelect = page.locator('.document-selector select');
    assert.deepEqual(await documentSelect.locator('option').allTextContents(), [
      'Gone.pdf',
      'Inkjet Printer Nozzle Test Page.pdf',
    ]);
    assert.equal(await documentSelect.inputValue(), 'Gone.pdf');

    await page.locator('.action-buttons .btn').first().click();
    await eventually(() => world.broker.callsOf('print_pdf_async').length === 1, 'print');
    assert.deepEqual(world.broker.callsOf('print_pdf_async')[0].args, {
      path: '/opt/tavelin/resources/Gone.pdf',
      printer: 'Old Printer',
    });

    // Another choice from the list leaves the missing entry behind.
    await documentSelect.selectOption('Inkjet Printer Nozzle Test Page.pdf');
    assert.deepEqual(await documentSelect.locator('option').allTextContents(), [
      'Inkjet Printer Nozzle Test Page.pdf',
    ]);
  } finally {
    await world.close();
  }
});
