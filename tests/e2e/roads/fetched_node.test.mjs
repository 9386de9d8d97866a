// The Node.js the scripts fetch into .tools/ where the machine's is too old
// (scripts/install-node.sh), and what every node they start is given (scripts/node-env.sh). Nothing
// here reaches the network: npm and the package it fetches are stand-ins, and the server whose
// certificate is checked listens on loopback.
import test, { after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile, execFileSync } from 'node:child_process';
import { chmodSync, copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:https';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

const scripts = fileURLToPath(new URL('../../../scripts/', import.meta.url));
const fakeNpm = fileURLToPath(new URL('../fake_npm.mjs', import.meta.url));
const SYSTEM_STORE = '/etc/ssl/certs/ca-certificates.crt';
const scratch = mkdtempSync(join(tmpdir(), 'tavelin-fetched-node-'));
after(() => rmSync(scratch, { recursive: true, force: true }));

const pinned = (name) => readFileSync(join(scripts, 'node-env.sh'), 'utf8').match(new RegExp(`^${name}=(\\S+)$`, 'm'))[1];
const VERSION = pinned('tavelin_node_version');
const WANTED = readFileSync(join(scripts, 'node-env.sh'), 'utf8').match(/^tavelin_node_wanted="(.+)"$/m)[1];
const ARCH = { x64: 'x64', arm64: 'arm64' }[process.arch];

// Stand-ins, first on PATH: the machine's node, older than the scripts need (it leaves all but
// the version questions to the node running this test); npm (../fake_npm.mjs); and sha512sum, as
// the stand-in package cannot match the recorded checksum.
function standIns(folder) {
  mkdirSync(folder);
  const write = (name, text) => {
    writeFileSync(join(folder, name), text);
    chmodSync(join(folder, name), 0o755);
  };
  write('node', `#!/bin/bash
case "$*" in
  "-p process.versions.node") echo 18.19.0 ;;
  --version) echo v18.19.0 ;;
  *) exec ${JSON.stringify(process.execPath)} "$@" ;;
esac
`);
  symlinkSync(fakeNpm, join(folder, 'npm'));
  write('sha512sum', '#!/bin/sh\ncat >/dev/null\n');
}

// What can be in .tools/ before a fetch: nothing, or a copy that does not run; and what the
// scripts then say they found, the machine's node or that copy, first on PATH.
const MACHINES = (bin) => `v18.19.0 found at ${join(bin, 'node')}`;
const NOT_RUNNING = (_, copy) => `${join(copy, 'bin/node')} found, which does not run`;
const damaged = (bytes) => (copy) => {
  mkdirSync(join(copy, 'bin'), { recursive: true });
  writeFileSync(join(copy, 'bin/node'), bytes);
  chmodSync(join(copy, 'bin/node'), 0o755);
};
const BEFORE = [
  { name: 'no copy yet', make: () => {}, found: MACHINES },
  {
    name: 'an unpack cut short (the folder without its program)',
    make: (copy) => {
      mkdirSync(copy, { recursive: true });
      writeFileSync(join(copy, 'LICENSE'), 'licence\n');
    },
    found: MACHINES,
  },
  {
    name: 'a damaged program (a truncated executable)',
    make: damaged(Buffer.from([0x7f, 0x45, 0x4c, 0x46, 2, 1, 1, 0, 0, 0])),
    found: NOT_RUNNING,
  },
  // bash runs an empty file as a script that prints nothing and succeeds.
  { name: 'an empty program (cut short before its first byte)', make: damaged(Buffer.alloc(0)), found: NOT_RUNNING },
];

test('install-node.sh puts a running copy in .tools/ in place of whatever was there, once', { skip: !ARCH && 'no Node.js pinned for this processor' }, async (t) => {
  for (const [index, before] of BEFORE.entries()) {
    await t.test(before.name, () => {
      const tree = join(scratch, `tree-${index}`);
      mkdirSync(join(tree, 'scripts'), { recursive: true });
      for (const file of ['install-node.sh', 'node-env.sh']) copyFileSync(join(scripts, file), join(tree, 'scripts', file));
      const bin = join(tree, 'stand-ins');
      standIns(bin);
      const copy = join(tree, '.tools', `node-${VERSION}-linux-${ARCH}`);
      before.make(copy);
      const hadCopy = existsSync(copy);
      const install = () =>
        execFileSync('bash', [join(tree, 'scripts/install-node.sh')], {
          env: { PATH: `${bin}:/usr/bin:/bin`, HOME: tree, FAKE_NPM_FETCHES: join(tree, 'fetches') },
          encoding: 'utf8',
          stdio: ['ignore', 'pipe', 'pipe'],
        });

      let output;
      try {
        output = install();
      } catch (error) {
        assert.fail(`the install failed: ${error.stdout}${error.stderr}`);
      }
      const shown = `.tools/node-${VERSION}-linux-${ARCH}`;
      assert.deepEqual(output.split('\n'), [
        `Node.js ${WANTED} is needed (${before.found(bin, copy)}): fetching node-linux-${ARCH}@${VERSION}`,
        ...(hadCopy ? [`The copy in ${shown} does not run; it is replaced.`] : []),
        `Node.js v${VERSION} is in ${shown}`,
        '',
      ]);
      assert.deepEqual(readdirSync(copy).sort(), ['LICENSE', 'bin']);
      assert.equal(execFileSync(join(copy, 'bin/node'), ['--version'], { encoding: 'utf8' }), `v${VERSION}\n`);
      // Once it runs, the scripts use it and fetch nothing more.
      assert.equal(install(), '');
      assert.equal(readFileSync(join(tree, 'fetches'), 'utf8'), `node-linux-${ARCH}@${VERSION}\n`);
    });
  }
});

// The environment node-env.sh gives the nodes the scripts start, from a bare one.
const sourced = (script, env) =>
  promisify(execFile)('bash', ['-c', `source ${JSON.stringify(join(scripts, 'node-env.sh'))} && ${script}`], {
    env: { PATH: process.env.PATH, HOME: scratch, ...env },
    encoding: 'utf8',
  }).then(({ stdout }) => stdout.trim());

test('every node the scripts start trusts the certificate store that OpenSSL would read', async () => {
  const own = join(scratch, 'own-extra-certificates.pem');
  writeFileSync(own, '');
  const cases = [
    { env: {}, trusts: existsSync(SYSTEM_STORE) ? SYSTEM_STORE : '' },
    { env: { SSL_CERT_FILE: own }, trusts: own },
    { env: { NODE_EXTRA_CA_CERTS: own }, trusts: own },
    { env: { SSL_CERT_FILE: join(scratch, 'no-such-store.pem') }, trusts: '' },
  ];
  for (const c of cases) {
    assert.equal(await sourced('node -p "process.env.NODE_EXTRA_CA_CERTS ?? \'\'"', c.env), c.trusts, JSON.stringify(c.env));
  }
});

// The build tool runs on Node.js 20 from 20.19 and on 22.12 or later: not on 21, nor on 22 before
// 22.12, though these are later than 20.19.
test('the versions of Node.js the scripts take as they are, and those they fetch another for', async () => {
  const versions = {
    '18.19.0': false, '20.18.3': false, '20.19.0': true, '20.20.2': true, '21.7.3': false,
    '22.11.0': false, '22.12.0': true, '24.1.0': true,
  };
  for (const [version, fits] of Object.entries(versions)) {
    assert.equal(await sourced(`tavelin_node_fits ${version} && echo yes || echo no`, {}), fits ? 'yes' : 'no', version);
  }
});

// A proxy's certificate authority, known only to the store: a copy of the system's with it added.
function throwawayAuthority(folder) {
  mkdirSync(folder);
  const openssl = (...args) => execFileSync('openssl', args, { cwd: folder, stdio: 'ignore' });
  openssl('req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-keyout', 'ca.key', '-out', 'ca.pem', '-days', '2', '-subj', '/CN=Throwaway proxy CA');
  openssl('req', '-newkey', 'rsa:2048', '-nodes', '-keyout', 'server.key', '-out', 'server.csr', '-subj', '/CN=127.0.0.1');
  writeFileSync(join(folder, 'names'), 'subjectAltName=IP:127.0.0.1\n');
  openssl('x509', '-req', '-in', 'server.csr', '-CA', 'ca.pem', '-CAkey', 'ca.key', '-CAcreateserial', '-out', 'server.pem', '-days', '2', '-extfile', 'names');
  const read = (name) => readFileSync(join(folder, name), 'utf8');
  const system = existsSync(SYSTEM_STORE) ? readFileSync(SYSTEM_STORE, 'utf8') : '';
  writeFileSync(join(folder, 'store.pem'), system);
  writeFileSync(join(folder, 'store-with-proxy.pem'), system + read('ca.pem'));
  // Sent with its authority, as a proxy does: node then names the fault SELF_SIGNED_CERT_IN_CHAIN.
  return { key: read('server.key'), cert: read('server.pem') + read('ca.pem') };
}

test('behind a proxy whose certificate is in the store, the node the scripts start connects', async () => {
  const authority = join(scratch, 'authority');
  const server = createServer(throwawayAuthority(authority), (request, response) => response.end('{}'));
  await new Promise((listening) => server.listen(0, '127.0.0.1', listening));
  try {
    // --use-bundled-ca: the certificate list built into node and nothing of OpenSSL's store, as
    // the fetched build has it, whichever node runs here.
    const get = `exec node --use-bundled-ca -e '
      require("node:https").get("https://127.0.0.1:${server.address().port}/", (r) => console.log(r.statusCode))
        .on("error", (e) => console.log(e.code))'`;
    assert.equal(await sourced(get, { SSL_CERT_FILE: join(authority, 'store-with-proxy.pem') }), '200');
    assert.equal(await sourced(get, { SSL_CERT_FILE: join(authority, 'store.pem') }), 'SELF_SIGNED_CERT_IN_CHAIN');
  } finally {
    server.close();
  }
});
