// The page's side of the offline copy, the update and the install prompt, in a browser only (in the
// desktop host the game's files come from the program, so everything here stays off). It keeps the
// shell's state, reports it to the game through the module's "shell" call whenever it changes, and
// answers what the game asks of it (window.scorvaneShell.ask) and the diagnostics it gathers.
(function () {
  'use strict';

  var boot = window.scorvaneBoot;
  var PREFS = 'reelhand:prefs';
  var MEMORY = 'reelhand-updates';
  var COPY_DELAY_MS = 4000;
  var CHECK_EVERY_MS = 3600 * 1000;
  var COPY_PROGRESS_MS = 500;
  var UPDATE_PROGRESS_MS = 250;
  var UPDATE_SILENCE_MS = 30000;
  var UPDATE_LOOK_MS = 5000;
  var WORKERS = 2;

  var inHost = !!(window.scorvaneHost && typeof window.scorvaneHost.invoke === 'function');
  var standalone = ['fullscreen', 'standalone', 'minimal-ui'].some(function (m) {
    return window.matchMedia && window.matchMedia('(display-mode: ' + m + ')').matches;
  }) || navigator.standalone === true;
  var apple = /iPhone|iPad|iPod/.test(navigator.userAgent) || (/Macintosh/.test(navigator.userAgent) && navigator.maxTouchPoints > 1);
  var workerSupport = window.isSecureContext && 'serviceWorker' in navigator && !!navigator.serviceWorker && 'caches' in window;

  var state = {
    installable: null,
    offline: { state: 'off', done: 0, total: 0 },
    update: null,
    updateCheck: null,
  };
  var running = null;       // the manifest of the build this page runs
  var registration = null;
  var heldPrompt = null;    // the browser's install prompt, held back until the player asks
  var lastCheck = 0;

  // ---- Reporting to the game ----

  var reportDue = false;
  function report() {
    if (reportDue) return;
    reportDue = true;
    setTimeout(function send() {
      if (!boot || !boot.module) return setTimeout(send, 100);
      reportDue = false;
      try {
        boot.module.call('shell', JSON.stringify({ do: 'report', state: state }));
      } catch (e) {
        console.warn('shell: the game did not take the report: ' + (e && e.message || e));
      }
    }, 0);
  }
  function setOffline(s, done, total) {
    state.offline = { state: s, done: done, total: total };
    report();
  }
  function setUpdate(update) {
    state.update = update;
    report();
  }

  function memory() {
    try {
      var m = JSON.parse(localStorage.getItem(MEMORY) || '{}');
      return m && typeof m === 'object' ? m : {};
    } catch (e) {
      return {};
    }
  }
  function remember(m) {
    try { localStorage.setItem(MEMORY, JSON.stringify(m)); } catch (e) { /* a full storage only forgets */ }
  }

  function prefs() { return caches.open(PREFS); }
  function setPref(name, value) {
    return prefs().then(function (c) { return c.put(new URL('__' + name, location.href).href, new Response(value)); });
  }
  function readPref(name) {
    return prefs().then(function (c) { return c.match(new URL('__' + name, location.href).href); })
      .then(function (r) { return r ? r.text() : null; });
  }

  function freshManifest() {
    return fetch('offline.json?fresh=' + Date.now(), { cache: 'no-store' }).then(function (r) {
      if (!r.ok) throw new Error('offline.json answered ' + r.status);
      return r.json();
    });
  }

  // ---- Keeping the offline copy ----

  function hashOf(buffer) {
    return crypto.subtle.digest('SHA-256', buffer).then(function (digest) {
      return Array.from(new Uint8Array(digest).slice(0, 8)).map(function (b) { return b.toString(16).padStart(2, '0'); }).join('');
    });
  }

  // Boot art pages first, then the other art, music, baked sound sheets and everything else.
  function rank(path) {
    if (/^atlas-boot-/.test(path)) return 0;
    if (/^atlas-/.test(path)) return 1;
    if (/^audio\/[^/]+$/.test(path)) return 2;
    if (/^audio\/sfx-baked\//.test(path)) return 3;
    return 4;
  }

  // The art pages this device draws with: the game's answer, or every page when it cannot say.
  function usedArt() {
    try {
      var pages = JSON.parse(boot.module.call('shell', JSON.stringify({ do: 'art' })));
      return Array.isArray(pages) && pages.length ? new Set(pages) : null;
    } catch (e) {
      return null;
    }
  }

  var copying = false;
  function keepCopy() {
    if (copying || !running || state.offline.state === 'ready') return;
    copying = true;
    var m = running;
    var cacheName = 'reelhand-' + m.version;
    var art = usedArt();
    var paths = Object.keys(m.files).filter(function (p) {
      return p !== 'offline.json' && (!/^atlas-/.test(p) || !art || art.has(p));
    });
    var total = 0;
    paths.forEach(function (p) { total += m.files[p][1]; });
    var done = 0;
    var lastTold = 0;
    function progress(force) {
      var now = Date.now();
      if (!force && now - lastTold < COPY_PROGRESS_MS) return;
      lastTold = now;
      setOffline('downloading', done, total);
    }
    setOffline('downloading', 0, total);
    caches.open(cacheName).then(function (cache) {
      // What the copy holds with the right hash, or the browser's own cache holds intact, is done.
      return Promise.all(paths.map(function (p) {
        return cache.match(new URL(p, location.href).href).then(function (hit) {
          return hit && hit.headers.get('x-offline-hash') === m.files[p][0];
        });
      })).then(function (held) {
        var queue = [];
        paths.forEach(function (p, i) {
          if (held[i]) done += m.files[p][1];
          else queue.push(p);
        });
        queue.sort(function (a, b) { return rank(a) - rank(b); });
        function store(p, response) {
          return response.arrayBuffer().then(function (bytes) {
            return hashOf(bytes).then(function (hash) {
              if (hash !== m.files[p][0] || bytes.byteLength !== m.files[p][1]) throw new Error(p + ' arrived damaged');
              var headers = new Headers(response.headers);
              headers.set('x-offline-hash', hash);
              headers.set('content-length', String(bytes.byteLength));
              return cache.put(new URL(p, location.href).href, new Response(bytes, { status: 200, headers: headers }));
            });
          });
        }
        function fetchOne(p) {
          var url = new URL(p, location.href).href + '?fresh=copy';
          return fetch(new URL(p, location.href).href, { cache: 'force-cache' }).then(function (r) {
            if (!r.ok) throw new Error(p + ' answered ' + r.status);
            return store(p, r);
          }).catch(function () {
            return fetch(url, { cache: 'no-cache' }).then(function (r) {
              if (!r.ok) throw new Error(p + ' answered ' + r.status);
              return store(p, r);
            });
          });
        }
        // A failure stops both lanes; the copy pauses once neither is still fetching, so nothing of
        // this run reports after it.
        var failure = null;
        function next() {
          var p = queue.shift();
          if (p === undefined || failure) return Promise.resolve();
          return fetchOne(p).then(function () {
            done += m.files[p][1];
            if (!failure) progress(false);
            return next();
          }, function (e) {
            failure = failure || e;
          });
        }
        var lanes = [];
        for (var i = 0; i < WORKERS; i++) lanes.push(next());
        return Promise.all(lanes).then(function () {
          if (failure) throw failure;
        });
      });
    }).then(function () {
      return setPref('complete', m.version);
    }).then(function () {
      copying = false;
      setOffline('ready', total, total);
      if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(function () {});
    }).catch(function (e) {
      copying = false;
      console.warn('offline: the copy paused: ' + (e && e.message || e));
      setOffline('paused', done, total);
    });
  }

  window.addEventListener('online', function () {
    if (state.offline.state === 'paused') keepCopy();
  });

  // ---- Checking for updates ----

  function check(byPlayer) {
    var mem = memory();
    if (byPlayer) {
      mem = {};
      remember(mem);
    } else if (mem.paused) {
      return Promise.resolve();
    }
    lastCheck = Date.now();
    state.updateCheck = 'checking';
    report();
    return freshManifest().then(function (fresh) {
      if (!running || fresh.version === running.version) {
        state.updateCheck = 'none';
        if (!state.update || state.update.state === 'ready') state.update = null;
      } else if (mem.dismissed !== fresh.version) {
        if (!state.update || state.update.build !== fresh.version || state.update.state === 'failed') {
          state.update = { state: 'ready', version: fresh.game, build: fresh.version, done: 0, total: 0 };
        }
        state.updateCheck = 'found';
      } else {
        state.updateCheck = 'none';
      }
      report();
    }, function () {
      state.updateCheck = 'offline';
      report();
    });
  }

  function dismiss() {
    if (!state.update || state.update.state === 'downloading' || state.update.state === 'restarting') return;
    var mem = memory();
    mem.dismissed = state.update.build;
    mem.paused = true;
    remember(mem);
    setUpdate(null);
  }

  // ---- Updating ----

  var updateHeard = 0;
  var updateWatch = null;
  var updateTold = 0;
  function updateFailed(why) {
    if (why) console.warn('update: ' + why);
    clearInterval(updateWatch);
    updateWatch = null;
    if (state.update) setUpdate(Object.assign({}, state.update, { state: 'failed' }));
  }
  function updateProgress(done, total) {
    updateHeard = Date.now();
    if (!state.update || state.update.state !== 'downloading') return;
    var now = Date.now();
    if (done < total && now - updateTold < UPDATE_PROGRESS_MS) return;
    updateTold = now;
    setUpdate(Object.assign({}, state.update, { done: done, total: total }));
  }

  function askAbout(worker) {
    return new Promise(function (resolve) {
      var channel = new MessageChannel();
      var timer = setTimeout(function () { resolve(null); }, 3000);
      channel.port1.onmessage = function (e) { clearTimeout(timer); resolve(e.data); };
      worker.postMessage({ ask: 'about' }, [channel.port2]);
    });
  }

  function restartOn(worker) {
    clearInterval(updateWatch);
    updateWatch = null;
    setUpdate(Object.assign({}, state.update, { state: 'restarting', done: state.update.total, total: state.update.total }));
    worker.postMessage('activate-now');
  }

  function follow(worker) {
    if (worker.state === 'installed' || worker.state === 'activated') return restartOn(worker);
    worker.addEventListener('statechange', function () {
      if (!state.update || state.update.state !== 'downloading') return;
      if (worker.state === 'installed') restartOn(worker);
      else if (worker.state === 'redundant') updateFailed('the new build did not install');
    });
  }

  function startUpdate() {
    if (!registration || !state.update || state.update.state === 'downloading' || state.update.state === 'restarting') return;
    setUpdate(Object.assign({}, state.update, { state: 'downloading', done: 0, total: 0 }));
    updateHeard = Date.now();
    clearInterval(updateWatch);
    updateWatch = setInterval(function () {
      if (Date.now() - updateHeard > UPDATE_SILENCE_MS) updateFailed('nothing heard for 30 s');
    }, UPDATE_LOOK_MS);
    freshManifest().then(function (fresh) {
      if (running && fresh.version === running.version) {
        clearInterval(updateWatch);
        updateWatch = null;
        setUpdate(null);
        state.updateCheck = 'none';
        report();
        try { boot.module.call('controller', JSON.stringify({ do: 'invoke', op: 'closePanel', args: [] })); } catch (e) { /* the panel stays */ }
        return null;
      }
      setUpdate(Object.assign({}, state.update, { version: fresh.game, build: fresh.version }));
      return setPref('accept', fresh.version).then(function () {
        var waiting = registration.waiting;
        return (waiting ? askAbout(waiting) : Promise.resolve(null)).then(function (about) {
          if (waiting && about && about.version === fresh.version) return restartOn(waiting);
          return registration.update().then(function () {
            var installing = registration.installing || registration.waiting;
            if (!installing) throw new Error('no new worker came');
            follow(installing);
          });
        });
      });
    }).catch(function (e) { updateFailed(e && e.message || String(e)); });
  }

  // ---- The worker ----

  function startWorker() {
    navigator.serviceWorker.addEventListener('message', function (e) {
      var u = e.data && e.data.update;
      if (!u) return;
      if (u.failed) {
        if (state.update && state.update.state === 'downloading') updateFailed(u.failed);
      } else {
        updateProgress(u.done, u.total);
      }
    });
    var hadController = !!navigator.serviceWorker.controller;
    navigator.serviceWorker.addEventListener('controllerchange', function () {
      // The build the player agreed to took over: the page starts again on it.
      if (hadController && state.update && state.update.state === 'restarting') location.reload();
      hadController = true;
    });
    return navigator.serviceWorker.register('worker.js', { scope: './', updateViaCache: 'none' }).then(function (r) {
      registration = r;
      return fetch('offline.json').then(function (resp) {
        if (!resp.ok) throw new Error('offline.json answered ' + resp.status);
        return resp.json();
      });
    }).then(function (m) {
      running = m;
      return readPref('complete');
    }).then(function (complete) {
      if (complete === running.version) setOffline('ready', 0, 0);
      else setOffline('waiting', 0, 0);
      boot.whenStarted(function () {
        setTimeout(function () {
          var saveData = navigator.connection && navigator.connection.saveData;
          if (!saveData) keepCopy();
        }, COPY_DELAY_MS);
      });
      return navigator.serviceWorker.ready;
    }).then(function () {
      check(false);
      document.addEventListener('visibilitychange', function () {
        if (document.visibilityState === 'visible' && Date.now() - lastCheck > CHECK_EVERY_MS) check(false);
      });
    }).catch(function (e) {
      console.warn('offline: no offline copy: ' + (e && e.message || e));
      setOffline('off', 0, 0);
    });
  }

  // ---- The install invitation ----

  if (!inHost && !standalone) {
    window.addEventListener('beforeinstallprompt', function (e) {
      e.preventDefault();
      heldPrompt = e;
      state.installable = 'prompt';
      report();
    });
    window.addEventListener('appinstalled', function () {
      heldPrompt = null;
      state.installable = null;
      report();
    });
    if (apple) state.installable = 'apple';
  }

  function promptInstall() {
    if (!heldPrompt) return;
    var prompt = heldPrompt;
    heldPrompt = null;
    state.installable = null;
    report();
    prompt.prompt();
    if (prompt.userChoice) {
      prompt.userChoice.then(function (choice) {
        if (choice && choice.outcome !== 'accepted') {
          heldPrompt = null;  // a declined prompt cannot be shown again; the browser offers a new one
        }
      }).catch(function () {});
    }
  }

  // ---- Diagnostics ----

  function engineOf(ua) {
    if (/Gecko\/\d/.test(ua) && /Firefox\//.test(ua)) return 'Gecko';
    if (/Chrome\/|Chromium\//.test(ua)) return 'Blink';
    var webkit = /AppleWebKit\/([\d.]+)/.exec(ua);
    return webkit ? 'WebKit ' + webkit[1] : 'unknown';
  }
  function browserOf(ua) {
    var brands = navigator.userAgentData && navigator.userAgentData.brands;
    if (brands && brands.length) {
      var real = brands.filter(function (b) { return !/Not.?A.?Brand/i.test(b.brand); });
      var pick = real.filter(function (b) { return b.brand !== 'Chromium'; })[0] || real[0];
      if (pick) return pick.brand + ' ' + pick.version;
    }
    var known = /(Firefox|Edg|OPR|Chrome|Chromium|Version)\/([\d.]+)/.exec(ua);
    if (!known) return 'unknown';
    return (known[1] === 'Version' ? 'Safari' : known[1]) + ' ' + known[2];
  }
  function deviceOf() {
    var coarse = window.matchMedia && window.matchMedia('(pointer: coarse)').matches;
    var shortSide = Math.min(screen.width, screen.height);
    if (coarse && shortSide < 600) return 'phone';
    if (coarse || (apple && navigator.maxTouchPoints > 1)) return 'tablet';
    return 'computer';
  }
  function displayMode() {
    var modes = ['fullscreen', 'standalone', 'minimal-ui', 'browser'];
    for (var i = 0; i < modes.length; i++) {
      if (window.matchMedia && window.matchMedia('(display-mode: ' + modes[i] + ')').matches) return modes[i];
    }
    return 'unknown';
  }
  function mb(bytes) { return (bytes / 1e6).toFixed(1) + ' MB'; }
  function filled(rows) {
    return rows.map(function (r) { return [r[0], r[1] === undefined || r[1] === null || r[1] === '' ? 'unknown' : String(r[1])]; });
  }
  function section(heading, gather) {
    return Promise.resolve().then(gather).then(function (rows) { return [heading, filled(rows)]; },
      function (e) { return [heading, [['Error', String(e && e.message || e)]]]; });
  }

  // The page's own sections of the report, in their order; the game adds its own and the host's.
  function buildFacts() {
    var known = running ? Promise.resolve(running) : fetch('offline.json').then(function (r) { return r.ok ? r.json() : {}; });
    return known.catch(function () { return {}; });
  }

  function diagnostics() {
    var ua = navigator.userAgent;
    var version = null;
    try { version = boot.module.call('version', ''); } catch (e) { version = null; }
    var sections = [
      section('BUILD', function () {
        return buildFacts().then(function (facts) {
          return [['Version', version || facts.game || 'dev'], ['Commit', facts.commit], ['Built', facts.built],
            ['Mode', facts.mode || 'development']];
        });
      }),
      section('RUNNING AS', function () {
        return [['App', inHost ? 'desktop app' : standalone ? 'web, installed app' : 'web, browser tab'], ['Device', deviceOf()]];
      }),
      section('BROWSER', function () {
        var system = /\(([^)]*)\)/.exec(ua);
        var platform = navigator.userAgentData && navigator.userAgentData.platform;
        var rows = [[inHost ? 'Webview' : 'Browser', browserOf(ua)], ['Engine', engineOf(ua)],
          ['System', platform || (system ? system[1] : 'unknown')]];
        if (navigator.userAgentData && navigator.userAgentData.mobile && navigator.userAgentData.model) rows.push(['Model', navigator.userAgentData.model]);
        rows.push(['Language', navigator.language], ['User agent', ua]);
        return rows;
      }),
      section('SCREEN', function () {
        var touch = navigator.maxTouchPoints > 0 ? 'yes (' + navigator.maxTouchPoints + ' points)' : 'no';
        return [['Window', innerWidth + ' × ' + innerHeight + ' at ' + (window.devicePixelRatio || 1) + 'x'],
          ['Screen', screen.width + ' × ' + screen.height], ['Display mode', displayMode()], ['Touch', touch]];
      }),
      section('STORAGE', function () {
        if (!navigator.storage || !navigator.storage.estimate) return [['Storage', 'unknown']];
        return Promise.all([navigator.storage.estimate(), navigator.storage.persisted ? navigator.storage.persisted() : false])
          .then(function (got) {
            return [['Used', mb(got[0].usage || 0)], ['Allowed', mb(got[0].quota || 0)],
              ['Kept for good', got[1] ? 'yes' : 'no (the browser may clear it)']];
          });
      }),
    ];
    if (!inHost) {
      sections.push(section('OFFLINE', function () {
        var o = state.offline;
        var rows = [['Offline copy', o.state === 'downloading' && o.total ? 'downloading, ' + Math.floor(100 * o.done / o.total) + '%' : o.state]];
        if (o.total) rows.push(['Copy size', mb(o.done) + ' of ' + mb(o.total)]);
        rows.push(['Service worker', !workerSupport ? 'not in this browser' : navigator.serviceWorker.controller ? 'in control' : 'not in control']);
        var kept = workerSupport ? caches.keys() : Promise.resolve([]);
        return kept.then(function (names) {
          var builds = names.filter(function (n) { return /^reelhand-/.test(n); }).map(function (n) { return n.slice(9); });
          if (builds.length) rows.push(['Kept build', builds.join(', ')]);
          rows.push(['Online', navigator.onLine ? 'yes' : 'no']);
          return rows;
        });
      }));
    }
    return Promise.all(sections);
  }

  // ---- What the game asks ----

  var asks = {
    promptInstall: promptInstall,
    resumeOfflineCopy: function () { if (workerSupport && state.offline.state !== 'off') keepCopy(); },
    checkForUpdates: function () { if (registration) check(true); else { state.updateCheck = 'offline'; report(); } },
    startUpdate: startUpdate,
    dismissUpdate: dismiss,
  };
  window.scorvaneShell = {
    ask: function (what) {
      if (inHost || !asks[what]) return false;
      asks[what]();
      return true;
    },
    diagnostics: diagnostics,
    state: function () { return JSON.parse(JSON.stringify(state)); },
  };

  if (!inHost && workerSupport) startWorker();
  else report();
})();
