/*
 * Turns a frame's flat list of draw commands into textured quads on the GPU device. Text and
 * vector drawings are painted into textures of their own, which are kept under a key and repainted
 * only when the key changes. Masks, filters and cached branches draw into a stack of targets, the
 * last being the one that quads land in. Neighbouring quads with the same texture and blend are
 * gathered into a batch, which must be flushed before the target changes or a texture in it is
 * given back for reuse.
 */
#include "src/view/gpu_backend.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "src/gfx/bitmap_text.h"
#include "src/platform/text.h"

namespace view {

namespace {

using platform::GpuBlend;
using platform::GpuTexture;

// A drawing or cached branch never asks for more than the device allows.
constexpr int MAX_TARGET = 4096;
// Text and drawings unseen this many frames give their textures back.
constexpr std::uint64_t KEEP_UNSEEN_FRAMES = 120;

GpuBlend gpuBlend(gfx::BlendMode mode) {
    switch (mode) {
        case gfx::BlendMode::Add: return GpuBlend::Add;
        case gfx::BlendMode::Multiply: return GpuBlend::Multiply;
        case gfx::BlendMode::Screen: return GpuBlend::Screen;
        case gfx::BlendMode::Inherit:
        case gfx::BlendMode::Normal: return GpuBlend::Normal;
    }
    return GpuBlend::Normal;
}

// Rounds up so that no edge is cut, with a little slack for float error: 100.0004 gives 100, not
// 101. An empty size still gives 1 texel.
int texels(float units) { return std::clamp(static_cast<int>(std::ceil(units - 0.001f)), 1, MAX_TARGET); }

// The largest stretch a matrix gives a unit of its space.
float matrixScale(const gfx::Matrix& m) {
    return std::max(std::hypot(m.a, m.b), std::hypot(m.c, m.d));
}

// Whatever changes how the text looks has to be in this key, or the old texture would go on
// showing. The optional parts carry a letter, so one cannot be mistaken for another.
std::string styleKey(const gfx::TextStyle& s) {
    std::string key = fmt::format("{}|{:g}|{}|{:06x}|{}|{:g}|{:g}|{:g}|{:06x}|{:g}|{}", s.family, s.size, s.weight, s.colour,
                                  static_cast<int>(s.align), s.letterSpacing, s.lineHeight, s.wrapWidth, s.strokeColour,
                                  s.strokeWidth, s.colourTags);
    if (s.fade) key += fmt::format("|f{:06x}", *s.fade);
    if (s.shadow) key += fmt::format("|s{:06x} {:g} {:g} {:g} {:g}", s.shadow->colour, s.shadow->alpha, s.shadow->blur, s.shadow->offset.x, s.shadow->offset.y);
    if (s.markStrokeColour) key += fmt::format("|m{:06x} {:g}", *s.markStrokeColour, s.markStrokeWidth);
    return key;
}

// Lengths are turned into texels of the target being filtered, so a strength of 4 at scale 2
// becomes a radius of 8. Alpha, quality and threshold are not lengths and stay unscaled.
platform::GpuFilter gpuFilter(const gfx::Filter& f, float scale) {
    platform::GpuFilter g;
    g.colour[0] = ((f.colour >> 16) & 0xff) / 255.0f;
    g.colour[1] = ((f.colour >> 8) & 0xff) / 255.0f;
    g.colour[2] = (f.colour & 0xff) / 255.0f;
    g.alpha = f.alpha;
    g.radius = f.strength * scale;
    g.quality = std::max(1, f.quality);
    g.offsetX = f.offset.x * scale;
    g.offsetY = f.offset.y * scale;
    g.outer = f.outer;
    g.inner = f.inner;
    g.threshold = f.threshold;
    std::copy(f.matrix.begin(), f.matrix.end(), g.matrix);
    switch (f.kind) {
        case gfx::FilterKind::Blur: g.kind = platform::GpuFilter::Kind::Blur; break;
        case gfx::FilterKind::Glow: g.kind = platform::GpuFilter::Kind::Glow; break;
        case gfx::FilterKind::DropShadow: g.kind = platform::GpuFilter::Kind::DropShadow; break;
        case gfx::FilterKind::ColourMatrix: g.kind = platform::GpuFilter::Kind::ColourMatrix; break;
        case gfx::FilterKind::InkOutline: g.kind = platform::GpuFilter::Kind::InkOutline; break;
    }
    return g;
}

}  // namespace

std::string cssFont(const std::string& family, float size, int weight) {
    return fmt::format("{} {:g}px {}", weight, size, platform::cssFontList(family));
}

// Fills `rect` with the area the texture covers, in the text's own units. It is larger than the
// text block, so the caller must place the texture by `rect` and not by the block.
platform::TextPaint textPaint(const gfx::Text& text, float scale, gfx::Rect& rect) {
    const gfx::TextStyle& style = text.style();
    const gfx::TextLayout& layout = text.layout();
    const gfx::Rect block = text.contentBounds();
    float pad = 1;
    // Room for the shadow's blur and offset on every side: a blur of 4 with an offset of (2, 3)
    // adds 9 to the pad of 1.
    if (style.shadow)
        pad += std::ceil(style.shadow->blur * 1.5f + std::max(std::abs(style.shadow->offset.x), std::abs(style.shadow->offset.y)));
    if (style.markStrokeColour) pad += style.markStrokeWidth / 2;
    rect = block.grown(pad);

    platform::TextPaint p;
    p.width = texels(rect.w * scale);
    p.height = texels(rect.h * scale);
    p.scale = scale;
    p.font = cssFont(style.family, style.size, style.weight);
    p.letterSpacing = style.letterSpacing;
    // Runs are placed from the padded texture's corner, so the padding is added to each position.
    const float left = block.x - rect.x, top = block.y - rect.y;
    for (const gfx::TextLine& line : layout.lines)
        for (const gfx::TextRun& run : line.runs)
            p.runs.push_back({run.text, left + line.x + run.x, top + line.baseline, run.colour, run.tagged});
    p.strokeColour = style.strokeColour;
    p.strokeWidth = style.strokeWidth;
    if (style.markStrokeColour) {
        p.markStroke = true;
        p.markStrokeColour = *style.markStrokeColour;
        p.markStrokeWidth = style.markStrokeWidth;
    }
    if (style.fade) {
        p.fade = true;
        p.fadeColour = *style.fade;
        // The fade spans the text block alone; the padding is left out so that a shadow does not
        // shift its colours.
        p.fadeTop = top;
        p.fadeBottom = top + block.h;
    }
    if (style.shadow) {
        p.shadow = true;
        p.shadowColour = style.shadow->colour;
        p.shadowAlpha = style.shadow->alpha;
        p.shadowBlur = style.shadow->blur;
        p.shadowX = style.shadow->offset.x;
        p.shadowY = style.shadow->offset.y;
    }
    return p;
}

GpuBackend::GpuBackend(platform::Gpu& gpu) : gpu_(gpu) {}

GpuBackend::~GpuBackend() {
    for (auto& [node, d] : texts_) gpu_.destroyTexture(d.texture);
    for (auto& [node, d] : drawings_) gpu_.destroyTexture(d.texture);
    for (auto& [id, c] : caches_) gpu_.destroyTexture(c.texture);
    for (GpuTexture t : spare_) gpu_.destroyTexture(t);
}

void GpuBackend::setScreen(float resolution, platform::Rgb clear) {
    resolution_ = resolution;
    clear_ = clear;
}

void GpuBackend::forgetDrawings() {
    // The handles are the device's still; only their pixels are gone, so they are drawn again.
    for (auto& [node, d] : texts_) d.key.clear();
    for (auto& [node, d] : drawings_) d.key.clear();
    // Caches have no key to clear, so they are dropped whole. A DrawCache shows nothing until a
    // BeginCache has made its entry again.
    for (auto& [id, c] : caches_) gpu_.destroyTexture(c.texture);
    caches_.clear();
}

void GpuBackend::drawFrame(std::span<const gfx::DrawCommand> commands) {
    // Advanced before any command runs, because each texture used is stamped with this number and
    // the sweep at the end compares against it.
    ++frame_;
    stats_ = {};
    platform::PixelSize screen = gpu_.fitScreen(resolution_);
    gpu_.beginFrame(clear_);
    // The bottom of the stack is the screen itself: texture 0, with its origin at the corner.
    targets_.assign(1, Target{0, 0, 0, resolution_, screen.width, screen.height});
    for (std::size_t i = 0; i < commands.size(); ++i) command(commands, i);
    flush();
    gpu_.endFrame();

    // Cached drawings not drawn this frame are dropped; text and drawings linger a little, since
    // what was hidden a moment ago is often shown again.
    for (auto it = caches_.begin(); it != caches_.end();) {
        if (it->second.frame != frame_) {
            // The texture goes to the spare list, since masks, filters and new caches can use it
            // again.
            release(it->second.texture);
            it = caches_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto* table : {&texts_, &drawings_}) {
        for (auto it = table->begin(); it != table->end();) {
            // Unseen for 120 frames is still kept; the 121st gives the texture back to the device.
            if (frame_ - it->second.frame > KEEP_UNSEEN_FRAMES) {
                gpu_.destroyTexture(it->second.texture);
                it = table->erase(it);
            } else {
                ++it;
            }
        }
    }
}

// Draws a list into a given texture with a target stack of its own, then puts the outer stack
// back. Quads already waiting belong to the outer target and so are flushed first. The frame
// number is not advanced, so what is drawn here carries the latest frame's stamp.
void GpuBackend::drawInto(GpuTexture into, int width, int height, float scale, std::span<const gfx::DrawCommand> commands) {
    flush();
    std::vector<Target> outer = std::move(targets_);
    targets_.assign(1, Target{into, 0, 0, scale, width, height});
    gpu_.beginTarget(into, width, height);
    for (std::size_t i = 0; i < commands.size(); ++i) command(commands, i);
    flush();
    gpu_.endTarget();
    targets_ = std::move(outer);
}

// Begin and end commands must come paired and properly nested, as each end pops what its begin
// pushed. A mask runs BeginMask, the mask's drawing, BeginMasked, the branch's drawing, EndMask.
void GpuBackend::command(std::span<const gfx::DrawCommand> commands, std::size_t& i) {
    const gfx::DrawCommand& c = commands[i];
    switch (c.kind) {
        case gfx::CommandKind::Sprite: sprite(c); return;
        case gfx::CommandKind::NineSlice: nineSlice(c); return;
        case gfx::CommandKind::Text: text(c); return;
        case gfx::CommandKind::BitmapText: bitmapText(c); return;
        case gfx::CommandKind::Graphics: graphics(c); return;
        case gfx::CommandKind::BeginMask: {
            // The mask and the masked branch are drawn apart over the masked node's area, then met.
            gfx::Rect area = c.world.mapRect(c.node->localBounds());
            // Kept so that the masked branch gets a target of the same area and scale, letting the
            // two textures meet texel for texel. Being a stack, it allows a mask inside a mask.
            maskAreas_.push_back(area);
            pushTarget(area, targets_.back().scale, scratch());
            return;
        }
        case gfx::CommandKind::BeginMasked: {
            // The handle is saved first, because popTarget() drops the entry that holds it.
            masks_.push_back(targets_.back().texture);
            popTarget();
            pushTarget(maskAreas_.back(), targets_.back().scale, scratch());
            return;
        }
        case gfx::CommandKind::EndMask: {
            // A copy, since popTarget() removes the original from the stack.
            Target content = targets_.back();
            popTarget();
            GpuTexture mask = masks_.back();
            masks_.pop_back();
            gfx::Rect area = maskAreas_.back();
            maskAreas_.pop_back();
            gpu_.applyMask(content.texture, mask, c.node->maskInverted());
            release(mask);
            // Sized from the texels and not from `area`, as the texel count was rounded up: 10.3
            // units at scale 2 take 21 texels, so the quad is 10.5 wide and nothing is squeezed.
            gfx::Rect placed{0, 0, content.width / content.scale, content.height / content.scale};
            quad(content.texture, gfx::BlendMode::Normal, gfx::Matrix::translation(area.x, area.y), placed, 0, 0, 1, 1,
                 gfx::WHITE, 1);
            // The quad must be drawn before its texture is released, or the next scratch target
            // could overwrite it while it waits in the batch.
            flush();
            release(content.texture);
            return;
        }
        case gfx::CommandKind::BeginFilter:
            pushTarget(c.bounds, targets_.back().scale, scratch());
            return;
        case gfx::CommandKind::EndFilter: {
            Target inner = targets_.back();
            popTarget();
            endFilter(c, inner);
            return;
        }
        case gfx::CommandKind::BeginCache: {
            auto& cache = caches_[c.node->cacheId()];
            if (!cache.texture) cache.texture = scratch();
            cache.bounds = c.bounds;
            cache.frame = frame_;
            // A cache is drawn at the resolution its node asks for, not at the current target's
            // scale, and is placed later by DrawCache's matrix.
            pushTarget(c.bounds, c.node->cacheResolution(), cache.texture);
            ++stats_.cachesDrawn;
            return;
        }
        case gfx::CommandKind::EndCache: popTarget(); return;
        case gfx::CommandKind::DrawCache: {
            auto it = caches_.find(c.node->cacheId());
            if (it == caches_.end() || c.bounds.empty()) return;
            // The stamp carries the cache past the end of the frame, so a branch drawn once can be
            // shown for many frames by DrawCache alone.
            it->second.frame = frame_;
            // Uses the bounds from when the texture was drawn, since those are what its picture
            // covers.
            quad(it->second.texture, c.blend, c.world, it->second.bounds, 0, 0, 1, 1, c.tint, c.alpha);
            return;
        }
    }
}

// Makes `texture` the place where quads land, covering `area` at `scale` texels a unit. The flush
// sends waiting quads to the old target, for which their corners were worked out.
GpuBackend::Target GpuBackend::pushTarget(gfx::Rect area, float scale, GpuTexture texture) {
    flush();
    Target t;
    t.texture = texture;
    t.originX = area.x;
    t.originY = area.y;
    t.scale = scale;
    t.width = texels(area.w * scale);
    t.height = texels(area.h * scale);
    targets_.push_back(t);
    gpu_.beginTarget(texture, t.width, t.height);
    return t;
}

// Flushes before ending the target, so that the last quads still land in it.
void GpuBackend::popTarget() {
    flush();
    gpu_.endTarget();
    targets_.pop_back();
}

GpuTexture GpuBackend::scratch() {
    if (!spare_.empty()) {
        GpuTexture t = spare_.back();
        spare_.pop_back();
        return t;
    }
    return gpu_.createTexture();
}

// Only puts the texture on the spare list; the caller must have flushed any quad that uses it. A
// zero handle is ignored.
void GpuBackend::release(GpuTexture texture) {
    if (texture) spare_.push_back(texture);
}

void GpuBackend::quad(GpuTexture texture, gfx::BlendMode blend, const gfx::Matrix& world, gfx::Rect rect, float u0,
                      float v0, float u1, float v1, gfx::Rgb tint, float alpha) {
    if (!texture || rect.empty()) return;
    GpuBlend b = gpuBlend(blend);
    // Only neighbours are joined, never quads further apart, so what comes later in the list still
    // covers what came before.
    if (texture != batchTexture_ || b != batchBlend_) {
        flush();
        batchTexture_ = texture;
        batchBlend_ = b;
    }
    const Target& t = targets_.back();
    platform::GpuQuad q;
    const gfx::Point corners[4] = {{rect.x, rect.y}, {rect.right(), rect.y}, {rect.right(), rect.bottom()}, {rect.x, rect.bottom()}};
    for (int k = 0; k < 4; ++k) {
        gfx::Point p = world.apply(corners[k]);
        // Corners go from world units to the target's texels: with an origin of 100 and a scale of
        // 2, x = 130 lands at 60.
        q.x[k] = (p.x - t.originX) * t.scale;
        q.y[k] = (p.y - t.originY) * t.scale;
    }
    q.u0 = u0;
    q.v0 = v0;
    q.u1 = u1;
    q.v1 = v1;
    q.r = ((tint >> 16) & 0xff) / 255.0f;
    q.g = ((tint >> 8) & 0xff) / 255.0f;
    q.b = (tint & 0xff) / 255.0f;
    q.a = alpha;
    batch_.push_back(q);
    ++stats_.quads;
}

void GpuBackend::flush() {
    if (batch_.empty()) return;
    gpu_.drawQuads(batchTexture_, batch_, batchBlend_);
    ++stats_.batches;
    batch_.clear();
}

void GpuBackend::sprite(const gfx::DrawCommand& c) {
    const gfx::Sprite& s = c.sprite();
    const gfx::Picture& pic = *s.picture();
    if (!pic.loaded()) return;  // its page is not in yet: nothing, until it is
    platform::PixelSize page = gpu_.textureSize(pic.texture());
    // The page size divides the texture coordinates below, so an empty page is left out.
    if (page.width <= 0 || page.height <= 0) return;
    gfx::Rect f = pic.frame();
    quad(pic.texture(), c.blend, c.world, s.contentBounds(), f.x / page.width, f.y / page.height, f.right() / page.width,
         f.bottom() / page.height, c.tint, c.alpha);
}

void GpuBackend::nineSlice(const gfx::DrawCommand& c) {
    const gfx::NineSlice& n = c.nineSlice();
    const gfx::Picture& pic = *n.picture();
    if (!pic.loaded()) return;
    platform::PixelSize page = gpu_.textureSize(pic.texture());
    if (page.width <= 0 || page.height <= 0) return;
    const gfx::Rect f = pic.frame();
    const float res = pic.res();
    for (const gfx::NineSlicePatch& patch : n.patches()) {
        if (patch.dest.empty() || patch.source.empty()) continue;
        // The frame is in page pixels but the patch is in units, hence the factor: a frame at 100
        // with a patch at 10 and a res of 2 starts at pixel 120, which is 0.3 of a page 400 wide.
        float u0 = (f.x + patch.source.x * res) / page.width, v0 = (f.y + patch.source.y * res) / page.height;
        float u1 = (f.x + patch.source.right() * res) / page.width, v1 = (f.y + patch.source.bottom() * res) / page.height;
        quad(pic.texture(), c.blend, c.world, patch.dest, u0, v0, u1, v1, c.tint, c.alpha);
    }
}

void GpuBackend::text(const gfx::DrawCommand& c) {
    const gfx::Text& t = c.text();
    // Entries are found by the node's address, but the key decides whether the picture still fits,
    // so another text at the same address is painted afresh unless it would look the same.
    Drawn& d = texts_[&t];
    d.frame = frame_;
    std::string key = styleKey(t.style()) + fmt::format("|{:g}|", t.resolution()) + t.text();
    if (d.key != key) {
        if (!d.texture) d.texture = gpu_.createTexture();
        // Painted at the text's own resolution, so scaling its node does not repaint it. The
        // rectangle is kept with the texture for the frames that skip this step.
        platform::TextPaint paint = textPaint(t, t.resolution(), d.rect);
        gpu_.drawText(d.texture, paint);
        d.key = std::move(key);
        ++stats_.textsDrawn;
    }
    quad(d.texture, c.blend, c.world, d.rect, 0, 0, 1, 1, c.tint, c.alpha);
}

void GpuBackend::bitmapText(const gfx::DrawCommand& c) {
    const gfx::BitmapText& t = c.bitmapText();
    const gfx::BitmapFace* face = t.face().get();
    if (!face || !face->texture || face->sheet.width <= 0 || face->sheet.height <= 0) return;
    const float res = face->resolution;
    // The glyphs share one texture and blend, so a whole text can go out in a single batch. Glyph
    // frames are in sheet pixels: 48 px at a resolution of 2 shows 24 units wide.
    for (const auto& p : t.placements()) {
        const gfx::Rect& f = p.glyph->frame;
        quad(face->texture, c.blend, c.world, {p.at.x, p.at.y, f.w / res, f.h / res}, f.x / face->sheet.width,
             f.y / face->sheet.height, f.right() / face->sheet.width, f.bottom() / face->sheet.height, c.tint, c.alpha);
    }
}

void GpuBackend::graphics(const gfx::DrawCommand& c) {
    const gfx::Graphics& g = c.graphics();
    gfx::Rect bounds = g.contentBounds();
    if (bounds.empty()) return;
    // Drawn at the size it shows, in steps of a quarter, so a drawing that grows redraws now and then.
    float scale = std::ceil(matrixScale(c.world) * targets_.back().scale * 4) / 4;
    scale = std::clamp(scale, 0.25f, 8.0f);
    // Holds the longer side to the largest target: a drawing 1000 units wide is painted at a scale
    // of 4.096 at most.
    scale = std::min(scale, MAX_TARGET / std::max(bounds.w, bounds.h));
    bounds = bounds.grown(1);
    Drawn& d = drawings_[&g];
    d.frame = frame_;
    std::string key = fmt::format("{}|{:g}", g.version(), scale);
    if (d.key != key) {
        if (!d.texture) d.texture = gpu_.createTexture();
        platform::PathPaint paint;
        paint.width = texels(bounds.w * scale);
        paint.height = texels(bounds.h * scale);
        // Moves the corner of the bounds to texel 0: bounds starting at -5 with a scale of 2 are
        // shifted by 10.
        const float m[6] = {scale, 0, 0, scale, -bounds.x * scale, -bounds.y * scale};
        std::copy(std::begin(m), std::end(m), paint.matrix);
        for (const gfx::Shape& shape : g.shapes()) {
            platform::ShapePaint s;
            for (const gfx::PathStep& step : shape.path) {
                platform::PathStepPaint ps;
                // Path steps, joins and caps cross to the platform by number, so both sides must
                // agree on the order of those enums.
                ps.op = static_cast<std::uint8_t>(step.op);
                std::copy(std::begin(step.v), std::end(step.v), ps.v);
                s.path.push_back(ps);
            }
            if (shape.fill) {
                s.fill = true;
                s.fillColour = shape.fill->colour;
                s.fillAlpha = shape.fill->alpha;
                if (shape.fill->gradient) {
                    const gfx::LinearGradient& lg = *shape.fill->gradient;
                    s.gradient = true;
                    s.gx0 = lg.from.x, s.gy0 = lg.from.y, s.gx1 = lg.to.x, s.gy1 = lg.to.y;
                    for (const gfx::GradientStop& stop : lg.stops) {
                        s.stopOffsets.push_back(stop.offset);
                        s.stopColours.push_back(stop.colour);
                        s.stopAlphas.push_back(stop.alpha);
                    }
                }
            }
            if (shape.stroke) {
                s.stroke = true;
                s.strokeWidth = shape.stroke->width;
                s.strokeColour = shape.stroke->colour;
                s.strokeAlpha = shape.stroke->alpha;
                s.join = static_cast<std::uint8_t>(shape.stroke->join);
                s.cap = static_cast<std::uint8_t>(shape.stroke->cap);
            }
            paint.shapes.push_back(std::move(s));
        }
        gpu_.drawPath(d.texture, paint);
        // Worked back from the texel size after rounding and clamping, so the drawing keeps its
        // proportions where it is placed.
        d.rect = {bounds.x, bounds.y, paint.width / scale, paint.height / scale};
        d.key = std::move(key);
        ++stats_.drawingsDrawn;
    }
    quad(d.texture, c.blend, c.world, d.rect, 0, 0, 1, 1, c.tint, c.alpha);
}

// Runs the node's filters in order, each reading the result of the one before, then places the
// last result where the branch was. With no filters the branch's own texture is placed as it is.
void GpuBackend::endFilter(const gfx::DrawCommand& c, const Target& inner) {
    GpuTexture from = inner.texture;
    for (const gfx::Filter& f : c.node->filters()) {
        GpuTexture to = scratch();
        gpu_.filter(from, to, gpuFilter(f, inner.scale));
        // Each input goes back as soon as its filter has run, so a long chain needs no more than
        // two textures at a time.
        release(from);
        from = to;
    }
    gfx::Rect placed{0, 0, inner.width / inner.scale, inner.height / inner.scale};
    quad(from, c.blend, gfx::Matrix::translation(inner.originX, inner.originY), placed, 0, 0, 1, 1, gfx::WHITE, 1);
    // Drawn now, because the texture is released on the next line.
    flush();
    release(from);
}

}  // namespace view
