// The page's drawing device: WebGL 2 through GLES 3 on the game's canvas. Quads are batched into one
// vertex buffer per draw; render targets are textures with a framebuffer each; filters and masks are
// full-texture passes. Text, vector paths and art pages are drawn or decoded by the browser (gl_gpu.js)
// straight into the textures.
#include <GLES3/gl3.h>
#include <emscripten/bind.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "src/platform/gl.h"

extern "C" {
// The browser draws into the GL texture named here, so the texture must exist before the call; the
// callers go through `ensure` first. For art, `callback` is the number that `artDone` and
// `artAstc` later receive.
void sj_gl_draw_text(unsigned glTexture, const char* json);
void sj_gl_draw_path(unsigned glTexture, const char* json);
void sj_gl_fetch_art(int token, const char* url, int astc, int page);
void sj_gl_abort_art(int token);
void sj_gl_upload_art(int token, unsigned glTexture, int fresh, int callback, int canvasId);
int sj_gl_canvas2d_fallback();
}

namespace platform {

namespace {

constexpr const char* CANVAS = "#game";

}  // namespace

std::string jsonText(std::string_view s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') out += '\\', out += static_cast<char>(c);
        else if (c < 0x20) out += fmt::format("\\u{:04x}", c);
        else out += static_cast<char>(c);
    }
    return out + "\"";
}

// The quotes are part of the result, so it goes into the JSON as it is: 0xff8000 gives "#ff8000"
// in quotes, and 0x1 is padded to "#000001".
std::string css(Rgb c) { return fmt::format("\"#{:06x}\"", c & 0xffffff); }

// The keys and the order of values within a run are what the browser's drawing code reads, so both
// sides must change together. Switches go as 0 or 1. Numbers written with :g keep six significant
// digits, so 1234.567 becomes 1234.57, and they must be finite, as JSON has no form for infinity
// or NaN.
std::string textJson(const TextPaint& p) {
    std::string runs;
    for (const auto& r : p.runs) {
        if (!runs.empty()) runs += ',';
        runs += fmt::format("[{},{:g},{:g},{},{}]", jsonText(r.text), r.x, r.baseline, css(r.colour), r.marked ? 1 : 0);
    }
    return fmt::format(
        "{{\"w\":{},\"h\":{},\"scale\":{:g},\"font\":{},\"spacing\":{:g},\"runs\":[{}],\"stroke\":{},\"strokeWidth\":{:g},"
        "\"mark\":{},\"markColour\":{},\"markWidth\":{:g},\"fade\":{},\"fadeColour\":{},\"fadeTop\":{:g},\"fadeBottom\":{:g},"
        "\"fadePerRun\":{},\"shadow\":{},\"shadowColour\":{},\"shadowAlpha\":{:g},\"shadowBlur\":{:g},\"shadowX\":{:g},\"shadowY\":{:g}}}",
        p.width, p.height, p.scale, jsonText(p.font), p.letterSpacing, runs, css(p.strokeColour), p.strokeWidth,
        p.markStroke ? 1 : 0, css(p.markStrokeColour), p.markStrokeWidth, p.fade ? 1 : 0, css(p.fadeColour), p.fadeTop,
        p.fadeBottom, p.fadePerRun ? 1 : 0, p.shadow ? 1 : 0, css(p.shadowColour), p.shadowAlpha, p.shadowBlur, p.shadowX,
        p.shadowY);
}

std::string pathJson(const PathPaint& p) {
    std::string shapes;
    for (const auto& s : p.shapes) {
        if (!shapes.empty()) shapes += ',';
        std::string path;
        for (const auto& st : s.path) {
            if (!path.empty()) path += ',';
            // All six values are written whatever the operation, so each step has the same shape.
            path += fmt::format("[{},{:g},{:g},{:g},{:g},{:g},{:g}]", st.op, st.v[0], st.v[1], st.v[2], st.v[3], st.v[4], st.v[5]);
        }
        std::string stops;
        // The three stop lists are read side by side, so colours and alphas must be at least as
        // long as the offsets.
        for (std::size_t i = 0; i < s.stopOffsets.size(); ++i) {
            if (!stops.empty()) stops += ',';
            stops += fmt::format("[{:g},{},{:g}]", s.stopOffsets[i], css(s.stopColours[i]), s.stopAlphas[i]);
        }
        shapes += fmt::format(
            "{{\"path\":[{}],\"fill\":{},\"fillColour\":{},\"fillAlpha\":{:g},\"gradient\":{},\"g\":[{:g},{:g},{:g},{:g}],"
            "\"stops\":[{}],\"stroke\":{},\"strokeWidth\":{:g},\"strokeColour\":{},\"strokeAlpha\":{:g},\"join\":{},\"cap\":{}}}",
            path, s.fill ? 1 : 0, css(s.fillColour), s.fillAlpha, s.gradient ? 1 : 0, s.gx0, s.gy0, s.gx1, s.gy1, stops,
            s.stroke ? 1 : 0, s.strokeWidth, css(s.strokeColour), s.strokeAlpha, s.join, s.cap);
    }
    return fmt::format("{{\"w\":{},\"h\":{},\"m\":[{:g},{:g},{:g},{:g},{:g},{:g}],\"shapes\":[{}]}}", p.width, p.height,
                       p.matrix[0], p.matrix[1], p.matrix[2], p.matrix[3], p.matrix[4], p.matrix[5], shapes);
}

