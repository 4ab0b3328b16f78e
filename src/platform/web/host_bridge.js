// The page's side of the desktop host's bridge (window.scorvaneHost.invoke(command, args) -> promise),
// with the browser's own ways when the page runs outside the desktop app.
mergeInto(LibraryManager.library, {
  $sjHostBridge: function () {
    var bridge = typeof window !== 'undefined' ? window.scorvaneHost : undefined;
    return bridge && typeof bridge.invoke === 'function' ? bridge : null;
  },

  sj_host_present__deps: ['$sjHostBridge'],
  sj_host_present: function () {
    return sjHostBridge() ? 1 : 0;
  },

  sj_host_quit__deps: ['$sjHostBridge'],
  sj_host_quit: function () {
    var bridge = sjHostBridge();
    if (bridge) {
      // The host ends the process; the call is normally never settled.
      bridge.invoke('quit', {}).catch(function () {});
    } else {
      window.close();
    }
  },

  sj_host_open_link__deps: ['$sjHostBridge'],
  sj_host_open_link: function (url) {
    var link = UTF8ToString(url);
    var bridge = sjHostBridge();
    if (bridge) {
      bridge.invoke('open_link', { url: link }).catch(function () {});
    } else {
      window.open(link, '_blank', 'noopener');
    }
  },

  sj_host_diagnostics__deps: ['$sjHostBridge'],
  sj_host_diagnostics: function (pending) {
    var answered = Module['sjHostDiagnosticsAnswered'];
    function fail(error) {
      answered(pending, false, String(error && error.message !== undefined ? error.message : error));
    }
    var bridge = sjHostBridge();
    if (!bridge) return fail('the desktop host is gone');
    var call;
    try {
      call = bridge.invoke('diagnostics', {});
    } catch (e) {
      return fail(e);
    }
    Promise.resolve(call).then(function (rows) {
      if (!Array.isArray(rows)) return fail('the host answered something other than rows');
      var clean = [];
      for (var i = 0; i < rows.length; i++) {
        var row = rows[i];
        if (Array.isArray(row) && row.length === 2) clean.push([String(row[0]), String(row[1])]);
      }
      answered(pending, true, clean);
    }, fail);
  },
});
