// What scripts/install-deps.sh (run by both commands) says while it installs: on a loaded machine
// apt-get can take half an hour, and the user must see how far it is. apt-get and dpkg-query are
// stand-ins here, first on PATH: nothing is installed, nothing reaches the network.
import test, { after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

const script = fileURLToPath(new URL('../../../scripts/install-deps.sh', import.meta.url));
const scratch = mkdtempSync(join(tmpdir(), 'tavelin-install-deps-'));
after(() => rmSync(scratch, { recursive: true, force: true }));

// apt-get as Debian's answers the script's questions: 3 packages to install, 12.5 MB of them to
// download; the install writes its status lines (one per percent of the download, then of the
// install) to the descriptor APT::Status-Fd names, and dpkg's chatter to standard output.
const APT_GET = `#!/bin/bash
echo "$DEBIAN_FRONTEND $*" >> "$APT_CALLS"
case " $* " in
  *" update "*) exit 0 ;;
  *" -s "*) printf 'Inst libone (1 Debian:12)\\nInst libtwo (2 Debian:12)\\nInst tool (3 Debian:12)\\nConf tool (3 Debian:12)\\n' ;;
  *" --print-uris "*)
    echo "'http://deb.example/libone.deb' libone.deb 2500000 MD5Sum:0"
    echo "'http://deb.example/tool.deb' tool.deb 10000000 MD5Sum:0" ;;
  *" install "*)
    status=false
    [[ " $* " == *" APT::Status-Fd=3 "* ]] && status=true
    $status && for p in $(seq 0 100); do echo "dlstatus:$((p / 34 + 1)):$p.0000:Retrieving file $((p / 34 + 1)) of 3" >&3; done
    echo "Selecting previously unselected package tool."
    $status && for p in $(seq 0 100); do echo "pmstatus:tool:$p.5000:Unpacking tool (amd64)" >&3; done
    exit 0 ;;
  *) exit 100 ;;
esac
`;

function standIns(installed) {
  const bin = join(scratch, installed ? 'all-installed' : 'none-installed');
  mkdirSync(bin);
  const write = (name, text) => {
    writeFileSync(join(bin, name), text);
    chmodSync(join(bin, name), 0o755);
  };
  write('apt-get', APT_GET);
  write('dpkg-query', installed ? "#!/bin/sh\nprintf 'install ok installed'\n" : '#!/bin/sh\nexit 1\n');
  // A node recent enough for scripts/install-node.sh, which then fetches nothing.
  write('node', `#!/bin/sh\nexec ${JSON.stringify(process.execPath)} "$@"\n`);
  write('npm', '#!/bin/sh\nexit 1\n');
  return bin;
}

function install(installed, args = []) {
  const bin = standIns(installed);
  const calls = join(bin, 'apt-calls');
  const output = execFileSync('bash', [script, ...args], {
    env: { PATH: `${bin}:/usr/bin:/bin`, HOME: scratch, APT_CALLS: calls },
    encoding: 'utf8',
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  return { lines: output.split('\n').slice(0, -1), calls: existsSync(calls) ? readFileSync(calls, 'utf8') : '' };
}

const every5 = (label, what) => Array.from({ length: 21 }, (_, i) => `  ${label}: ${i * 5}% (${what(i * 5)})`);

test('with packages missing, it says how much comes and then how far the download and the install are', () => {
  const { lines, calls } = install(false, ['--program']);
  assert.match(lines[0], /^Installing: build-essential cmake .* xvfb xauth$/);
  assert.deepEqual(lines.slice(1), [
    '  updating the package lists',
    '  3 packages to install (with what they need), 12 MB to download',
    ...every5('downloading', (p) => `Retrieving file ${Math.floor(p / 34) + 1} of 3`),
    ...every5('installing', () => 'Unpacking tool (amd64)'),
    '  installed',
  ]);
  // Never a question: every call runs without a terminal to answer on.
  for (const call of calls.trim().split('\n')) assert.match(call, /^noninteractive /, call);
  assert.match(calls, /^noninteractive install -y .*-o APT::Status-Fd=3 /m);
});

test('with everything installed, a second run calls apt-get not at all and says nothing', () => {
  assert.deepEqual(install(true), { lines: [], calls: '' });
});
