// Idle callbacks for work that can wait for a quiet moment, with a timer where the browser has none.
mergeInto(LibraryManager.library, {
  sj_when_idle: function (id, deadlineMs, fallbackMs) {
    var come = function () {
      try { Module['sjIdleCame'](id); } catch (e) { console.error(e); }
    };
    if (typeof requestIdleCallback === 'function') requestIdleCallback(come, { timeout: deadlineMs });
    else setTimeout(come, fallbackMs);
  },
});
