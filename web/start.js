// The page's first module. A page not yet isolated loads no more than it takes to isolate it:
// it registers the service worker and reloads, and the terminals, the programs and the rest
// of the page come with the isolated load.
import {isolate} from './isolation.js';
import {showNotice} from './notices.js';
import {reportError} from './testing.js';

function classicScript(src) {
  return new Promise((loaded, failed) => {
    const script = document.createElement('script');
    script.src = src;
    script.onload = loaded;
    script.onerror = () => failed(new Error('cannot load ' + src));
    document.head.append(script);
  });
}

if (await isolate(reportError) === 'reloading') {
  showNotice('reloading');
} else {
  await classicScript('xterm/xterm.js');
  await import('./page.js');
}
