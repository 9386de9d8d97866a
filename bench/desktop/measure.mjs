// The desktop benchmark's measurements, run by run.sh inside its display, session bus and private
// CUPS scheduler. Prints figures side by side; it is not a test and asserts no goal.
//
//   node measure.mjs [--runs N] [--idle-seconds N] [--print-runs N] [--settle-seconds N] [--cycles N]
import { parseArgs } from 'node:util';
import { bareWebRun, programShownRun } from './lib/shown_page.mjs';
import { bareTrayRun, idleCpu, minimizedRun, startBareTray } from './lib/tray_only.mjs';
import { closedBesideFloor, minimizedBesideFloor, showCloseCycles } from './lib/side_by_side.mjs';
import { CLOCK_TICKS_PER_SECOND } from './lib/procfs.mjs';
import { benchPrintMedians, printNowRuns } from './lib/printing.mjs';
import { stop } from './lib/launch.mjs';
import { median, sleep, spread } from './lib/stats.mjs';
import { mib, printCycles, printSpreads, printTable } from './lib/report.mjs';

const { values } = parseArgs({
  options: {
    runs: { type: 'string', default: '5' },
    'idle-seconds': { type: 'string', default: '60' },
    'print-runs': { type: 'string', default: '10' },
    'settle-seconds': { type: 'string', default: '3' },
    cycles: { type: 'string', default: '20' },
  },
});
function positive(name) {
  const value = Number(values[name]);
  if (!Number.isInteger(value) || value < 1) throw new Error(`--${name} takes a whole number from 1`);
  return value;
}
const runs = positive('runs');
const idleSeconds = positive('idle-seconds');
const printRuns = positive('print-runs');
const settleSeconds = positive('settle-seconds');
const cycles = positive('cycles');

function required(name) {
  if (!process.env[name]) throw new Error(`${name} is not set: start the benchmark with bench/desktop/run.sh`);
  return process.env[name];
}

const setup = {
  build: required('BENCH_BUILD'),
  logs: required('BENCH_LOGS'),
  printedFolder: required('BENCH_PRINTED_FOLDER'),
  closeTool: `${required('BENCH_BUILD')}/bench/bench_close_window`,
  settleMs: settleSeconds * 1000,
};

const step = (text) => console.log(`- ${text}`);

step('warm-up: one start of each, not counted (first use of the web profiles and caches)');
await programShownRun(setup);
await bareWebRun(setup);

const program = [];
const bare = [];
for (let run = 0; run < runs; ++run) {
  // Alternated, so that a change in the machine's load falls on both.
  step(`start to load, run ${run + 1} of ${runs}`);
  program.push(await programShownRun(setup));
  bare.push(await bareWebRun(setup));
}

step(`memory of the tray-only programs, ${runs} runs each`);
const minimized = [];
const bareTray = [];
for (let run = 0; run < runs; ++run) {
  minimized.push(await minimizedRun(setup));
  bareTray.push(await bareTrayRun(setup));
}

step(`memory of the tray-only program beside the bare tray program, both running, ${runs} runs each state`);
const besideMinimized = [];
const besideClosed = [];
for (let run = 0; run < runs; ++run) {
  besideMinimized.push(await minimizedBesideFloor(setup));
  besideClosed.push(await closedBesideFloor(setup));
}

step(`${cycles} show/close cycles of one program started with --minimized`);
const cycleMarks = [...new Set([1, 5, 10, cycles])].filter((cycle) => cycle <= cycles);
const cycleFigures = await showCloseCycles(setup, cycles, cycleMarks);

step(`idle CPU over ${idleSeconds} s: the program after a close to the tray, beside the bare tray program`);
let idle = null;
await programShownRun(setup, async (tavelin) => {
  const floor = startBareTray(setup);
  try {
    await sleep(setup.settleMs);
    const [ours, theirs] = await idleCpu([tavelin.pid, floor.pid], idleSeconds);
    idle = { ours, theirs };
  } finally {
    await stop(floor);
  }
});

step(`Print Now to completed, ${printRuns} runs; then bench_print (engine alone) with ${printRuns} runs`);
const printNow = await printNowRuns(setup, printRuns);
const printed = await benchPrintMedians(setup, printRuns);

const pick = (list, key, part) => list.map((each) => (part ? each[key][part] : each[key]));
const percent = (cpuMs) => ((cpuMs / (idleSeconds * 1000)) * 100).toFixed(3);
printTable(
  'Tavelin desktop benchmark',
  [
    `Xvfb, trayer, a private session bus with a notification server, a private CUPS; medians of ${runs} runs`,
    `(Print Now: ${printRuns}); memory ${settleSeconds} s after each state was reached. On a busy`,
    'machine the times are noisy: compare the two columns of one run, not figures of different runs.',
  ],
  [
    { what: 'start to main page load event', unit: 'ms', ours: median(pick(program, 'loadMs')),
      theirs: median(pick(bare, 'loadMs')), against: '(bare web)', goal: 1.3 },
    { what: 'PSS, --minimized start (no host)', unit: 'kib', ours: median(pick(minimized, 'pss')),
      theirs: median(pick(bareTray, 'pss')), against: '(bare tray)', goal: 1.5 },
    { what: 'PSS, main page shown (program + host)', unit: 'kib', ours: median(pick(program, 'shown', 'pss')),
      theirs: median(pick(bare, 'shown', 'pss')), against: '(bare web *)' },
    { what: 'PSS, tray-only after the window closed', unit: 'kib', ours: median(pick(program, 'trayOnly', 'pss')),
      theirs: median(pick(bareTray, 'pss')), against: '(bare tray)', goal: 1.5 },
    { what: `idle CPU over ${idleSeconds} s, tray-only`, unit: 'ms', ours: idle.ours.ticksMs,
      theirs: idle.theirs.ticksMs, against: '(bare tray)' },
    { what: 'Print Now to job completed', unit: 'ms', ours: median(printNow),
      theirs: printed.engineAloneMs, against: '(engine alone)' },
  ],
);
console.log('\n* the bare web program gives the page no native side: no printers, documents or preview.');
console.log(`idle CPU from user + system time counts whole ${1000 / CLOCK_TICKS_PER_SECOND} ms clock ticks; from the threads'`);
console.log(`scheduler statistics: Tavelin ${idle.ours.threadsMs.toFixed(1)} ms, bare tray ${idle.theirs.threadsMs.toFixed(1)} ms` +
  ` (${percent(idle.ours.threadsMs)} % and ${percent(idle.theirs.threadsMs)} % of one core)`);
