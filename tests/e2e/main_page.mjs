// What the end-to-end roads read and do on the main page, by what the user sees of it.
import { waitFor } from './desktop.mjs';

export const statusOf = (page) => page.locator('.status-bar').textContent();
export const printerChoice = (page) => page.locator('.printer-select select');
export const documentChoice = (page) => page.locator('.document-selector select');
export const printButton = (page) => page.locator('.action-buttons .btn-primary').first();
export const lastPrintLine = (page) => page.locator('.last-print-info');

export const optionsOf = (select) => select.locator('option').allTextContents();

// The printers as the page lists them, once the list holds every one of `names`.
export function listedPrinters(page, names) {
  return waitFor(`the printers ${names.join(', ')} listed`, async () => {
    const listed = await optionsOf(printerChoice(page));
    return names.every((n) => listed.includes(n)) && listed;
  });
}

export async function printOn(page, printer) {
  await listedPrinters(page, [printer]);
  await printerChoice(page).selectOption(printer);
  await waitFor('an enabled print button', async () => !(await printButton(page).isDisabled()));
  await printButton(page).click();
}

export const waitForStatus = (page, text, timeoutMs) =>
  waitFor(`the status "${text}"`, async () => (await statusOf(page)) === text, timeoutMs);

// The page's own clock format: local date and time, seconds included.
export function localTime(ms) {
  const d = new Date(ms);
  const p = (n) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${p(d.getMonth() + 1)}-${p(d.getDate())} ${p(d.getHours())}:${p(d.getMinutes())}:${p(d.getSeconds())}`;
}

// How much of the first page the preview shows is inked: 0 until a rendered page is there.
export function previewInk(page) {
  return page.evaluate(() => {
    const img = document.querySelector('.pdf-preview-root img');
    if (!img || !img.complete || img.naturalWidth === 0) return 0;
    const canvas = document.createElement('canvas');
    canvas.width = img.naturalWidth;
    canvas.height = img.naturalHeight;
    const ctx = canvas.getContext('2d');
    ctx.drawImage(img, 0, 0);
    const data = ctx.getImageData(0, 0, canvas.width, canvas.height).data;
    let inked = 0;
    for (let i = 0; i < data.length; i += 4) {
      if (data[i] < 200 || data[i + 1] < 200 || data[i + 2] < 200) inked++;
    }
    return inked / (data.length / 4);
  });
}
