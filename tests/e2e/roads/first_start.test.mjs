// The first start on a fresh account: the page's language follows the browser's, the printers of
// the print system and the nozzle page are offered and previewed, and the page's language is
// stored for the native side. All it keeps, the web engine's profile too, is in its data folder.
import test from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readdirSync } from 'node:fs';
import { NOZZLE_PAGE, waitFor, withDesktop } from '../desktop.mjs';
import { documentChoice, listedPrinters, optionsOf, previewInk } from '../main_page.mjs';

const desktop = withDesktop(test, (d) => {
  d.cups.addQueue('working');
  d.cups.addQueue('failing', 'fail');
}, { lang: 'zh_CN.UTF-8' });

const cases = [
  { lang: 'zh_CN.UTF-8', stored: 'zh', heading: '选择打印机', document: '选择打印文档' },
  { lang: 'en_US.UTF-8', stored: 'en', heading: 'Select Printer', document: 'Select Document' },
];

for (const c of cases) {
  test(`first start with the browser language ${c.lang}`, async () => {
    const d = desktop();
    // Each case is a first start: no store and no page storage from an earlier case.
    const { rmSync } = await import('node:fs');
    rmSync(d.dataFolder, { recursive: true, force: true });
    assert.equal(existsSync(d.storeFile), false);

    const program = d.launch([], { LANG: c.lang });
    try {
      const page = await d.page();
      await waitFor('the heading', async () => (await page.locator('.panel-title').textContent()) === c.heading);
      assert.equal(await page.locator('.document-selector label').textContent(), c.document);
      const printers = await listedPrinters(page, ['working', 'failing']);
      assert.deepEqual([...printers].sort(), ['failing', 'working']);
      assert.deepEqual(await optionsOf(documentChoice(page)), [NOZZLE_PAGE]);
      await waitFor('the nozzle page in the preview', async () => (await previewInk(page)) > 0.01);
      await waitFor(`the language "${c.stored}" stored`, () => d.store().language === c.stored);
    } finally {
      await d.stopProgram(program);
    }
    assert.deepEqual(readdirSync(d.dataHome), ['com.morvek.tavelin'], 'what the first start left in the data home');
    assert.deepEqual(readdirSync(d.home), [], 'what the first start left in the home folder');
  });
}
