// "Print Now" on the main page to the page's "completed", on the private scheduler's working
// queue; and the engine alone, from bench_print (which runs its own private scheduler).
import { execFile } from 'node:child_process';
import { readdirSync } from 'node:fs';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { connectToMainPage } from './page.mjs';
import { freePort, launch, stop } from './launch.mjs';

const START_LIMIT_MS = 60000;
const PRINT_LIMIT_MS = 60000;

const printedFiles = (folder) => readdirSync(folder).filter((name) => name.endsWith('.pdf')).length;

export async function printNowRuns(setup, runs) {
  const port = await freePort();
  const started = launch('tavelin-print', join(setup.build, 'tavelin'), [], {
    env: { QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}` },
    logFolder: setup.logs,
  });
  try {
    const page = await connectToMainPage(port, START_LIMIT_MS);
    try {
      const before = printedFiles(setup.printedFolder);
      const spans = [];
      for (let run = 0; run < runs; ++run) spans.push(await page.printNow(PRINT_LIMIT_MS));
      const printed = printedFiles(setup.printedFolder) - before;
      if (printed !== runs) throw new Error(`the page said ${runs} prints completed, the queue printed ${printed}`);
      return spans;
    } finally {
      await page.disconnect();
    }
  } finally {
    await stop(started);
  }
}

function medianAfter(heading, text) {
  const at = text.indexOf(heading);
  const match = at >= 0 && /median\s+([\d.]+) ms/.exec(text.slice(at));
  if (!match) throw new Error(`bench_print printed no "${heading}" figure:\n${text}`);
  return Number(match[1]);
}

// The medians bench_print prints: the engine alone, and the program's print flow under a fake shell.
export async function benchPrintMedians(setup, runs) {
  const { stdout } = await promisify(execFile)(join(setup.build, 'bench/bench_print'), [String(runs)]);
  return {
    engineAloneMs: medianAfter('engine alone', stdout),
    flowMs: medianAfter('manual print to success report', stdout),
  };
}
