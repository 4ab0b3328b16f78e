// Web Audio for the game: one context and its fixed graph, buffers, voices and the graph's levels.
// Fetches, decodes and timers answer through Module.sjAudioFetched(pending, pointer, length),
// Module.sjAudioDecoded(pending, buffer) and Module.sjAudioTimer(pending). Every call is wrapped so
// that a browser without audio, or one that refuses it, leaves the game playing in silence.
mergeInto(LibraryManager.library, {
  $sjAudio: {
    ctx: null,
    graph: null,
    buffers: {},
    voices: {},
    next: 1,
    made: 0,       // buffers made
    started: 0,    // voices started
    refused: 0,    // calls the browser refused
    unlocks: 0,    // gestures that unlocked the audio
    problem: '',   // why no context could be made
    peak: 0,
    meter: null,
    make: function () {
      var Ctor = window.AudioContext || window.webkitAudioContext;
      if (!Ctor) { sjAudio.problem = 'the browser has no Web Audio'; return null; }
      // The boot loader makes the desktop host's context at once, so it is running by the first sound.
      var boot = window.scorvaneBootAudio;
      window.scorvaneBootAudio = null;
      if (boot && boot.state !== 'closed') return boot;
      try {
        return new Ctor({ latencyHint: 'interactive' });
      } catch (e) {
        sjAudio.problem = 'the audio context could not be made (' + ((e && e.message) || e) + ')';
        return null;
      }
    },
    floats: function (ptr, frames) {
      return new Float32Array(HEAPF32.buffer, ptr, frames).slice();
    },
    impulse: function (ctx, left, right, frames, rate) {
      var b = ctx.createBuffer(2, frames, rate);
      b.copyToChannel(sjAudio.floats(left, frames), 0);
      b.copyToChannel(sjAudio.floats(right, frames), 1);
      return b;
    },
    param: function (which) {
      var g = sjAudio.graph;
      if (!g) return null;
      return [g.soundGate.gain, g.musicGate.gain, g.duck.gain, g.muffle.frequency][which];
    },
  },

  sj_audio_supported__deps: ['$sjAudio'],
  sj_audio_supported: function () {
    return (typeof window !== 'undefined' && (window.AudioContext || window.webkitAudioContext)) ? 1 : 0;
  },
  sj_audio_open__deps: ['$sjAudio'],
  sj_audio_open: function () {
    try {
      if (!sjAudio.ctx || sjAudio.ctx.state === 'closed') {
        sjAudio.ctx = sjAudio.make();
        sjAudio.graph = null;
      } else if (window.scorvaneBootAudio) {
        // The game already has its context: the boot loader's is not needed.
        window.scorvaneBootAudio.close().catch(function () {});
        window.scorvaneBootAudio = null;
      }
      return sjAudio.ctx ? 1 : 0;
    } catch (e) {
      return 0;
    }
  },
  sj_audio_rate__deps: ['$sjAudio'],
  sj_audio_rate: function () { return sjAudio.ctx ? sjAudio.ctx.sampleRate : 48000; },
  sj_audio_build__deps: ['$sjAudio'],
  sj_audio_build: function (roomL, roomR, roomFrames, hallL, hallR, hallFrames, rate) {
    var ctx = sjAudio.ctx;
    if (!ctx) return;
    try {
      var g = {};
      g.limiter = ctx.createDynamicsCompressor();
      g.limiter.threshold.value = -1.5; g.limiter.knee.value = 0; g.limiter.ratio.value = 20;
      g.limiter.attack.value = 0.001; g.limiter.release.value = 0.12;
      g.master = ctx.createGain();
      g.limiter.connect(g.master); g.master.connect(ctx.destination);
      g.soundGate = ctx.createGain(); g.soundGate.gain.value = 1; g.soundGate.connect(g.limiter);
      g.musicGate = ctx.createGain(); g.musicGate.gain.value = 0.4; g.musicGate.connect(g.limiter);
      g.effects = ctx.createGain();
      var hp = ctx.createBiquadFilter(); hp.type = 'highpass'; hp.frequency.value = 32; hp.Q.value = 0.7;
      var comp = ctx.createDynamicsCompressor();
      comp.threshold.value = -14; comp.knee.value = 6; comp.ratio.value = 3; comp.attack.value = 0.003; comp.release.value = 0.15;
      g.effects.connect(hp); hp.connect(comp); comp.connect(g.soundGate);
      g.room = ctx.createConvolver(); g.room.normalize = true;
      g.room.buffer = sjAudio.impulse(ctx, roomL, roomR, roomFrames, rate); g.room.connect(g.soundGate);
      g.hall = ctx.createConvolver(); g.hall.normalize = true;
      g.hall.buffer = sjAudio.impulse(ctx, hallL, hallR, hallFrames, rate); g.hall.connect(g.soundGate);
      // The canyon: an echo fed back through a darkening filter, also washing into the hall.
      g.canyon = ctx.createGain();
      var delay = ctx.createDelay(1); delay.delayTime.value = 0.21;
      var lp = ctx.createBiquadFilter(); lp.type = 'lowpass'; lp.frequency.value = 2400;
      var feedback = ctx.createGain(); feedback.gain.value = 0.36;
      var wet = ctx.createGain(); wet.gain.value = 0.8;
      g.canyon.connect(delay); delay.connect(lp); lp.connect(feedback); feedback.connect(delay);
      lp.connect(wet); wet.connect(g.soundGate); wet.connect(g.hall); g.canyon.connect(g.hall);
      g.duck = ctx.createGain();
      g.muffle = ctx.createBiquadFilter(); g.muffle.type = 'lowpass'; g.muffle.Q.value = 0.9; g.muffle.frequency.value = 20000;
      g.music = ctx.createGain();
      g.duck.connect(g.muffle); g.muffle.connect(g.music); g.music.connect(g.musicGate);
      sjAudio.graph = g;
    } catch (e) {
      sjAudio.graph = null;
    }
  },
  sj_audio_state__deps: ['$sjAudio'],
  sj_audio_state: function () {
    var c = sjAudio.ctx;
    if (!c) return 0;
    return c.state === 'running' ? 1 : c.state === 'closed' ? 3 : 2;
  },
  sj_audio_now__deps: ['$sjAudio'],
  sj_audio_now: function () { return sjAudio.ctx ? sjAudio.ctx.currentTime : 0; },
  sj_audio_resume__deps: ['$sjAudio'],
  sj_audio_resume: function () { try { if (sjAudio.ctx) sjAudio.ctx.resume().catch(function () {}); } catch (e) {} },
  sj_audio_suspend__deps: ['$sjAudio'],
  sj_audio_suspend: function () { try { if (sjAudio.ctx) sjAudio.ctx.suspend().catch(function () {}); } catch (e) {} },
  sj_audio_close__deps: ['$sjAudio'],
  sj_audio_close: function () {
    try { if (sjAudio.ctx) sjAudio.ctx.close().catch(function () {}); } catch (e) {}
    if (sjAudio.meter) { clearInterval(sjAudio.meter); sjAudio.meter = null; }
    sjAudio.ctx = null; sjAudio.graph = null; sjAudio.buffers = {}; sjAudio.voices = {};
  },
  sj_audio_unlock__deps: ['$sjAudio', '$sjMusic'],
  sj_audio_unlock: function () {
    try {
      sjAudio.unlocks++;
      sjMusic.prime();
      if (navigator.audioSession) navigator.audioSession.type = 'playback';
      var ctx = sjAudio.ctx;
      if (!ctx) return;
      var s = ctx.createBufferSource();
      s.buffer = ctx.createBuffer(1, 1, ctx.sampleRate);
      s.connect(ctx.destination);
      s.start(0);
    } catch (e) {}
  },
  sj_audio_buffer__deps: ['$sjAudio'],
  sj_audio_buffer: function (pointers, channels, frames, rate) {
    var ctx = sjAudio.ctx;
    if (!ctx || frames < 1) return -1;
    try {
      var b = ctx.createBuffer(channels, frames, rate);
      for (var c = 0; c < channels; ++c) b.copyToChannel(sjAudio.floats(HEAPU32[(pointers >> 2) + c], frames), c);
      var id = sjAudio.next++;
      sjAudio.buffers[id] = b;
      sjAudio.made++;
      return id;
    } catch (e) {
      sjAudio.refused++;
      return -1;
    }
  },
  sj_audio_buffer_seconds__deps: ['$sjAudio'],
  sj_audio_buffer_seconds: function (id) { var b = sjAudio.buffers[id]; return b ? b.duration : 0; },
  sj_audio_release__deps: ['$sjAudio'],
  sj_audio_release: function (id) { delete sjAudio.buffers[id]; },
  sj_audio_fetch__deps: ['$sjAudio', 'malloc'],
  sj_audio_fetch: function (path, pending) {
    var url = UTF8ToString(path);
    fetch(url).then(function (r) {
      if (!r.ok) throw new Error(r.status);
      return r.arrayBuffer();
    }).then(function (bytes) {
      var n = bytes.byteLength, at = _malloc(Math.max(1, n));
      HEAPU8.set(new Uint8Array(bytes), at);
      Module['sjAudioFetched'](pending, at, n);
    }, function () {
      Module['sjAudioFetched'](pending, 0, -1);
    });
  },
  sj_audio_decode__deps: ['$sjAudio'],
  sj_audio_decode: function (path, pending) {
    var url = UTF8ToString(path);
    fetch(url).then(function (r) {
      if (!r.ok) throw new Error(r.status);
      return r.arrayBuffer();
    }).then(function (bytes) {
      if (!sjAudio.ctx) throw new Error('closed');
      return sjAudio.ctx.decodeAudioData(bytes);
    }).then(function (buffer) {
      var id = sjAudio.next++;
      sjAudio.buffers[id] = buffer;
      sjAudio.made++;
      Module['sjAudioDecoded'](pending, id);
    }, function () {
      Module['sjAudioDecoded'](pending, -1);
    });
  },
  sj_audio_files_kept: function () {
    var host = window.scorvaneHost && typeof window.scorvaneHost.invoke === 'function';
    return host || (typeof navigator !== 'undefined' && 'serviceWorker' in navigator) ? 1 : 0;
  },
  sj_audio_warm: function (path) { try { fetch(UTF8ToString(path)).catch(function () {}); } catch (e) {} },
  sj_audio_play__deps: ['$sjAudio'],
  sj_audio_play: function (buffer, when, offset, duration, rate, rateTo, gain, fadeFrom, lowpass, pan, bus, space, send, loop) {
    var ctx = sjAudio.ctx, g = sjAudio.graph, b = sjAudio.buffers[buffer];
    if (!ctx || !g || !b) return -1;
    try {
      var s = ctx.createBufferSource();
      s.buffer = b;
      s.loop = !!loop;
      s.playbackRate.setValueAtTime(rate, when);
      var length = duration >= 0 ? duration : b.duration / rate;
      if (rateTo > 0) s.playbackRate.exponentialRampToValueAtTime(rateTo, when + length);
      var level = ctx.createGain();
      level.gain.setValueAtTime(gain, when);
      if (fadeFrom >= 0 && duration > 0) {
        level.gain.setValueAtTime(gain, when + fadeFrom);
        level.gain.linearRampToValueAtTime(0, when + duration);
      }
      var head = s, f = null;
      if (lowpass > 0) {
        f = ctx.createBiquadFilter(); f.type = 'lowpass'; f.frequency.value = lowpass;
        head.connect(f); head = f;
      }
      head.connect(level); head = level;
      if (pan !== 0 && ctx.createStereoPanner) {
        var p = ctx.createStereoPanner(); p.pan.value = pan;
        head.connect(p); head = p;
      }
      head.connect(bus === 1 ? g.duck : bus === 2 ? g.soundGate : g.effects);
      if (space >= 0 && send > 0) {
        var sg = ctx.createGain(); sg.gain.value = send;
        head.connect(sg); sg.connect([g.room, g.hall, g.canyon][space]);
      }
      s.start(Math.max(when, ctx.currentTime), offset);
      if (duration >= 0 && !loop) s.stop(when + duration + 0.01);
      var id = sjAudio.next++;
      sjAudio.started++;
      sjAudio.voices[id] = { source: s, level: level, filter: f };
      s.onended = function () { delete sjAudio.voices[id]; try { head.disconnect(); } catch (e) {} };
      return id;
    } catch (e) {
      sjAudio.refused++;
      return -1;
    }
  },
  sj_audio_stop__deps: ['$sjAudio'],
  sj_audio_stop: function (id, when, tau) {
    var v = sjAudio.voices[id];
    if (!v) return;
    try {
      v.level.gain.setTargetAtTime(0, when, Math.max(0.001, tau));
      v.source.stop(when + tau * 3 + 0.05);
    } catch (e) {}
  },
  sj_audio_aim__deps: ['$sjAudio'],
  sj_audio_aim: function (which, target, when, tau, hold) {
    var p = sjAudio.param(which);
    if (!p) return;
    try {
      if (hold) {
        if (p.cancelAndHoldAtTime) p.cancelAndHoldAtTime(when);
        else { p.cancelScheduledValues(when); p.setValueAtTime(p.value, when); }
      }
      p.setTargetAtTime(target, when, Math.max(0.001, tau));
    } catch (e) {}
  },
  sj_audio_facts__deps: ['$sjAudio'],
  sj_audio_facts: function (out, problem, size) {
    HEAPF64[(out >> 3) + 0] = sjAudio.made;
    HEAPF64[(out >> 3) + 1] = sjAudio.started;
    HEAPF64[(out >> 3) + 2] = sjAudio.refused;
    HEAPF64[(out >> 3) + 3] = sjAudio.peak;
    HEAPF64[(out >> 3) + 4] = sjAudio.unlocks;
    stringToUTF8(sjAudio.problem, problem, size);
  },
  // The output's loudest sample, read off an analyser on the master every 10 ms for five seconds.
  sj_audio_listen__deps: ['$sjAudio'],
  sj_audio_listen: function () {
    var ctx = sjAudio.ctx, g = sjAudio.graph;
    sjAudio.peak = 0;
    if (!ctx || !g) return;
    try {
      if (!g.analyser) {
        g.analyser = ctx.createAnalyser();
        g.analyser.fftSize = 2048;
        g.master.connect(g.analyser);
      }
      if (sjAudio.meter) clearInterval(sjAudio.meter);
      var frame = new Float32Array(g.analyser.fftSize), ticks = 0, analyser = g.analyser;
      sjAudio.meter = setInterval(function () {
        analyser.getFloatTimeDomainData(frame);
        for (var i = 0; i < frame.length; ++i) { var a = Math.abs(frame[i]); if (a > sjAudio.peak) sjAudio.peak = a; }
        if (++ticks >= 500) { clearInterval(sjAudio.meter); sjAudio.meter = null; }
      }, 10);
    } catch (e) {
      sjAudio.refused++;
    }
  },
  // Every pointer, mouse, touch, click or key event unlocks audio: the browser lets a context start only
  // from inside one.
  sj_audio_gestures__deps: ['$sjAudio'],
  sj_audio_gestures: function () {
    if (sjAudio.hearing || typeof document === 'undefined') return;
    sjAudio.hearing = true;
    var heard = function () { Module['sjAudioGesture'](); };
    ['pointerdown', 'mousedown', 'touchstart', 'click', 'keydown'].forEach(function (type) {
      document.addEventListener(type, heard, { capture: true, passive: true });
    });
  },
  sj_audio_timer: function (ms, pending) {
    return setTimeout(function () { Module['sjAudioTimer'](pending); }, ms);
  },
  sj_audio_clear_timer: function (handle) { clearTimeout(handle); },
});
