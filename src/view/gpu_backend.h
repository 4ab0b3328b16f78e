// The scene graph's backend over the page's drawing device: pictures, plaques and bitmap letters
// batched as quads from their textures, ordinary text and vector drawings drawn by the browser's
// canvas into textures kept until they change, and masks, filters and cached drawings through render
// targets.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "src/gfx/backend.h"
#include "src/platform/gl.h"

namespace view {

struct FrameStats {
    int quads = 0;
    int batches = 0;
    int textsDrawn = 0;     // text textures (re)drawn this frame
    int drawingsDrawn = 0;  // vector drawings (re)drawn this frame
    int cachesDrawn = 0;    // cached drawings (re)drawn this frame
};

class GpuBackend final : public gfx::Backend {
public:
    explicit GpuBackend(platform::Gpu& gpu);
    ~GpuBackend() override;

    // Device pixels per screen px, and the colour under everything.
    void setScreen(float resolution, platform::Rgb clear);
    float resolution() const { return resolution_; }

    void drawFrame(std::span<const gfx::DrawCommand> commands) override;
    // Draws commands (in screen px) into a texture of that many pixels at `scale` texels per screen
    // px instead of onto the screen: the picture of a scene that a scene change plays out.
    void drawInto(platform::GpuTexture into, int width, int height, float scale, std::span<const gfx::DrawCommand> commands);
    bool hasCache(std::uint64_t cacheId) const override { return caches_.count(cacheId) > 0; }

    // After a lost context: every texture the backend drew is gone and is drawn again when next needed.
    void forgetDrawings();

    const FrameStats& stats() const { return stats_; }
    std::size_t textTextures() const { return texts_.size(); }

private:
    struct Target {
        platform::GpuTexture texture = 0;  // 0: the screen
        float originX = 0, originY = 0;    // the command space's point at the target's corner
        float scale = 1;                   // target px per command-space unit
        int width = 0, height = 0;
    };
    struct Drawn {
        platform::GpuTexture texture = 0;
        std::string key;
        gfx::Rect rect;  // where the texture lies in the node's space
        std::uint64_t frame = 0;
    };
    struct Cache {
        platform::GpuTexture texture = 0;
        gfx::Rect bounds;
        std::uint64_t frame = 0;
    };

    void command(std::span<const gfx::DrawCommand> commands, std::size_t& i);
    void quad(platform::GpuTexture texture, gfx::BlendMode blend, const gfx::Matrix& world, gfx::Rect rect,
              float u0, float v0, float u1, float v1, gfx::Rgb tint, float alpha);
    void flush();
    Target pushTarget(gfx::Rect area, float scale, platform::GpuTexture texture);
    void popTarget();
    platform::GpuTexture scratch();
    void release(platform::GpuTexture texture);

    void sprite(const gfx::DrawCommand& c);
    void nineSlice(const gfx::DrawCommand& c);
    void text(const gfx::DrawCommand& c);
    void bitmapText(const gfx::DrawCommand& c);
    void graphics(const gfx::DrawCommand& c);
    void endFilter(const gfx::DrawCommand& c, const Target& inner);

    platform::Gpu& gpu_;
    float resolution_ = 1;
    platform::Rgb clear_ = 0;
    std::uint64_t frame_ = 0;
    std::vector<Target> targets_;
    std::vector<gfx::Rect> maskAreas_;
    std::vector<platform::GpuTexture> masks_;

    platform::GpuTexture batchTexture_ = 0;
    platform::GpuBlend batchBlend_ = platform::GpuBlend::Normal;
    std::vector<platform::GpuQuad> batch_;

    std::unordered_map<const gfx::Node*, Drawn> texts_;
    std::unordered_map<const gfx::Node*, Drawn> drawings_;
    std::unordered_map<std::uint64_t, Cache> caches_;
    std::vector<platform::GpuTexture> spare_;
    FrameStats stats_;
};

// What the browser's canvas is asked to draw for a text node, at `scale` texels per design px.
platform::TextPaint textPaint(const gfx::Text& text, float scale, gfx::Rect& rect);
// A CSS font for the canvas: "<weight> <size>px <families>".
std::string cssFont(const std::string& family, float size, int weight);

}  // namespace view
