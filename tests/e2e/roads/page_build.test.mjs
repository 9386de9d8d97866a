// The pages' build as scripts/build-ui.sh runs it says nothing when all is well, so that what it
// does say needs attention. Built into a folder of the test's own, leaving ui/dist/ as it is.
import test, { after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

const ui = fileURLToPath(new URL('../../../ui/', import.meta.url));
const scratch = mkdtempSync(join(tmpdir(), 'tavelin-page-build-'));
after(() => rmSync(scratch, { recursive: true, force: true }));

test('the page build prints no warning of its own', async () => {
  const out = join(scratch, 'dist');
  const { stdout, stderr } = await promisify(execFile)(
    join(ui, 'node_modules/.bin/vite'), ['build', '--logLevel', 'warn', '--outDir', out, '--emptyOutDir'],
    { cwd: ui, encoding: 'utf8', env: { ...process.env, NO_COLOR: '1' } },
  );
  assert.equal(stdout + stderr, '');
  assert.ok(existsSync(join(out, 'index.html')) && existsSync(join(out, 'settings.html')), 'both pages were built');
});
