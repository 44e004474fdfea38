// The page's offline copy: every file of one build in a cache named for that build. A new build
// (another name below) fills its own cache at install and drops the old ones once it takes over.
// web/pack.py writes the build's name and its files with their sizes in place of the two markers (the
// list's marker is a comment, so the template is JavaScript as it stands).
// The install asks for each file as the page did, through the browser's HTTP cache: a file the page
// has just fetched comes from there (the server only confirms it is unchanged), so a first visit
// downloads each file once. The page hears the install's progress (web/status.js shows it).
var CACHE = 'umbra-@BUILD@';
var FILES = /*@FILES@*/ {};
var PAGE = 'index.html';

function tell(message) {
  return self.clients.matchAll({includeUncontrolled: true, type: 'window'}).then(function (list) {
    list.forEach(function (client) { client.postMessage(message); });
  });
}

// The address the page was opened at (the folder, or the page with a query): what the HTTP cache
// holds the page under.
function pageAddress() {
  return self.clients.matchAll({includeUncontrolled: true, type: 'window'}).then(function (list) {
    var scope = self.registration.scope;
    for (var i = 0; i < list.length; i++) {
      var url = list[i].url.split('#')[0], path = url.split('?')[0];
      if (path === scope || path === scope + PAGE) return url;
    }
    return PAGE;
  });
}

self.addEventListener('install', function (event) {
  var names = Object.keys(FILES), total = 0, saved = 0;
  names.forEach(function (name) { total += FILES[name]; });
  event.waitUntil(Promise.all([caches.open(CACHE), pageAddress()]).then(function (got) {
    var cache = got[0], page = got[1];
    tell({umbraSaved: [0, total]});
    return Promise.all(names.map(function (name) {
      return fetch(name === PAGE ? page : name).then(function (response) {
        if (!response.ok) throw new Error(name + ': ' + response.status + ' ' + response.statusText);
        return cache.put(name, response);
      }).then(function () {
        saved += FILES[name];
        tell({umbraSaved: [saved, total]});
      });
    }));
  }).catch(function (e) {
    tell({umbraSaved: null, why: String(e)});
    throw e;
  }).then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (n) { return n.indexOf('umbra-') === 0 && n !== CACHE; })
      .map(function (n) { return caches.delete(n); }));
  }).then(function () { return self.clients.claim(); }));
});

// The cached copy first (the page with its query, e.g. ?debug, is the same page, and so is the
// folder it is in); the network for anything else.
self.addEventListener('fetch', function (event) {
  if (event.request.method !== 'GET') return;
  event.respondWith(caches.open(CACHE).then(function (cache) {
    return cache.match(event.request, {ignoreSearch: true}).then(function (hit) {
      var folder = event.request.url.split(/[?#]/)[0] === self.registration.scope;
      return hit || (folder ? cache.match(PAGE) : hit);
    }).then(function (hit) {
      return hit || fetch(event.request);
    });
  }));
});
