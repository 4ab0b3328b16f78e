// The offline worker: keeps this build's files in its own cache so the game plays with no connection,
// and answers the page's requests from there. The build writes its content hash into BUILD below, so
// every build's worker differs from the last and the browser notices it.
'use strict';

var BUILD = '@OFFLINE_BUILD@';
var CACHE = 'reelhand-' + BUILD;
var PREFS = 'reelhand:prefs';
var MANIFEST = 'offline.json';
var SCOPE = new URL('./', self.location.href);

function urlOf(path) { return new URL(path, SCOPE).href; }

// ---- The prefs cache: which build's copy finished, which build the player agreed to ----

function readPref(name) {
  return caches.open(PREFS).then(function (c) { return c.match(urlOf('__' + name)); })
    .then(function (r) { return r ? r.text() : null; });
}

// ---- Hashes: the first 8 bytes of the file's SHA-256, as 16 hex digits ----

function hashOf(buffer) {
  return crypto.subtle.digest('SHA-256', buffer).then(function (digest) {
    return Array.from(new Uint8Array(digest).slice(0, 8)).map(function (b) { return b.toString(16).padStart(2, '0'); }).join('');
  });
}

// A response stamped with the file's hash, its body the checked bytes.
function stamped(bytes, hash, from) {
  var headers = new Headers(from ? from.headers : undefined);
  headers.set('x-offline-hash', hash);
  headers.set('content-length', String(bytes.byteLength));
  return new Response(bytes, { status: 200, headers: headers });
}

// Fetches a file of the manifest and checks its bytes against the hash it should have: a copy that
// does not match is never stored, so a damaged download is never taken for a good one.
function fetchChecked(path, entry, init) {
  return fetch(urlOf(path), init || { cache: 'no-cache' }).then(function (response) {
    if (!response.ok) throw new Error('offline: ' + path + ' answered ' + response.status);
    return response.arrayBuffer().then(function (bytes) {
      return hashOf(bytes).then(function (hash) {
        if (hash !== entry[0] || bytes.byteLength !== entry[1]) throw new Error('offline: ' + path + ' arrived damaged');
        return stamped(bytes, hash, response);
      });
    });
  });
}

var manifestPromise = null;
// The manifest of this build: from the cache once installed, else from the network.
function manifest() {
  if (!manifestPromise) {
    manifestPromise = caches.open(CACHE).then(function (c) { return c.match(urlOf(MANIFEST)); }).then(function (hit) {
      return hit || fetch(urlOf(MANIFEST) + '?fresh=' + Date.now(), { cache: 'no-store' });
    }).then(function (r) {
      if (!r.ok) throw new Error('offline: ' + MANIFEST + ' answered ' + r.status);
      return r.json();
    }).then(function (m) {
      if (m.version !== BUILD) throw new Error('offline: ' + MANIFEST + ' is of build ' + m.version + ', not ' + BUILD);
      return m;
    });
    manifestPromise.catch(function () { manifestPromise = null; });
  }
  return manifestPromise;
}

function tellPages(message) {
  return self.clients.matchAll({ includeUncontrolled: true }).then(function (pages) {
    pages.forEach(function (p) { p.postMessage(message); });
  });
}

// ---- Installing ----

// Every file an older cache holds, by path: [cache, request, hash].
function olderCopies() {
  return caches.keys().then(function (names) {
    var older = names.filter(function (n) { return n.indexOf('reelhand-') === 0 && n !== CACHE; });
    return Promise.all(older.map(function (name) {
      return caches.open(name).then(function (c) {
        return c.keys().then(function (requests) {
          return Promise.all(requests.map(function (req) {
            return c.match(req).then(function (r) { return [c, req, r ? r.headers.get('x-offline-hash') : null]; });
          }));
        });
      });
    })).then(function (lists) {
      var byPath = {};
      lists.forEach(function (list) {
        list.forEach(function (item) {
          var path = new URL(item[1].url).pathname.slice(SCOPE.pathname.length);
          if (!byPath[path] || item[2]) byPath[path] = item;
        });
      });
      return byPath;
    });
  });
}

