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

// Proportional set size in KiB, or null when the process has gone.
export function pssKiB(pid) {
  const text = readOrNull(`/proc/${pid}/smaps_rollup`);
  const match = text && /^Pss:\s+(\d+) kB$/m.exec(text);
  return match ? Number(match[1]) : null;
}

// User plus system time of all the process's threads, in clock ticks.
export function cpuTicks(pid) {
  const fields = statFields(pid);
  if (fields === null) return null;
  // utime and stime are fields 14 and 15 of the whole line; the split starts at field 3.
  return Number(fields[11]) + Number(fields[12]);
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

// PSS of a process and everything below it, in KiB.
export function treePssKiB(pid) {
  return [pid, ...descendants(pid)].reduce((sum, each) => sum + (pssKiB(each) ?? 0), 0);
}
