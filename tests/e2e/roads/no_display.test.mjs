// The run command on a machine without a display: it stops before building, and its hint to try
// it on a virtual display is the command as the user started it, from any folder, by any path.
import test, { after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, symlinkSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = fileURLToPath(new URL('../../..', import.meta.url)).replace(/\/$/, '');
const scratch = mkdtempSync(join(tmpdir(), 'tavelin-no-display-'));
// The tree reached through a folder whose name has a space.
symlinkSync(root, join(scratch, 'my tavelin'));
after(() => rmSync(scratch, { recursive: true, force: true }));

const { DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM, ...withoutDisplay } = process.env;

const CASES = [
  { from: dirname(root), script: `${basename(root)}/scripts/run.sh`, args: ['--minimized'] },
  { from: join(root, 'scripts'), script: 'run.sh', args: [] },
  { from: '/', script: join(root, 'scripts/run.sh'), args: [] },
  { from: scratch, script: 'my tavelin/scripts/run.sh', args: ['--minimized'], shown: 'my\\ tavelin/scripts/run.sh --minimized' },
];

// As the shell would need it typed: the folder of this tree may have any name.
const quoted = (words) => spawnSync('bash', ['-c', 'printf " %q" "$@"', '_', ...words], { encoding: 'utf8' }).stdout.slice(1);

test('without a display, run.sh names the command it was started by', () => {
  for (const c of CASES) {
    const result = spawnSync('bash', [c.script, ...c.args], { cwd: c.from, env: withoutDisplay, encoding: 'utf8' });
    const shown = c.shown ?? quoted([c.script, ...c.args]);
    assert.equal(result.status, 1, `${c.script}: ${result.stderr}`);
    assert.equal(
      result.stderr.trimEnd().split('\n').at(-1),
      'Tavelin needs a graphical session (no DISPLAY or WAYLAND_DISPLAY is set); ' +
        `to try it without one: xvfb-run -a bash ${shown}`,
    );
  }
});
