// The game's service worker: keeps the build's files so the game starts with no network after
// the first visit. cmake/web_offline.cmake writes it into the build with the build's stamp (a
// hash of the files below), so each build has a cache of its own:
// - install: the new build's files are fetched into "vorland-<stamp>", each checked with the
//   server (the browser's HTTP cache gives its copy only when the server says it is current,
//   so the first visit downloads nothing twice), and the new worker takes over at once; the
//   page already running keeps the code it started with, and the next start plays the new build;
// - activate: the caches of other builds are deleted;
// - fetch: the build's files (and a page load of the game's address, whatever its query) come
//   from the cache, or from the network when the cache lacks them. Nothing else is touched: the
//   more-apps catalogue, its icons and automation scripts go to the network as the page asks,
//   and the game's own catalogue cache (the store) serves them offline, as on the desktop.
'use strict';
const STAMP = '@VORLAND_BUILD_STAMP@';
const CACHE = 'vorland-' + STAMP;
const FILES = ['index.html', 'index.js', 'index.wasm', 'index.data', 'manifest.webmanifest',
               'icons/192x192.png', 'icons/512x512.png'];
const scope = new URL(self.registration.scope);
const urls = new Set(FILES.map((f) => new URL(f, scope).href));

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE)
    .then((cache) => cache.addAll(FILES.map((f) => new Request(new URL(f, scope), { cache: 'no-cache' }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith('vorland-') && n !== CACHE)
                                      .map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  url.hash = '';
  let key = null;
  if (request.mode === 'navigate' && url.origin === scope.origin &&
      (url.pathname === scope.pathname || url.pathname === scope.pathname + 'index.html')) {
    key = new URL('index.html', scope).href;  // the game's page, whatever the address's query
  } else if (url.search === '' && urls.has(url.href)) {
    key = url.href;
  }
  if (!key) return;
  event.respondWith(caches.open(CACHE).then((cache) => cache.match(key).then((hit) => hit || fetch(request))));
});
