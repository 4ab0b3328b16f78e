// The drawing device under the renderer: textures, render targets and batches of textured quads,
// with the few whole-texture passes the scene's filters and masks need, and the browser's own canvas
// drawing for text and vector paths. In the page it is WebGL 2, or a Canvas 2D stand-in where WebGL 2
// is not to be had; natively it records what it was asked, for tests.
//
// Colours here are straight 0..1 channels; textures hold premultiplied alpha, and quads are drawn
// premultiplied ("source over" for Normal).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "src/platform/platform.h"

namespace platform {

using GpuTexture = std::uint32_t;  // 0 is no texture

// A textured quad: corners in target pixels (top-left, top-right, bottom-right, bottom-left), the
// texture's rectangle in 0..1, a tint multiplied in and an alpha.
struct GpuQuad {
    float x[4];
    float y[4];
    float u0, v0, u1, v1;
    float r = 1, g = 1, b = 1, a = 1;
};

enum class GpuBlend : std::uint8_t { Normal, Add, Multiply, Screen };

// One pass over a whole texture into another of the same size (sizes and offsets in texels).
struct GpuFilter {
    enum class Kind : std::uint8_t { Blur, ColourMatrix, Glow, DropShadow, InkOutline };
    Kind kind = Kind::Blur;
    float radius = 0;  // Blur, Glow, DropShadow: reach in texels
    int quality = 1;   // Blur: passes
    float colour[3] = {0, 0, 0};
    float alpha = 1;
    float offsetX = 0, offsetY = 0;  // DropShadow
    float outer = 1, inner = 0;      // Glow
    float threshold = 0.3f;          // InkOutline
    float matrix[20] = {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
};

// Words to draw into a texture with the browser's text. The canvas is scaled by `scale`; everything
// else is in design px from the texture's top-left.
struct TextRunPaint {
    std::string text;
    float x = 0, baseline = 0;
    Rgb colour = 0xffffff;
    bool marked = false;  // takes the mark stroke
};

struct TextPaint {
    int width = 0, height = 0;  // texels
    float scale = 1;            // texels per design px (font sizes and strokes are in design px)
    std::string font;           // a CSS font ("700 20px \"Bungee\"")
    float letterSpacing = 0;    // design px
    std::vector<TextRunPaint> runs;
    Rgb strokeColour = 0;
    float strokeWidth = 0;
    bool markStroke = false;
    Rgb markStrokeColour = 0;
    float markStrokeWidth = 0;
    // A vertical fade holding the run colours to half-way down the block, then to `fadeColour` at its foot.
    bool fade = false;
    Rgb fadeColour = 0;
    float fadeTop = 0, fadeBottom = 0;  // the text block's top and foot
    bool fadePerRun = false;            // top and foot from each run's baseline instead (glyph sheets)
    // A blurred copy behind (glow or drop shadow).
    bool shadow = false;
    Rgb shadowColour = 0;
    float shadowAlpha = 1, shadowBlur = 0, shadowX = 0, shadowY = 0;
};

// A vector drawing: path steps as the scene graph writes them, placed in texture pixels by `matrix`.
struct PathStepPaint {
    std::uint8_t op = 0;  // MoveTo, LineTo, QuadTo, CubicTo, Close, Rect, RoundRect, Ellipse
    float v[6] = {0, 0, 0, 0, 0, 0};
};

struct ShapePaint {
    std::vector<PathStepPaint> path;
    bool fill = false;
    Rgb fillColour = 0;
    float fillAlpha = 1;
    // A linear gradient instead of the colour: from x0,y0 to x1,y1 (drawing space), stops as
    // offset, colour, alpha.
    bool gradient = false;
    float gx0 = 0, gy0 = 0, gx1 = 0, gy1 = 0;
    std::vector<float> stopOffsets;
    std::vector<Rgb> stopColours;
    std::vector<float> stopAlphas;
    bool stroke = false;
    float strokeWidth = 1;
    Rgb strokeColour = 0;
    float strokeAlpha = 1;
    std::uint8_t join = 0, cap = 0;  // Miter Round Bevel; Butt Round Square
};

struct PathPaint {
    int width = 0, height = 0;
    float matrix[6] = {1, 0, 0, 1, 0, 0};  // a b c d tx ty from drawing space to texels
    std::vector<ShapePaint> shapes;
};

// How a page of art arrives: all fetches at once, then decoding and upload one at a time.
struct ArtFetch {
    int token = 0;
    int page = 0;  // the page's index, for messages ("art page 3: HTTP 404")
    std::string url;
    bool astc = false;  // the ASTC file: checked and uploaded compressed
    int width = 0, height = 0;
};

// Whether the page is in; otherwise the failure's message.
using ArtDone = std::function<void(bool ok, const std::string& message)>;

class Gpu {
public:
    virtual ~Gpu() = default;

    // "WebGL 2", "Canvas 2D" or "headless".
    virtual std::string name() const = 0;
    virtual bool isWebGl2() const = 0;
    // Whether the context is lost (everything it held is gone until it is restored).
    virtual bool lost() const = 0;
    virtual bool supportsAstc() const = 0;

    // The screen's backing store follows the canvas's CSS size times the resolution.
    virtual PixelSize fitScreen(float resolution) = 0;

