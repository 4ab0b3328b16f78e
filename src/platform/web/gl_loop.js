// The page's events for the frame loop: pointer input on the game's canvas, wheel and keys, the
// page's visibility and the canvas's size, each passed to Module.sjPageEvent.
mergeInto(LibraryManager.library, {
  $sjLoop: { off: null },

  sj_loop_listen__deps: ['$sjLoop'],
  sj_loop_listen: function () {
    var canvas = document.getElementById('game');
    var send = function () { try { Module['sjPageEvent'].apply(null, arguments); } catch (e) { console.error(e); } };
    var kinds = { mouse: 0, touch: 1, pen: 2 };
    var pointer = function (type) {
      return function (e) {
        var r = canvas.getBoundingClientRect();
        send(3, type, e.pointerId | 0, e.clientX - r.left, e.clientY - r.top, kinds[e.pointerType] || 0, e.button | 0);
        send(0, 0, 0, 0, 0, 0, 0);
      };
    };
    var handlers = [
      [canvas, 'pointerdown', pointer(0)], [canvas, 'pointermove', pointer(1)], [window, 'pointerup', pointer(2)],
      [window, 'pointercancel', pointer(3)],
      [window, 'wheel', function () { send(0, 0, 0, 0, 0, 0, 0); }],
      [window, 'keydown', function () { send(0, 0, 0, 0, 0, 0, 0); }],
      [document, 'visibilitychange', function () { send(1, document.hidden ? 1 : 0, 0, 0, 0, 0, 0); }],
    ];
    canvas.style.touchAction = 'none';
    for (var i = 0; i < handlers.length; i++) handlers[i][0].addEventListener(handlers[i][1], handlers[i][2], { passive: true });
    var observer = typeof ResizeObserver !== 'undefined' ? new ResizeObserver(function () {
      var r = canvas.getBoundingClientRect();
      send(2, 0, 0, r.width, r.height, 0, 0);
    }) : null;
    if (observer) observer.observe(canvas);
    sjLoop.off = function () {
      for (var i = 0; i < handlers.length; i++) handlers[i][0].removeEventListener(handlers[i][1], handlers[i][2]);
      if (observer) observer.disconnect();
    };
  },

  sj_loop_unlisten__deps: ['$sjLoop'],
  sj_loop_unlisten: function () { if (sjLoop.off) sjLoop.off(); sjLoop.off = null; },

  sj_loop_console: function (line, error) {
    var text = UTF8ToString(line);
    if (error) console.error(text); else console.log(text);
  },
});
