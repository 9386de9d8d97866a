// The tray-only program: its memory after a "--minimized" start (no window host ever started),
// the widgets-only tray program's memory, and idle CPU time of processes over a span.
import { join } from 'node:path';
import { launch, stop } from './launch.mjs';
import { CLOCK_TICKS_PER_SECOND, cpuTicks, descendants, pssKiB } from './procfs.mjs';
import { sleep } from './stats.mjs';

async function settledPss(setup, name, program, args) {
  const started = launch(name, program, args, { logFolder: setup.logs });
  try {
    await sleep(setup.settleMs);
    const below = descendants(started.pid);
    if (below.length) throw new Error(`${name} started processes of its own: ${below.join(' ')}`);
    const kiB = pssKiB(started.pid);
    if (kiB === null) throw new Error(`${name} ended early; see ${join(setup.logs, name + '.log')}`);
    return kiB;
  } finally {
    await stop(started);
  }
}

export const minimizedRun = (setup) => settledPss(setup, 'tavelin-minimized', join(setup.build, 'tavelin'), ['--minimized']);

export const bareTrayRun = (setup) => settledPss(setup, 'bare-tray', join(setup.build, 'bench/bench_bare_tray'), []);

export function startBareTray(setup) {
  return launch('bare-tray-idle', join(setup.build, 'bench/bench_bare_tray'), [], { logFolder: setup.logs });
}

// CPU time (user + system, ms) each process spent over `seconds` of doing nothing asked of it.
export async function idleCpuMs(pids, seconds) {
  const before = pids.map(cpuTicks);
  await sleep(seconds * 1000);
  return pids.map((pid, i) => ((cpuTicks(pid) - before[i]) * 1000) / CLOCK_TICKS_PER_SECOND);
}
