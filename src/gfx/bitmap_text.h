// Bitmap text: letters copied from a glyph sheet drawn once per face, so a figure that changes every
// frame (the tally, the purse) redraws no text texture. A face is one family, size, weight, stroke
// and fade; it is drawn white (unless faded) and tinted by the node to the font colour.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "src/gfx/node.h"
#include "src/gfx/picture.h"
#include "src/gfx/text.h"

namespace gfx {

// One code point as UTF-8.
std::string utf8(char32_t c);

struct BitmapGlyph {
    char32_t code = 0;
    float advance = 0;  // design px
    Rect frame;         // the glyph's cell on the sheet, in sheet px
    Point offset;       // the cell's top-left from the pen (at the line's top), design px
};

struct BitmapFace {
    std::string key;
    TextStyle style;
    platform::FontMetrics metrics;
    float lineHeight = 0;
    float resolution = 2;  // sheet px per design px
    Size sheet;            // sheet px
    std::vector<BitmapGlyph> glyphs;  // by code
    // The drawn sheet; 0 until the backend has drawn it. Whoever sets it calls noteTexturesChanged(),
    // so cached drawings holding the face's letters redraw.
    TextureId texture = 0;

    // The glyph of a letter; nothing when the face lacks it.
    const BitmapGlyph* glyph(char32_t code) const;
};

// The face a style asks for, as one string: the renderer keeps faces (and remembers the ones it
// drew) by it.
std::string bitmapFaceKey(const TextStyle& style);

// Measures and packs the letters of a face onto its sheet (rows of cells, at most 1024 sheet px
// wide); the backend then draws each letter into its cell and sets the texture.
BitmapFace planBitmapFace(const platform::TextMeasurer& measurer, const TextStyle& style,
                          std::u32string_view letters, float resolution = 2);

class BitmapText final : public Node {
public:
    struct Placement {
        const BitmapGlyph* glyph;
        Point at;  // the cell's top-left in the node's space
    };

    BitmapText() : Node(NodeKind::BitmapText) {}
    BitmapText(std::shared_ptr<const BitmapFace> face, std::string text)
        : Node(NodeKind::BitmapText), face_(std::move(face)), text_(std::move(text)) {}

    const std::shared_ptr<const BitmapFace>& face() const { return face_; }
    void setFace(std::shared_ptr<const BitmapFace> face);
    const std::string& text() const { return text_; }
    void setText(std::string text);
    TextAlign align() const { return align_; }
    void setAlign(TextAlign align);
    Point anchor() const { return anchor_; }
    void setAnchor(Point anchor);

    // Letters the face lacks take no room and draw nothing.
    const std::vector<Placement>& placements() const;
    Size size() const;
    Rect contentBounds() const override;

private:
    void relayout() const;

    std::shared_ptr<const BitmapFace> face_;
    std::string text_;
    TextAlign align_ = TextAlign::Left;
    Point anchor_;
    mutable bool dirty_ = true;
    mutable std::vector<Placement> placements_;
    mutable Size size_;
};

}  // namespace gfx