namespace {

GLuint compile(GLenum kind, const char* source) {
    GLuint s = glCreateShader(kind);
    // The null length list tells GL to read up to the terminating zero, so the source must be a
    // zero-terminated string.
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    return s;
}

GLuint program(const char* vs, const char* fs) {
    GLuint p = glCreateProgram();
    GLuint v = compile(GL_VERTEX_SHADER, vs), f = compile(GL_FRAGMENT_SHADER, fs);
    glAttachShader(p, v);
    glAttachShader(p, f);
    // Fixed locations let one vertex array serve several programs. They must be set before linking
    // to take effect; the pass shaders have no aUv or aColour, and GL allows binding a name that a
    // shader does not use.
    glBindAttribLocation(p, 0, "aPos");
    glBindAttribLocation(p, 1, "aUv");
    glBindAttribLocation(p, 2, "aColour");
    glLinkProgram(p);
    // Once attached, a shader is only marked for deletion and lives as long as the program, so
    // nothing has to remember it.
    glDeleteShader(v);
    glDeleteShader(f);
    return p;
}

// Turns pixels into clip space: at width 200, x = 50 gives 50 / 200 * 2 - 1 = -0.5. GL counts y
// upwards, so on the screen uFlip is -1 and y = 0 lands at the top. In a render target uFlip is 1,
// which puts y = 0 at the texture's v = 0, so that it can be sampled like any other picture.
const char* QUAD_VS = R"(#version 300 es
uniform vec2 uSize;
uniform float uFlip;
in vec2 aPos; in vec2 aUv; in vec4 aColour;
out vec2 vUv; out vec4 vColour;
void main() {
  vec2 c = aPos / uSize * 2.0 - 1.0;
  gl_Position = vec4(c.x, c.y * uFlip, 0.0, 1.0);
  vUv = aUv; vColour = aColour;
})";

// Textures hold premultiplied colour; the tint and alpha come premultiplied too.
const char* QUAD_FS = R"(#version 300 es
precision mediump float;
uniform sampler2D uTex;
in vec2 vUv; in vec4 vColour;
out vec4 outColour;
void main() { outColour = texture(uTex, vUv) * vColour; })";

// Covers the whole target, with corners from -1 to 1 mapped to texture coordinates from 0 to 1,
// and no flip: the result keeps its source's orientation.
const char* PASS_VS = R"(#version 300 es
in vec2 aPos;
out vec2 vUv;
void main() { vUv = aPos * 0.5 + 0.5; gl_Position = vec4(aPos, 0.0, 1.0); })";

// One direction of a two-step Gaussian blur: 25 samples across plus and minus the radius, with
// sigma at half the radius. At radius 12 the samples are one texel apart, at 24 two. Dividing by
// the summed weight keeps the brightness, and at radius 0 all samples fall on the same spot, so
// the picture comes out unchanged.
const char* BLUR_FS = R"(#version 300 es
precision mediump float;
uniform sampler2D uTex; uniform vec2 uStep; uniform float uRadius;
in vec2 vUv; out vec4 outColour;
void main() {
  float sigma = max(uRadius / 2.0, 0.5);
  vec4 sum = vec4(0.0); float weight = 0.0;
  for (int i = -12; i <= 12; i++) {
    float x = float(i) * uRadius / 12.0;
    float w = exp(-x * x / (2.0 * sigma * sigma));
    sum += texture(uTex, vUv + uStep * x) * w; weight += w;
  }
  outColour = sum / weight;
})";

// The matrix applies to plain colour, so the alpha is divided out first and multiplied back
// afterwards. Fully transparent texels become zero to avoid dividing by zero, though the offset
// can still give them colour. Clamping comes before the multiplication, so no colour exceeds its
// alpha.
const char* MATRIX_FS = R"(#version 300 es
precision mediump float;
uniform sampler2D uTex; uniform mat4 uM; uniform vec4 uOffset;
in vec2 vUv; out vec4 outColour;
void main() {
  vec4 c = texture(uTex, vUv);
  vec4 s = c.a > 0.0 ? vec4(c.rgb / c.a, c.a) : vec4(0.0);
  vec4 o = clamp(uM * s + uOffset, 0.0, 1.0);
  outColour = vec4(o.rgb * o.a, o.a);
})";

