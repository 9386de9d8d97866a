// Closing a program's window as a user does under the benchmark's bare X server.
import { execFileSync } from 'node:child_process';
import { waitFor } from './stats.mjs';

function visibleWindows(pid, title) {
  try {
    const out = execFileSync('xdotool', ['search', '--all', '--onlyvisible', '--pid', String(pid), '--name', `^${title}$`], {
      stdio: ['ignore', 'pipe', 'ignore'],
    });
    return out.toString().split('\n').filter(Boolean);
  } catch {
    return []; // xdotool exits 1 when nothing matches
  }
}

// Sends the window manager's close message to the visible window titled `title` of process `pid`.
export async function closeWindow(closeTool, pid, title, limitMs) {
  const [window] = await waitFor(`a visible window "${title}"`, () => {
    const found = visibleWindows(pid, title);
    return found.length ? found : null;
  }, limitMs, 50);
  execFileSync(closeTool, [window], { stdio: 'inherit' });
}
