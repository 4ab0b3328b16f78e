// Test helpers: a measurer with round numbers, so layouts can be worked out by hand, and a small
// art index.
#pragma once

#include <map>
#include <string>

#include "src/gfx/gfx.h"

namespace gfx::testing {

// Every letter is half the size wide; the ascent is 0.8 of the size and the descent 0.2.
class FixedMeasurer final : public platform::TextMeasurer {
public:
    float advance(const platform::FontSpec& font, std::string_view text) const override {
        auto letters = decodeUtf8(text).size();
        if (letters == 0) return 0;
        return static_cast<float>(letters) * font.size * 0.5f + font.letterSpacing * static_cast<float>(letters - 1);
    }
    platform::FontMetrics metrics(const platform::FontSpec& font) const override {
        return {font.size * 0.8f, font.size * 0.2f, font.size};
    }
};

class FixedArt final : public PictureSource {
public:
    std::map<std::string, PictureEntry, std::less<>> entries{
        {"symbol-bell", {{96, 96}, 0, {0, 0, 192, 192}, 2}},
        {"symbol-horseshoe", {{96, 96}, 0, {192, 0, 192, 192}, 2}},
        {"ui-hud-brass", {{40, 40}, 1, {0, 0, 200, 200}, 5}},
        {"streak:symbol-bell", {{96, 153.5f}, 0, {0, 192, 192, 307}, 2}},
    };
    std::optional<PictureEntry> picture(std::string_view name) const override {
        auto it = entries.find(name);
        if (it == entries.end()) return std::nullopt;
        return it->second;
    }
};

}  // namespace gfx::testing
