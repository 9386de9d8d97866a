// Start to the main page's load event, and memory with the page shown: the real program (which
// starts its window host) and the bare web-engine program, each started anew per run. For the
// program also its memory once the window was closed to the tray and the host has gone.
import { join } from 'node:path';
import { connectToMainPage } from './page.mjs';
import { freePort, launch, stop } from './launch.mjs';
import { commandName, descendants, isAlive, memoryKiB, treeMemoryKiB } from './procfs.mjs';
import { closeWindow } from './windows.mjs';
import { sleep, waitFor } from './stats.mjs';

const START_LIMIT_MS = 60000;
const MAIN_WINDOW_TITLE = 'Tavelin';

async function startWithPage(setup, name, program, args) {
  const port = await freePort();
  const started = launch(name, program, args, {
    env: { QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}` },
    logFolder: setup.logs,
  });
  let page = null;
  try {
    page = await connectToMainPage(port, START_LIMIT_MS);
    return { started, page, loadMs: (await page.loadEventAt(START_LIMIT_MS)) - started.startedAt };
  } catch (error) {
    await page?.disconnect();
    await stop(started);
    throw error;
  }
}

// Closes the program's shown main window as a user does, and waits for its window host to end.
export async function closeMainWindow(setup, programPid) {
  const host = descendants(programPid).find((pid) => commandName(pid) === 'tavelin-web');
  if (!host) throw new Error('the program shows its page but has no window host');
  await closeWindow(setup.closeTool, host, MAIN_WINDOW_TITLE, START_LIMIT_MS);
  await waitFor('the window host to end after the close', () => !isAlive(host), START_LIMIT_MS, 50);
}

// The tray-only program's memory once it has had time to settle; it must run alone by then.
export async function settledTrayOnlyMemory(setup, programPid) {
  await sleep(setup.settleMs);
  const left = descendants(programPid);
  if (left.length) throw new Error(`processes left below the tray-only program: ${left.join(' ')}`);
  const memory = memoryKiB(programPid);
  if (!memory) throw new Error(`the tray-only program ended; see the logs in ${setup.logs}`);
  return memory;
}

// One run of the program. `whileTrayOnly(program)` runs before it is stopped, in the tray-only state.
export async function programShownRun(setup, whileTrayOnly = async () => {}) {
  const { started, page, loadMs } = await startWithPage(setup, 'tavelin', join(setup.build, 'tavelin'), []);
  try {
    await page.disconnect();
    await sleep(setup.settleMs);
    const shown = treeMemoryKiB(started.pid);
    await closeMainWindow(setup, started.pid);
    const trayOnly = await settledTrayOnlyMemory(setup, started.pid);
    await whileTrayOnly(started);
    return { loadMs, shown, trayOnly };
  } finally {
    await stop(started);
  }
}

export async function bareWebRun(setup) {
  const { started, page, loadMs } = await startWithPage(setup, 'bare-web', join(setup.build, 'bench/bench_bare_web'), []);
  try {
    await page.disconnect();
    await sleep(setup.settleMs);
    return { loadMs, shown: treeMemoryKiB(started.pid) };
  } finally {
    await stop(started);
  }
}
