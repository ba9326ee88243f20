// Threads share memory, which the browser grants only to a page isolated from other origins.
// A server that sends the two headers for it isolates the page at once; on any other the
// service worker beside this page (isolate.js) adds them, and the page reloads once it serves
// it. isolate() says how it went, as the kind of notice the page shows instead of the programs
// ("isolated" where they can start).
import {listenToWorker} from './update.js';

const RELOADED = 'alarms-reloaded-for-isolation';
// A mark older than this is from an earlier visit, not from the reload just made.
const RELOAD_MS = 15000;

// Decided once for each load of the page: the first module asks before it loads the rest.
let verdict = null;
export function isolate(error) {
  if (!verdict) {
    // Whatever the verdict, the page hears of new versions from the worker that serves it.
    listenToWorker();
    verdict = decide(error);
  }
  return verdict;
}

async function decide(error) {
  if (window.crossOriginIsolated) {
    sessionStorage.removeItem(RELOADED);
    // An isolated page may still lack shared memory, as WebKit does unless switched on.
    return typeof SharedArrayBuffer === 'function' ? 'isolated' : 'noshared';
  }
  if (location.protocol === 'file:') return 'file';
  if (!window.isSecureContext) return 'insecure';
  if (!navigator.serviceWorker) return 'noworker';
  // Reloaded for it already and still not isolated: say so rather than reload again. The next
  // reload by hand tries once more.
  if (Date.now() - Number(sessionStorage.getItem(RELOADED)) < RELOAD_MS) {
    sessionStorage.removeItem(RELOADED);
    return 'failed';
  }
  try {
    await navigator.serviceWorker.register('isolate.js');
    // Once the worker is active it serves every load of this folder, this page's next one too.
    await navigator.serviceWorker.ready;
  } catch (failure) {
    error('service worker: ' + failure);
    return 'failed';
  }
  // Chromium keeps this page, never isolated, in its back-forward cache and shows it again on
  // the next reload, the notice unchanged; it must then reload once more, after the handler,
  // since Chromium drops a reload asked for within it.
  window.addEventListener('pageshow', event => {
    if (event.persisted) setTimeout(() => location.reload());
  });
  sessionStorage.setItem(RELOADED, String(Date.now()));
  location.reload();
  return 'reloading';
}
