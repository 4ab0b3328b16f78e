// The page's keys and pointers for the game's global input: every key down with its physical code
// (the game says whether it took it, and then its default action is prevented), every pointer down
// before the canvas hears it and every pointer up just after, and no context menu.
mergeInto(LibraryManager.library, {
  sj_keys_listen: function () {
    var call = function (name, args) {
      try { return Module[name].apply(null, args); } catch (e) { console.error(e); return false; }
    };
    window.addEventListener('keydown', function (e) {
      var flags = (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) | (e.metaKey ? 8 : 0) | (e.repeat ? 16 : 0);
      if (call('sjKeyDown', [e.code || '', flags])) e.preventDefault();
    });
    window.addEventListener('pointerdown', function () { call('sjPointerPhase', [0]); }, { capture: true, passive: true });
    window.addEventListener('pointerup', function () {
      setTimeout(function () { call('sjPointerPhase', [1]); }, 0);
    }, { passive: true });
    window.addEventListener('contextmenu', function (e) { e.preventDefault(); });
  },
});
