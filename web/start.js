// The page's first module. A page not yet isolated loads no more than it takes to isolate it:
// it registers the service worker and reloads, and the terminals, the programs and the rest
// of the page come with the isolated load.
import {isolate} from './isolation.js';
import {MODULES} from './modules.js';
import {showNotice} from './notices.js';
import {reportError} from './testing.js';

// An isolated page asks for every module at once, rather than for each level of imports only
// once the level above has arrived.
if (window.crossOriginIsolated) {
  for (const file of MODULES) {
    const link = document.createElement('link');
    link.rel = 'modulepreload';
    link.href = file;
    document.head.append(link);
  }
}

// It runs as soon as it has arrived (async), not after the page's style sheets; the rest waits
// for the document it works on.
const parsed = document.readyState !== 'loading' ? Promise.resolve() :
    new Promise(done => document.addEventListener('DOMContentLoaded', done, {once: true}));

if (await isolate(reportError) === 'reloading') {
  await parsed;
  showNotice('reloading');
} else {
  // The programs start loading while the rest of the page does; the page takes them up (its
  // failures, if any, are reported when it reads the list itself).
  Promise.all([import('./host.js'), import('./programs.js')])
      .then(async ([{prepare}, {firstPrograms}]) =>
        prepare((await firstPrograms()).map(program => program.name)))
      .catch(() => null);
  await parsed;
  await import('./page.js');
}
