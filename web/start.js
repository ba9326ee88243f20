// The page's first module. A page not yet isolated loads no more than it takes to isolate it:
// it registers the service worker and reloads, and the terminals, the programs and the rest
// of the page come with the isolated load.
import {isolate} from './isolation.js';
import {showNotice} from './notices.js';
import {reportError} from './testing.js';

// It runs as soon as it has arrived (async), not after the page's style sheets; the rest waits
// for the document it works on.
const parsed = document.readyState !== 'loading' ? Promise.resolve() :
    new Promise(done => document.addEventListener('DOMContentLoaded', done, {once: true}));

if (await isolate(reportError) === 'reloading') {
  await parsed;
  showNotice('reloading');
} else {
  await parsed;
  await import('./page.js');
}
