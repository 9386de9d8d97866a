import { useEffect } from 'react';
import { listenEvent } from './bridge.js';

/**
 * Keeps `handler` subscribed to `event` while the component is mounted; a new handler replaces
 * the old subscription. A subscription that resolves after unmount is ended at once, and no event
 * reaches `handler` after unmount, not even one that came with the late answer.
 */
export function useEvent(event, handler) {
  useEffect(() => {
    let unlisten = null;
    let disposed = false;
    // Ending a subscription may fail (the window may be going away); that is no failure of the page.
    const end = (stop) =>
      Promise.resolve()
        .then(stop)
        .catch((error) => console.error(`Failed to stop listening to ${event}:`, error));
    const whileMounted = (payload) => {
      if (!disposed) handler(payload);
    };
    listenEvent(event, whileMounted).then(
      (stop) => {
        if (disposed) end(stop);
        else unlisten = stop;
      },
      (error) => console.error(`Failed to listen to ${event}:`, error),
    );
    return () => {
      disposed = true;
      if (unlisten) end(unlisten);
    };
  }, [event, handler]);
}