// Glow and drop shadow: the blurred copy's alpha in the colour, under (and for a glow, also over the
// inside of) the shape.
const char* HALO_FS = R"(#version 300 es
precision mediump float;
uniform sampler2D uTex; uniform sampler2D uBlurred; uniform vec2 uOffset; uniform vec4 uColour; uniform vec2 uStrength;
in vec2 vUv; out vec4 outColour;
void main() {
  vec4 c = texture(uTex, vUv);
  float a = texture(uBlurred, vUv - uOffset).a;
  float outer = clamp(a * uStrength.x, 0.0, 1.0) * uColour.a;
  float inner = clamp((1.0 - a) * uStrength.y, 0.0, 1.0) * uColour.a * c.a;
  vec4 under = vec4(uColour.rgb * outer, outer);
  vec4 top = c + vec4(uColour.rgb * inner, 0.0) * (1.0 - 0.0);
  outColour = top + under * (1.0 - c.a);
})";

// Marks texels at or above the threshold that have one below it within two texels, so the ink lies
// inside the shape and not around it. Only the ink is written, and all else is transparent. Reads
// past the border repeat the edge texel, so a shape cut off by the border gets no ink along the
// cut.
const char* INK_FS = R"(#version 300 es
precision mediump float;
uniform sampler2D uTex; uniform vec2 uStep; uniform vec4 uColour; uniform float uThreshold;
in vec2 vUv; out vec4 outColour;
void main() {
  float a = texture(uTex, vUv).a;
  float edge = 0.0;
  if (a >= uThreshold) {
    for (int y = -2; y <= 2; y++) for (int x = -2; x <= 2; x++) {
      if (texture(uTex, vUv + uStep * vec2(float(x), float(y))).a < uThreshold) edge = 1.0;
    }
  }
  outColour = vec4(uColour.rgb, 1.0) * edge * uColour.a;
})";

// Only the mask's alpha counts, not its colour. Scaling all four channels by it keeps the content
// premultiplied.
const char* MASK_FS = R"(#version 300 es
precision mediump float;
uniform sampler2D uTex; uniform sampler2D uMask;
in vec2 vUv; out vec4 outColour;
void main() { outColour = texture(uTex, vUv) * texture(uMask, vUv).a; })";

// Sent to GL byte for byte: 20 bytes, with the position at 0, the texture coordinates at 8 and the
// colour at 16. The attribute offsets in `setUp` depend on this order.
struct Vertex {
    float x, y, u, v;
    std::uint8_t r, g, b, a;
};

// What stands behind a handle. A `gl` of 0 means no GL texture yet, and an `fbo` of 0 that it has
// not been a render target; `ensure` and `sized` create them on demand.
struct Tex {
    GLuint gl = 0;
    GLuint fbo = 0;
    int w = 0, h = 0;
};

class WebGlGpu;
// Lets the functions called by the browser, which know only a callback number, reach the open
// device. It does not own the device, and stays null when the Canvas 2D device is used.
WebGlGpu* current = nullptr;

}  // namespace

// Kept outside the unnamed namespace so that the Canvas 2D device can link to it. Holds the answer
// for each upload under way, under its callback number.
std::map<int, ArtDone> pendingArt;
int nextArtCallback = 1;

namespace {

class WebGlGpu final : public Gpu {
public:
    explicit WebGlGpu(EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context) : context_(context) {
        current = this;
        setUp();
        // The handler gets `this` as a bare pointer, so the device must stay at its address and
        // unregister before it goes, as the destructor does.
        emscripten_set_webglcontextlost_callback(CANVAS, this, EM_TRUE, [](int, const void*, void* self) -> EM_BOOL {
            static_cast<WebGlGpu*>(self)->onLost();
            return EM_TRUE;  // accepted as recoverable
        });
        emscripten_set_webglcontextrestored_callback(CANVAS, this, EM_TRUE, [](int, const void*, void* self) -> EM_BOOL {
            static_cast<WebGlGpu*>(self)->onRestored();
            return EM_TRUE;
        });
    }
    ~WebGlGpu() override {
        // Removes the handlers, which would otherwise be called with a pointer to a destroyed
        // device.
        emscripten_set_webglcontextlost_callback(CANVAS, nullptr, EM_TRUE, nullptr);
        emscripten_set_webglcontextrestored_callback(CANVAS, nullptr, EM_TRUE, nullptr);
        if (current == this) current = nullptr;
    }

    std::string name() const override { return "WebGL 2"; }
    bool isWebGl2() const override { return true; }
    bool lost() const override { return lost_; }
    bool supportsAstc() const override { return astc_; }

    PixelSize fitScreen(float resolution) override {
        double cssW = 0, cssH = 0;
        emscripten_get_element_css_size(CANVAS, &cssW, &cssH);
        // Rounded to whole pixels and at least 1, so a canvas that is not laid out yet still has a
        // valid size. A width of 390 at resolution 1.5 gives 585.
        int w = std::max(1, static_cast<int>(std::lround(cssW * resolution)));
        int h = std::max(1, static_cast<int>(std::lround(cssH * resolution)));
        // Setting a canvas's size clears it even when the size is the same, so this is done only
        // on a change. The first call always gets through, because the stored size starts at -1.
        if (w != screenW_ || h != screenH_) {
            emscripten_set_canvas_element_size(CANVAS, w, h);
            screenW_ = w;
            screenH_ = h;
        }
        return {w, h};
    }

