// The browser's side of the drawing device: text and vector paths drawn by a 2D canvas (then handed
// to WebGL as textures), art pages fetched in parallel and decoded one at a time, and the Canvas 2D
// stand-in used where WebGL 2 is not to be had.
mergeInto(LibraryManager.library, {
  $sjDraw: {
    scratch: null,
    fetches: {},  // token -> { url, page, astc, controller, response (promise of a Blob or ArrayBuffer) }
    canvases: {}, // the Canvas 2D stand-in's textures: id -> canvas or ImageBitmap
    canvas: function (w, h) {
      var c = document.createElement('canvas');
      c.width = Math.max(1, w); c.height = Math.max(1, h);
      return c;
    },
    // Draws words into a fresh canvas from a text paint.
    // Words and vector drawings are drawn on the CPU and uploaded at once: a canvas that asks to be
    // read often stays in memory, where a GPU-backed one would make each upload wait for the GPU.
    text: function (p) {
      var c = sjDraw.canvas(p.w, p.h);
      var ctx = c.getContext('2d', { willReadFrequently: true });
      ctx.setTransform(p.scale, 0, 0, p.scale, 0, 0);
      ctx.font = p.font;
      ctx.textBaseline = 'alphabetic';
      ctx.lineJoin = 'miter';
      ctx.miterLimit = 3;
      if ('letterSpacing' in ctx) ctx.letterSpacing = p.spacing + 'px';
      var fill = function (run) {
        if (!p.fade) return run[3];
        var top = p.fadeTop, foot = p.fadeBottom;
        if (p.fadePerRun) { top = run[2] + p.fadeTop; foot = run[2] + p.fadeBottom; }
        var g = ctx.createLinearGradient(0, top, 0, foot);
        g.addColorStop(0, run[3]); g.addColorStop(0.5, run[3]); g.addColorStop(1, p.fadeColour);
        return g;
      };
      if (p.shadow) {
        ctx.save();
        ctx.shadowColor = p.shadowColour;
        ctx.shadowBlur = p.shadowBlur * p.scale;
        ctx.shadowOffsetX = p.shadowX * p.scale;
        ctx.shadowOffsetY = p.shadowY * p.scale;
        ctx.globalAlpha = p.shadowAlpha;
        for (var s = 0; s < p.runs.length; s++) { ctx.fillStyle = p.runs[s][3]; ctx.fillText(p.runs[s][0], p.runs[s][1], p.runs[s][2]); }
        ctx.restore();
      }
      for (var i = 0; i < p.runs.length; i++) {
        var r = p.runs[i];
        var markWidth = r[4] && p.mark ? p.markWidth : 0;
        if (markWidth > 0) { ctx.strokeStyle = p.markColour; ctx.lineWidth = markWidth; ctx.strokeText(r[0], r[1], r[2]); }
        if (p.strokeWidth > 0) { ctx.strokeStyle = p.stroke; ctx.lineWidth = p.strokeWidth; ctx.strokeText(r[0], r[1], r[2]); }
        ctx.fillStyle = fill(r);
        ctx.fillText(r[0], r[1], r[2]);
      }
      return c;
    },
    path: function (p) {
      var c = sjDraw.canvas(p.w, p.h);
      var ctx = c.getContext('2d', { willReadFrequently: true });
      var joins = ['miter', 'round', 'bevel'], caps = ['butt', 'round', 'square'];
      ctx.setTransform(p.m[0], p.m[1], p.m[2], p.m[3], p.m[4], p.m[5]);
      for (var i = 0; i < p.shapes.length; i++) {
        var s = p.shapes[i];
        ctx.beginPath();
        for (var k = 0; k < s.path.length; k++) {
          var st = s.path[k], v = st;
          switch (st[0]) {
            case 0: ctx.moveTo(v[1], v[2]); break;
            case 1: ctx.lineTo(v[1], v[2]); break;
            case 2: ctx.quadraticCurveTo(v[1], v[2], v[3], v[4]); break;
            case 3: ctx.bezierCurveTo(v[1], v[2], v[3], v[4], v[5], v[6]); break;
            case 4: ctx.closePath(); break;
            case 5: ctx.rect(v[1], v[2], v[3], v[4]); break;
            case 6:
              if (ctx.roundRect) { ctx.roundRect(v[1], v[2], v[3], v[4], Math.max(0, Math.min(v[5], v[3] / 2, v[4] / 2))); }
              else { ctx.rect(v[1], v[2], v[3], v[4]); }
              break;
            case 7: ctx.moveTo(v[1] + v[3], v[2]); ctx.ellipse(v[1], v[2], Math.abs(v[3]), Math.abs(v[4]), 0, 0, Math.PI * 2); break;
          }
        }
        if (s.fill) {
          if (s.gradient) {
            var g = ctx.createLinearGradient(s.g[0], s.g[1], s.g[2], s.g[3]);
            for (var j = 0; j < s.stops.length; j++) {
              var col = s.stops[j][1], a = s.stops[j][2];
              var n = parseInt(col.slice(1), 16);
              g.addColorStop(Math.min(1, Math.max(0, s.stops[j][0])), 'rgba(' + (n >> 16) + ',' + ((n >> 8) & 255) + ',' + (n & 255) + ',' + a + ')');
            }
            ctx.fillStyle = g;
          } else {
            ctx.fillStyle = s.fillColour;
          }
          ctx.globalAlpha = s.fillAlpha;
          ctx.fill();
        }
        if (s.stroke) {
          ctx.globalAlpha = s.strokeAlpha;
          ctx.strokeStyle = s.strokeColour;
          ctx.lineWidth = s.strokeWidth;
          ctx.lineJoin = joins[s.join] || 'miter';
          ctx.lineCap = caps[s.cap] || 'butt';
          ctx.stroke();
        }
        ctx.globalAlpha = 1;
      }
      return c;
    },
    upload: function (glName, source) {
      var gl = GLctx, tex = GL.textures[glName];
      if (!gl || !tex || gl.isContextLost()) return;
      gl.bindTexture(gl.TEXTURE_2D, tex);
      gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, true);
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, source);
      gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
    },
    // The boot loader's prefetched copy of a page, taken once.
    prefetched: function (url) {
      var boot = typeof window !== 'undefined' ? window.scorvaneBoot : null;
      var kept = boot && boot.artPrefetch;
      if (!kept || !kept[url]) return null;
      var response = kept[url];
      delete kept[url];
      return Promise.resolve(response).then(function (r) { if (!r || !r.ok) throw new Error('prefetch failed'); return r; });
    },
    start: function (token, fresh) {
      var f = sjDraw.fetches[token];
      if (!f) return;
      if (f.controller) { try { f.controller.abort(); } catch (e) {} }
      f.controller = typeof AbortController !== 'undefined' ? new AbortController() : null;
      var label = (f.astc ? 'ASTC ' : '') + 'art page ' + f.page;
      var direct = function () {
        return fetch(f.url, f.controller ? { signal: f.controller.signal } : {}).then(function (r) {
          if (!r.ok) throw new Error(label + ': HTTP ' + r.status);
          return r;
        });
      };
      var got = (!fresh && !f.astc && sjDraw.prefetched(f.url)) || null;
      var response = got ? got.catch(direct) : direct();
      f.response = response.then(function (r) { return f.astc ? r.arrayBuffer() : r.blob(); });
      f.response.catch(function () {});  // settled when uploaded
    },
  },

  sj_gl_draw_text__deps: ['$sjDraw'],
  sj_gl_draw_text: function (glName, json) {
    sjDraw.upload(glName, sjDraw.text(JSON.parse(UTF8ToString(json))));
  },

  sj_gl_draw_path__deps: ['$sjDraw'],
  sj_gl_draw_path: function (glName, json) {
    sjDraw.upload(glName, sjDraw.path(JSON.parse(UTF8ToString(json))));
  },

  sj_gl_fetch_art__deps: ['$sjDraw'],
  sj_gl_fetch_art: function (token, url, astc, page) {
    sjDraw.fetches[token] = { url: UTF8ToString(url), astc: !!astc, page: page };
    sjDraw.start(token, false);
  },

  sj_gl_abort_art__deps: ['$sjDraw'],
  sj_gl_abort_art: function (token) {
    var f = sjDraw.fetches[token];
    delete sjDraw.fetches[token];
    if (f && f.controller) { try { f.controller.abort(); } catch (e) {} }
  },

  // Decodes one page into a texture (glName 0: into the Canvas 2D stand-in's texture `canvasId`).
  sj_gl_upload_art__deps: ['$sjDraw', 'malloc', 'free'],
  sj_gl_upload_art: function (token, glName, fresh, callback, canvasId) {
    var f = sjDraw.fetches[token];
    var done = function (ok, message) { Module['sjArtDone'](callback, ok, message || ''); };
    if (!f) { done(false, 'art page: no longer wanted'); return; }
    if (fresh) sjDraw.start(token, true);
    var label = (f.astc ? 'ASTC ' : '') + 'art page ' + f.page;
    f.response.then(function (body) {
      if (!sjDraw.fetches[token]) throw new Error(label + ': no longer wanted');
      if (f.astc) {
        var bytes = new Uint8Array(body);
        var at = _malloc(bytes.length);
        HEAPU8.set(bytes, at);
        var problem = Module['sjArtAstc'](callback, at, bytes.length);
        _free(at);
        if (problem) throw new Error(problem);
        return done(true, '');
      }
      // Textures hold premultiplied colour. WebGL ignores its unpack flags for an ImageBitmap, so the
      // bitmap is premultiplied as it is decoded: a page's transparent pixels keep whatever colour the
      // encoder left there, and unmultiplied they would draw as pale blocks round every picture.
      var decoded = typeof createImageBitmap === 'function'
        ? createImageBitmap(body, { premultiplyAlpha: 'premultiply', colorSpaceConversion: 'none' })
        : new Promise(function (ok, fail) {
            var img = new Image(); var u = URL.createObjectURL(body);
            img.onload = function () { URL.revokeObjectURL(u); ok(img); };
            img.onerror = function () { URL.revokeObjectURL(u); fail(new Error('no image')); };
            img.src = u;
          });
      return decoded.then(function (bitmap) {
        if (glName) {
          sjDraw.upload(glName, bitmap);
          if (bitmap.close) bitmap.close();  // freed as soon as it is on the card
        } else {
          sjDraw.canvases[canvasId] = bitmap;
        }
        done(true, '');
      }, function () { throw new Error(label + ': could not decode'); });
    }).catch(function (e) {
      done(false, (e && e.message && e.message.indexOf('art page') >= 0) ? e.message : label + ': ' + ((e && e.message) || e));
    });
  },

  // Tests and the benchmark may ask for the stand-in with ?renderer=canvas.
  sj_gl_canvas2d_fallback: function () {
    try { return new URLSearchParams(location.search).get('renderer') === 'canvas' ? 1 : 0; } catch (e) { return 0; }
  },

  // ---- The Canvas 2D stand-in ----
  $sjC2d__deps: ['$sjDraw'],
  $sjC2d: {
    screen: null, ctx: null, stack: [],
    target: function () { return sjC2d.stack.length ? sjC2d.stack[sjC2d.stack.length - 1] : sjC2d.ctx; },
  },

  sj_c2d_open__deps: ['$sjC2d'],
  sj_c2d_open: function () {
    var canvas = document.getElementById('game');
    if (!canvas) return 0;
    var ctx = canvas.getContext('2d');
    if (!ctx) return 0;
    sjC2d.screen = canvas; sjC2d.ctx = ctx;
    return 1;
  },

  sj_c2d_fit__deps: ['$sjC2d'],
  sj_c2d_fit: function (resolution, out) {
    var c = sjC2d.screen, rect = c.getBoundingClientRect();
    var w = Math.max(1, Math.round(rect.width * resolution)), h = Math.max(1, Math.round(rect.height * resolution));
    if (c.width !== w || c.height !== h) { c.width = w; c.height = h; }
    HEAP32[out >> 2] = w; HEAP32[(out >> 2) + 1] = h;
  },

  sj_c2d_begin__deps: ['$sjC2d'],
  sj_c2d_begin: function (colour) {
    var ctx = sjC2d.ctx; sjC2d.stack = [];
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.globalAlpha = 1; ctx.globalCompositeOperation = 'source-over';
    ctx.fillStyle = '#' + ('000000' + colour.toString(16)).slice(-6);
    ctx.fillRect(0, 0, sjC2d.screen.width, sjC2d.screen.height);
  },

  sj_c2d_text__deps: ['$sjC2d'],
  sj_c2d_text: function (id, json) { sjDraw.canvases[id] = sjDraw.text(JSON.parse(UTF8ToString(json))); },
  sj_c2d_path__deps: ['$sjC2d'],
  sj_c2d_path: function (id, json) { sjDraw.canvases[id] = sjDraw.path(JSON.parse(UTF8ToString(json))); },
  // Straight pixels into a canvas; the program's pixels are opaque or premultiplied, so they are
  // unmultiplied for the canvas's image data.
  sj_c2d_pixels__deps: ['$sjC2d'],
  sj_c2d_pixels: function (id, at, w, h) {
    var c = sjDraw.canvas(w, h), ctx = c.getContext('2d');
    var img = ctx.createImageData(w, h), d = img.data, n = w * h * 4;
    for (var i = 0; i < n; i += 4) {
      var a = HEAPU8[at + i + 3], k = a ? 255 / a : 0;
      d[i] = HEAPU8[at + i] * k; d[i + 1] = HEAPU8[at + i + 1] * k; d[i + 2] = HEAPU8[at + i + 2] * k; d[i + 3] = a;
    }
    ctx.putImageData(img, 0, 0);
    sjDraw.canvases[id] = c;
  },
  sj_c2d_drop__deps: ['$sjC2d'],
  sj_c2d_drop: function (id) { delete sjDraw.canvases[id]; },

  sj_c2d_target__deps: ['$sjC2d'],
  sj_c2d_target: function (id, w, h) {
    var c = sjDraw.canvas(w, h);
    sjDraw.canvases[id] = c;
    sjC2d.stack.push(c.getContext('2d'));
  },
  sj_c2d_untarget__deps: ['$sjC2d'],
  sj_c2d_untarget: function () { sjC2d.stack.pop(); },

  // Quads of 16 floats: x[4], y[4], u0 v0 u1 v1, r g b a. Tints are not drawn by the stand-in.
  sj_c2d_quads__deps: ['$sjC2d'],
  sj_c2d_quads: function (id, quads, count, blend) {
    var src = sjDraw.canvases[id];
    if (!src) return;
    var ctx = sjC2d.target();
    var modes = ['source-over', 'lighter', 'multiply', 'screen'];
    ctx.globalCompositeOperation = modes[blend] || 'source-over';
    var tw = src.width, th = src.height, base = quads >> 2;
    for (var i = 0; i < count; i++) {
      var q = base + i * 16;
      var sx = HEAPF32[q + 8] * tw, sy = HEAPF32[q + 9] * th;
      var sw = (HEAPF32[q + 10] - HEAPF32[q + 8]) * tw, sh = (HEAPF32[q + 11] - HEAPF32[q + 9]) * th;
      if (!(sw > 0 && sh > 0)) continue;
      var x0 = HEAPF32[q], y0 = HEAPF32[q + 4];
      ctx.setTransform((HEAPF32[q + 1] - x0) / sw, (HEAPF32[q + 5] - y0) / sw, (HEAPF32[q + 3] - x0) / sh, (HEAPF32[q + 7] - y0) / sh, x0, y0);
      ctx.globalAlpha = HEAPF32[q + 15];
      ctx.drawImage(src, sx, sy, sw, sh, 0, 0, sw, sh);
    }
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.globalAlpha = 1;
    ctx.globalCompositeOperation = 'source-over';
  },

  // Filters the stand-in knows through the canvas's own: blur, shadows and glows; others pass through.
  sj_c2d_filter__deps: ['$sjC2d'],
  sj_c2d_filter: function (from, to, kind, radius, r, g, b, a, dx, dy) {
    var src = sjDraw.canvases[from];
    if (!src) return;
    var c = sjDraw.canvas(src.width, src.height), ctx = c.getContext('2d');
    var colour = 'rgba(' + Math.round(r * 255) + ',' + Math.round(g * 255) + ',' + Math.round(b * 255) + ',' + a + ')';
    if (kind === 0) ctx.filter = 'blur(' + (radius / 2) + 'px)';
    if (kind === 2 || kind === 3) { ctx.shadowColor = colour; ctx.shadowBlur = radius; ctx.shadowOffsetX = kind === 3 ? dx : 0; ctx.shadowOffsetY = kind === 3 ? dy : 0; }
    ctx.drawImage(src, 0, 0);
    sjDraw.canvases[to] = c;
  },

  sj_c2d_mask__deps: ['$sjC2d'],
  sj_c2d_mask: function (content, mask) {
    var c = sjDraw.canvases[content], m = sjDraw.canvases[mask];
    if (!c || !m) return;
    var ctx = c.getContext('2d');
    ctx.globalCompositeOperation = 'destination-in';
    ctx.drawImage(m, 0, 0);
    ctx.globalCompositeOperation = 'source-over';
  },
});
