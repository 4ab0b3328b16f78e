// The music's voices on the context of audio.js: a looping track into the music's duck stage, its
// fades, and its rate (0 while the page is hidden, a semitone up when the Devil is furious).
//
// In the desktop host a track is a decoded buffer. In a browser it streams through a media element
// fed into the same duck stage: a whole track decoded would hold tens of megabytes of samples. The
// elements come from a pool of two or more, primed on the first gesture with a moment of silence so
// that later plays are allowed. A track with loop points is looped by a timer armed for the moment the
// playhead reaches the loop's end (never sooner than 25 ms), which sets it back to the loop's start
// plus the overshoot; the timer is not armed while the element is paused, seeking, stalled or at rate 0.
mergeInto(LibraryManager.library, {
  $sjMusic__deps: ['$sjAudio'],
  $sjMusic: {
    pool: [],
    primed: false,
    // The host's WebKitGTK plays decoded buffers; everywhere else tracks stream.
    streams: function () {
      if (typeof window === 'undefined' || typeof window.Audio !== 'function') return false;
      return !(window.scorvaneHost && typeof window.scorvaneHost.invoke === 'function');
    },
    silence: function () {
      // 80 samples of 8-bit silence at 8 kHz: a WAV file of 124 bytes.
      var n = 80, bytes = new Uint8Array(44 + n), v = new DataView(bytes.buffer);
      var text = function (at, t) { for (var i = 0; i < t.length; ++i) bytes[at + i] = t.charCodeAt(i); };
      text(0, 'RIFF'); v.setUint32(4, 36 + n, true); text(8, 'WAVEfmt '); v.setUint32(16, 16, true);
      v.setUint16(20, 1, true); v.setUint16(22, 1, true); v.setUint32(24, 8000, true); v.setUint32(28, 8000, true);
      v.setUint16(32, 1, true); v.setUint16(34, 8, true); text(36, 'data'); v.setUint32(40, n, true);
      for (var i = 0; i < n; ++i) bytes[44 + i] = 128;
      var bin = '';
      for (var j = 0; j < bytes.length; ++j) bin += String.fromCharCode(bytes[j]);
      return 'data:audio/wav;base64,' + btoa(bin);
    },
    element: function () {
      var el = new window.Audio();
      el.preload = 'auto';
      el.preservesPitch = false;  // a faster rate is a higher key: the Devil's fury is a semitone up
      el.mozPreservesPitch = false;
      el.webkitPreservesPitch = false;
      return { el: el, node: null, ctx: null, busy: false, priming: false };
    },
    grow: function () { while (sjMusic.pool.length < 2) sjMusic.pool.push(sjMusic.element()); },
    prime: function () {
      if (sjMusic.primed || !sjMusic.streams()) return;
      sjMusic.primed = true;
      sjMusic.grow();
      var clip = sjMusic.silence();
      sjMusic.pool.forEach(function (entry) {
        if (entry.busy) return;
        entry.priming = true;
        entry.el.src = clip;
        var done = function () {
          if (!entry.priming) return;  // taken for a track meanwhile
          entry.priming = false;
          try { entry.el.pause(); } catch (e) {}
        };
        try { var p = entry.el.play(); if (p && p.then) p.then(done, done); } catch (e) { done(); }
      });
    },
    take: function (ctx) {
      sjMusic.grow();
      var entry = null;
      for (var i = 0; i < sjMusic.pool.length && !entry; ++i) if (!sjMusic.pool[i].busy) entry = sjMusic.pool[i];
      if (!entry) { entry = sjMusic.element(); sjMusic.pool.push(entry); }
      if (entry.ctx !== ctx) {
        // A media element feeds one context once: a new context needs a fresh element.
        if (entry.node) { var fresh = sjMusic.element(); sjMusic.pool[sjMusic.pool.indexOf(entry)] = fresh; entry = fresh; }
        entry.node = ctx.createMediaElementSource(entry.el);
        entry.ctx = ctx;
      }
      entry.busy = true;
      entry.priming = false;
      return entry;
    },
    failed: function (voice, e) {
      var name = e && e.name;
      if (name === 'NotAllowedError' || name === 'AbortError') return;  // refused or cut short: silent
      console.error('Music playback failed: ' + voice.url + ': ' + ((e && e.message) || e));
    },
    arm: function (voice) {
      if (voice.timer) { clearTimeout(voice.timer); voice.timer = null; }
      var el = voice.entry.el;
      if (voice.gone || !voice.loopEnd || voice.rate <= 0 || el.paused || el.seeking || voice.stalled) return;
      var left = (voice.loopEnd - el.currentTime) / voice.rate;
      voice.timer = setTimeout(function () {
        voice.timer = null;
        if (voice.gone) return;
        var over = el.currentTime - voice.loopEnd;
        if (over >= 0) el.currentTime = voice.loopStart + over;
        sjMusic.arm(voice);
      }, Math.max(25, left * 1000));
    },
    go: function (voice) {
      var el = voice.entry.el;
      if (voice.gone) return;
      if (voice.rate <= 0) { el.pause(); return; }
      el.playbackRate = voice.rate;
      if (!el.paused) { sjMusic.arm(voice); return; }
      try {
        var p = el.play();
        if (p && p.then) p.then(function () { sjMusic.arm(voice); }, function (e) { sjMusic.failed(voice, e); });
      } catch (e) { sjMusic.failed(voice, e); }
    },
    release: function (id, voice) {
      if (voice.gone) return;
      voice.gone = true;
      if (voice.timer) clearTimeout(voice.timer);
      var el = voice.entry.el;
      voice.listeners.forEach(function (l) { el.removeEventListener(l[0], l[1]); });
      try { el.pause(); el.removeAttribute('src'); el.load(); } catch (e) {}
      try { voice.level.disconnect(); voice.entry.node.disconnect(); } catch (e) {}
      voice.entry.busy = false;
      delete sjAudio.voices[id];
    },
    play: function (b, when, loopStart, loopEnd, rate, gain, fadeIn) {
      var ctx = sjAudio.ctx, g = sjAudio.graph;
      var entry = sjMusic.take(ctx), el = entry.el;
      var level = ctx.createGain();
      var at = Math.max(when, ctx.currentTime);
      if (fadeIn > 0) {
        level.gain.setValueAtTime(0, at);
        level.gain.linearRampToValueAtTime(gain, at + fadeIn);
      } else {
        level.gain.setValueAtTime(gain, at);
      }
      entry.node.connect(level);
      level.connect(g.duck);
      var id = sjAudio.next++;
      var voice = { stream: true, entry: entry, level: level, url: b.url, rate: rate, timer: null, stalled: false, gone: false,
                    loopStart: loopStart, loopEnd: loopEnd > 0 ? loopEnd : 0, listeners: [] };
      voice.source = { stop: function (t) {
        setTimeout(function () { sjMusic.release(id, voice); }, Math.max(0, t - ctx.currentTime) * 1000);
      } };
      var on = function (type, f) { el.addEventListener(type, f); voice.listeners.push([type, f]); };
      on('ended', function () { el.currentTime = voice.loopStart; sjMusic.go(voice); });
      on('waiting', function () { voice.stalled = true; sjMusic.arm(voice); });
      on('stalled', function () { voice.stalled = true; sjMusic.arm(voice); });
      on('playing', function () { voice.stalled = false; sjMusic.arm(voice); });
      on('seeked', function () { sjMusic.arm(voice); });
      on('error', function () { if (!voice.gone) sjMusic.failed(voice, el.error); });
      el.loop = !voice.loopEnd;  // a track without loop points loops by itself
      el.src = b.url;
      el.currentTime = 0;
      sjAudio.voices[id] = voice;
      sjAudio.started++;
      setTimeout(function () { sjMusic.go(voice); }, Math.max(0, at - ctx.currentTime) * 1000);
      return id;
    },
  },
  // A track: where tracks stream, only its length is read (off the file's header) and the buffer names
  // the file; otherwise it is fetched and decoded as every sound is.
  sj_audio_load_track__deps: ['$sjAudio', '$sjMusic', 'sj_audio_decode'],
  sj_audio_load_track: function (path, pending) {
    if (!sjMusic.streams()) { _sj_audio_decode(path, pending); return; }
    var url = UTF8ToString(path), probe = new window.Audio(), answered = false;
    var answer = function (id) {
      if (answered) return;
      answered = true;
      try { probe.removeAttribute('src'); probe.load(); } catch (e) {}
      Module['sjAudioDecoded'](pending, id);
    };
    probe.preload = 'metadata';
    probe.addEventListener('loadedmetadata', function () {
      if (!(probe.duration > 0) || !isFinite(probe.duration)) { answer(-1); return; }
      var id = sjAudio.next++;
      sjAudio.buffers[id] = { stream: true, url: url, duration: probe.duration };
      sjAudio.made++;
      answer(id);
    });
    probe.addEventListener('error', function () { answer(-1); });
    probe.src = url;
  },
  sj_audio_track__deps: ['$sjAudio', '$sjMusic'],
  sj_audio_track: function (buffer, when, loopStart, loopEnd, rate, gain, fadeIn) {
    var ctx = sjAudio.ctx, g = sjAudio.graph, b = sjAudio.buffers[buffer];
    if (!ctx || !g || !b) return -1;
    if (b.stream) {
      try { return sjMusic.play(b, when, loopStart, loopEnd, rate, gain, fadeIn); } catch (e) { return -1; }
    }
    try {
      var s = ctx.createBufferSource();
      s.buffer = b;
      s.loop = true;
      s.loopStart = loopStart;
      s.loopEnd = loopEnd > 0 ? loopEnd : b.duration;
      s.playbackRate.value = rate;
      var level = ctx.createGain();
      var at = Math.max(when, ctx.currentTime);
      if (fadeIn > 0) {
        level.gain.setValueAtTime(0, at);
        level.gain.linearRampToValueAtTime(gain, at + fadeIn);
      } else {
        level.gain.setValueAtTime(gain, at);
      }
      s.connect(level);
      level.connect(g.duck);
      s.start(at, 0);
      var id = sjAudio.next++;
      sjAudio.voices[id] = { source: s, level: level };
      s.onended = function () { delete sjAudio.voices[id]; try { level.disconnect(); } catch (e) {} };
      return id;
    } catch (e) {
      return -1;
    }
  },
  sj_audio_fade_voice__deps: ['$sjAudio'],
  sj_audio_fade_voice: function (id, gain, when, seconds) {
    var v = sjAudio.voices[id];
    if (!v) return;
    try {
      var p = v.level.gain;
      if (p.cancelAndHoldAtTime) p.cancelAndHoldAtTime(when);
      else { p.cancelScheduledValues(when); p.setValueAtTime(p.value, when); }
      if (seconds > 0) p.linearRampToValueAtTime(gain, when + seconds);
      else p.setValueAtTime(gain, when);
    } catch (e) {}
  },
  sj_audio_aim_voice__deps: ['$sjAudio'],
  sj_audio_aim_voice: function (id, lowpass, gain, when, tau) {
    var v = sjAudio.voices[id];
    if (!v) return;
    try {
      var t = Math.max(0.001, tau);
      v.level.gain.cancelScheduledValues(when);
      v.level.gain.setTargetAtTime(gain, when, t);
      if (v.filter && lowpass > 0) {
        v.filter.frequency.cancelScheduledValues(when);
        v.filter.frequency.setTargetAtTime(lowpass, when, t);
      }
    } catch (e) {}
  },
  sj_audio_voice_rate__deps: ['$sjAudio', '$sjMusic'],
  sj_audio_voice_rate: function (id, rate) {
    var v = sjAudio.voices[id];
    if (!v) return;
    if (v.stream) { v.rate = rate; sjMusic.go(v); return; }
    try {
      v.source.playbackRate.cancelScheduledValues(0);
      v.source.playbackRate.value = rate;
    } catch (e) {}
  },
});