    void beginFrame(Rgb clear) override {
        if (lost_) return;
        // A frame starts on the screen, even if an earlier one left a target open.
        targets_.clear();
        bindScreen();
        glClearColor(((clear >> 16) & 0xff) / 255.0f, ((clear >> 8) & 0xff) / 255.0f, (clear & 0xff) / 255.0f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    void endFrame() override {}

    GpuTexture createTexture() override {
        GpuTexture id = next_++;
        // Only a handle is made; the GL texture comes with the first use, in `ensure`. That is why
        // handles can also be created while the context is lost.
        textures_[id] = {};
        return id;
    }
    void destroyTexture(GpuTexture id) override {
        auto it = textures_.find(id);
        if (it == textures_.end()) return;
        // After a loss the GL objects are already gone, so only the handle is dropped.
        if (!lost_) {
            if (it->second.fbo) glDeleteFramebuffers(1, &it->second.fbo);
            if (it->second.gl) glDeleteTextures(1, &it->second.gl);
        }
        textures_.erase(it);
    }
    PixelSize textureSize(GpuTexture id) const override {
        auto it = textures_.find(id);
        return it == textures_.end() ? PixelSize{} : PixelSize{it->second.w, it->second.h};
    }
    void drawText(GpuTexture into, const TextPaint& paint) override {
        if (lost_) return;
        Tex& t = ensure(into);
        // Recorded here because the browser fills the texture and reports no size back;
        // `textureSize` and the filters rely on it.
        t.w = paint.width;
        t.h = paint.height;
        sj_gl_draw_text(t.gl, textJson(paint).c_str());
    }
    void drawPath(GpuTexture into, const PathPaint& paint) override {
        if (lost_) return;
        Tex& t = ensure(into);
        t.w = paint.width;
        t.h = paint.height;
        sj_gl_draw_path(t.gl, pathJson(paint).c_str());
    }
    void drawPixels(GpuTexture into, int width, int height, std::span<const std::uint8_t> rgba) override {
        // A span with fewer than four bytes a pixel is ignored, as GL would read past its end.
        if (lost_ || rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) return;
        Tex& t = ensure(into);
        glBindTexture(GL_TEXTURE_2D, t.gl);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        t.w = width;
        t.h = height;
    }

    void beginTarget(GpuTexture target, int width, int height) override {
        if (lost_) return;
        // Comes before the bind, because it creates the framebuffer and sets the storage when
        // needed.
        Tex& t = sized(target, width, height);
        // Targets nest: drawing goes to the top one, and `endTarget` returns to the one below.
        // Handles are stacked instead of GL names, so a swap in `applyMask` is picked up when the
        // target is bound again.
        targets_.push_back(target);
        bindTarget(t);
        glClearColor(0, 0, 0, 0);
        // Starts fully transparent, so whatever the target held before is gone.
        glClear(GL_COLOR_BUFFER_BIT);
    }
    void endTarget() override {
        if (lost_ || targets_.empty()) return;
        targets_.pop_back();
        if (targets_.empty()) bindScreen();
        else bindTarget(textures_[targets_.back()]);
    }

    void drawQuads(GpuTexture texture, std::span<const GpuQuad> quads, GpuBlend blend) override {
        if (lost_) return;
        auto it = textures_.find(texture);
        // A handle that has not been drawn into has no GL texture, and its quads are skipped.
        if (it == textures_.end() || !it->second.gl) return;
        glUseProgram(quad_);
        // The size of whatever is bound now, so quads are placed in pixels of the screen or of the
        // current target.
        glUniform2f(quadSize_, static_cast<float>(viewW_), static_cast<float>(viewH_));
        glUniform1f(quadFlip_, targets_.empty() ? -1.0f : 1.0f);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, it->second.gl);
        setBlend(blend);
        glBindVertexArray(quadVao_);
        glBindBuffer(GL_ARRAY_BUFFER, vbo_);
        // 16384 quads have 65536 vertices, the most that 16-bit indices can reach. It must not
        // exceed the quad count of the index buffer built in `setUp`. A call with 20000 quads is
        // drawn as 16384 and then 3616.
        constexpr std::size_t MAX_QUADS = 16384;
        for (std::size_t first = 0; first < quads.size(); first += MAX_QUADS) {
            std::size_t n = std::min(MAX_QUADS, quads.size() - first);
            vertices_.resize(n * 4);
            for (std::size_t i = 0; i < n; ++i) {
                const GpuQuad& q = quads[first + i];
                // Clamps and then rounds to the nearest byte: 0.5 gives 127.5 + 0.5, so 128.
                auto byte = [](float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f); };
                // The tint is multiplied by its alpha here, as QUAD_FS multiplies premultiplied
                // values: red 1 at alpha 0.5 is sent as 128 and 128.
                std::uint8_t r = byte(q.r * q.a), g = byte(q.g * q.a), b = byte(q.b * q.a), a = byte(q.a);
                // Corners run around the quad: (u0,v0), (u1,v0), (u1,v1), (u0,v1). GpuQuad's x and
                // y must follow the same order, and the index pattern in `setUp` relies on it.
                const float us[4] = {q.u0, q.u1, q.u1, q.u0}, vs[4] = {q.v0, q.v0, q.v1, q.v1};
                for (int k = 0; k < 4; ++k) vertices_[i * 4 + k] = {q.x[k], q.y[k], us[k], vs[k], r, g, b, a};
            }
            // New storage for each batch, so draws already issued keep the data they were given.
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)), vertices_.data(), GL_STREAM_DRAW);
            // The null pointer is offset 0 in the index buffer that belongs to the bound vertex
            // array; six indices make a quad's two triangles.
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(n * 6), GL_UNSIGNED_SHORT, nullptr);
        }
        glBindVertexArray(0);
    }

    void filter(GpuTexture from, GpuTexture to, const GpuFilter& f) override {
        if (lost_) return;
        // A copy, so the source's size and texture stay at hand while other textures are resized.
        // An unknown handle gives an empty entry and ends here.
        Tex src = textures_[from];
        if (!src.gl) return;
        // `pass` binds the result's framebuffer without creating it, so it has to exist by now.
        sized(to, src.w, src.h);
        switch (f.kind) {
            case GpuFilter::Kind::Blur: {
                GpuTexture a = from;
                // Each round blurs across into the scratch texture and then down into `to`, so no
                // draw reads the texture it writes. From the second round on, the source is the
                // previous result: quality 3 makes six draws and a softer blur.
                for (int pass = 0; pass < std::max(1, f.quality); ++pass) {
                    blurPass(a, tmp(), f.radius, true);
                    blurPass(tmp(), to, f.radius, false);
                    a = to;
                }
                break;
            }
            case GpuFilter::Kind::ColourMatrix: {
                pass(to, matrix_);
                const float* m = f.matrix;
                // Rows of five (r g b a offset) into a column-major 4x4 and an offset.
                float mat[16];
                // Entry (row r, column c) moves from m[r * 5 + c] to mat[c * 4 + r]: the alpha
                // column of the red row goes from m[3] to mat[12]. The fifth column is left out
                // here and sent as uOffset, on the shader's scale of 0 to 1.
                for (int r = 0; r < 4; ++r)
                    for (int c = 0; c < 4; ++c) mat[c * 4 + r] = m[r * 5 + c];
                glUniformMatrix4fv(glGetUniformLocation(matrix_, "uM"), 1, GL_FALSE, mat);
                glUniform4f(glGetUniformLocation(matrix_, "uOffset"), m[4], m[9], m[14], m[19]);
                draw(from);
                break;
            }
            case GpuFilter::Kind::Glow:
            case GpuFilter::Kind::DropShadow: {
                // The blurred copy ends up in the second scratch texture, because the first is the
                // go-between and the halo shader also needs the untouched source.
                blurPass(from, tmp(), f.radius, true);
                blurPass(tmp(), tmp2(), f.radius, false);
                // Has to follow both blurs, since each of them binds its own framebuffer and
                // program.
                pass(to, halo_);
                // The shader reads two textures: the source on unit 0, bound by `draw`, and the
                // blurred copy on unit 1.
                glUniform1i(glGetUniformLocation(halo_, "uBlurred"), 1);
                glActiveTexture(GL_TEXTURE1);
                glBindTexture(GL_TEXTURE_2D, textures_[tmp2()].gl);
                glActiveTexture(GL_TEXTURE0);
                bool glow = f.kind == GpuFilter::Kind::Glow;
                // Pixels become a fraction of the texture: an offset of 4 in a width of 200 is
                // 0.02. The shader subtracts it when reading, which moves the shadow by plus 4. A
                // glow stays centred.
                glUniform2f(glGetUniformLocation(halo_, "uOffset"), glow ? 0 : f.offsetX / src.w, glow ? 0 : f.offsetY / src.h);
                glUniform4f(glGetUniformLocation(halo_, "uColour"), f.colour[0], f.colour[1], f.colour[2], f.alpha);
                // A glow's outer strength is doubled but not below 1: 0.25 gives 1 and 2 gives 4.
                // A shadow has no inner part, so its second value is 0.
                glUniform2f(glGetUniformLocation(halo_, "uStrength"), glow ? std::max(1.0f, f.outer * 2) : 1.0f, glow ? f.inner : 0.0f);
                draw(from);
                break;
            }
            case GpuFilter::Kind::InkOutline: {
                pass(to, ink_);
                // One texel in texture coordinates, so the shader's offsets of -2 to 2 count whole
                // texels.
                glUniform2f(glGetUniformLocation(ink_, "uStep"), 1.0f / src.w, 1.0f / src.h);
                glUniform4f(glGetUniformLocation(ink_, "uColour"), f.colour[0], f.colour[1], f.colour[2], f.alpha);
                glUniform1f(glGetUniformLocation(ink_, "uThreshold"), f.threshold);
                draw(from);
                break;
            }
        }
        // The passes changed the framebuffer, the viewport and blending. A filter may run in the
        // middle of drawing a target, so that target, or the screen, is put back.
        restoreTarget();
    }

    void applyMask(GpuTexture content, GpuTexture mask) override {
        if (lost_) return;
        Tex c = textures_[content];
        if (!c.gl) return;
        // The result goes to the scratch texture first, because the content cannot be read and
        // written in one draw.
        GpuTexture out = tmp();
        sized(out, c.w, c.h);
        pass(out, mask_);
        glUniform1i(glGetUniformLocation(mask_, "uMask"), 1);
        glActiveTexture(GL_TEXTURE1);
        // Both textures are read at the same fractions from 0 to 1, so a mask of another size is
        // stretched over the content.
        glBindTexture(GL_TEXTURE_2D, textures_[mask].gl);
        glActiveTexture(GL_TEXTURE0);
        draw(content);
        // The masked pixels take the content's place.
        std::swap(textures_[content], textures_[out]);
        restoreTarget();
    }

    void fetchArt(const ArtFetch& fetch) override {
        // Remembered by token, because `uploadArt` gets no size of its own and reads it from here.
        sizes_[fetch.token] = {fetch.width, fetch.height};
        sj_gl_fetch_art(fetch.token, fetch.url.c_str(), fetch.astc ? 1 : 0, fetch.page);
    }
    void abortArt(int token) override { sj_gl_abort_art(token); }
    void uploadArt(int token, GpuTexture into, bool fresh, ArtDone done) override {
        // While the context is lost `done` is not called, just as `onLost` drops the answers still
        // pending; the owner learns of the loss through `onContextLost`.
        if (lost_) return;
        Tex& t = ensure(into);
        auto size = sizes_[token];
        t.w = size.width;
        t.h = size.height;
        int callback = nextArtCallback++;
        // The answer and the ASTC destination are both filed before the upload starts, so they are
        // found even if the browser answers at once.
        pendingArt[callback] = std::move(done);
        astcInto_[callback] = into;
        sj_gl_upload_art(token, t.gl, fresh ? 1 : 0, callback, 0);
    }

    void onContextLost(std::function<void()> lost, std::function<void()> restored) override {
        lostFn_ = std::move(lost);
        restoredFn_ = std::move(restored);
    }

    // An ASTC page's bytes arrived: checked, then uploaded compressed.
    std::string uploadAstc(int callback, std::span<const std::uint8_t> bytes) {
        // Relies on `uploadArt` having filed the destination under this number and set its size,
        // which the page is checked against.
        GpuTexture into = astcInto_[callback];
        Tex& t = ensure(into);
        std::string problem = checkAstcPage(bytes, t.w, t.h);
        // A non-empty text is the error for the browser's side; an empty one means success.
        if (!problem.empty()) return problem;
        glBindTexture(GL_TEXTURE_2D, t.gl);
        constexpr GLenum ASTC_4x4 = 0x93B0;  // COMPRESSED_RGBA_ASTC_4x4_KHR
        // An ASTC file starts with a 16-byte header that GL does not take, so both the pointer and
        // the length skip it. Each 4 by 4 block takes 16 bytes, one byte a pixel: a 1024 by 1024
        // page is 1048576 bytes.
        glCompressedTexImage2D(GL_TEXTURE_2D, 0, ASTC_4x4, t.w, t.h, 0, static_cast<GLsizei>(bytes.size() - 16), bytes.data() + 16);
        return glGetError() == GL_NO_ERROR ? std::string() : std::string("Invalid ASTC atlas page");
    }
    // Called by `artDone` whatever the outcome, so that finished uploads leave no destinations
    // behind.
    void artSettled(int callback) { astcInto_.erase(callback); }

