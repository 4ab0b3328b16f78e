// In the page the browser measures text: a 2D canvas context of its own, whose measureText knows the
// faces the page has loaded (the @font-face rules of the page's style), kerning included.
#include <emscripten/val.h>

#include <string>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "src/platform/text.h"

namespace platform {

namespace {

using emscripten::val;

std::size_t letterCount(std::string_view text) {
    std::size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xc0) != 0x80) ++n;
    return n;
}

class CanvasMeasurer final : public TextMeasurer {
public:
    float advance(const FontSpec& font, std::string_view text) const override {
        if (text.empty()) return 0;
        const std::string& css = use(font);
        std::string key = css;
        key += '\x1f';
        key.append(text);
        float width = 0;
        if (auto it = widths_.find(key); it != widths_.end()) {
            width = it->second;
        } else {
            width = context().call<val>("measureText", std::string(text))["width"].as<float>();
            // Words repeat endlessly across re-layouts; the memo is dropped wholesale when it grows large.
            // A width measured on the fallback face while the game's faces still load is not kept.
            if (widths_.size() > 8192) widths_.clear();
            if (faceLoaded(css)) widths_.emplace(std::move(key), width);
        }
        return width + font.letterSpacing * static_cast<float>(letterCount(text) - 1);
    }

    FontMetrics metrics(const FontSpec& font) const override {
        const std::string& css = use(font);
        if (auto it = metrics_.find(css); it != metrics_.end()) return it->second;
        val m = context().call<val>("measureText", std::string("Hg"));
        FontMetrics out;
        val ascent = m["fontBoundingBoxAscent"];
        if (!ascent.isUndefined()) {
            out.ascent = ascent.as<float>();
            out.descent = m["fontBoundingBoxDescent"].as<float>();
        } else if (!m["actualBoundingBoxAscent"].isUndefined()) {
            // Older engines know only the ink's extent; a tall capital and a descender stand in.
            val ink = context().call<val>("measureText", std::string("|\u00c9qg"));
            out.ascent = ink["actualBoundingBoxAscent"].as<float>();
            out.descent = ink["actualBoundingBoxDescent"].as<float>();
        } else {
            out.ascent = font.size * 0.8f;
            out.descent = font.size * 0.2f;
        }
        out.lineHeight = out.ascent + out.descent;
        // The faces may still be loading: a metric measured on the fallback face is not kept.
        if (faceLoaded(css)) metrics_.emplace(css, out);
        return out;
    }

private:
    val context() const {
        if (context_.isUndefined()) {
            val document = val::global("document");
            val canvas = document.call<val>("createElement", std::string("canvas"));
            context_ = canvas.call<val>("getContext", std::string("2d"));
        }
        return context_;
    }

    bool faceLoaded(const std::string& css) const {
        if (loaded_.count(css)) return true;
        val fonts = val::global("document")["fonts"];
        bool loaded = fonts.isUndefined() || fonts.isNull() || fonts.call<bool>("check", css);
        if (loaded) loaded_.insert(css);
        return loaded;
    }

    // Sets the context's font when it differs and returns its CSS text.
    const std::string& use(const FontSpec& font) const {
        if (!(font == lastFont_) || lastCss_.empty()) {
            lastFont_ = font;
            lastCss_ = fmt::format("{} {}px {}", font.weight, font.size, cssFontList(font.family));
        }
        if (lastCss_ != contextFont_) {
            context().set("font", lastCss_);
            contextFont_ = lastCss_;
        }
        return lastCss_;
    }

    mutable val context_ = val::undefined();
    mutable FontSpec lastFont_;
    mutable std::string lastCss_;
    mutable std::string contextFont_;
    mutable std::unordered_map<std::string, float> widths_;
    mutable std::unordered_map<std::string, FontMetrics> metrics_;
    mutable std::unordered_set<std::string> loaded_;
};

}  // namespace

std::unique_ptr<TextMeasurer> openTextMeasurer() { return std::make_unique<CanvasMeasurer>(); }

}  // namespace platform
