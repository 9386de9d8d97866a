// The one place that knows how the pages talk to the native side.
//
// What the native side must provide, before the page's modules run (for instance a script that
// the shell injects at document creation, which may wrap a web channel):
//
//   window.__tavelinTransport = {
//     send(text),          // one request, JSON text of {id, cmd, args}
//     onMessage(callback), // callback(text) for every message to this page, JSON text of either
//                          //   {id, ok: true, value} / {id, ok: false, error}  (one per request)
//                          //   {event, eventId, payload}                      (a subscribed event)
//   };
//
// `send` may be called before the channel underneath is ready; the transport queues until then.
// The native side takes the calling window's label from the view that sent the message, never from
// the message. A window that the page asked for and that cannot be built is reported as the event
// "window-create-error" with the payload {label, error}.

let transport = null;
let nextRequestId = 1;
const pendingRequests = new Map();
const eventHandlers = new Map();

export const WINDOW_CREATE_ERROR_EVENT = 'window-create-error';

// label -> ends the pending window-creation error subscription of that label
const windowErrorListeners = new Map();

function onTransportMessage(text) {
  let message;
  try {
    message = typeof text === 'string' ? JSON.parse(text) : text;
  } catch (error) {
    console.error('Unreadable message from the native side:', error);
    return;
  }
  if (message && 'event' in message) {
    eventHandlers.get(message.eventId)?.(message.payload);
    return;
  }
  const pending = pendingRequests.get(message?.id);
  if (!pending) return;
  pendingRequests.delete(message.id);
  if (message.ok) pending.resolve(message.value);
  else pending.reject(message.error);
}

function currentTransport() {
  if (transport) return transport;
  const provided = globalThis.window?.__tavelinTransport;
  if (!provided) throw new Error('The native transport is not available');
  provided.onMessage(onTransportMessage);
  transport = provided;
  return transport;
}

// `onAnswer` runs as soon as the answer is read, before any later message is handled.
function request(cmd, args, onAnswer) {
  return new Promise((resolve, reject) => {
    const id = nextRequestId++;
    pendingRequests.set(id, {
      resolve: (value) => {
        onAnswer?.(value);
        resolve(value);
      },
      reject,
    });
    try {
      currentTransport().send(JSON.stringify({ id, cmd, args }));
    } catch (error) {
      pendingRequests.delete(id);
      reject(error);
    }
  });
}

/** Calls a native command or a shell module's command ("plugin:<module>|<command>"). */
export function invoke(cmd, args = {}) {
  return request(cmd, args);
}

export const invokeCommand = (name, args) => invoke(name, args);

/** Subscribes to an event from any source; resolves with the function that ends it. */
export async function listenEvent(event, handler) {
  // The handler is in place before the next message is read: an event that the native side sends
  // right after its answer is not lost.
  const eventId = await request('plugin:event|listen', { event, target: { kind: 'Any' } }, (id) =>
    eventHandlers.set(id, handler),
  );
  return () => {
    eventHandlers.delete(eventId);
    return invoke('plugin:event|unlisten', { event, eventId });
  };
}

export function emitEvent(event, payload) {
  return invoke('plugin:event|emit', { event, payload });
}

export function resourceDirectory() {
  return invoke('plugin:path|resolve_directory', { directory: 'Resource' });
}

export function joinPath(...paths) {
  return invoke('plugin:path|join', { paths });
}

/** The window with that label, or null. */
export async function findWindow(label) {
  const labels = await invoke('plugin:window|get_all_windows', {});
  return Array.isArray(labels) && labels.includes(label) ? { label } : null;
}

export function showWindow(win) {
  return invoke('plugin:window|show', { label: win.label });
}

export function focusWindow(win) {
  return invoke('plugin:window|set_focus', { label: win.label });
}

export function setWindowTitle(label, value) {
  return invoke('plugin:window|set_title', { label, value });
}

/**
 * Starts building a window. The request goes out at once, beside the subscription to the
 * window-creation error event, and waits for nothing. Every failure reaches `onError` once: the
 * error event of this label, or the refusal of the request. The returned promise settles when the
 * native side has answered the request and never rejects.
 */
export function createWindow(label, options, onError) {
  // One error subscription per label: a new attempt ends the one before, so opening a window
  // again and again does not pile them up.
  stopWatchingWindowCreation(label);
  let ended = false;
  let stopListening = null;
  const stop = () => {
    ended = true;
    if (windowErrorListeners.get(label) === stop) windowErrorListeners.delete(label);
    // Unsubscribing is best effort: the page may be going away.
    stopListening?.().catch(() => {});
    stopListening = null;
  };
  const fail = (reason) => {
    if (ended) return;
    stop();
    onError?.(reason);
  };
  windowErrorListeners.set(label, stop);
  listenEvent(WINDOW_CREATE_ERROR_EVENT, (payload) => {
    if (payload?.label === label) fail(payload);
  }).then(
    (unlisten) => {
      stopListening = unlisten;
      if (ended) stop();
    },
    (error) => console.error('Failed to listen for window creation errors:', error),
  );
  return invoke('plugin:webview|create_webview_window', { options: { label, ...options } }).then(
    () => ({ label }),
    (error) => {
      fail(error);
      return { label };
    },
  );
}

/** Ends the window-creation error subscription of `label`, if one is still open. */
export function stopWatchingWindowCreation(label) {
  windowErrorListeners.get(label)?.();
}

export function autoStartIsEnabled() {
  return invoke('plugin:autostart|is_enabled', {});
}

export function autoStartEnable() {
  return invoke('plugin:autostart|enable', {});
}

export function autoStartDisable() {
  return invoke('plugin:autostart|disable', {});
}

if (typeof window !== 'undefined') {
  window.__tavelin = { ...window.__tavelin, invoke };
}