    // --- A frame: the screen cleared to a colour, then drawn into. ---
    virtual void beginFrame(Rgb clear) = 0;
    virtual void endFrame() = 0;

    // --- Textures. Handles stay valid across a lost context (their pixels do not). ---
    virtual GpuTexture createTexture() = 0;
    virtual void destroyTexture(GpuTexture texture) = 0;
    virtual PixelSize textureSize(GpuTexture texture) const = 0;
    virtual void drawText(GpuTexture into, const TextPaint& paint) = 0;
    virtual void drawPath(GpuTexture into, const PathPaint& paint) = 0;
    // Pixels made by the program (premultiplied RGBA, rows from the top) into the texture, sized to them.
    virtual void drawPixels(GpuTexture into, int width, int height, std::span<const std::uint8_t> rgba) {
        (void)into, (void)width, (void)height, (void)rgba;
    }

    // --- Render targets: drawing goes into the texture (sized and cleared to transparent) until
    // the matching endTarget; they nest. ---
    virtual void beginTarget(GpuTexture target, int width, int height) = 0;
    virtual void endTarget() = 0;

    virtual void drawQuads(GpuTexture texture, std::span<const GpuQuad> quads, GpuBlend blend) = 0;
    // `to` gets `from` through the filter (sized like it).
    virtual void filter(GpuTexture from, GpuTexture to, const GpuFilter& filter) = 0;
    // `content` keeps only where `mask` has alpha (multiplied by it); the two are the same size.
    virtual void applyMask(GpuTexture content, GpuTexture mask) = 0;

    // --- Art pages. ---
    virtual void fetchArt(const ArtFetch& fetch) = 0;
    virtual void abortArt(int token) = 0;
    // Decodes a fetched page (fetching it again when the fetch is gone or `fresh`) into a texture.
    virtual void uploadArt(int token, GpuTexture into, bool fresh, ArtDone done) = 0;

    // --- Context loss. ---
    virtual void onContextLost(std::function<void()> lost, std::function<void()> restored) = 0;
};

// Why the bytes of an ASTC page cannot stand for a page of that size, or empty when they can: the
// 16-byte header (magic 0x5CA1AB13 little-endian, 4 x 4 x 1 blocks, the size, depth 1) and the whole
// length of 16 + ceil(w/4) x ceil(h/4) x 16 bytes.
inline std::string checkAstcPage(std::span<const std::uint8_t> bytes, int width, int height) {
    auto u24 = [&](std::size_t at) { return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16); };
    if (bytes.size() < 16 || width <= 0 || height <= 0) return "Invalid ASTC atlas page";
    bool magic = bytes[0] == 0x13 && bytes[1] == 0xab && bytes[2] == 0xa1 && bytes[3] == 0x5c;
    bool blocks = bytes[4] == 4 && bytes[5] == 4 && bytes[6] == 1;
    bool size = u24(7) == width && u24(10) == height && u24(13) == 1;
    std::size_t want = 16 + static_cast<std::size_t>((width + 3) / 4) * static_cast<std::size_t>((height + 3) / 4) * 16;
    if (!magic || !blocks || !size || bytes.size() != want) return "Invalid ASTC atlas page";
    return {};
}

// The page's device: WebGL 2 on the game's canvas, else the Canvas 2D stand-in. Natively a recorder.
std::unique_ptr<Gpu> openGpu(bool antialias);

// --- The frame loop and the page around the game. ---
struct PageEvents {
    std::function<void(double nowMs)> frame;      // a display frame (or a timer's frame)
    std::function<void()> input;                  // pointer down or move, wheel, key
    std::function<void(bool hidden)> visibility;  // the page hidden or shown
    std::function<void(float width, float height)> resize;
    // type: 0 down, 1 move, 2 up, 3 cancel; x, y in CSS px of the game's area; pointer type 0 mouse,
    // 1 touch, 2 pen.
    std::function<void(int type, int id, float x, float y, int pointerType, int button)> pointer;
};

class FrameLoop {
public:
    virtual ~FrameLoop() = default;
    // Display frames on (the browser's animation frames) or off.
    virtual void displayFrames(bool on) = 0;
    // One timer frame after `seconds` (replacing any pending one); negative cancels.
    virtual void timerFrame(double seconds) = 0;
    virtual double nowMs() const = 0;
};

struct PageFacts {
    float width = 390, height = 844;  // the game's area, CSS px
    float devicePixelRatio = 1;       // 0 when the device reports none
    bool coarsePointer = false;
    bool hidden = false;
};

PageFacts pageFacts();
std::unique_ptr<FrameLoop> openFrameLoop(PageEvents events);

// Runs `fn` once after `seconds` (the page's timers); natively it waits in a queue run by tests.
void runLater(double seconds, std::function<void()> fn);

// The page address's switch of that name ("textures" in "?textures=low"), or empty.
std::string pageSwitch(const std::string& name);

// Writes a line to the page's console (error: as an error).
void logLine(const std::string& line, bool error = false);

#ifndef __EMSCRIPTEN__
namespace native {
// Natively the timers of runLater wait here: runs those due within `seconds` of the queue's clock,
// in time order, and moves the clock on; returns how many ran.
int runTimers(double seconds);
// The native frame loop's clock, moved on by hand in tests.
void setNowMs(double ms);
}  // namespace native
#endif

}  // namespace platform
