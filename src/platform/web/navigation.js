// The browser's back button and screen wake lock for the game. The game keeps one history entry
// (state {reelhand: true}) on top while back should go to it; taking it off again goes back once, and
// that navigation is not told to the game.
mergeInto(LibraryManager.library, {
  $sjNavigation: { entry: false, ignoreNext: false, listening: false, lock: null, wantLock: false },

  sj_back_offered: function () {
    if (typeof window === 'undefined' || window.scorvaneHost) return 0;
    var installed = navigator.standalone === true || (window.matchMedia &&
      ['fullscreen', 'standalone', 'minimal-ui'].some(function (m) { return window.matchMedia('(display-mode: ' + m + ')').matches; }));
    var desktop = window.matchMedia && window.matchMedia('(pointer: fine)').matches;
    return installed && desktop ? 0 : 1;
  },

  sj_back_listen__deps: ['$sjNavigation'],
  sj_back_listen: function () {
    if (sjNavigation.listening) return;
    sjNavigation.listening = true;
    window.addEventListener('popstate', function () {
      if (sjNavigation.ignoreNext) { sjNavigation.ignoreNext = false; return; }
      if (!sjNavigation.entry) return;
      sjNavigation.entry = false;
      try { Module['sjBackPressed'](); } catch (e) { console.error(e); }
    });
  },

  sj_back_entry__deps: ['$sjNavigation'],
  sj_back_entry: function (wanted) {
    wanted = !!wanted;
    if (wanted === sjNavigation.entry) return;
    sjNavigation.entry = wanted;
    if (wanted) {
      history.pushState({ reelhand: true }, '');
    } else if (history.state && history.state.reelhand) {
      sjNavigation.ignoreNext = true;
      history.back();
    }
  },

  sj_wake_lock__deps: ['$sjNavigation'],
  sj_wake_lock: function (held) {
    var n = sjNavigation;
    n.wantLock = !!held;
    if (!navigator.wakeLock) return;
    if (n.wantLock && !n.lock) {
      n.lock = 'asking';
      navigator.wakeLock.request('screen').then(function (lock) {
        n.lock = lock;
        lock.addEventListener('release', function () { if (n.lock === lock) n.lock = null; });
        if (!n.wantLock) { n.lock = null; lock.release().catch(function () {}); }
      }).catch(function () { n.lock = null; });
    } else if (!n.wantLock && n.lock && n.lock !== 'asking') {
      var lock = n.lock;
      n.lock = null;
      lock.release().catch(function () {});
    }
  },
});
