// What the kernel says about a process: its memory (PSS), its CPU time, its children.
import { closeSync, openSync, readFileSync, readSync, readdirSync } from 'node:fs';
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

// Memory in KiB, or null when the process has gone: rss, all its pages in memory; pss, its
// proportional share (a page mapped by n processes counts 1/n); uss, the pages only it maps; and
// dirty, the part of those it wrote (heap, stacks, the libraries' relocated data), which no other
// process can share. PSS and USS move with whatever else on the machine maps the same files
// (see memoryAmongKiB); RSS and private dirty do not.
export function memoryKiB(pid) {
  const text = readOrNull(`/proc/${pid}/smaps_rollup`);
  if (!text) return null;
  const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB$`, 'm').exec(text)?.[1] ?? NaN);
  return {
    rss: field('Rss'),
    pss: field('Pss'),
    uss: field('Private_Clean') + field('Private_Dirty'),
    dirty: field('Private_Dirty'),
  };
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
  const total = { rss: 0, pss: 0, uss: 0, dirty: 0 };
  for (const each of [pid, ...descendants(pid)]) {
    const memory = memoryKiB(each);
    if (!memory) continue;
    for (const key of Object.keys(total)) total[key] += memory[key];
  }
  return total;
}

const PAGE_KIB = 4;

// The physical frame of every page of the process that is in memory, from /proc/<pid>/pagemap:
// bit 63 of an entry says present, bits 0-54 give the frame. Only root reads the frames (others
// get zeros). Null when the process has gone.
function residentFrames(pid) {
  const maps = readOrNull(`/proc/${pid}/maps`);
  if (maps === null) return null;
  let pagemap;
  try {
    pagemap = openSync(`/proc/${pid}/pagemap`, 'r');
  } catch {
    return null;
  }
  try {
    const frames = new Set();
    for (const line of maps.split('\n')) {
      const range = /^([0-9a-f]+)-([0-9a-f]+) /.exec(line);
      if (!range || line.endsWith('[vsyscall]')) continue; // the vsyscall page cannot be read
      const first = parseInt(range[1], 16) / 4096;
      const pages = parseInt(range[2], 16) / 4096 - first;
      const entries = Buffer.alloc(pages * 8);
      if (readSync(pagemap, entries, 0, entries.length, first * 8) !== entries.length) continue;
      for (let page = 0; page < pages; ++page) {
        const high = entries.readUInt32LE(page * 8 + 4);
        if (!(high & 0x80000000)) continue;
        frames.add((high & 0x7fffff) * 2 ** 32 + entries.readUInt32LE(page * 8));
      }
    }
    return frames;
  } catch {
    return null; // the process ended while it was read
  } finally {
    closeSync(pagemap);
  }
}

// The memory (KiB) of processes running at once counted among them alone, as on a desktop where
// nothing else maps the same files: uss, the pages no other of them maps, and pss, each page
// shared by n of them counting 1/n. Other programs on a busy machine that map the same
// libraries move the kernel's own figures (memoryKiB), not these. Null when a process has gone.
export function memoryAmongKiB(pids) {
  const framesOf = pids.map(residentFrames);
  if (framesOf.some((frames) => frames === null)) return null;
  if (framesOf.every((frames) => frames.size === 0 || frames.has(0))) {
    throw new Error('the physical frames of pages can be read only as root');
  }
  const holders = new Map();
  for (const frames of framesOf) for (const frame of frames) holders.set(frame, (holders.get(frame) ?? 0) + 1);
  return framesOf.map((frames) => {
    let uss = 0;
    let pss = 0;
    for (const frame of frames) {
      const n = holders.get(frame);
      pss += 1 / n;
      if (n === 1) uss += 1;
    }
    return { uss: uss * PAGE_KIB, pss: pss * PAGE_KIB };
  });
}
