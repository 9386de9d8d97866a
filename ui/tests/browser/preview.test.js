import test from 'node:test';
import assert from 'node:assert/strict';
import {
  eventually,
  NOZZLE_PAGE,
  openMainPage,
  openWorld,
  SECOND_DOCUMENT,
  withBrowser,
} from './harness.js';

const browser = withBrowser(test);

/** Each laid-out page of the preview: its box width, the card's width, and how much is inked. */
function previewPages(page) {
  return page.evaluate(() => {
    const container = document.querySelector('.pdf-preview-container');
    return [...document.querySelectorAll('.pdf-preview-root img')].map((img) => {
      const width = img.parentElement.getBoundingClientRect().width;
      const cardWidth = container.clientWidth;
      if (!img.complete || img.naturalWidth === 0) return { width, cardWidth, inked: 0, green: 0 };
      const canvas = document.createElement('canvas');
      canvas.width = img.naturalWidth;
      canvas.height = img.naturalHeight;
      const ctx = canvas.getContext('2d');
      ctx.drawImage(img, 0, 0);
      const data = ctx.getImageData(0, 0, canvas.width, canvas.height).data;
      let inked = 0;
      let green = 0;
      for (let i = 0; i < data.length; i += 4) {
        if (data[i] < 200 || data[i + 1] < 200 || data[i + 2] < 200) inked++;
        if (data[i + 1] > 120 && data[i] < 60 && data[i + 2] < 120) green++;
      }
      const pixels = data.length / 4;
      return {
        width,
        cardWidth,
        inked: inked / pixels,
        green: green / pixels,
      };
    });
  });
}

const countOf = (requests, suffix) => requests.filter((r) => r.endsWith(suffix)).length;

test('the nozzle page shows its pages at the card width, and no request leaves the origin', async () => {
  const { world, page } = await openMainPage(browser(), {
    setup: (b) => b.on('list_resources', () => [NOZZLE_PAGE, SECOND_DOCUMENT]),
  });
  try {
    await eventually(async () => (await previewPages(page)).length === 2, 'two rendered pages');
    await eventually(async () => (await previewPages(page)).every((p) => p.inked > 0.05), 'inked pages');
    for (const p of await previewPages(page)) {
      assert.ok(p.width > p.cardWidth * 0.85 && p.width <= p.cardWidth, `${p.width} of ${p.cardWidth}`);
    }
    assert.ok(world.server.requests.includes('/resources/Inkjet%20Printer%20Nozzle%20Test%20Page.pdf'));
    assert.equal(countOf(world.server.requests, '.wasm'), 1);

    await page.locator('.document-selector select').selectOption(SECOND_DOCUMENT);
    await eventually(async () => {
      const pages = await previewPages(page);
      return pages.length === 1 && pages[0].green > 0.05;
    }, 'the second document', 20000);
    const [shown] = await previewPages(page);
    assert.ok(shown.width > shown.cardWidth * 0.85, 'second document at the card width');
    assert.equal(countOf(world.server.requests, '.wasm'), 1, 'the engine was not loaded again');
    assert.deepEqual(world.foreignRequests, []);
  } finally {
    await world.close();
  }
});

test('an engine module that cannot be read leaves the loading text, and nothing is fetched elsewhere', async () => {
  const world = await openWorld(browser(), { locale: 'en-US' });
  try {
    await world.context.route('**/*.wasm', (route) => route.abort());
    const page = await world.openPage('main');
    await page.waitForSelector('#loading-screen', { state: 'detached' });
    await new Promise((r) => setTimeout(r, 1000));
    assert.equal(
      await page.locator('.pdf-preview-container .loading').textContent(),
      'Loading PDF engine...',
    );
    assert.deepEqual(world.foreignRequests, []);
  } finally {
    await world.close();
  }
});

test('an engine module that could not be read is read again for the next document', async () => {
  const world = await openWorld(browser(), { locale: 'en-US' });
  try {
    world.broker.on('list_resources', () => [NOZZLE_PAGE, SECOND_DOCUMENT]);
    let reads = 0;
    await world.context.route('**/*.wasm', (route) => (reads++ === 0 ? route.abort() : route.continue()));
    const page = await world.openPage('main');
    await page.waitForSelector('#loading-screen', { state: 'detached' });
    await eventually(
      () => world.consoleLines.some((l) => l.text.startsWith('Failed to load the PDF engine:')),
      'the failed read',
    );
    assert.equal(await page.locator('.pdf-preview-container .loading').textContent(), 'Loading PDF engine...');

    await page.locator('.document-selector select').selectOption(SECOND_DOCUMENT);
    await eventually(async () => {
      const pages = await previewPages(page);
      return pages.length === 1 && pages[0].green > 0.05;
    }, 'the second document', 20000);
    assert.equal(reads, 2);
  } finally {
    await world.close();
  }
});

test('screenshots of both pages in both languages', async (t) => {
  for (const lang of ['zh', 'en']) {
    await t.test(lang, async () => {
      const world = await openWorld(browser(), { storage: { language: lang } });
      try {
        world.broker.on('get_last_print_info', () => [Date.UTC(2025, 2, 4, 2, 0, 12), 'Office Inkjet']);
        const main = await world.openPage('main');
        await main.waitForSelector('#loading-screen', { state: 'detached' });
        await eventually(async () => (await previewPages(main)).some((p) => p.inked > 0.05), 'preview');
        await world.screenshot(main, `main-${lang}`);
        const settings = await world.openPage('settings');
        await settings.setViewportSize({ width: 500, height: 420 });
        await settings.waitForSelector('.settings-window');
        await world.screenshot(settings, `settings-${lang}`);
        const title = lang === 'zh' ? '选择打印机' : 'Select Printer';
        assert.equal(await main.locator('.panel-title').textContent(), title);
      } finally {
        await world.close();
      }
    });
  }
});
