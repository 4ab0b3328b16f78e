// The boot loader: shows the cover at once, loads the game's module and hands over to it. Whatever
// goes wrong on the way replaces the cover's spinner with one readable line, never a blank page.
(function () {
  'use strict';

  var cover = document.getElementById('boot-cover');
  var COVER_OUT_S = 0.5;
  var settled = false;

  function showError(message) {
    if (settled) return;
    settled = true;
    boot.error = String(message);
    var line = document.createElement('p');
    line.className = 'boot-error';
    line.textContent = 'Scorvane Jubilo could not start: ' + boot.error;
    cover.replaceChildren(line);
    cover.classList.remove('out');
  }

  var boot = {
    version: null,
    error: null,
    module: null,  // the game's module once loaded; its call(name, argument) reaches the game
    startedAt: null,  // when the title first showed (ms of the page's clock)
    listeners: [],
    // Runs `then` once the game has started (at once when it already has).
    whenStarted: function (then) {
      if (boot.startedAt !== null) then();
      else boot.listeners.push(then);
    },
    artPrefetch: null,  // file name -> the promise of its response, for the title's atlas pages
    // Called by the game once it has drawn: the cover fades out and is removed 50 ms after.
    started: function (version) {
      if (settled) return;
      settled = true;
      boot.version = version;
      boot.startedAt = performance.now();
      cover.classList.add('out');
      boot.listeners.splice(0).forEach(function (then) {
        setTimeout(function () { try { then(); } catch (e) { console.warn(e); } }, 0);
      });
      setTimeout(function () { cover.remove(); }, COVER_OUT_S * 1000 + 50);
    },
    failed: showError,
  };
  window.scorvaneBoot = boot;

  document.addEventListener('contextmenu', function (e) { e.preventDefault(); });

  // The game measures and draws its text in its own faces from the first frame on, so they are loaded
  // before its code starts; a face that fails to load is no reason not to play (the fallback faces of
  // the font lists stand in), and a slow one gives up after a few seconds.
  var FACES = ['400 16px Bungee', '400 16px "Barlow Semi Condensed"', '700 16px "Barlow Semi Condensed"', '400 16px Yellowtail'];
  var FONT_WAIT_MS = 4000;
  function facesLoaded() {
    if (!document.fonts || !document.fonts.load) return Promise.resolve();
    var loads = FACES.map(function (face) { return document.fonts.load(face, 'Aa').catch(function () { return null; }); });
    var late = new Promise(function (resolve) { setTimeout(resolve, FONT_WAIT_MS); });
    return Promise.race([Promise.all(loads), late]);
  }

  // The desktop host and an installed app may play sound without a tap: their audio context is made at
  // once, so it is running by the first sound; the game's audio takes it over.
  try {
    // An installed app opens full screen (its manifest asks for it) or standalone, from its start address.
    var installed = navigator.standalone === true || /[?&]source=app(&|$)/.test(location.search) ||
      (window.matchMedia && ['fullscreen', 'standalone'].some(function (m) { return window.matchMedia('(display-mode: ' + m + ')').matches; }));
    var Ctor = window.AudioContext || window.webkitAudioContext;
    if (Ctor && (window.scorvaneHost || installed)) {
      window.scorvaneBootAudio = new Ctor({ latencyHint: 'interactive' });
      window.scorvaneBootAudio.resume().catch(function () {});
    }
  } catch (e) {
    window.scorvaneBootAudio = null;
  }

  var script = document.createElement('script');
  script.src = 'game.js';
  script.onerror = function () { showError('its code (game.js) did not load.'); };
  // Marks on the page's clock say where a cold start goes (read by the start benchmarks).
  var mark = function (name) { try { performance.mark(name); } catch (e) { /* no marks: nothing lost */ } };
  script.onload = function () {
    mark('sj-code-loaded');
    if (typeof window.createGame !== 'function') {
      showError('its code (game.js) is damaged.');
      return;
    }
    facesLoaded().then(function () {
      mark('sj-faces-loaded');
      return window.createGame({
        canvas: document.getElementById('game'),
        onAbort: function (what) { showError('the game stopped (' + what + ').'); },
        printErr: function (text) { console.warn(text); },
      });
    }).then(function (module) {
      mark('sj-module-ready');
      boot.module = module;
    }).catch(function (e) {
      showError((e && e.message) || String(e));
    });
  };
  // The title's atlas pages for this window's shape start downloading while the game's code loads; the
  // renderer takes them from here (and fetches again whatever failed).
  try {
    var query = new URLSearchParams(location.search);
    var compressed = query.get('compression') === 'astc' && query.get('textures') === 'low';
    if (!compressed && window.SJ_TITLE_PAGES) {
      var wide = innerWidth / innerHeight > 390 / 844;
      boot.artPrefetch = {};
      (window.SJ_TITLE_PAGES[wide ? 'wide' : 'narrow'] || []).forEach(function (file) {
        boot.artPrefetch[file] = fetch(file).catch(function () { return null; });
      });
    }
  } catch (e) {
    boot.artPrefetch = null;
  }

  document.head.appendChild(script);
})();
