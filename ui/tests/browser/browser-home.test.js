// The browser of these tests runs in a home folder of its own: nothing of the home of whoever runs
// the tests (crash reports, caches) is written, and the browser's own home is gone once it closes.
import test from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { BROWSER_HOME_PREFIX, launchBrowser, openMainPage } from './harness.js';

const browserHomesIn = (folder) => readdirSync(folder).filter((name) => name.startsWith(BROWSER_HOME_PREFIX));

test('a page run leaves the user home untouched and its own home removed', async () => {
  const scratch = mkdtempSync(join(tmpdir(), 'tavelin-user-'));
  const userHome = join(scratch, 'home');
  const temporary = join(scratch, 'tmp');
  for (const folder of [userHome, temporary]) mkdirSync(folder);
  const saved = { ...process.env };
  const restore = () => {
    for (const name of Object.keys(process.env)) if (!(name in saved)) delete process.env[name];
    Object.assign(process.env, saved);
  };
  // The user's folders as the browser would find them, all under the user's home.
  Object.assign(process.env, { HOME: userHome, TMPDIR: temporary });
  for (const name of ['XDG_CONFIG_HOME', 'XDG_CACHE_HOME', 'XDG_DATA_HOME']) delete process.env[name];
  try {
    const browser = await launchBrowser();
    try {
      const { world } = await openMainPage(browser);
      assert.equal(browserHomesIn(temporary).length, 1, 'the browser runs in a home made for it');
      await world.close();
    } finally {
      await browser.close();
    }
    assert.deepEqual(readdirSync(userHome, { recursive: true }), []);
    assert.deepEqual(browserHomesIn(temporary), []);
  } finally {
    restore();
    rmSync(scratch, { recursive: true, force: true });
  }
});
