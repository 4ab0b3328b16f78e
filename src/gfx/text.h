// Ordinary text: words in one of the game's faces, set in lines (wrapped at a width when asked),
// with a stroke, a fade, a glow or shadow, and coloured words. The layout is measured with the
// platform's text measurer, so it is the page's own natively as well.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/gfx/node.h"
#include "src/platform/text.h"

namespace gfx {

enum class TextAlign : std::uint8_t { Left, Center, Right };

// A blurred copy behind the letters: a glow when it has no offset, a drop shadow when it has one.
struct TextShadow {
    Rgb colour = 0;
    float alpha = 1;
    float blur = 0;
    Point offset;
    bool operator==(const TextShadow&) const = default;
};

struct TextStyle {
    std::string family = "Barlow Semi Condensed";
    float size = 16;
    int weight = 400;
    Rgb colour = WHITE;
    // A vertical gradient that holds the colour to half-way and fades to this at the foot.
    std::optional<Rgb> fade;
    TextAlign align = TextAlign::Left;
    float letterSpacing = 0;
    float lineHeight = 0;  // 0: the face's own
    float wrapWidth = 0;   // 0: no wrapping; lines break only at line feeds
    Rgb strokeColour = 0;
    float strokeWidth = 0;  // mitred round the letters
    std::optional<TextShadow> shadow;
    // Coloured words: "<#rrggbb>" starts a span in that colour, "</#rrggbb>" (or "</>") ends it.
    bool colourTags = false;
    // An outline round coloured words, when set.
    std::optional<Rgb> markStrokeColour;
    float markStrokeWidth = 0;

    platform::FontSpec font() const { return {family, size, weight, letterSpacing}; }
    bool operator==(const TextStyle&) const = default;
};

// A run of one colour on a line. `tagged` runs came from a colour tag (they take the mark stroke).
struct TextRun {
    std::string text;
    Rgb colour = WHITE;
    bool tagged = false;
    float x = 0;  // from the line's start
    float width = 0;
    bool operator==(const TextRun&) const = default;
};

struct TextLine {
    std::vector<TextRun> runs;
    float x = 0;         // the line's start within the block (alignment)
    float baseline = 0;  // from the block's top
    float width = 0;
};

// A block of text set in lines. Its size includes the stroke (half a stroke round every side).
struct TextLayout {
    std::vector<TextLine> lines;
    float width = 0;
    float height = 0;
    float lineHeight = 0;
    platform::FontMetrics metrics;
};

// Splits text into runs by its colour tags; text outside any tag takes `base`. A closing tag with
// nothing open, or a tag that is not "<#rrggbb>", is kept as text; an unclosed tag runs to the end.
std::vector<TextRun> parseColourTags(std::string_view text, Rgb base);

// Sets text in lines: line feeds always break; with a wrap width, lines also break between words so
// that no line is wider than it, and a word wider than the whole width stands on a line of its own.
TextLayout layoutText(const platform::TextMeasurer& measurer, const TextStyle& style, std::string_view text);

// Decodes UTF-8, invalid bytes as U+FFFD.
std::u32string decodeUtf8(std::string_view text);

class Text final : public Node {
public:
    explicit Text(const platform::TextMeasurer& measurer, std::string text = {}, TextStyle style = {})
        : Node(NodeKind::Text), measurer_(&measurer), text_(std::move(text)), style_(std::move(style)) {}

    const std::string& text() const { return text_; }
    void setText(std::string text);
    const TextStyle& style() const { return style_; }
    void setStyle(TextStyle style);
    // Where the block's origin sits within it, 0..1 of its size.
    Point anchor() const { return anchor_; }
    void setAnchor(Point anchor);
    // Texture pixels per design px when the backend draws the text into a texture.
    float resolution() const { return resolution_; }
    void setResolution(float resolution);

    const TextLayout& layout() const;
    Size size() const;
    Rect contentBounds() const override;

private:
    const platform::TextMeasurer* measurer_;
    std::string text_;
    TextStyle style_;
    Point anchor_;
    float resolution_ = 2;
    mutable std::optional<TextLayout> layout_;
};

}  // namespace gfx
