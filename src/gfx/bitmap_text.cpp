// Faces for bitmap text: planned here from the measurer (advances and sheet cells), drawn by the
// backend, then laid out letter by letter by BitmapText.
#include "src/gfx/bitmap_text.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace gfx {

namespace {

// Room round each cell, so neighbouring letters' strokes and smoothing never bleed into each other.
constexpr float CELL_PAD = 1;
// In sheet px, not design px: at resolution 2 a row holds 512 design px of cells.
constexpr float SHEET_WIDTH = 1024;


}  // namespace

// The lead byte carries the length and the top bits, and each byte after it six more bits. The
// euro sign, 0x20ac, takes the three-byte branch and becomes e2 82 ac.
std::string utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xc0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xe0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    }
    return out;
}

// A binary search, so glyphs must stay sorted by code, as planBitmapFace() leaves them.
// lower_bound() stops at the first code not below the one asked for, hence the equality check. The
// pointer leads into the face's own vector and lasts only as long as that does.
const BitmapGlyph* BitmapFace::glyph(char32_t code) const {
    auto it = std::lower_bound(glyphs.begin(), glyphs.end(), code, [](const BitmapGlyph& g, char32_t c) { return g.code < c; });
    return it != glyphs.end() && it->code == code ? &*it : nullptr;
}

// Letter spacing and a plain colour stay out of the key because neither changes the sheet:
// relayout() applies the spacing and the node's tint the colour.
std::string bitmapFaceKey(const TextStyle& style) {
    std::string key = fmt::format("{}|{:g}|{}", style.family, style.size, style.weight);
    if (style.strokeWidth > 0) key += fmt::format("|stroke {:06x} {:g}", style.strokeColour, style.strokeWidth);
    // A faded face has its colours drawn in; a plain one is white and tinted.
    if (style.fade) key += fmt::format("|fade {:06x} {:06x}", style.colour, *style.fade);
    return key;
}

BitmapFace planBitmapFace(const platform::TextMeasurer& measurer, const TextStyle& style, std::u32string_view letters,
                          float resolution) {
    BitmapFace face;
    face.key = bitmapFaceKey(style);
    face.style = style;
    face.resolution = resolution;
    platform::FontSpec font = style.font();
    // relayout() adds the style's spacing between letters, so an advance measured with it would
    // count it twice.
    font.letterSpacing = 0;
    face.metrics = measurer.metrics(font);
    float stroke = std::max(0.0f, style.strokeWidth);
    face.lineHeight = face.metrics.lineHeight + stroke;

    // unique() drops only neighbouring repeats, so the sort must come first. It also gives glyph()
    // the order it searches by.
    std::u32string codes(letters);
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());

    const float cellHeight = std::ceil((face.lineHeight + 2 * CELL_PAD) * resolution);
    float x = 0, y = 0, widest = 0;
    for (char32_t code : codes) {
        BitmapGlyph g;
        g.code = code;
        g.advance = measurer.advance(font, utf8(code));
        // An advance of 8 with no stroke at resolution 2 gives (8 + 2) * 2 = 20 sheet px, so 51
        // cells fill a row to 1020 and the next one wraps.
        float cellWidth = std::ceil((g.advance + stroke + 2 * CELL_PAD) * resolution);
        // Without the x > 0 test, a first cell wider than the limit would move down and leave an
        // empty row above it.
        if (x > 0 && x + cellWidth > SHEET_WIDTH) {
            x = 0;
            y += cellHeight;
        }
        g.frame = {x, y, cellWidth, cellHeight};
        // The cell starts left of the pen by half the stroke and the padding: a stroke of 2 gives
        // an offset of -2, -1.
        g.offset = {-(stroke / 2 + CELL_PAD), -CELL_PAD};
        x += cellWidth;
        widest = std::max(widest, x);
        face.glyphs.push_back(g);
    }
    face.sheet = {widest, codes.empty() ? 0 : y + cellHeight};
    return face;
}

// Faces are compared by pointer, so an equal face in another object still causes a new layout. The
// setters only mark the layout dirty; it is redone when placements() or size() is next asked for.
void BitmapText::setFace(std::shared_ptr<const BitmapFace> face) {
    if (face == face_) return;
    face_ = std::move(face);
    dirty_ = true;
    contentChanged();
}

void BitmapText::setText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    dirty_ = true;
    contentChanged();
}

void BitmapText::setAlign(TextAlign align) {
    if (align == align_) return;
    align_ = align;
    dirty_ = true;
    contentChanged();
}

void BitmapText::setAnchor(Point anchor) {
    if (anchor == anchor_) return;
    anchor_ = anchor;
    dirty_ = true;
    contentChanged();
}

// Works in two passes. The first sets the letters from the left edge and notes which placements
// belong to each line. The second shifts them for alignment and anchor, which need the widest line
// and the line count. No face or an empty text leaves no placements and a zero size.
void BitmapText::relayout() const {
    dirty_ = false;
    placements_.clear();
    size_ = {};
    if (!face_ || text_.empty()) return;
    const float spacing = face_->style.letterSpacing;
    const float stroke = std::max(0.0f, face_->style.strokeWidth);

    struct Line {
        std::size_t first, last;
        float width;
    };
    std::vector<Line> lines;
    std::size_t lineStart = 0;
    float pen = 0;
    int letters = 0;
    auto endLine = [&] {
        lines.push_back({lineStart, placements_.size(), pen});
        lineStart = placements_.size();
        pen = 0;
        letters = 0;
    };
    for (char32_t c : decodeUtf8(text_)) {
        if (c == '\n') {
            endLine();
            continue;
        }
        const BitmapGlyph* g = face_->glyph(c);
        if (!g) continue;
        // Only placed letters count, so spacing falls between them and never before the first,
        // after the last or around a letter the face lacks.
        if (letters > 0) pen += spacing;
        // Half the stroke is added back here, so the stroke's left edge, not the letter's, meets
        // the start of the line.
        placements_.push_back({g, {pen + stroke / 2 + g->offset.x,
                                   static_cast<float>(lines.size()) * face_->lineHeight + g->offset.y}});
        pen += g->advance;
        ++letters;
    }
    // Closes the last line, which has no newline of its own. A text ending in a newline therefore
    // counts one more, empty line in its height.
    endLine();

    float widest = 0;
    for (const auto& l : lines) widest = std::max(widest, l.width);
    size_ = {widest + stroke, static_cast<float>(lines.size()) * face_->lineHeight};
    const float share = align_ == TextAlign::Left ? 0.0f : align_ == TextAlign::Center ? 0.5f : 1.0f;
    const Point origin{-anchor_.x * size_.width, -anchor_.y * size_.height};
    for (const auto& l : lines) {
        float shift = (widest - l.width) * share;
        for (std::size_t i = l.first; i < l.last; ++i) {
            placements_[i].at.x += origin.x + shift;
            placements_[i].at.y += origin.y;
        }
    }
}

const std::vector<BitmapText::Placement>& BitmapText::placements() const {
    if (dirty_) relayout();
    return placements_;
}

Size BitmapText::size() const {
    if (dirty_) relayout();
    return size_;
}

Rect BitmapText::contentBounds() const {
    Size s = size();
    return {-anchor_.x * s.width, -anchor_.y * s.height, s.width, s.height};
}

}  // namespace gfx