private:
    // Creates everything the device itself needs in the current context. It runs in the
    // constructor and again after a loss, so it must not depend on earlier GL objects.
    void setUp() {
        quad_ = program(QUAD_VS, QUAD_FS);
        // Looked up once and kept, because `drawQuads` uses both on every call; the passes look
        // theirs up as they run.
        quadSize_ = glGetUniformLocation(quad_, "uSize");
        quadFlip_ = glGetUniformLocation(quad_, "uFlip");
        blur_ = program(PASS_VS, BLUR_FS);
        matrix_ = program(PASS_VS, MATRIX_FS);
        halo_ = program(PASS_VS, HALO_FS);
        ink_ = program(PASS_VS, INK_FS);
        mask_ = program(PASS_VS, MASK_FS);

        glGenVertexArrays(1, &quadVao_);
        glBindVertexArray(quadVao_);
        glGenBuffers(1, &vbo_);
        glBindBuffer(GL_ARRAY_BUFFER, vbo_);
        glEnableVertexAttribArray(0);
        // The last argument of each call is a byte offset into Vertex.
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(0));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(8));
        glEnableVertexAttribArray(2);
        // GL_TRUE scales the colour bytes from 0 to 255 down to 0 to 1 for the shader.
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<void*>(16));
        std::vector<std::uint16_t> indices(16384 * 6);
        for (std::size_t i = 0; i < 16384; ++i) {
            // The quad's first vertex. The last quad starts at 65532 and ends at 65535, which just
            // fits 16 bits; quad 1 gets the indices 4, 5, 6, 4, 6, 7.
            std::uint16_t b = static_cast<std::uint16_t>(i * 4);
            const std::uint16_t q[6] = {b, static_cast<std::uint16_t>(b + 1), static_cast<std::uint16_t>(b + 2), b,
                                        static_cast<std::uint16_t>(b + 2), static_cast<std::uint16_t>(b + 3)};
            std::copy(std::begin(q), std::end(q), indices.begin() + static_cast<std::ptrdiff_t>(i * 6));
        }
        glGenBuffers(1, &ibo_);
        // The vertex array remembers its index buffer, so this must happen while quadVao_ is
        // bound, and before it is unbound below.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 2), indices.data(), GL_STATIC_DRAW);
        glBindVertexArray(0);

        glGenVertexArrays(1, &passVao_);
        glBindVertexArray(passVao_);
        glGenBuffers(1, &passVbo_);
        glBindBuffer(GL_ARRAY_BUFFER, passVbo_);
        // Four corners of a triangle strip that fills clip space, used by every full-texture pass.
        const float strip[] = {-1, -1, 1, -1, -1, 1, 1, 1};
        glBufferData(GL_ARRAY_BUFFER, sizeof(strip), strip, GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
        glBindVertexArray(0);

        glDisable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        // Enabled before any ASTC page is uploaded; the result also answers `supportsAstc`.
        astc_ = emscripten_webgl_enable_extension(context_, "WEBGL_compressed_texture_astc");
        // Scratch textures for filters and masks. They are ordinary handles, so `sized` can resize
        // them to each source.
        tmp_ = createTexture();
        tmp2_ = createTexture();
    }

    GpuTexture tmp() { return tmp_; }
    GpuTexture tmp2() { return tmp2_; }

    // Returns the texture behind a handle, creating the GL object on first use. The reference
    // stays valid when other handles are added, as an unordered_map does not move its elements.
    Tex& ensure(GpuTexture id) {
        Tex& t = textures_[id];
        if (!t.gl) {
            glGenTextures(1, &t.gl);
            glBindTexture(GL_TEXTURE_2D, t.gl);
            // The default filter expects mipmaps, and a texture without them would not be
            // complete. Clamping keeps the blur from pulling in colour from the opposite edge.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        return t;
    }

    Tex& sized(GpuTexture id, int w, int h) {
        Tex& t = ensure(id);
        // New storage discards the pixels. That also happens at an unchanged size when the texture
        // has no framebuffer yet, so a picture drawn by the browser is lost if it becomes a
        // target.
        if (t.w != w || t.h != h || !t.fbo) {
            glBindTexture(GL_TEXTURE_2D, t.gl);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            t.w = w;
            t.h = h;
            if (!t.fbo) glGenFramebuffers(1, &t.fbo);
            // Leaves this framebuffer bound, so callers bind what they need afterwards, through
            // `bindTarget`, `pass` or `restoreTarget`.
            glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.gl, 0);
        }
        return t;
    }

    void bindScreen() {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // The view size follows each bind, because `drawQuads` scales its pixels by it.
        viewW_ = screenW_;
        viewH_ = screenH_;
        glViewport(0, 0, viewW_, viewH_);
    }
    void bindTarget(const Tex& t) {
        glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
        viewW_ = t.w;
        viewH_ = t.h;
        glViewport(0, 0, viewW_, viewH_);
    }
    void restoreTarget() {
        // Undoes the switch-off in `pass`.
        glEnable(GL_BLEND);
        if (targets_.empty()) bindScreen();
        else bindTarget(textures_[targets_.back()]);
    }

    // Starts a full-texture pass into `to` with a program: no blending, the result replaces.
    void pass(GpuTexture to, GLuint prog) {
        // The target must have been through `sized`: without a framebuffer the bind below would
        // select the screen.
        Tex& t = textures_[to];
        glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
        glViewport(0, 0, t.w, t.h);
        // With blending on, transparent results would leave the target's old pixels showing.
        glDisable(GL_BLEND);
        glUseProgram(prog);
        glUniform1i(glGetUniformLocation(prog, "uTex"), 0);
    }
    // Runs the program that `pass` set up, so its uniforms must be set between the two calls.
    void draw(GpuTexture from) {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, textures_[from].gl);
        glBindVertexArray(passVao_);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glBindVertexArray(0);
    }
    void blurPass(GpuTexture from, GpuTexture to, float radius, bool horizontal) {
        Tex src = textures_[from];
        sized(to, src.w, src.h);
        pass(to, blur_);
        // One texel along the blurred axis and 0 along the other; at width 200 the horizontal step
        // is 0.005.
        glUniform2f(glGetUniformLocation(blur_, "uStep"), horizontal ? 1.0f / src.w : 0, horizontal ? 0 : 1.0f / src.h);
        glUniform1f(glGetUniformLocation(blur_, "uRadius"), std::max(0.0f, radius));
        draw(from);
    }

    // The factors assume premultiplied colour. Normal adds the source to what its alpha leaves of
    // the background. Multiply gives s * d + d * (1 - a), so a transparent source leaves the
    // background as it was. Screen gives s + d * (1 - s): 0.5 on 0.5 is 0.75.
    void setBlend(GpuBlend blend) {
        glEnable(GL_BLEND);
        switch (blend) {
            case GpuBlend::Normal: glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA); break;
            case GpuBlend::Add: glBlendFunc(GL_ONE, GL_ONE); break;
            case GpuBlend::Multiply: glBlendFunc(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA); break;
            case GpuBlend::Screen: glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_COLOR); break;
        }
    }

    void onLost() {
        lost_ = true;
        // Every GL object is gone; the handles stay and get new objects once restored.
        for (auto& [id, t] : textures_) t = Tex{};
        // Open targets have lost their framebuffers, so the stack starts afresh; `endTarget` copes
        // with an empty one.
        targets_.clear();
        // A late answer from the browser then finds no entry in `artDone` and is ignored.
        pendingArt.clear();
        if (lostFn_) lostFn_();
    }
    void onRestored() {
        // Cleared before the owner's callback runs, because the drawing methods return early while
        // it is set, and the owner's redrawing would do nothing.
        lost_ = false;
        setUpAgain();
        if (restoredFn_) restoredFn_();
    }
    void setUpAgain() {
        // `setUp` makes new scratch handles, so the old ones are kept aside and put back, and the
        // new ones dropped. Without this each restoration would leave two unused entries in the
        // map.
        GpuTexture keepTmp = tmp_, keepTmp2 = tmp2_;
        setUp();
        destroyTexture(tmp_);
        destroyTexture(tmp2_);
        tmp_ = keepTmp;
        tmp2_ = keepTmp2;
        // Forces the next `fitScreen` to set the canvas size again.
        screenW_ = screenH_ = -1;
    }

    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_;
    bool lost_ = false;
    bool astc_ = false;
    GLuint quad_ = 0, blur_ = 0, matrix_ = 0, halo_ = 0, ink_ = 0, mask_ = 0;
    GLint quadSize_ = -1, quadFlip_ = -1;
    GLuint quadVao_ = 0, vbo_ = 0, ibo_ = 0, passVao_ = 0, passVbo_ = 0;
    int screenW_ = -1, screenH_ = -1, viewW_ = 1, viewH_ = 1;
    GpuTexture next_ = 1, tmp_ = 0, tmp2_ = 0;
    std::unordered_map<GpuTexture, Tex> textures_;
    std::vector<GpuTexture> targets_;
    std::vector<Vertex> vertices_;
    std::unordered_map<int, PixelSize> sizes_;
    std::unordered_map<int, GpuTexture> astcInto_;
    std::function<void()> lostFn_, restoredFn_;
};

