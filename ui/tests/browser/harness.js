// Starts Debian's Chromium, the loopback server and the mock native side for one test, and opens
// the pages in windows labelled as the program labels them.
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { Broker } from './broker.js';
import { startServer } from './server.js';
import { makePdf } from '../fixtures/pdf.js';

export const NOZZLE_PAGE = 'Inkjet Printer Nozzle Test Page.pdf';
export const SECOND_DOCUMENT = 'Colour Bars.pdf';

/** A stored schedule that runs: the nozzle page on "Office Inkjet", with `changes` on top. */
export const runningSchedule = (changes = {}) => ({
  printer: 'Office Inkjet',
  document: NOZZLE_PAGE,
  print_time: '10:00',
  weekdays: [true, false, false, false, false, false, false],
  is_active: true,
  ...changes,
});
export const BROWSER_HOME_PREFIX = 'tavelin-chromium-home-';
export const ARTIFACTS = fileURLToPath(new URL('../../artifacts/', import.meta.url));

const CHROMIUM_ARGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

// A zone without daylight saving, so that a wall-clock time has one fixed offset.
const TIME_ZONE = 'Asia/Shanghai';
const TIME_ZONE_OFFSET = '+08:00';

const PAGE_OF = { main: 'index.html', settings: 'settings.html' };

// Usually more than it takes from reading the page's time to stopping its clock.
const CLOCK_FREEZE_AHEAD_MS = 1000;

// How long a test waits for what the page is sure to do: far above any normal time, so that a
// machine however busy makes the suite slower, not red; only a page that never does it waits so
// long.
export const PATIENCE_MS = 120000;

// The mock transport: requests go to the test process through a binding, answers and events come
// back through __mockDeliver.
function installMockTransport() {
  const queue = [];
  window.__tavelinTransport = {
    send(text) {
      window.__mockSend(text);
    },
    onMessage(callback) {
      window.__mockDeliver = callback;
      queue.splice(0).forEach(callback);
    },
  };
  window.__mockDeliver = (text) => queue.push(text);
}

// Whatever profile it is given, Chromium keeps its crash reports, and the desktop settings library
// its cache, under the home folder: the browser gets a home of its own, gone when it closes.
function browserEnvironment(home) {
  const { XDG_CONFIG_HOME, XDG_CACHE_HOME, XDG_DATA_HOME, XDG_STATE_HOME, CHROME_CONFIG_HOME, ...rest } = process.env;
  return { ...rest, HOME: home };
}

export async function launchBrowser() {
  const home = mkdtempSync(join(tmpdir(), BROWSER_HOME_PREFIX));
  const removeHome = () => rmSync(home, { recursive: true, force: true, maxRetries: 5 });
  try {
    const browser = await chromium.launch({
      executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
      headless: true,
      args: CHROMIUM_ARGS,
      env: browserEnvironment(home),
    });
    browser.on('disconnected', removeHome);
    return browser;
  } catch (error) {
    removeHome();
    throw error;
  }
}

export const DOCUMENTS = {
  [NOZZLE_PAGE]: makePdf([
    [0.2, 0.45, 0.85],
    [0.9, 0.3, 0.25],
  ]),
  [SECOND_DOCUMENT]: makePdf([[0.1, 0.6, 0.3]]),
};

/**
 * One test's world: a fresh browser context (empty storage, fixed locale, time zone and clock), a
 * server and a broker. `time` is a local wall-clock time such as '2025-03-05T09:00:00'.
 */
