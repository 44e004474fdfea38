// The page's offline copy: every file of one build in a cache named for that build. A new build
// (another name below) fills its own cache at install and drops the old ones once it takes over.
// web/pack.py writes the build's name and files in place of the two markers (the list's marker is a
// comment, so the template is JavaScript as it stands).
var CACHE = 'umbra-@BUILD@';
var FILES = /*@FILES@*/ [];

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(CACHE).then(function (cache) { return cache.addAll(FILES); })
    .then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (n) { return n.indexOf('umbra-') === 0 && n !== CACHE; })
      .map(function (n) { return caches.delete(n); }));
  }).then(function () { return self.clients.claim(); }));
});

// The cached copy first (the page with its query, e.g. ?debug, is the same page); the network
// for anything else.
self.addEventListener('fetch', function (event) {
  if (event.request.method !== 'GET') return;
  event.respondWith(caches.open(CACHE).then(function (cache) {
    return cache.match(event.request, {ignoreSearch: true}).then(function (hit) {
      return hit || fetch(event.request);
    });
  }));
});
