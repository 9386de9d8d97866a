// Takes the README's screenshots from the real program: the built program on a private desktop
// (tests/e2e/desktop.mjs) with two test queues, its main page and its settings window, in
// English, saved as small palette PNGs in docs/. Run: node scripts/take-screenshots.mjs
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { Desktop, waitFor } from '../tests/e2e/desktop.mjs';
import { listedPrinters, previewInk } from '../tests/e2e/main_page.mjs';

const docs = fileURLToPath(new URL('../docs/', import.meta.url));

// Fewer colours keep the committed images small; the pages are flat enough not to show it.
function shrink(file) {
  execFileSync('/usr/bin/python3', ['-c', `
import sys
from PIL import Image
image = Image.open(sys.argv[1]).convert('RGB')
image.quantize(colors=64, method=Image.Quantize.MEDIANCUT).save(sys.argv[1], optimize=True)
`, file]);
}

const desktop = await Desktop.start({ lang: 'en_US.UTF-8' });
try {
  desktop.cups.addQueue('Office_Inkjet');
  desktop.cups.addQueue('Tavelin_PDF');
  desktop.launch();
  const main = await desktop.page();
  await listedPrinters(main, ['Office_Inkjet', 'Tavelin_PDF']);
  await main.locator('.printer-select select').selectOption('Office_Inkjet');
  await waitFor('the preview', async () => (await previewInk(main)) > 0.01, 30000);
  await main.screenshot({ path: `${docs}main-page.png` });
  await main.locator('.btn-settings').click();
  const settings = await desktop.page('settings.html');
  await waitFor('the settings window', async () => (await settings.locator('h2').textContent()) === 'Settings');
  await settings.screenshot({ path: `${docs}settings-window.png` });
  for (const f of ['main-page.png', 'settings-window.png']) shrink(`${docs}${f}`);
} finally {
  await desktop.stop();
}
