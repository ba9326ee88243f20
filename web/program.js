'use strict';
// Hosts one alarm program: its own module, memory and threads, gone with this frame. The page
// around it owns the terminal; this frame hands the program's text out and the page's keys in.

const host = parent.alarmHost;
const program = new URLSearchParams(location.search).get('program');

window.addEventListener('error', event => host.failed(window, String(event.message)));
window.addEventListener('unhandledrejection', event => host.failed(window, String(event.reason)));

// The program's threads beyond main's (Module.alarmThreads in all, set by the build): their
// workers load once main has printed, so that the titles come sooner, and the first key waits
// for them, so that every thread still starts the moment the program asks for it.
function warmThreads() {
  const {PThread} = Module;
  const loads = [];
  for (let more = (Module.alarmThreads || 1) - 1; more > 0; more--) {
    PThread.allocateUnusedWorker();
    const worker = PThread.unusedWorkers[PThread.unusedWorkers.length - 1];
    loads.push(new Promise(loaded => PThread.loadWasmModuleToWorker(worker, loaded)));
  }
  return Promise.all(loads);
}
let warmed;
const warm = new Promise(done => { warmed = () => done(warmThreads()); });
// A reload while they load would cut their loads short, which Firefox reports as errors of the
// page going away: they end first.
window.addEventListener('pagehide', () => Module.PThread?.terminateAllThreads());

var Module = {
  // Every print of the program, called on this (the browser's main) thread, with the number of
  // the thread that made it and when it was made.
  alarmWrite: (text, thread, madeAt) => {
    host.print(window, text, thread, madeAt);
    // Once main prints its title, the other frames' titles need the processors less.
    if (warmed) setTimeout(warmed);
    warmed = null;
  },
  onRuntimeInitialized: () => host.ready(window),
  // The page is told once the run's note is gone, since it takes this frame away then.
  onExit: status => {
    tellWorker('ended').then(() => host.exited(window, status));
  },
  onAbort: what => {
    tellWorker('ended').then(() => host.failed(window, 'abort: ' + what));
  },
  printErr: text => console.warn(program + ': ' + text),
};

// The site's service worker, where one serves it, takes no new version while a run is on: from
// the first key to the program's end this frame leaves a note among the worker's (isolate.js),
// inside a lock named as it, which the browser lets go with the frame: a note whose lock is
// gone is of a frame that ended in its run. Nothing wakes the worker for it.
const RUN_NOTE = new URL('.running/' + crypto.randomUUID(), location).href;
let endRun = null;
const runEnded = new Promise(ended => { endRun = ended; });
// Settled once the note of a run, if one was left, is gone again.
let noted = Promise.resolve();
function tellWorker(what) {
  if (!navigator.serviceWorker?.controller || !navigator.locks) return noted;
  if (what === 'running') {
    noted = navigator.locks.request(RUN_NOTE, async () => {
      const notes = await caches.open('alarms-state');
      await notes.put(RUN_NOTE, new Response(''));
      await runEnded;
      await notes.delete(RUN_NOTE);
    }).catch(() => null);
  } else {
    endRun();
  }
  return noted;
}
let keyed = false;

// Each code of a key, in order; the program takes one per wait.
window.alarmKeys = codes => {
  if (!keyed && codes.length) {
    tellWorker('running');
    keyed = true;
  }
  warm.then(() => codes.forEach(code => Module._AlarmKey(code)));
};

// The runtime and the threads' worker script (one for every program) are fetched once and
// handed to every thread's worker; each worker would otherwise fetch both anew, waiting for
// them, and a reload would cut those fetches short.
async function fetched(file) {
  const response = await fetch(file);
  if (!response.ok) throw new Error(`${file}: ${response.status} ${response.statusText}`);
  return new Blob([await response.arrayBuffer()], {type: 'text/javascript'});
}

// A thread's worker runs the runtime from the text it is handed, since even loading it from a
// blob is a load that a reload of the page cuts short, which Firefox reports as an error.
const RUN_TEXT = 'self.importScripts = text => (0, eval)(text);\n';

async function load() {
  // The program's code is asked for beside its runtime, not once the runtime has run.
  const code = fetch(program + '.wasm').then(response => {
    if (!response.ok) throw new Error(`${program}.wasm: ${response.status} ${response.statusText}`);
    return response.arrayBuffer();
  });
  code.catch(() => null);
  Module.instantiateWasm = (imports, received) => {
    code.then(bytes => WebAssembly.instantiate(bytes, imports))
        .then(({instance, module}) => received(instance, module))
        .catch(error => host.failed(window, `cannot load ${error}`));
    return {};
  };
  const [runtime, worker] = await Promise.all([fetched(program + '.js'),
                                               fetched('alarms.worker.js')]);
  const workerUrl = URL.createObjectURL(new Blob([RUN_TEXT, worker], {type: 'text/javascript'}));
  Module.mainScriptUrlOrBlob = await runtime.text();
  Module.locateFile = (file, folder) => file.endsWith('.worker.js') ? workerUrl : folder + file;
  const script = document.createElement('script');
  script.src = URL.createObjectURL(runtime);
  script.onerror = () => host.failed(window, 'cannot run ' + program + '.js');
  document.body.append(script);
}

if (/^alarms_[a-z_]+$/.test(program)) {
  load().catch(error => host.failed(window, `cannot load ${error}`));
} else {
  host.failed(window, 'no such program: ' + program);
}
