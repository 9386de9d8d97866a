// The README's way to try the program without a printer: scripts/pdf-queue.sh, here against the
// suite's own scheduler, makes a queue whose jobs land as the very PDF that was printed.
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { BUILD, NOZZLE_PAGE, PrintSystem } from '../desktop.mjs';

const script = fileURLToPath(new URL('../../../scripts/pdf-queue.sh', import.meta.url));
const root = mkdtempSync(join(tmpdir(), 'tavelin-pdf-queue-'));
chmodSync(root, 0o755);
const cups = new PrintSystem(join(root, 'cups'));
const env = () => ({ ...process.env, ...cups.env, CUPS_BACKEND_DIR: join(root, 'cups/bin/backend') });
const run = (command, args) =>
  execFileSync(command, args, { env: env(), encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });

before(() => cups.start());
after(async () => {
  await cups.stop();
  rmSync(root, { recursive: true, force: true });
});

test('the PDF folder queue receives the printed page whole, and goes again on --remove', () => {
  const folder = join(root, 'printed');
  assert.match(run('bash', [script, folder]), /Queue Tavelin_PDF ready/);
  const page = join(BUILD, 'resources', NOZZLE_PAGE);
  run(join(BUILD, 'sm.exe'), ['-print-to', 'Tavelin_PDF', '-print-settings', '{}', page]);
  const printed = readdirSync(folder);
  assert.deepEqual(printed, ['job-1.pdf']);
  assert.ok(readFileSync(join(folder, printed[0])).equals(readFileSync(page)));

  run('bash', [script, '--remove']);
  assert.doesNotMatch(run('lpstat', ['-e']), /Tavelin_PDF/);
});

test('without a running scheduler, both forms say so in one line and change nothing', () => {
  const backends = join(root, 'idle-backends');
  mkdirSync(backends);
  const folder = join(root, 'never-made');
  const idle = { ...env(), CUPS_SERVER: join(root, 'nobody-listens.sock'), CUPS_BACKEND_DIR: backends };
  for (const args of [[folder], ['--remove']]) {
    const result = spawnSync('bash', [script, ...args], { env: idle, encoding: 'utf8' });
    assert.equal(result.status, 1, args.join(' '));
    assert.equal(result.stdout, '');
    assert.match(result.stderr, /^CUPS is not running at .*nobody-listens\.sock: start it \(service cups start, or systemctl start cups\)[^\n]*\n$/);
  }
  assert.equal(existsSync(folder), false);
  assert.deepEqual(readdirSync(backends), []);
});
