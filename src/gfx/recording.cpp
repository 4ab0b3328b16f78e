// The recording backend: every command as one readable line, so a test states a frame as text.
#include <cmath>

#include <fmt/format.h>

#include "src/gfx/backend.h"

namespace gfx {

namespace {

// Three decimals are plenty for design px, and keep float noise out of the lines.
std::string num(float v) {
    // Worked out in double so the rounded value prints short: 0.1f widens to about 0.100000001,
    // and rounding to thousandths gives 0.1 again.
    double r = std::round(static_cast<double>(v) * 1000.0) / 1000.0;
    // Negative zero compares equal to zero, so this replaces it with plain zero. Without it,
    // -0.0002 would round to -0 and print as "-0".
    if (r == 0) r = 0;
    // The g format drops trailing zeros but keeps six significant digits, so 1234.567 prints as
    // 1234.57 and 1234567 as 1.23457e+06.
    return fmt::format("{:g}", r);
}

// The mask keeps the low 24 bits, so the text is six digits, padded with zeros: 0xff gives
// #0000ff.
std::string colour(Rgb c) { return fmt::format("#{:06x}", c & 0xffffff); }

const char* blendName(BlendMode b) {
    switch (b) {
        case BlendMode::Inherit:
        case BlendMode::Normal: return "normal";
        case BlendMode::Add: return "add";
        case BlendMode::Multiply: return "multiply";
        case BlendMode::Screen: return "screen";
    }
    return "normal";
}

// The translation is written even at 0,0; the other four terms appear only when they differ from
// identity. That test uses the unrounded values, so a scale of 1.0001 still adds "matrix 1,0,0,1".
std::string place(const DrawCommand& c) {
    const Matrix& m = c.world;
    std::string out = fmt::format(" at {},{}", num(m.tx), num(m.ty));
    if (m.a != 1 || m.b != 0 || m.c != 0 || m.d != 1)
        out += fmt::format(" matrix {},{},{},{}", num(m.a), num(m.b), num(m.c), num(m.d));
    return out;
}

// Names only what departs from the defaults, so a plain command adds nothing to its line. Inherit
// is left out just as Normal is.
std::string look(const DrawCommand& c) {
    std::string out;
    if (c.alpha != 1) out += fmt::format(" alpha {}", num(c.alpha));
    if (c.tint != WHITE) out += fmt::format(" tint {}", colour(c.tint));
    if (c.blend != BlendMode::Normal && c.blend != BlendMode::Inherit) out += fmt::format(" blend {}", blendName(c.blend));
    return out;
}

std::string box(const Rect& r) { return fmt::format("{},{} {}x{}", num(r.x), num(r.y), num(r.w), num(r.h)); }

std::string area(const Rect& r) { return fmt::format(" area {},{} {}x{}", num(r.x), num(r.y), num(r.w), num(r.h)); }

std::string picture(const PictureHandle& p) { return p.name() + (p.loaded() ? "" : " (empty)"); }

const char* opName(PathOp op) {
    switch (op) {
        case PathOp::MoveTo: return "move";
        case PathOp::LineTo: return "line";
        case PathOp::QuadTo: return "quad";
        case PathOp::CubicTo: return "cubic";
        case PathOp::Close: return "close";
        case PathOp::Rect: return "rect";
        case PathOp::RoundRect: return "round-rect";
        case PathOp::Ellipse: return "ellipse";
    }
    return "?";
}

// Joins the shapes with semicolons, as in " move,line,close fill #ff0000/0.5; rect stroke 2
// #000000". Only the op names are written, not their coordinates, so two rectangles of different
// sizes read the same. With no shapes the result is empty.
std::string shapes(const Graphics& g) {
    std::string out;
    for (const auto& s : g.shapes()) {
        out += out.empty() ? " " : "; ";
        std::string ops;
        for (const auto& step : s.path) {
            if (!ops.empty()) ops += ',';
            ops += opName(step.op);
        }
        out += ops;
        if (s.fill) {
            // A gradient takes precedence over the flat colour and shows just its number of stops.
            if (s.fill->gradient) out += fmt::format(" fill gradient({} stops)", s.fill->gradient->stops.size());
            else out += fmt::format(" fill {}", colour(s.fill->colour));
            // The slash carries the fill's opacity for flat colours and gradients alike, and is
            // dropped at full opacity.
            if (s.fill->alpha != 1) out += fmt::format("/{}", num(s.fill->alpha));
        }
        if (s.stroke) out += fmt::format(" stroke {} {}", num(s.stroke->width), colour(s.stroke->colour));
    }
    return out;
}

// Each filter brings its own leading space, so the list can follow "begin-filter" directly and an
// empty list leaves no gap. The order of the node's filters is kept.
std::string filterList(const std::vector<Filter>& filters) {
    std::string out;
    for (const auto& f : filters) {
        out += " ";
        switch (f.kind) {
            case FilterKind::Blur: out += fmt::format("blur({})", num(f.strength)); break;
            case FilterKind::Glow: out += fmt::format("glow({} {})", colour(f.colour), num(f.strength)); break;
            case FilterKind::DropShadow:
                out += fmt::format("shadow({} {} {},{})", colour(f.colour), num(f.strength), num(f.offset.x), num(f.offset.y));
                break;
            case FilterKind::ColourMatrix: out += "colour-matrix"; break;
            case FilterKind::InkOutline: out += fmt::format("ink-outline({})", colour(f.colour)); break;
        }
    }
    return out;
}

// Gives the part of the line particular to the kind, calling the typed accessor only once the kind
// is known. Position and look are added by describe().
std::string what(const DrawCommand& c) {
    switch (c.kind) {
        case CommandKind::Sprite: {
            const auto& s = c.sprite();
            return fmt::format("sprite {} box {}", picture(s.picture()), box(s.contentBounds()));
        }
        case CommandKind::NineSlice: {
            const auto& n = c.nineSlice();
            Insets i = n.insets();
            return fmt::format("nine-slice {} insets {} {} {} {} box {}", picture(n.picture()), num(i.top), num(i.right),
                               num(i.bottom), num(i.left), box(n.contentBounds()));
        }
        case CommandKind::Text: {
            const auto& t = c.text();
            const auto& s = t.style();
            std::string out = fmt::format("text \"{}\" {} {} w{} {}", t.text(), s.family, num(s.size), s.weight, colour(s.colour));
            if (s.strokeWidth > 0) out += fmt::format(" stroke {} {}", num(s.strokeWidth), colour(s.strokeColour));
            out += fmt::format(" lines {} box {}", t.layout().lines.size(), box(t.contentBounds()));
            return out;
        }
        case CommandKind::BitmapText: {
            const auto& b = c.bitmapText();
            return fmt::format("bitmap-text \"{}\" face {}{} box {}", b.text(), b.face()->key, b.face()->texture ? "" : " (empty)",
                               box(b.contentBounds()));
        }
        case CommandKind::Graphics: return fmt::format("graphics{}", shapes(c.graphics()));
        case CommandKind::BeginMask: return "begin-mask";
        case CommandKind::BeginMasked: return "masked";
        // The mask and filter commands read their settings from the node, so it must be set here,
        // though describe() accepts a null node when it looks for a label.
        case CommandKind::EndMask: return c.node->maskInverted() ? "end-mask inverted" : "end-mask";
        case CommandKind::BeginFilter: return fmt::format("begin-filter{}{}", filterList(c.node->filters()), area(c.bounds));
        case CommandKind::EndFilter: return "end-filter";
        case CommandKind::BeginCache: return fmt::format("begin-cache{}", area(c.bounds));
        case CommandKind::EndCache: return "end-cache";
        case CommandKind::DrawCache: return "draw-cache";
    }
    return "?";
}

// The begin and end brackets put nothing on the stage themselves, so describe() leaves position,
// alpha, tint and blend off their lines. DrawCache counts as drawing.
bool drawsSomething(CommandKind k) {
    return k == CommandKind::Sprite || k == CommandKind::NineSlice || k == CommandKind::Text || k == CommandKind::BitmapText ||
           k == CommandKind::Graphics || k == CommandKind::DrawCache;
}

}  // namespace

// A label, when there is one, heads the line: a begin-mask on a node labelled "coin" reads "coin:
// begin-mask".
std::string describe(const DrawCommand& c) {
    std::string out;
    if (c.node && !c.node->label().empty()) {
        out = c.node->label();
        out += ": ";
    }
    out += what(c);
    if (drawsSomething(c.kind)) out += place(c) + look(c);
    return out;
}

// Keeps only the latest frame's text, while the frame count runs on. Lines and kinds are filled in
// step, so the same index in both refers to the same command.
void RecordingBackend::drawFrame(std::span<const DrawCommand> commands) {
    ++frames_;
    lines_.clear();
    kinds_.clear();
    std::unordered_set<std::uint64_t> drawn;
    for (const auto& c : commands) {
        lines_.push_back(describe(c));
        kinds_.push_back(c.kind);
        // Only DrawCache keeps a cached drawing held; BeginCache alone does not. The set absorbs a
        // cache drawn several times in one frame.
        if (c.kind == CommandKind::DrawCache) drawn.insert(c.node->cacheId());
    }
    // Cached drawings not drawn this frame are let go, as the page's backend frees their textures.
    caches_ = std::move(drawn);
}

void NullBackend::drawFrame(std::span<const DrawCommand> commands) {
    // Counts every command, brackets included, and adds up over all frames.
    drawn_ += commands.size();
    // Starts the set afresh, so afterwards it holds just the ids drawn in this frame, by the same
    // rule as RecordingBackend.
    caches_.clear();
    for (const auto& c : commands)
        if (c.kind == CommandKind::DrawCache) caches_.insert(c.node->cacheId());
}

}  // namespace gfx
