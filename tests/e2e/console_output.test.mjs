// What the real program writes on its console when its window is shown: the web engine's start-up
// report stays out of it, unless the user's own logging rules ask for it.
import assert from 'node:assert/strict';
import { after, afterEach, before, describe, it } from 'node:test';

import { Desktop } from './desktop.mjs';

const ENGINE_REPORT = /^qt\.webenginecontext:/m;

describe('the console of a program that shows its window', () => {
  let session;
  before(async () => { session = await Desktop.start(); });
  afterEach(async () => { await session?.stopPrograms(); });
  after(async () => { await session?.stop(); });

  const cases = [
    { name: 'by default', env: {}, report: false },
    { name: 'with the user\'s rule that asks for it', env: { QT_LOGGING_RULES: 'qt.webenginecontext.info=true' }, report: true },
  ];
  for (const { name, env, report } of cases) {
    it(`${report ? 'has' : 'has no'} web engine start-up report ${name}`, async () => {
      const run = session.launch([], env);
      await session.connect().catch((error) => { throw new Error(`${error.message}\n${run.stderr}`); });
      await session.page('index.html');
      assert.equal(ENGINE_REPORT.test(run.stderr), report, run.stderr);
    });
  }
});