function install() {
  return Promise.all([manifest(), readPref('complete'), readPref('accept'), caches.keys()]).then(function (got) {
    var m = got[0], complete = got[1], accepted = got[2] === BUILD;
    // A finished copy of another build stays until the player agrees to this one.
    if (complete && complete !== BUILD && !accepted && got[3].indexOf('reelhand-' + complete) >= 0) {
      throw new Error('offline: held for the player');
    }
    return Promise.all([caches.open(CACHE), olderCopies()]).then(function (opened) {
      var cache = opened[0], older = opened[1];
      var wanted = {};
      m.shell.forEach(function (p) { if (m.files[p]) wanted[p] = true; });
      if (accepted) Object.keys(older).forEach(function (p) { if (m.files[p]) wanted[p] = true; });
      var total = 0, done = 0;
      Object.keys(wanted).forEach(function (p) { total += m.files[p][1]; });
      var lastTold = 0;
      function progress(force) {
        var now = Date.now();
        if (!force && now - lastTold < 250) return;
        lastTold = now;
        tellPages({ update: { done: done, total: total, build: BUILD } });
      }
      // Files an older copy holds with the same hash are copied over without a download.
      var copies = Object.keys(older).filter(function (p) { return m.files[p] && older[p][2] === m.files[p][0]; });
      return Promise.all(copies.map(function (p) {
        return older[p][0].match(older[p][1]).then(function (r) {
          if (!r) return null;
          return cache.put(urlOf(p), r).then(function () {
            if (wanted[p]) { done += m.files[p][1]; delete wanted[p]; }
          });
        });
      })).then(function () {
        var queue = Object.keys(wanted);
        var failed = false;
        function next() {
          var p = queue.shift();
          if (p === undefined || failed) return Promise.resolve();
          return cache.match(urlOf(p)).then(function (hit) {
            if (hit && hit.headers.get('x-offline-hash') === m.files[p][0]) return null;
            // The browser's own cache may already hold the very file.
            return fetchChecked(p, m.files[p], { cache: 'force-cache' })
              .catch(function () { return fetchChecked(p, m.files[p]); })
              .then(function (r) { return cache.put(urlOf(p), r); });
          }).then(function () {
            done += m.files[p][1];
            progress(false);
            return next();
          }, function (e) {
            failed = true;  // the other lane stops too
            throw e;
          });
        }
        return Promise.all([next(), next()]);
      }).then(function () {
        return cache.put(urlOf(MANIFEST), new Response(JSON.stringify(m), { headers: { 'content-type': 'application/json' } }));
      }).then(function () { progress(true); });
    });
  });
}

self.addEventListener('install', function (event) {
  event.waitUntil(install().catch(function (e) {
    tellPages({ update: { failed: String(e.message || e), build: BUILD } });
    throw e;
  }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (n) { return n.indexOf('reelhand-') === 0 && n !== CACHE; })
      .map(function (n) { return caches.delete(n); }));
  }).then(function () { return self.clients.claim(); }));
});

self.addEventListener('message', function (event) {
  var data = event.data || {};
  if (data === 'activate-now' || data.do === 'activate-now') {
    self.skipWaiting();
  } else if (data.ask === 'about' && event.ports && event.ports[0]) {
    manifest().then(function (m) { event.ports[0].postMessage({ game: m.game, version: m.version }); },
      function () { event.ports[0].postMessage({ game: null, version: BUILD }); });
  }
});

// ---- Answering requests ----

// A stored file's bytes for the range asked: 206 with the matching headers, or 416.
function ranged(response, header) {
  return response.arrayBuffer().then(function (bytes) {
    var size = bytes.byteLength;
    var m = /^bytes=(\d*)-(\d*)$/.exec(header.trim());
    var start, end;
    if (m && (m[1] !== '' || m[2] !== '')) {
      if (m[1] === '') { start = Math.max(0, size - Number(m[2])); end = size - 1; }
      else { start = Number(m[1]); end = m[2] === '' ? size - 1 : Math.min(Number(m[2]), size - 1); }
    }
    if (start === undefined || start > end || start >= size) {
      return new Response(null, { status: 416, headers: { 'content-range': 'bytes */' + size } });
    }
    var headers = new Headers(response.headers);
    headers.set('content-range', 'bytes ' + start + '-' + end + '/' + size);
    headers.set('content-length', String(end - start + 1));
    return new Response(bytes.slice(start, end + 1), { status: 206, headers: headers });
  });
}

function answer(request, path) {
  return Promise.all([caches.open(CACHE), manifest()]).then(function (got) {
    var cache = got[0], m = got[1];
    var entry = path === MANIFEST ? null : m.files[path];
    return cache.match(urlOf(path)).then(function (hit) {
      if (hit) return hit;
      if (!entry) return fetch(request);
      if (request.cache === 'only-if-cached') {
        return fetchChecked(path, entry, { cache: 'only-if-cached', mode: 'same-origin' })
          .catch(function () { return new Response(null, { status: 504 }); });
      }
      // Stored on the way, once its bytes check out; a file that does not is passed on unstored.
      return fetchChecked(path, entry).then(function (r) {
        return cache.put(urlOf(path), r.clone()).then(function () { return r; }, function () { return r; });
      }, function () { return fetch(request); });
    }).then(function (response) {
      var range = request.headers.get('range');
      return range && response.status === 200 ? ranged(response, range) : response;
    });
  });
}

self.addEventListener('fetch', function (event) {
  var request = event.request;
  if (request.method !== 'GET') return;
  var url = new URL(request.url);
  if (url.origin !== SCOPE.origin || url.pathname.indexOf(SCOPE.pathname) !== 0 || url.searchParams.has('fresh')) return;
  var path = decodeURIComponent(url.pathname.slice(SCOPE.pathname.length));
  if (path === '' && request.mode === 'navigate') path = 'index.html';
  event.respondWith(manifest().then(function (m) {
    return m.files[path] || path === MANIFEST ? answer(request, path) : fetch(request);
  }, function () { return fetch(request); }));
});