export async function openWorld(browser, { locale = 'zh-CN', time = '2025-03-05T09:00:00', storage = {} } = {}) {
  const server = await startServer(DOCUMENTS);
  const broker = new Broker();
  const context = await browser.newContext({
    locale,
    timezoneId: TIME_ZONE,
    viewport: { width: 1100, height: 760 },
    storageState: {
      cookies: [],
      origins: [
        {
          origin: server.origin,
          localStorage: Object.entries(storage).map(([name, value]) => ({ name, value })),
        },
      ],
    },
  });
  const foreignRequests = [];
  await context.route(
    (url) => !url.href.startsWith(server.origin) && !['blob:', 'data:'].includes(url.protocol),
    (route) => {
      foreignRequests.push(route.request().url());
      return route.abort();
    },
  );
  context.setDefaultTimeout(PATIENCE_MS);
  await context.clock.install({ time: new Date(`${time}${TIME_ZONE_OFFSET}`) });
  await context.addInitScript(installMockTransport);
  const labels = new WeakMap();
  await context.exposeBinding('__mockSend', (source, text) =>
    broker.handle(labels.get(source.page), text),
  );

  const consoleLines = [];
  const pageErrors = []; // uncaught errors and unhandled rejections, by window

  async function openPage(label) {
    const page = await context.newPage();
    labels.set(page, label);
    broker.windows.set(label, page);
    page.on('console', (msg) => consoleLines.push({ label, type: msg.type(), text: msg.text() }));
    page.on('pageerror', (error) => pageErrors.push({ label, message: error.message }));
    page.on('close', () => broker.windows.delete(label));
    await page.goto(`${server.origin}/${PAGE_OF[label]}`);
    return page;
  }
  // A window the page opened may still be loading when the test ends; its tests look at its
  // content, so a load cut short by the closing world is no failure.
  broker.openWindow = (label, options) => {
    broker.lastWindowOptions = options;
    return openPage(label).catch(() => null);
  };

  return {
    broker,
    server,
    context,
    foreignRequests,
    consoleLines,
    pageErrors,
    openPage,
    async screenshot(page, name) {
      mkdirSync(ARTIFACTS, { recursive: true });
      await page.screenshot({ path: `${ARTIFACTS}${name}.png` });
    },
    async close() {
      await context.close();
      await server.close();
    },
  };
}

/** Waits until `predicate` holds, polling; fails with `what` after `timeoutMs`. */
export async function eventually(predicate, what, timeoutMs = PATIENCE_MS) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    if (await predicate()) return;
    if (Date.now() > end) throw new Error(`Timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 25));
  }
}

/**
 * Stops the page clock where it stands, so that only the test's own steps (fastForward, runFor)
 * move it: a clock left running with real time would add however long a loaded machine takes
 * between the test's steps. The clock cannot be set back, so it stops a moment ahead of the
 * page's present, read afresh if the page's clock ran past that moment before it stopped. The
 * clock is the whole context's: every window of the world stops with it.
 */
export async function freezeClock(page) {
  for (let attempt = 1; ; attempt++) {
    const now = await page.evaluate(() => Date.now());
    try {
      await page.clock.pauseAt(now + CLOCK_FREEZE_AHEAD_MS);
      return;
    } catch (error) {
      if (attempt === 3 || !/to the past/.test(error.message)) throw error;
    }
  }
}

/** Opens the main page after `setup(broker)` and waits until its start-up loads have ended. */
export async function openMainPage(browser, { setup, ...options } = {}) {
  const world = await openWorld(browser, { locale: 'en-US', ...options });
  setup?.(world.broker);
  const page = await world.openPage('main');
  await page.waitForSelector('#loading-screen', { state: 'detached' });
  return { world, page };
}

export const statusOf = (page) => page.locator('.status-bar').textContent();

/** What a language picked in the settings window looks like to another window: a storage event. */
export function switchLanguageFromOtherWindow(page, lang) {
  return page.evaluate((value) => {
    localStorage.setItem('language', value);
    window.dispatchEvent(new StorageEvent('storage', { key: 'language', newValue: value }));
  }, lang);
}

/** Runs `body` in a fresh world and always closes it, so that one failure does not leak. */
export function withBrowser(nodeTest) {
  let browser;
  nodeTest.before(async () => {
    browser = await launchBrowser();
  });
  nodeTest.after(async () => {
    await browser?.close();
  });
  return () => browser;
}

/**
 * Sends `event` with `payload` to every subscribed window, as the broker does, and gives what the
 * pages' handlers threw, as [{label, error}]: the broker drops a delivery that fails, so a handler
 * that throws would go unseen. A payload left undefined reaches the page without one.
 */
export async function deliverEvent(broker, event, payload) {
  const thrown = [];
  const deliveries = broker.listeners
    .filter((l) => l.event === event)
    .map(async ({ label, eventId }) => {
      const page = broker.windows.get(label);
      if (!page || page.isClosed()) return;
      const error = await page.evaluate((text) => {
        try {
          window.__mockDeliver(text);
          return null;
        } catch (e) {
          return String(e);
        }
      }, JSON.stringify({ event, eventId, payload }));
      if (error) thrown.push({ label, error });
    });
  await Promise.all(deliveries);
  return thrown;
}
