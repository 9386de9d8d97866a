// The tray-only program: its memory after a "--minimized" start (no window host ever started),
// the widgets-only tray program's memory, and idle CPU time of processes over a span.
import { join } from 'node:path';
import { launch, stop } from './launch.mjs';
import { CLOCK_TICKS_PER_SECOND, cpuTicks, descendants, memoryKiB, threadsCpuNs } from './procfs.mjs';
import { sleep } from './stats.mjs';

async function settledMemory(setup, name, program, args) {
  const started = launch(name, program, args, { logFolder: setup.logs });
  try {
    await sleep(setup.settleMs);
    const below = descendants(started.pid);
    if (below.length) throw new Error(`${name} started processes of its own: ${below.join(' ')}`);
    const memory = memoryKiB(started.pid);
    if (memory === null) throw new Error(`${name} ended early; see ${join(setup.logs, name + '.log')}`);
    return memory;
  } finally {
    await stop(started);
  }
}

export const minimizedRun = (setup) => settledMemory(setup, 'tavelin-minimized', join(setup.build, 'tavelin'), ['--minimized']);

export const bareTrayRun = (setup) => settledMemory(setup, 'bare-tray', join(setup.build, 'bench/bench_bare_tray'), []);

export function startBareTray(setup) {
  return launch('bare-tray-idle', join(setup.build, 'bench/bench_bare_tray'), [], { logFolder: setup.logs });
}

// CPU time each process spent over `seconds` of doing nothing asked of it, in ms: ticksMs from
// user + system time (whole clock ticks), threadsMs from the threads' scheduler statistics.
export async function idleCpu(pids, seconds) {
  const ticksBefore = pids.map(cpuTicks);
  const nsBefore = pids.map(threadsCpuNs);
  await sleep(seconds * 1000);
  return pids.map((pid, i) => ({
    ticksMs: ((cpuTicks(pid) - ticksBefore[i]) * 1000) / CLOCK_TICKS_PER_SECOND,
    threadsMs: (threadsCpuNs(pid) - nsBefore[i]) / 1e6,
  }));
}
