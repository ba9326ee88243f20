'use strict';
// A service worker for hosts that cannot send headers: it passes on the site's own files with
// the two headers that isolate the page from other origins, which threads need for their shared
// memory. Registered from the page's folder, it serves that folder and nothing above it.
//
// It also keeps the site, so that the page starts without a network after one visit. The build
// lists every file with its hash in files.json; a site is kept whole or not at all, under the
// name of its version, so a rebuilt program never meets a stale copy of another file. Each load
// of the page asks the host for files.json and takes a new version once all its files have
// arrived and match their hashes; without an answer it serves the version it keeps.

const ISOLATION = {
  'Cross-Origin-Opener-Policy': 'same-origin',
  'Cross-Origin-Embedder-Policy': 'require-corp',
};
const FOLDER = new URL('./', self.location).href;
const MANIFEST = FOLDER + 'files.json';
const PREFIX = 'alarms-site-';
// A network that takes longer than this to answer for the list counts as lost: a Wi-Fi that
// dropped out may leave a request hanging for a minute.
const ASK_MS = 3000;

// Take over at once, and the open page too: it reloads when it sees the new controller.
self.addEventListener('install', event => {
  self.skipWaiting();
  // The first copy comes before the page's reload; a failure leaves the headers' work intact.
  event.waitUntil(choose().catch(() => null));
});
self.addEventListener('activate', event => event.waitUntil(self.clients.claim()));

function withIsolation(response) {
  // An opaque or error response has no headers to add to.
  if (response.type === 'opaque' || response.type === 'opaqueredirect' || response.status === 0)
    return response;
  const headers = new Headers(response.headers);
  for (const [name, value] of Object.entries(ISOLATION)) headers.set(name, value);
  return new Response(response.body,
                      {status: response.status, statusText: response.statusText, headers});
}

// The kept version's cache: the one that holds its list, which is stored last.
async function kept() {
  for (const name of await caches.keys()) {
    if (name.startsWith(PREFIX) && await (await caches.open(name)).match(MANIFEST)) return name;
  }
  return null;
}

async function sha256(buffer) {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', buffer));
  return Array.from(digest, byte => byte.toString(16).padStart(2, '0')).join('');
}

// Fetches every file of a version into its cache, then its list; any file missing or not the
// listed one (a host half way through a copy) leaves the version unkept.
async function fill(name, manifest) {
  const cache = await caches.open(name);
  try {
    for (const [file, hash] of Object.entries(manifest.files)) {
      const response = await fetch(FOLDER + file, {cache: 'no-store'});
      const body = await response.arrayBuffer();
      if (!response.ok || await sha256(body) !== hash)
        throw new Error(file + ' is not the listed one');
      // The body is kept as it arrived, unpacked: its length and packing are the network's.
      const headers = new Headers(response.headers);
      headers.delete('Content-Encoding');
      headers.delete('Content-Length');
      await cache.put(FOLDER + file, new Response(body, {headers}));
    }
    await cache.put(MANIFEST, new Response(JSON.stringify(manifest)));
  } catch (error) {
    await caches.delete(name);
    throw error;
  }
}

// The version a load of the page gets: the host's, once kept whole, else the one kept before.
// Another open window of the site keeps the old one, so that it never loads a file of the new.
async function choose() {
  const old = await kept();
  let manifest;
  try {
    const response =
        await fetch(MANIFEST, {cache: 'no-store', signal: AbortSignal.timeout(ASK_MS)});
    if (!response.ok) return old;
    manifest = await response.json();
  } catch (error) {
    return old;
  }
  const name = PREFIX + manifest.version;
  if (name === old) return old;
  const windows = await self.clients.matchAll({type: 'window'});
  if (old && windows.filter(client => client.frameType === 'top-level').length > 1) return old;
  try {
    await fill(name, manifest);
  } catch (error) {
    return old;
  }
  for (const other of await caches.keys())
    if (other.startsWith(PREFIX) && other !== name) await caches.delete(other);
  return name;
}

async function respond(request) {
  const page = request.mode === 'navigate' && request.destination === 'document';
  const name = page ? await choose() : await kept();
  if (name) {
    const url = new URL(request.url);
    url.search = '';
    if (url.pathname.endsWith('/')) url.pathname += 'index.html';
    const hit = await (await caches.open(name)).match(url.href);
    if (hit) return withIsolation(hit);
  }
  // Nothing kept, or a file outside the list: the host's, or the browser's own error page.
  return withIsolation(await fetch(request));
}

self.addEventListener('fetch', event => {
  const request = event.request;
  if (new URL(request.url).origin !== self.location.origin || request.method !== 'GET') return;
  // Chromium's devtools ask for the cache alone; such a request may not be fetched anew.
  if (request.cache === 'only-if-cached' && request.mode !== 'same-origin') return;
  event.respondWith(respond(request));
});
