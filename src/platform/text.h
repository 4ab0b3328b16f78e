// Text measuring: how wide a run of words is and how tall its lines are, in the game's real faces.
// In the page the browser measures (canvas text metrics); natively FreeType reads the same font files
// the page serves, so layout and line breaks computed in tests and tools match the game's.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace platform {

// A face as the style sheets name it: a family (or a font list such as "Bungee, Impact, sans-serif",
// of which the first face the game knows is used), a size in design px, a weight (400 normal, 700
// bold) and letter spacing in design px added between letters.
struct FontSpec {
    std::string family = "Barlow Semi Condensed";
    float size = 16;
    int weight = 400;
    float letterSpacing = 0;

    bool operator==(const FontSpec&) const = default;
};

// A font list as the browser's canvas reads it: each name unquoted and quoted again, generic families
// left bare, "sans-serif" for an empty list.
std::string cssFontList(std::string_view list);

// A face's vertical measure at a size: ascent above the baseline and descent below it (both
// positive), and the line height the face sets when none is given (ascent + descent).
struct FontMetrics {
    float ascent = 0;
    float descent = 0;
    float lineHeight = 0;
};

class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;

    // The advance width of a run of UTF-8 text on one line, letter spacing included between letters
    // (not after the last one); 0 for the empty string. Invalid UTF-8 bytes count as U+FFFD.
    virtual float advance(const FontSpec& font, std::string_view text) const = 0;

    virtual FontMetrics metrics(const FontSpec& font) const = 0;
};

// The measurer of this build: canvas text metrics in the page, FreeType over the @fontsource files
// natively. The faces are opened on first use; a missing font file is reported then by a
// std::runtime_error that names it.
std::unique_ptr<TextMeasurer> openTextMeasurer();

}  // namespace platform
