// The drawing device where WebGL 2 is not to be had: the canvas's own 2D drawing (gl_gpu.js). It
// draws every screen, with pictures, text, drawings, cached branches and masks as WebGL does; tints
// and colour filters are left out, and blurs and shadows use the canvas's own filters.
#include <map>
#include <unordered_map>

#include "src/platform/gl.h"

extern "C" {
// Textures are named here by the game's own ids, not by GL names; audio-like pending addresses are
// not used, and art answers by a callback number.
int sj_c2d_open();
void sj_c2d_fit(float resolution, int* out);
void sj_c2d_begin(unsigned colour);
void sj_c2d_text(unsigned id, const char* json);
void sj_c2d_path(unsigned id, const char* json);
void sj_c2d_pixels(unsigned id, const std::uint8_t* rgba, int width, int height);
void sj_c2d_drop(unsigned id);
void sj_c2d_target(unsigned id, int w, int h);
void sj_c2d_untarget();
void sj_c2d_quads(unsigned id, const float* quads, int count, int blend);
void sj_c2d_filter(unsigned from, unsigned to, int kind, float radius, float r, float g, float b, float a, float dx, float dy);
void sj_c2d_mask(unsigned content, unsigned mask);
void sj_gl_fetch_art(int token, const char* url, int astc, int page);
void sj_gl_abort_art(int token);
void sj_gl_upload_art(int token, unsigned glTexture, int fresh, int callback, int canvasId);
}

namespace platform {

// Defined in gl_gpu.cpp and shared, so both devices send the browser the same descriptions and
// number their art callbacks from one sequence. The declarations must stay in step with the
// definitions there.
std::string textJson(const TextPaint& p);
std::string pathJson(const PathPaint& p);
extern std::map<int, ArtDone> pendingArt;
extern int nextArtCallback;

namespace {

// `drawQuads` passes the quads as a bare float array, so a field added to GpuQuad would shift
// every value after it; this stops the build instead.
static_assert(sizeof(GpuQuad) == 16 * sizeof(float), "the stand-in reads quads as 16 floats");

class Canvas2dGpu final : public Gpu {
public:
    std::string name() const override { return "Canvas 2D"; }
    bool isWebGl2() const override { return false; }
    bool lost() const override { return false; }
    bool supportsAstc() const override { return false; }
    PixelSize fitScreen(float resolution) override {
        // Preset to 1 by 1, so the size is usable even if the call leaves it unwritten.
        int out[2] = {1, 1};
        sj_c2d_fit(resolution, out);
        return {out[0], out[1]};
    }
    // Keeps the low 24 bits, red, green and blue, and drops anything above them.
    void beginFrame(Rgb clear) override { sj_c2d_begin(clear & 0xffffff); }
    void endFrame() override {}
    GpuTexture createTexture() override {
        GpuTexture id = next_++;
        // The size is unset until something is drawn into the texture; the C++ side keeps sizes
        // itself so that `textureSize` needs no call into the page.
        sizes_[id] = {};
        return id;
    }
    void destroyTexture(GpuTexture id) override {
        sizes_.erase(id);
        sj_c2d_drop(id);
    }
    PixelSize textureSize(GpuTexture id) const override {
        auto it = sizes_.find(id);
        return it == sizes_.end() ? PixelSize{} : it->second;
    }
    void drawText(GpuTexture into, const TextPaint& paint) override {
        sizes_[into] = {paint.width, paint.height};
        sj_c2d_text(into, textJson(paint).c_str());
    }
    void drawPath(GpuTexture into, const PathPaint& paint) override {
        sizes_[into] = {paint.width, paint.height};
        sj_c2d_path(into, pathJson(paint).c_str());
    }
    void drawPixels(GpuTexture into, int width, int height, std::span<const std::uint8_t> rgba) override {
        // Four bytes a pixel are needed: a 2 by 3 picture takes 24. A shorter span is ignored
        // before its size is recorded, so the browser does not read past its end and the old size
        // stays.
        if (rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) return;
        sizes_[into] = {width, height};
        sj_c2d_pixels(into, rgba.data(), width, height);
    }
    void beginTarget(GpuTexture target, int width, int height) override {
        sizes_[target] = {width, height};
        sj_c2d_target(target, width, height);
    }
    void endTarget() override { sj_c2d_untarget(); }
    void drawQuads(GpuTexture texture, std::span<const GpuQuad> quads, GpuBlend blend) override {
        sj_c2d_quads(texture, reinterpret_cast<const float*>(quads.data()), static_cast<int>(quads.size()), static_cast<int>(blend));
    }
    void filter(GpuTexture from, GpuTexture to, const GpuFilter& f) override {
        // The result is as large as its source, so a blur or shadow that reaches past the source's
        // edge is cut off there.
        sizes_[to] = textureSize(from);
        sj_c2d_filter(from, to, static_cast<int>(f.kind), f.radius, f.colour[0], f.colour[1], f.colour[2], f.alpha, f.offsetX,
                      f.offsetY);
    }
    void applyMask(GpuTexture content, GpuTexture mask) override { sj_c2d_mask(content, mask); }
    void fetchArt(const ArtFetch& fetch) override {
        // Fetched art is filed under its token with the top bit set, apart from the texture ids,
        // which count up from 1. Token 5 becomes 0x80000005, while texture 5 stays 5.
        sizes_[static_cast<GpuTexture>(0x80000000u | static_cast<unsigned>(fetch.token))] = {fetch.width, fetch.height};
        // The 0 asks for an ordinary picture instead of an ASTC page, in line with `supportsAstc`.
        sj_gl_fetch_art(fetch.token, fetch.url.c_str(), 0, fetch.page);
    }
    void abortArt(int token) override { sj_gl_abort_art(token); }
    void uploadArt(int token, GpuTexture into, bool fresh, ArtDone done) override {
        // Needs the size that `fetchArt` filed for this token; without it the texture gets an
        // empty size.
        sizes_[into] = sizes_[static_cast<GpuTexture>(0x80000000u | static_cast<unsigned>(token))];
        int callback = nextArtCallback++;
        // Filed before the upload starts, so the answer finds it even if it comes at once. It
        // arrives through `artDone` in gl_gpu.cpp, which both devices share.
        pendingArt[callback] = std::move(done);
        // The GL texture is 0 and the last argument names the texture instead; the WebGL device
        // does the reverse.
        sj_gl_upload_art(token, 0, fresh ? 1 : 0, callback, static_cast<int>(into));
    }
    void onContextLost(std::function<void()>, std::function<void()>) override {}

private:
    // Starts at 1, so 0 is not handed out as a texture.
    GpuTexture next_ = 1;
    std::unordered_map<GpuTexture, PixelSize> sizes_;
};

}  // namespace

std::unique_ptr<Gpu> openCanvas2dGpu() {
    // Opens the canvas's drawing before the device exists, since the device's methods draw on it
    // without opening it themselves.
    sj_c2d_open();
    return std::make_unique<Canvas2dGpu>();
}

}  // namespace platform
