// A frame as the drawing backend receives it: a flat list of draw commands in drawing order. Each
// draw names the node whose data it draws (valid while the frame is drawn), with the transform,
// alpha, tint and blend it is drawn with. Masks, filters and cached drawings bracket the commands
// they apply to:
//   BeginMask, <the mask's draws>, BeginMasked, <the masked draws>, EndMask
//   BeginFilter, <draws>, EndFilter
//   BeginCache, <draws in the cached node's own space>, EndCache   (only when it must be redrawn)
//   DrawCache                                                       (always)
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "src/gfx/bitmap_text.h"
#include "src/gfx/graphics.h"
#include "src/gfx/node.h"
#include "src/gfx/sprite.h"
#include "src/gfx/text.h"

namespace gfx {

enum class CommandKind : std::uint8_t {
    Sprite,
    NineSlice,
    Text,
    BitmapText,
    Graphics,
    BeginMask,
    BeginMasked,
    EndMask,
    BeginFilter,
    EndFilter,
    BeginCache,
    EndCache,
    DrawCache,
};

struct DrawCommand {
    CommandKind kind = CommandKind::Sprite;
    BlendMode blend = BlendMode::Normal;
    // The node drawn; for the brackets, the node masked, filtered or cached.
    const Node* node = nullptr;
    // Into the current target: the screen, or within BeginCache..EndCache the cached node's space.
    Matrix world;
    float alpha = 1;
    Rgb tint = WHITE;
    // BeginFilter: the filtered area in the current target, padding included. BeginCache, DrawCache:
    // the cached drawing's area in the cached node's space.
    Rect bounds;

    const Sprite& sprite() const { return static_cast<const Sprite&>(*node); }
    const NineSlice& nineSlice() const { return static_cast<const NineSlice&>(*node); }
    const Text& text() const { return static_cast<const Text&>(*node); }
    const BitmapText& bitmapText() const { return static_cast<const BitmapText&>(*node); }
    const Graphics& graphics() const { return static_cast<const Graphics&>(*node); }
};

class Backend {
public:
    virtual ~Backend() = default;
    // Draws one frame. Cached drawings not drawn in a frame may be dropped at its end.
    virtual void drawFrame(std::span<const DrawCommand> commands) = 0;
    // Whether the backend still holds the cached drawing of that id (it may lose them, with the
    // graphics context for one).
    virtual bool hasCache(std::uint64_t cacheId) const = 0;
};

// One line per command, for tests and logs: the kind, the node's label when it has one, what it
// draws, then where ("at x,y", the matrix when it also scales or turns) and alpha, tint and blend
// when not plain.
std::string describe(const DrawCommand& command);

// Records every frame drawn as described lines, keeping cached drawings as a real backend does.
class RecordingBackend final : public Backend {
public:
    void drawFrame(std::span<const DrawCommand> commands) override;
    bool hasCache(std::uint64_t cacheId) const override { return caches_.count(cacheId) > 0; }

    // The last frame.
    const std::vector<std::string>& lines() const { return lines_; }
    const std::vector<CommandKind>& kinds() const { return kinds_; }
    int frames() const { return frames_; }
    // As after a lost graphics context: every cached drawing is gone.
    void loseCaches() { caches_.clear(); }

private:
    std::vector<std::string> lines_;
    std::vector<CommandKind> kinds_;
    std::unordered_set<std::uint64_t> caches_;
    int frames_ = 0;
};

// Draws nothing: for measuring the scene graph's own cost.
class NullBackend final : public Backend {
public:
    void drawFrame(std::span<const DrawCommand> commands) override;
    bool hasCache(std::uint64_t cacheId) const override { return caches_.count(cacheId) > 0; }
    std::size_t drawn() const { return drawn_; }

private:
    std::size_t drawn_ = 0;
    std::unordered_set<std::uint64_t> caches_;
};

}  // namespace gfx
