'use strict';
// A service worker for hosts that cannot send headers: it passes on the site's own files with
// the two headers that isolate the page from other origins, which threads need for their shared
// memory. Registered from the page's folder, it serves that folder and nothing above it.
//
// It also keeps the site, so that the page starts from it at once after one visit, whatever the
// network does. The build lists every file with its hash in files.json; a site is kept whole or
// not at all, under the name of its version, so a rebuilt program never meets a stale copy of
// another file. Each visit is served from the version kept; meanwhile the worker asks the host
// for files.json and fetches a new version beside it, which the next visit takes, never one
// while a program of the site is in a run. The page hears of it and offers to load it.

const ISOLATION = {
  'Cross-Origin-Opener-Policy': 'same-origin',
  'Cross-Origin-Embedder-Policy': 'require-corp',
};
const FOLDER = new URL('./', self.location).href;
const MANIFEST = FOLDER + 'files.json';
const PREFIX = 'alarms-site-';
// The worker's notes, kept across its restarts: which version the site is served from, and
// which programs are in a run. Each program's frame writes its own run's note, from its first
// key to its end, inside a lock named as the note (program.js); each page that runs programs
// holds a lock of its own under PAGES while it lives (update.js). The browser lets a lock go
// with its holder, however that goes.
const STATE = 'alarms-state';
const SERVED = FOLDER + '.served';
const RUNNING = FOLDER + '.running/';
const PAGES = FOLDER + '.page/';
// What a run's note says once a load has found it.
const SEEN = 'seen';
// A network that takes longer than this to answer counts as lost; nothing waits for it.
const ASK_MS = 60000;
// The files the page asks for come first: the rest of the site is fetched once the page has
// asked for nothing for this long.
const QUIET_MS = 300;

// Take over at once, and the open page too: it reloads when it sees the new controller, and
// the site is fetched while that load runs, not before it.
self.addEventListener('install', () => self.skipWaiting());
self.addEventListener('activate', event => event.waitUntil(self.clients.claim()));

// kept: a file of the version served, which the browser's own caches must not keep instead,
// or a load after the worker has taken a new version may run files of the old one (Chromium
// takes a reload's modules from its memory cache, asking no worker).
function withIsolation(response, kept = false) {
  // An opaque or error response has no headers to add to.
  if (response.type === 'opaque' || response.type === 'opaqueredirect' || response.status === 0)
    return response;
  const headers = new Headers(response.headers);
  for (const [name, value] of Object.entries(ISOLATION)) headers.set(name, value);
  if (kept) headers.set('Cache-Control', 'no-cache');
  return new Response(response.body,
                      {status: response.status, statusText: response.statusText, headers});
}

// The version served, once looked up: every request of a visit asks for it. Until one is
// served the answer is none, looked up once rather than for every request of the first visit.
let served = null;
let lookedUp = null;

async function whole(name) {
  return Boolean(await (await caches.open(name)).match(MANIFEST));
}

function servedVersion() {
  if (served) return served;
  lookedUp ??= lookUp();
  return lookedUp;
}

async function lookUp() {
  const state = await caches.open(STATE);
  const note = await state.match(SERVED);
  let name = note ? await note.text() : null;
  if (!name || !await whole(name)) {
    name = null;
    for (const other of await caches.keys())
      if (other.startsWith(PREFIX) && await whole(other)) name = other;
  }
  if (name) served ??= {name, cache: await caches.open(name)};
  return served;
}

async function serve(name) {
  served = {name, cache: await caches.open(name)};
  await (await caches.open(STATE)).put(SERVED, new Response(name));
  for (const other of await caches.keys())
    if (other.startsWith(PREFIX) && other !== name) await caches.delete(other);
}

// A kept version newer than the one served, whole, not the one being fetched: the newest.
async function waiting() {
  const now = await servedVersion();
  let found = null;
  for (const name of await caches.keys()) {
    if (name.startsWith(PREFIX) && name !== now?.name && name !== filling?.name &&
        await whole(name)) found = name;
  }
  return found;
}

