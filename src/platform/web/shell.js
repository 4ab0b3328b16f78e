// The game's side of the page's shell (window.scorvaneShell, made by shell/offline.js). A page without
// it (a bare test page) simply offers no tools and no sections.
mergeInto(LibraryManager.library, {
  $sjShell: function () {
    var shell = typeof window !== 'undefined' ? window.scorvaneShell : undefined;
    return shell && typeof shell.ask === 'function' ? shell : null;
  },

  sj_shell_ask__deps: ['$sjShell'],
  sj_shell_ask: function (what) {
    var shell = sjShell();
    try {
      return shell && shell.ask(UTF8ToString(what)) ? 1 : 0;
    } catch (e) {
      console.warn('shell: ' + (e && e.message || e));
      return 0;
    }
  },

  sj_shell_diagnostics__deps: ['$sjShell'],
  sj_shell_diagnostics: function (pending) {
    var answered = Module['sjShellDiagnosticsAnswered'];
    var shell = sjShell();
    function clean(sections) {
      var out = [];
      (Array.isArray(sections) ? sections : []).forEach(function (s) {
        if (!Array.isArray(s) || s.length !== 2 || !Array.isArray(s[1])) return;
        var rows = [];
        s[1].forEach(function (r) { if (Array.isArray(r) && r.length === 2) rows.push([String(r[0]), String(r[1])]); });
        out.push([String(s[0]), rows]);
      });
      return out;
    }
    if (!shell || typeof shell.diagnostics !== 'function') return answered(pending, []);
    Promise.resolve().then(function () { return shell.diagnostics(); }).then(function (sections) {
      answered(pending, clean(sections));
    }, function (e) {
      answered(pending, [['BROWSER', [['Error', String(e && e.message || e)]]]]);
    });
  },
});
