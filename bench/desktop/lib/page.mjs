// The main page, reached through the web engine's debugging port (the Chrome DevTools Protocol).
import { createRequire } from 'node:module';
import { waitFor } from './stats.mjs';

const require = createRequire(new URL('../../../ui/package.json', import.meta.url));
const { chromium } = require('playwright-core');

const MAIN_PAGE = 'tavelin://localhost/index.html';
const COMPLETED_TEXTS = ['打印任务已完成', 'Print task completed'];
const PRINT_NOW_ENABLED = '.action-buttons .btn-primary:not([disabled])';

async function listedTargets(port) {
  try {
    const answer = await fetch(`http://127.0.0.1:${port}/json/list`);
    return answer.ok ? await answer.json() : null;
  } catch {
    return null; // the engine is not listening yet
  }
}

// Waits for the main page to exist behind `port` and connects to it. The target list is polled
// over plain HTTP first, which costs the engine next to nothing, so that the connection does
// not slow the start being measured.
export async function connectToMainPage(port, limitMs) {
  await waitFor(
    'the main page to appear on the debugging port',
    async () => (await listedTargets(port))?.some((t) => t.type === 'page' && t.url === MAIN_PAGE),
    limitMs,
    20,
  );
  const browser = await chromium.connectOverCDP(`http://127.0.0.1:${port}`, { noDefaults: true });
  try {
    const page = await waitFor(
      'the main page in the connection',
      () => browser.contexts().flatMap((c) => c.pages()).find((p) => p.url() === MAIN_PAGE),
      limitMs,
    );
    return new MainPage(browser, page);
  } catch (error) {
    await browser.close();
    throw error;
  }
}

class MainPage {
  constructor(browser, page) {
    this.browser = browser;
    this.page = page;
  }

  // The wall-clock time (ms since the epoch) of the page's load event, once it has happened.
  loadEventAt(limitMs) {
    return waitFor(
      "the main page's load event",
      () =>
        this.page.evaluate(() => {
          const [navigation] = performance.getEntriesByType('navigation');
          return navigation?.loadEventStart > 0 ? performance.timeOrigin + navigation.loadEventStart : null;
        }),
      limitMs,
      50,
    );
  }

  // Waits until the page has listed the printers and the documents and chosen one of each: then
  // "Print Now" is enabled.
  async listed(limitMs) {
    await this.page.waitForSelector(PRINT_NOW_ENABLED, { timeout: limitMs });
  }

  // Presses "Print Now" once the page allows it and gives the milliseconds until the page says
  // the print completed, measured inside the page so that the connection's delays do not count.
  async printNow(limitMs) {
    await this.listed(limitMs);
    return this.page.evaluate(
      async ({ limitMs, completedTexts }) => {
        const status = () => document.querySelector('.status-bar')?.textContent ?? '';
        const started = performance.now();
        document.querySelector('.action-buttons .btn-primary').click();
        // The text may still be the previous run's "completed" until the page has re-rendered.
        let changed = false;
        while (performance.now() - started < limitMs) {
          const done = completedTexts.includes(status());
          if (!done) changed = true;
          else if (changed) return performance.now() - started;
          await new Promise((resolve) => setTimeout(resolve, 2));
        }
        throw new Error(`the print did not complete; the page says: ${status()}`);
      },
      { limitMs, completedTexts: COMPLETED_TEXTS },
    );
  }

  // Leaves the page as it is; only the connection ends.
  disconnect() {
    return this.browser.close();
  }
}
