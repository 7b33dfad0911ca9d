// Keeps the game's files so the page opens and plays without a network after the first visit.
// The build writes its own digest into the cache name below: a new build is a new service
// worker, which fetches the new files, takes over at once and drops the old cache.
'use strict';
var CACHE = 'huddle-HUDDLE_BUILD_ID';
// The game's program and pictures, then the page files the build copied (the game page, the
// level studio and their scripts, the manifest), which the build lists in HUDDLE_PAGE_FILES.
var FILES = ['./', 'huddle.js', 'huddle.wasm', 'huddle.data',
  'icon-192.png', 'icon-512.png', 'icon-maskable-512.png', 'apple-touch-icon.png'].concat(HUDDLE_PAGE_FILES);

self.addEventListener('install', function (event) {
  event.waitUntil(
    caches.open(CACHE)
      .then(function (cache) {
        // Past the browser's HTTP cache, so a new build never keeps an old file.
        return cache.addAll(FILES.map(function (f) { return new Request(f, { cache: 'reload' }); }));
      })
      .then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(
    caches.keys()
      .then(function (names) {
        return Promise.all(names.filter(function (n) { return n.indexOf('huddle-') === 0 && n !== CACHE; })
          .map(function (n) { return caches.delete(n); }));
      })
      .then(function () { return self.clients.claim(); }));
});

// The game's own files from the cache first; anything else (and a file missing from it) from
// the network.
self.addEventListener('fetch', function (event) {
  var request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(
    caches.open(CACHE).then(function (cache) {
      return cache.match(request, { ignoreSearch: true }).then(function (hit) {
        return hit || fetch(request);
      });
    }));
});
