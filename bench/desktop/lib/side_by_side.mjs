// The tray-only program and the widgets-only tray program running at once, as on a desktop where
// both sit in the tray: the Qt libraries they both map count half to each, so the difference is
// what the program costs beyond a tray icon. And the program's memory across show/close cycles.
import { join } from 'node:path';
import { connectToMainPage } from './page.mjs';
import { freePort, launch, stop } from './launch.mjs';
import { memoryAmongKiB, memoryKiB } from './procfs.mjs';
import { closeMainWindow, programShownRun, settledTrayOnlyMemory } from './shown_page.mjs';
import { startBareTray } from './tray_only.mjs';

const START_LIMIT_MS = 60000;

// Both programs' memory: uss and pss counted between the two alone (memoryAmongKiB), as on a
// desktop where nothing else maps their libraries, the kernel's own figures beside them.
function bothMemory(program, floor) {
  const kernel = [memoryKiB(program.pid), memoryKiB(floor.pid)];
  const among = memoryAmongKiB([program.pid, floor.pid]);
  if (kernel.includes(null) || !among) throw new Error(`a program ended while it was measured; see ${floor.name}.log`);
  const figures = (i) => ({ ...among[i], dirty: kernel[i].dirty, kernelUss: kernel[i].uss, kernelPss: kernel[i].pss });
  return { ours: figures(0), theirs: figures(1) };
}

// Both started together; the program with "--minimized", so it never starts a window host.
export async function minimizedBesideFloor(setup) {
  const floor = startBareTray(setup);
  try {
    const program = launch('tavelin-minimized-beside', join(setup.build, 'tavelin'), ['--minimized'],
      { logFolder: setup.logs });
    try {
      await settledTrayOnlyMemory(setup, program.pid);
      return bothMemory(program, floor);
    } finally {
      await stop(program);
    }
  } finally {
    await stop(floor);
  }
}

// The floor started first; the program shows its main page, which is then closed to the tray.
export async function closedBesideFloor(setup) {
  const floor = startBareTray(setup);
  try {
    let measured = null;
    await programShownRun(setup, async (program) => {
      measured = bothMemory(program, floor);
    });
    return measured;
  } finally {
    await stop(floor);
  }
}

// Starts the program with "--minimized", then `cycles` times shows its main window by a later
// start (as a second start by the user does), waits until the page has listed the printers and
// the documents, and closes the window to the tray. Gives the tray-only memory before the first
// show and after each cycle named in `marks`.
export async function showCloseCycles(setup, cycles, marks) {
  const port = await freePort();
  const env = { QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}` };
  const tavelin = join(setup.build, 'tavelin');
  const program = launch('tavelin-cycles', tavelin, ['--minimized'], { env, logFolder: setup.logs });
  try {
    const figures = [{ cycle: 0, ...(await settledTrayOnlyMemory(setup, program.pid)) }];
    for (let cycle = 1; cycle <= cycles; ++cycle) {
      const later = launch('tavelin-later-start', tavelin, [], { env, logFolder: setup.logs });
      const { code } = await later.exited;
      if (code !== 0) throw new Error(`a later start ended with ${code} instead of handing over`);
      const page = await connectToMainPage(port, START_LIMIT_MS);
      try {
        await page.listed(START_LIMIT_MS);
      } finally {
        await page.disconnect();
      }
      await closeMainWindow(setup, program.pid);
      if (marks.includes(cycle)) figures.push({ cycle, ...(await settledTrayOnlyMemory(setup, program.pid)) });
    }
    return figures;
  } finally {
    await stop(program);
  }
}
