// The desktop benchmark's measurements, run by run.sh inside its display, session bus and private
// CUPS scheduler. Prints figures side by side; it is not a test and asserts no goal.
//
//   node measure.mjs [--runs N] [--idle-seconds N] [--print-runs N] [--settle-seconds N]
import { parseArgs } from 'node:util';
import { bareWebRun, programShownRun } from './lib/shown_page.mjs';
import { bareTrayRun, idleCpuMs, minimizedRun, startBareTray } from './lib/tray_only.mjs';
import { benchPrintMedians, printNowRuns } from './lib/printing.mjs';
import { stop } from './lib/launch.mjs';
import { median, sleep, spread } from './lib/stats.mjs';
import { printSpreads, printTable } from './lib/report.mjs';

const { values } = parseArgs({
  options: {
    runs: { type: 'string', default: '5' },
    'idle-seconds': { type: 'string', default: '60' },
    'print-runs': { type: 'string', default: '10' },
    'settle-seconds': { type: 'string', default: '3' },
  },
});
const runs = Number(values.runs);
const idleSeconds = Number(values['idle-seconds']);
const printRuns = Number(values['print-runs']);

function required(name) {
  if (!process.env[name]) throw new Error(`${name} is not set: start the benchmark with bench/desktop/run.sh`);
  return process.env[name];
}

const setup = {
  build: required('BENCH_BUILD'),
  logs: required('BENCH_LOGS'),
  printedFolder: required('BENCH_PRINTED_FOLDER'),
  closeTool: `${required('BENCH_BUILD')}/bench/bench_close_window`,
  settleMs: Number(values['settle-seconds']) * 1000,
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

step(`idle CPU over ${idleSeconds} s: the program after a close to the tray, beside the bare tray program`);
let idle = null;
await programShownRun(setup, async (tavelin) => {
  const floor = startBareTray(setup);
  try {
    await sleep(setup.settleMs);
    const [ours, theirs] = await idleCpuMs([tavelin.pid, floor.pid], idleSeconds);
    idle = { ours, theirs };
  } finally {
    await stop(floor);
  }
});

step(`Print Now to completed, ${printRuns} runs; then bench_print (engine alone) with ${printRuns} runs`);
const printNow = await printNowRuns(setup, printRuns);
const printed = await benchPrintMedians(setup, printRuns);

const pick = (list, key) => list.map((each) => each[key]);
const percent = (cpuMs) => ((cpuMs / (idleSeconds * 1000)) * 100).toFixed(3);
printTable(
  'Tavelin desktop benchmark',
  [
    `Xvfb, trayer, a private session bus with a notification server, a private CUPS; medians of ${runs} runs`,
    `(Print Now: ${printRuns}); memory ${values['settle-seconds']} s after each state was reached. On a busy`,
    'machine the times are noisy: compare the two columns of one run, not figures of different runs.',
  ],
  [
    { what: 'start to main page load event', unit: 'ms', ours: median(pick(program, 'loadMs')),
      theirs: median(pick(bare, 'loadMs')), against: '(bare web)', goal: 1.3 },
    { what: 'PSS, --minimized start (no host)', unit: 'kib', ours: median(minimized),
      theirs: median(bareTray), against: '(bare tray)', goal: 1.5 },
    { what: 'PSS, main page shown (program + host)', unit: 'kib', ours: median(pick(program, 'shownKiB')),
      theirs: median(pick(bare, 'shownKiB')), against: '(bare web)' },
    { what: 'PSS, tray-only after the window closed', unit: 'kib', ours: median(pick(program, 'trayOnlyKiB')),
      theirs: median(bareTray), against: '(bare tray)', goal: 1.5 },
    { what: `idle CPU over ${idleSeconds} s, tray-only`, unit: 'ms', ours: idle.ours,
      theirs: idle.theirs, against: '(bare tray)' },
    { what: 'Print Now to job completed', unit: 'ms', ours: median(printNow),
      theirs: printed.engineAloneMs, against: '(engine alone)' },
  ],
);
console.log(`\nidle CPU as a share of one core: Tavelin ${percent(idle.ours)} %, bare tray ${percent(idle.theirs)} %`);
console.log(`the print flow under a fake shell (bench_print, no pages): median ${printed.flowMs.toFixed(0)} ms`);
printSpreads([
  ['start to load, Tavelin', 'ms', spread(pick(program, 'loadMs'))],
  ['start to load, bare web', 'ms', spread(pick(bare, 'loadMs'))],
  ['PSS shown, Tavelin', 'kib', spread(pick(program, 'shownKiB'))],
  ['PSS tray-only after close', 'kib', spread(pick(program, 'trayOnlyKiB'))],
  ['PSS --minimized', 'kib', spread(minimized)],
  ['PSS bare tray', 'kib', spread(bareTray)],
  ['Print Now to completed', 'ms', spread(printNow)],
]);
