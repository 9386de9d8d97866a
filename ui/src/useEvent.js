import { useEffect } from 'react';
import { listenEvent } from './bridge.js';

/**
 * Keeps `handler` subscribed to `event` while the component is mounted; a new handler replaces
 * the old subscription. A subscription that resolves after unmount is ended at once.
 */
export function useEvent(event, handler) {
  useEffect(() => {
    let unlisten = null;
    let disposed = false;
    listenEvent(event, handler).then(
      (stop) => {
        if (disposed) stop();
        else unlisten = stop;
      },
      (error) => console.error(`Failed to listen to ${event}:`, error),
    );
    return () => {
      disposed = true;
      unlisten?.();
    };
  }, [event, handler]);
}
