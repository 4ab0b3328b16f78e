// The music's voices on the context of audio.js: a looping track into the music's duck stage, its
// fades, and its rate (0 while the page is hidden, a semitone up when the Devil is furious).
mergeInto(LibraryManager.library, {
  sj_audio_track__deps: ['$sjAudio'],
  sj_audio_track: function (buffer, when, loopStart, loopEnd, rate, gain, fadeIn) {
    var ctx = sjAudio.ctx, g = sjAudio.graph, b = sjAudio.buffers[buffer];
    if (!ctx || !g || !b) return -1;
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
  sj_audio_voice_rate__deps: ['$sjAudio'],
  sj_audio_voice_rate: function (id, rate) {
    var v = sjAudio.voices[id];
    if (!v) return;
    try {
      v.source.playbackRate.cancelScheduledValues(0);
      v.source.playbackRate.value = rate;
    } catch (e) {}
  },
});