console.log(`the print flow under a fake shell (bench_print, no pages): median ${printed.flowMs.toFixed(0)} ms`);

printTable(
  'Private memory (USS), one program at a time: the pages that no other process on the machine maps',
  [],
  [
    { what: 'USS, --minimized start (no host)', unit: 'kib', ours: median(pick(minimized, 'uss')),
      theirs: median(pick(bareTray, 'uss')), against: '(bare tray)' },
    { what: 'USS, main page shown (program + host)', unit: 'kib', ours: median(pick(program, 'shown', 'uss')),
      theirs: median(pick(bare, 'shown', 'uss')), against: '(bare web *)' },
    { what: 'USS, tray-only after the window closed', unit: 'kib', ours: median(pick(program, 'trayOnly', 'uss')),
      theirs: median(pick(bareTray, 'uss')), against: '(bare tray)' },
  ],
);

const besideRows = (samples, state) => [
  { what: `USS, ${state}`, key: 'uss', goal: 2 },
  { what: `PSS, ${state}`, key: 'pss', goal: 1.3 },
  { what: `private dirty, ${state}`, key: 'dirty' },
].map(({ what, key, goal }) => ({
  what, unit: 'kib', ours: median(pick(samples, 'ours', key)), theirs: median(pick(samples, 'theirs', key)),
  against: '(bare tray)', goal,
}));
printTable(
  'Tray-only, both programs running at once',
  [
    'USS and PSS counted between the two programs alone, from the pages\' physical frames: what both',
    'map counts half to each, as on a desktop where another Qt program runs, and other programs on',
    `this machine change nothing. Medians of ${runs} runs, each ${settleSeconds} s after the state was reached.`,
  ],
  [...besideRows(besideMinimized, '--minimized start'), ...besideRows(besideClosed, 'after the window closed')],
);
const kernelFigures = (samples, state) => {
  const figure = (side, key) => mib(median(pick(samples, side, key)));
  return `  ${state}: Tavelin USS ${figure('ours', 'kernelUss')}, PSS ${figure('ours', 'kernelPss')}; ` +
    `bare tray USS ${figure('theirs', 'kernelUss')}, PSS ${figure('theirs', 'kernelPss')}`;
};
console.log('the kernel\'s own figures of the same moments, which every other program mapping the same files moves:');
console.log(kernelFigures(besideMinimized, '--minimized start'));
console.log(kernelFigures(besideClosed, 'after the window closed'));

printTable(
  'Private dirty memory, one program at a time',
  [],
  [
    { what: 'private dirty, --minimized start', unit: 'kib', ours: median(pick(minimized, 'dirty')),
      theirs: median(pick(bareTray, 'dirty')), against: '(bare tray)' },
    { what: 'private dirty, after the window closed', unit: 'kib', ours: median(pick(program, 'trayOnly', 'dirty')),
      theirs: median(pick(bareTray, 'dirty')), against: '(bare tray)' },
  ],
);

printCycles(`Tray-only memory across ${cycles} show/close cycles (a later start shows the window, the page ` +
  'lists printers and documents, the window is closed to the tray)', cycleFigures);

printSpreads([
  ['start to load, Tavelin', 'ms', spread(pick(program, 'loadMs'))],
  ['start to load, bare web', 'ms', spread(pick(bare, 'loadMs'))],
  ['PSS shown, Tavelin', 'kib', spread(pick(program, 'shown', 'pss'))],
  ['PSS shown, bare web', 'kib', spread(pick(bare, 'shown', 'pss'))],
  ['PSS tray-only after close', 'kib', spread(pick(program, 'trayOnly', 'pss'))],
  ['PSS --minimized', 'kib', spread(pick(minimized, 'pss'))],
  ['PSS bare tray', 'kib', spread(pick(bareTray, 'pss'))],
  ['USS --minimized beside the bare tray', 'kib', spread(pick(besideMinimized, 'ours', 'uss'))],
  ['USS after close beside the bare tray', 'kib', spread(pick(besideClosed, 'ours', 'uss'))],
  ['USS bare tray beside the program', 'kib', spread([...pick(besideMinimized, 'theirs', 'uss'), ...pick(besideClosed, 'theirs', 'uss')])],
  ['Print Now to completed', 'ms', spread(printNow)],
]);
