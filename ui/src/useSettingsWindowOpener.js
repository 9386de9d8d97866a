// The main page's settings button: shows the settings window, or builds it as a child of "main".
import { useCallback, useEffect, useRef } from 'react';
import {
  createWindow,
  findWindow,
  focusWindow,
  showWindow,
  stopWatchingWindowCreation,
} from './bridge.js';

const SETTINGS_LABEL = 'settings';

async function showOrCreate(t) {
  const existing = await findWindow(SETTINGS_LABEL);
  if (existing) {
    await showWindow(existing);
    await focusWindow(existing);
    return;
  }
  const options = {
    url: 'settings.html',
    title: t('settings.windowTitle'),
    width: 500,
    height: 420,
    center: true,
    resizable: false,
    parent: 'main',
  };
  await createWindow(SETTINGS_LABEL, options, (event) =>
    console.error('Failed to open settings window:', event),
  );
}

/**
 * The settings button's action. Its failures go to the console: a failure to build the window
 * only while the page that asked is there to hear of it.
 */
export function useSettingsWindowOpener(t) {
  // A second click before the native side has answered the first would build a second window.
  const opening = useRef(false);
  useEffect(() => () => stopWatchingWindowCreation(SETTINGS_LABEL), []);
  return useCallback(async () => {
    if (opening.current) return;
    opening.current = true;
    try {
      await showOrCreate(t);
    } catch (error) {
      console.error('Failed to open settings window:', error);
    } finally {
      opening.current = false;
    }
  }, [t]);
}