async function heldLocks() {
  const {held} = await navigator.locks.query();
  return new Set(held.map(lock => lock.name));
}

// Forgets the notes of runs whose frames are gone.
async function forgetEnded(held) {
  const state = await caches.open(STATE);
  for (const note of await runNotes()) if (!held.has(note.url)) await state.delete(note);
}

// Whether the runs noted hold back this load. A run whose frame lives does. A note whose frame
// is gone is of a run that a reload or a closed window ended: it holds back the first load that
// finds it, most likely that reload, and no later one. Chromium may let the frames of a page it
// reloads go before that reload reaches the worker, or only after the next page has loaded,
// so a note is marked once a load has found it, and forgotten once its frame is gone.
async function runsHoldBack(held) {
  const state = await caches.open(STATE);
  let hold = false;
  for (const note of await runNotes()) {
    const seen = (await (await state.match(note))?.text()) === SEEN;
    if (held.has(note.url)) {
      hold = true;
      if (!seen) await state.put(note, new Response(SEEN));
    } else {
      hold ||= !seen;
      await state.delete(note);
    }
  }
  return hold;
}

async function runNotes() {
  return (await (await caches.open(STATE)).keys()).filter(note => note.url.startsWith(RUNNING));
}

// A version may be taken at a load of the page only while no program of the site is in a run
// and no other page of it with programs is open, whose restart must not load programs of
// another build. Looked at only when a version waits, in notes and locks that nothing sends
// the worker, so that nothing keeps it awake through a run. The browser's list of windows
// cannot tell: Chromium leaves out a page being reloaded, and may keep listing the first
// document of a visit, never isolated, after the page has reloaded itself. A reloaded page's
// frames may be gone by the time its load reaches the worker too, their locks with them; the
// notes then tell (runsHoldBack).
async function mayTake() {
  if (!navigator.locks) return !(await self.clients.matchAll({type: 'window'})).length;
  const held = await heldLocks();
  if ([...held].filter(name => name.startsWith(PAGES)).length > 1) return false;
  return !await runsHoldBack(held);
}

// A page just loaded asks whether a newer version waits, which it may have missed while it
// loaded. The notes of runs whose frames are gone by then, as those of the page it replaced,
// are of no run still on.
self.addEventListener('message', event => {
  if (!event.source || !event.data?.alarmsAskUpdate) return;
  event.waitUntil((async () => {
    if (navigator.locks) await forgetEnded(await heldLocks());
    const name = await waiting();
    if (name) event.source.postMessage({alarmsUpdate: name.slice(PREFIX.length)});
  })());
});

async function sha256(buffer) {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', buffer));
  return Array.from(digest, byte => byte.toString(16).padStart(2, '0')).join('');
}

// Stores a file's body as it arrived, unpacked: its length and packing are the network's.
function keep(cache, file, body, headers) {
  const kept = new Headers(headers);
  kept.delete('Content-Encoding');
  kept.delete('Content-Length');
  return cache.put(FOLDER + file, new Response(body, {headers: kept}));
}

// The version being fetched: its list and cache, and the files the page's own requests
// brought on the way, which need no second fetch.
let filling = null;
let lastRequest = 0;

async function quiet() {
  for (;;) {
    const left = lastRequest + QUIET_MS - Date.now();
    if (left <= 0) return;
    await new Promise(resolve => setTimeout(resolve, left));
  }
}

