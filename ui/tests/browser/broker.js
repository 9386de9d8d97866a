// The mock native side for browser tests: answers each page's requests by the calling window's
// label, logs every call, and delivers events to the listeners of every window.

/** A promise the test settles itself, to control the order in which answers arrive. */
export function deferred() {
  let resolve;
  let reject;
  const promise = new Promise((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

export const DEFAULT_SCHEDULE = {
  printer: '',
  document: '',
  print_time: '10:00',
  weekdays: [true, false, false, false, false, false, false],
  is_active: false,
};

export class Broker {
  constructor() {
    this.calls = [];
    this.answered = [];
    this.windows = new Map(); // label -> page
    this.listeners = []; // {label, event, eventId}
    this.nextEventId = 1;
    this.openWindow = null; // set by the harness: (label, options) => Promise
    this.handlers = {
      list_printers: () => JSON.stringify([{ Name: 'Office Inkjet' }]),
      list_resources: () => ['Inkjet Printer Nozzle Test Page.pdf'],
      get_last_print_info: () => null,
      get_scheduler_config: () => ({ ...DEFAULT_SCHEDULE }),
      set_language: () => null,
      start_scheduler: () => 'started',
      stop_scheduler: () => 'stopped',
      update_scheduler_config: () => 'updated',
      print_pdf_async: () => 'Print task started (PID: 4242)',
      'plugin:path|resolve_directory': () => '/opt/tavelin',
      'plugin:path|join': ({ paths }) => paths.join('/'),
      'plugin:window|show': () => null,
      'plugin:window|set_focus': () => null,
      'plugin:window|set_title': () => null,
      'plugin:autostart|is_enabled': () => false,
      'plugin:autostart|enable': () => null,
      'plugin:autostart|disable': () => null,
    };
  }

  /**
   * Replaces the answer of any command, the event and window ones included: fn(args, label)
   * returns a value, a promise, or throws. Returns the function that puts the answer before back.
   */
  on(cmd, fn) {
    const had = Object.hasOwn(this.handlers, cmd);
    const before = this.handlers[cmd];
    this.handlers[cmd] = fn;
    return () => {
      if (had) this.handlers[cmd] = before;
      else delete this.handlers[cmd];
    };
  }

  /** Makes `cmd` fail with `error`; returns the function that puts its answer back. */
  refuse(cmd, error) {
    return this.on(cmd, () => {
      throw error;
    });
  }

  callsOf(cmd, label) {
    return this.calls.filter((c) => c.cmd === cmd && (!label || c.label === label));
  }

  async handle(label, text) {
    const { id, cmd, args } = JSON.parse(text);
    this.calls.push({ label, cmd, args });
    let reply;
    try {
      const value = await this.dispatch(label, cmd, args);
      reply = { id, ok: true, value: value ?? null };
    } catch (error) {
      reply = { id, ok: false, error: error instanceof Error ? error.message : error };
    }
    await this.deliver(label, reply);
    this.answered.push(cmd);
  }

  /** What "plugin:event|listen" does: a new listener of `label`, answered with its id. */
  subscribe(label, event) {
    const eventId = this.nextEventId++;
    this.listeners.push({ label, event, eventId });
    return eventId;
  }

  async dispatch(label, cmd, args) {
    const handler = this.handlers[cmd];
    if (handler) return handler(args, label);
    switch (cmd) {
      case 'plugin:event|listen':
        return this.subscribe(label, args.event);
      case 'plugin:event|unlisten':
        this.listeners = this.listeners.filter(
          (l) => !(l.label === label && l.eventId === args.eventId),
        );
        return null;
      case 'plugin:event|emit':
        // Like the shell: every listener has the event before the sender has its answer.
        await this.emit(args.event, args.payload);
        return null;
      case 'plugin:window|get_all_windows':
        return [...this.windows.keys()];
      case 'plugin:webview|create_webview_window':
        this.openWindow?.(args.options.label, args.options);
        return null;
      default:
        throw `Command ${cmd} not found`;
    }
  }

  /** Sends an event to every subscribed listener of every window. */
  async emit(event, payload) {
    const targets = this.listeners.filter((l) => l.event === event);
    await Promise.all(
      targets.map((l) => this.deliver(l.label, { event, eventId: l.eventId, payload })),
    );
  }

  listenerCount(event, label) {
    return this.listeners.filter((l) => l.event === event && (!label || l.label === label)).length;
  }

  async deliver(label, message) {
    const page = this.windows.get(label);
    if (!page || page.isClosed()) return;
    await page
      .evaluate((text) => window.__mockDeliver?.(text), JSON.stringify(message))
      .catch(() => {});
  }
}
