// What the kernel says about a process: its memory (PSS), its CPU time, its children.
import { readFileSync, readdirSync } from 'node:fs';
import { execFileSync } from 'node:child_process';

export const CLOCK_TICKS_PER_SECOND = Number(execFileSync('getconf', ['CLK_TCK']).toString().trim());

function readOrNull(file) {
  try {
    return readFileSync(file, 'utf8');
  } catch {
    return null; // the process has gone
  }
}

// /proc/<pid>/stat, split after the name (which may hold spaces and parentheses).
function statFields(pid) {
  const text = readOrNull(`/proc/${pid}/stat`);
  if (text === null) return null;
  return text.slice(text.lastIndexOf(')') + 2).split(' ');
}

export function isAlive(pid) {
  const fields = statFields(pid);
  return fields !== null && fields[0] !== 'Z';
}

// Memory in KiB, or null when the process has gone: pss, its proportional share (a library page
// mapped by n processes counts 1/n), and uss, the pages only it maps. PSS moves with whatever
// else on the machine maps the same libraries; USS does not.
export function memoryKiB(pid) {
  const text = readOrNull(`/proc/${pid}/smaps_rollup`);
  if (!text) return null;
  const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB$`, 'm').exec(text)?.[1] ?? NaN);
  return { pss: field('Pss'), uss: field('Private_Clean') + field('Private_Dirty') };
}

// User plus system time of all the process's threads, in clock ticks.
export function cpuTicks(pid) {
  const fields = statFields(pid);
  if (fields === null) return null;
  // utime and stime are fields 14 and 15 of the whole line; the split starts at field 3.
  return Number(fields[11]) + Number(fields[12]);
}

// Time on a CPU of the process's living threads, in nanoseconds: finer than the clock ticks, but
// a thread that ends takes its time with it.
export function threadsCpuNs(pid) {
  let total = 0;
  let tasks;
  try {
    tasks = readdirSync(`/proc/${pid}/task`);
  } catch {
    return null;
  }
  for (const task of tasks) {
    const text = readOrNull(`/proc/${pid}/task/${task}/schedstat`);
    if (text) total += Number(text.split(' ')[0]);
  }
  return total;
}

export function commandName(pid) {
  return (readOrNull(`/proc/${pid}/comm`) ?? '').trim();
}

// Every living process below `pid`, depth first.
export function descendants(pid) {
  const parents = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    const fields = statFields(entry);
    if (fields !== null && fields[0] !== 'Z') parents.set(Number(entry), Number(fields[1]));
  }
  const found = [];
  const walk = (parent) => {
    for (const [child, itsParent] of parents) {
      if (itsParent === parent) {
        found.push(child);
        walk(child);
      }
    }
  };
  walk(pid);
  return found;
}

// memoryKiB of a process and everything below it, added up.
export function treeMemoryKiB(pid) {
  const total = { pss: 0, uss: 0 };
  for (const each of [pid, ...descendants(pid)]) {
    const memory = memoryKiB(each);
    if (!memory) continue;
    total.pss += memory.pss;
    total.uss += memory.uss;
  }
  return total;
}
