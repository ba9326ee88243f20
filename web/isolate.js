'use strict';
// A service worker for hosts that cannot send headers: it passes on the site's own files with
// the two headers that isolate the page from other origins, which threads need for their shared
// memory. Registered from the page's folder, it serves that folder and nothing above it.

const ISOLATION = {
  'Cross-Origin-Opener-Policy': 'same-origin',
  'Cross-Origin-Embedder-Policy': 'require-corp',
};

// Take over at once, and the open page too: it reloads when it sees the new controller.
self.addEventListener('install', () => self.skipWaiting());
self.addEventListener('activate', event => event.waitUntil(self.clients.claim()));

async function isolated(request) {
  const response = await fetch(request);
  // An opaque or error response has no headers to add to.
  if (response.type === 'opaque' || response.type === 'opaqueredirect' || response.status === 0)
    return response;
  const headers = new Headers(response.headers);
  for (const [name, value] of Object.entries(ISOLATION)) headers.set(name, value);
  return new Response(response.body,
                      {status: response.status, statusText: response.statusText, headers});
}

self.addEventListener('fetch', event => {
  const request = event.request;
  if (new URL(request.url).origin !== self.location.origin) return;
  // Chromium's devtools ask for the cache alone; such a request may not be fetched anew.
  if (request.cache === 'only-if-cached' && request.mode !== 'same-origin') return;
  event.respondWith(isolated(request));
});
