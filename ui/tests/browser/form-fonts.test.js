// The form controls (buttons, weekday toggles, selects, switches) are written in the page's own
// font family: the browser's defaults give them the system's control font instead, which on a
// plain Linux desktop is a serif one beside the page's sans-serif text.
import test from 'node:test';
import assert from 'node:assert/strict';
import { openWorld, withBrowser } from './harness.js';

const browser = withBrowser(test);

/** The page's font family, and every form control written in another. */
function controlFonts(page) {
  return page.evaluate(() => {
    const family = getComputedStyle(document.documentElement).fontFamily;
    const controls = [...document.querySelectorAll('button, input, select, textarea')];
    const others = controls
      .map((el) => ({ control: `${el.tagName.toLowerCase()}.${el.className}`, family: getComputedStyle(el).fontFamily }))
      .filter((control) => control.family !== family);
    return { family, controls: controls.length, others };
  });
}

const PAGES = [
  { label: 'main', ready: (page) => page.waitForSelector('#loading-screen', { state: 'detached' }) },
  { label: 'settings', ready: (page) => page.waitForSelector('.settings-window select') },
];

test('form controls use the page\'s font family', async (t) => {
  for (const { label, ready } of PAGES) {
    await t.test(label, async () => {
      const world = await openWorld(browser(), { locale: 'en-US' });
      try {
        const page = await world.openPage(label);
        await ready(page);
        const fonts = await controlFonts(page);
        assert.match(fonts.family, /sans-serif/);
        assert.ok(fonts.controls > 0, 'the page has form controls');
        assert.deepEqual(fonts.others, []);
      } finally {
        await world.close();
      }
    });
  }
});
