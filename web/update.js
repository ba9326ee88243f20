// A new version of the site, taken with the class's consent. The site's service worker
// (isolate.js) fetches one in the background and says so; the header then offers to load it,
// which reloads the page, and the worker takes it at that load. Never in the middle of a run,
// which a reload ends: the worker takes none while a program's frame notes a run, and the
// button waits for the run's end. The page never reloads on its own.

// Each program's frame holds a lock of this name and its own through its run (program.js), and
// each page that runs programs one under PAGES while it lives (isolate.js reads both).
const RUNNING = new URL('.running/', location).href;
const PAGES = new URL('.page/', location).href;
// How often the offer looks whether a run has begun or ended since.
const LOOK_MS = 500;

let line = null;
let said = null;

// Whether a program of the site is in a run, as the worker sees it.
async function inRun() {
  const {held} = await navigator.locks.query();
  return held.some(lock => lock.name.startsWith(RUNNING));
}

// The offer's line, empty until a version waits: a region that screen readers already know
// reads out the sentence put into it.
function addLine() {
  if (line) return;
  line = document.createElement('p');
  line.className = 'update';
  said = document.createElement('span');
  said.setAttribute('role', 'status');
  line.append(said);
  document.querySelector('header').append(line);
}

function offer() {
  // Where the browser has no locks, the worker takes a version only at a visit with no window
  // of the site open, which no button brings.
  if (!navigator.locks) return;
  addLine();
  if (line.classList.contains('offered')) return;
  line.classList.add('offered');
  said.textContent = 'Eine neue Version der Seite ist da.';
  const load = document.createElement('button');
  load.type = 'button';
  load.textContent = 'Neue Version laden';
  const why = document.createElement('span');
  why.id = 'update-why';
  why.className = 'why';
  load.setAttribute('aria-describedby', why.id);
  line.append(' ', load, ' ', why);
  let running = null;
  const look = async () => {
    const now = await inRun();
    if (now === running) return;
    running = now;
    load.disabled = running;
    why.textContent = running ?
        'Das geht erst, wenn die Programme beendet sind: Neu laden bricht den Lauf sonst ab.' :
        'Die Seite lädt dabei neu; Läufe, die nicht gespeichert sind, gehen verloren.';
  };
  look();
  setInterval(look, LOOK_MS);
  load.addEventListener('click', async () => {
    // A run may have begun since the last look.
    await look();
    if (!running) location.reload();
  });
}

// Hears of new versions on every load that the worker serves, whatever the page then shows.
export function listenToWorker() {
  const worker = navigator.serviceWorker;
  if (!worker) return;
  // Only an isolated page runs programs.
  if (window.crossOriginIsolated) {
    // Let go as the page is left: with the lock held until the page was gone, Firefox never
    // said the next page had loaded.
    let release = null;
    navigator.locks?.request(PAGES + crypto.randomUUID(),
                             () => new Promise(done => { release = done; })).catch(() => null);
    window.addEventListener('beforeunload', () => release?.());
  }
  // The worker's messages wait until the document is parsed, its header there.
  worker.addEventListener('message', event => {
    if (event.data?.alarmsUpdate) offer();
  });
  const parsed = () => {
    addLine();
    // A version found while this page loaded may have been told to the page before it.
    worker.controller?.postMessage({alarmsAskUpdate: true});
  };
  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', parsed, {once: true});
  } else {
    parsed();
  }
}
