import { createRoot } from 'react-dom/client';

/**
 * Renders `element` into the page's #root and unmounts it when the document goes away for good
 * (its window closes, or the page is loaded again): each component then ends what it started,
 * its subscriptions at the native side among them, which a reload would otherwise leave behind.
 */
export function mountPage(element) {
  const root = createRoot(document.getElementById('root'));
  root.render(element);
  window.addEventListener('pagehide', (event) => {
    if (!event.persisted) root.unmount();
  });
}
