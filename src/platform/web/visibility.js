// The page's visibility, told to the game as it changes.
mergeInto(LibraryManager.library, {
  sj_watch_visibility: function () {
    document.addEventListener('visibilitychange', function () {
      try { Module['sjVisibilityChanged'](document.hidden); } catch (e) { console.error(e); }
    });
  },
});