void artDone(int callback, bool ok, std::string message) {
    auto it = pendingArt.find(callback);
    if (it == pendingArt.end()) return;  // dropped with a lost context
    // Moved out and erased before the call, because `done` may start another upload, which adds to
    // the same map.
    ArtDone done = std::move(it->second);
    pendingArt.erase(it);
    // Null with the Canvas 2D device, which files no ASTC destinations.
    if (current) current->artSettled(callback);
    done(ok, message);
}

std::string artAstc(int callback, std::uintptr_t bytes, int length) {
    // Without a WebGL device there is nowhere to upload, so the browser gets the error text
    // straight away.
    if (!current) return "Invalid ASTC atlas page";
    // The span only points at the bytes, so they must stay in the module's memory until this
    // returns.
    return current->uploadAstc(callback, {reinterpret_cast<const std::uint8_t*>(bytes), static_cast<std::size_t>(length)});
}

}  // namespace

std::unique_ptr<Gpu> openCanvas2dGpu();

std::unique_ptr<Gpu> openGpu(bool antialias) {
    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.majorVersion = 2;
    attrs.minorVersion = 0;
    // The canvas is opaque, so the page behind it does not show through.
    attrs.alpha = false;
    attrs.antialias = antialias;
    attrs.premultipliedAlpha = true;
    // Neither depth nor stencil is needed: what is drawn later covers what came before, and masks
    // are done by a shader.
    attrs.depth = false;
    attrs.stencil = false;
    // The fallback is asked about first, because a canvas keeps the first kind of context it gives
    // out and would then refuse a 2D one.
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = sj_gl_canvas2d_fallback() ? 0 : emscripten_webgl_create_context(CANVAS, &attrs);
    if (context <= 0) return openCanvas2dGpu();
    // Must come before the constructor, whose `setUp` already makes GL calls.
    emscripten_webgl_make_context_current(context);
    return std::make_unique<WebGlGpu>(context);
}

}  // namespace platform

// The browser's side calls these names on the module. `sjArtDone` serves both devices, which is
// why it looks the answer up by number alone.
EMSCRIPTEN_BINDINGS(sj_gl_gpu) {
    emscripten::function("sjArtDone", &platform::artDone);
    emscripten::function("sjArtAstc", &platform::artAstc);
}
