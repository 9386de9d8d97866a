#!/usr/bin/env node
// A stand-in for Debian's npm, for the install of Node.js in tests/e2e/roads/fetched_node.test.mjs:
// like npm it is a node program, started by the node first on PATH. `pack <name>@<version>` writes
// <name>-<version>.tgz, whose package/bin/node answers only the version questions, and adds the
// name to the file FAKE_NPM_FETCHES. Anything else fails.
import { appendFileSync, chmodSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const [command, spec] = process.argv.slice(2).filter((arg) => !arg.startsWith('--'));
if (command !== 'pack' || !spec?.includes('@')) process.exit(1);
appendFileSync(process.env.FAKE_NPM_FETCHES, `${spec}\n`);
const [name, version] = spec.split('@');
const made = mkdtempSync(join(tmpdir(), 'fake-npm-'));
try {
  mkdirSync(join(made, 'package/bin'), { recursive: true });
  const node = join(made, 'package/bin/node');
  writeFileSync(node, `#!/bin/sh\ncase "$*" in --version) echo v${version} ;; *) echo ${version} ;; esac\n`);
  chmodSync(node, 0o755);
  writeFileSync(join(made, 'package/LICENSE'), 'licence\n');
  execFileSync('tar', ['-czf', `${name}-${version}.tgz`, '-C', made, 'package']);
} finally {
  rmSync(made, { recursive: true, force: true });
}
