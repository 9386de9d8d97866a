// The embedded engine cannot fetch() the application's own scheme, but XMLHttpRequest works.

/** Reads a URL of the page's own origin as bytes: {status, type, body}. */
export function readWithXhr(url, { timeoutMs = 0 } = {}) {
  return new Promise((resolve, reject) => {
    const xhr = new XMLHttpRequest();
    xhr.open('GET', url);
    xhr.responseType = 'arraybuffer';
    xhr.timeout = timeoutMs;
    xhr.onload = () =>
      resolve({
        status: xhr.status,
        type: xhr.getResponseHeader('Content-Type') ?? '',
        body: xhr.response,
      });
    xhr.onerror = () => reject(new Error(`Cannot read ${url}`));
    xhr.ontimeout = () => reject(new Error(`Timed out reading ${url}`));
    xhr.send();
  });
}

const NULL_BODY_STATUSES = [101, 204, 205, 304];

function isSameOrigin(input) {
  const url = new URL(typeof input === 'string' ? input : input.url, window.location.href);
  return url.origin === window.location.origin;
}

/**
 * Routes the page's fetch() of its own origin through XHR; other requests are left alone. The PDF
 * engine reads documents with fetch(), so this is what lets the preview open them.
 */
export function installSameOriginFetch() {
  const nativeFetch = window.fetch?.bind(window);
  window.fetch = async (input, init) => {
    if (!isSameOrigin(input) || (init?.method && init.method !== 'GET')) {
      return nativeFetch(input, init);
    }
    const url = typeof input === 'string' ? input : input.url;
    const { status, type, body } = await readWithXhr(url);
    const effective = status || 200;
    const headers = type ? { 'Content-Type': type } : {};
    return new Response(NULL_BODY_STATUSES.includes(effective) ? null : body, {
      status: effective,
      headers,
    });
  };
}