// Fetches every file of a version into its cache, then its list: a file unchanged since the
// version served comes from there, any other from the host. A file missing or not the listed
// one (a host half way through a copy) leaves the version unkept.
async function fill(version) {
  const {name, manifest, cache, arrived} = version;
  const old = served ? await (await served.cache.match(MANIFEST)).json() : {files: {}};
  try {
    await quiet();
    for (const [file, body] of arrived) {
      const {buffer, headers} = await body;
      if (buffer && await sha256(buffer) === manifest.files[file])
        await keep(cache, file, buffer, headers);
    }
    for (const [file, hash] of Object.entries(manifest.files)) {
      if (await cache.match(FOLDER + file)) continue;
      if (old.files[file] === hash) {
        await cache.put(FOLDER + file, await served.cache.match(FOLDER + file));
        continue;
      }
      const response = await fetch(FOLDER + file, {cache: 'no-store'});
      const body = await response.arrayBuffer();
      if (!response.ok || await sha256(body) !== hash)
        throw new Error(file + ' is not the listed one');
      await keep(cache, file, body, response.headers);
    }
    await cache.put(MANIFEST, new Response(JSON.stringify(manifest)));
  } catch (error) {
    await caches.delete(name);
    throw error;
  }
}

// Asks the host for its version and fetches it when it is new. With nothing served yet it is
// served at once; otherwise the windows hear that it waits for the next load or their consent.
async function askOnce() {
  const response =
      await fetch(MANIFEST, {cache: 'no-store', signal: AbortSignal.timeout(ASK_MS)});
  if (!response.ok) return;
  const manifest = await response.json();
  const name = PREFIX + manifest.version;
  const now = await servedVersion();
  if (now && now.name === name) return;
  if (!await whole(name)) {
    filling = {name, manifest, cache: await caches.open(name), arrived: new Map()};
    try {
      await fill(filling);
    } finally {
      filling = null;
    }
  }
  if (!now) {
    await serve(name);
    return;
  }
  for (const client of await self.clients.matchAll({type: 'window'}))
    client.postMessage({alarmsUpdate: manifest.version});
}

// One question at a time; a load during one asks again after it, since the host may have
// changed meanwhile.
let asking = null;
let askAgain = false;
function ask() {
  if (asking) {
    askAgain = true;
    return asking;
  }
  asking = (async () => {
    do {
      askAgain = false;
      await askOnce().catch(() => null);
    } while (askAgain);
  })().finally(() => { asking = null; });
  return asking;
}

function fileOf(request) {
  const url = new URL(request.url);
  url.search = '';
  if (url.pathname.endsWith('/')) url.pathname += 'index.html';
  return url.href.startsWith(FOLDER) ? url.href.slice(FOLDER.length) : null;
}

async function respond(event) {
  const request = event.request;
  lastRequest = Date.now();
  if (request.mode === 'navigate' && request.destination === 'document') {
    // A load of the page takes a version fetched earlier, if it may, and asks for a newer one
    // meanwhile.
    const next = await waiting();
    if (next && await mayTake()) await serve(next);
    event.waitUntil(ask());
  }
  const file = fileOf(request);
  const version = await servedVersion();
  if (version && file !== null) {
    const hit = await version.cache.match(FOLDER + file);
    if (hit) return withIsolation(hit, true);
  }
  // Nothing kept yet, or a file outside the list: the host's, or the browser's own error page.
  const response = await fetch(request);
  // On the first visit the page's own files go into the version being fetched as they pass,
  // checked and stored once the page is quiet, not while it loads.
  if (filling && file !== null && filling.manifest.files[file] && response.ok &&
      !filling.arrived.has(file)) {
    const copy = response.clone();
    filling.arrived.set(file, copy.arrayBuffer().then(buffer => ({buffer, headers: copy.headers}),
                                                      () => ({buffer: null})));
  }
  return withIsolation(response);
}

self.addEventListener('fetch', event => {
  const request = event.request;
  if (new URL(request.url).origin !== self.location.origin || request.method !== 'GET') return;
  // Chromium's devtools ask for the cache alone; such a request may not be fetched anew.
  if (request.cache === 'only-if-cached' && request.mode !== 'same-origin') return;
  event.respondWith(respond(event));
});
