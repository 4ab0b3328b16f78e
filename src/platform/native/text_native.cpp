// Natively text is measured with FreeType on the very font files the page serves (the @fontsource
// packages' files that shell/fonts.cmake copies under the page's fonts/), so a line that wraps in a
// test wraps the same way in the game. Each face is split by the packages into subsets (latin,
// latin-ext); a letter missing from the first is looked up in the next, as the browser does with the
// subsets' unicode ranges.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "src/platform/text.h"

namespace platform {

namespace {

// The faces the page ships: the title face, the body face in its normal and bold weights, and the
// wordmark's neon script.
struct Family {
    std::string_view name;     // as style sheets write it, compared without case
    std::string_view package;  // the @fontsource package and its files' prefix
    std::vector<int> weights;
};

const std::array<Family, 3> FAMILIES = {{
    {"bungee", "bungee", {400}},
    {"barlow semi condensed", "barlow-semi-condensed", {400, 700}},
    {"yellowtail", "yellowtail", {400}},
}};
// A font list naming none of the game's faces falls back to the body face, as the page's own
// fallback would be some other sans-serif.
constexpr std::size_t BODY_FAMILY = 1;

constexpr std::array<std::string_view, 2> SUBSETS = {"latin", "latin-ext"};

std::string lower(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '"' || s.front() == '\'')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '"' || s.back() == '\'')) s.remove_suffix(1);
    return s;
}

std::size_t familyOf(std::string_view list) {
    while (true) {
        auto comma = list.find(',');
        auto name = lower(trim(list.substr(0, comma)));
        for (std::size_t i = 0; i < FAMILIES.size(); ++i)
            if (FAMILIES[i].name == name) return i;
        if (comma == std::string_view::npos) return BODY_FAMILY;
        list.remove_prefix(comma + 1);
    }
}

// The weight the browser would pick among those available (the CSS font matching order).
int nearestWeight(const std::vector<int>& weights, int wanted) {
    if (std::find(weights.begin(), weights.end(), wanted) != weights.end()) return wanted;
    auto lighter = [&]() -> int {
        int best = -1;
        for (int w : weights) if (w < wanted && w > best) best = w;
        return best;
    };
    auto heavier = [&](int limit) -> int {
        int best = -1;
        for (int w : weights) if (w > wanted && w <= limit && (best < 0 || w < best)) best = w;
        return best;
    };
    int pick = -1;
    if (wanted >= 400 && wanted <= 500) {
        pick = heavier(500);
        if (pick < 0) pick = lighter();
        if (pick < 0) pick = heavier(1000);
    } else if (wanted < 400) {
        pick = lighter();
        if (pick < 0) pick = heavier(1000);
    } else {
        pick = heavier(1000);
        if (pick < 0) pick = lighter();
    }
    return pick < 0 ? weights.front() : pick;
}

char32_t nextCodePoint(std::string_view s, std::size_t& i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        ++i;
        return c;
    }
    int extra = (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xe ? 2 : (c >> 3) == 0x1e ? 3 : -1;
    if (extra < 0 || i + extra >= s.size()) {
        ++i;
        return 0xfffd;
    }
    char32_t cp = c & (0x3f >> extra);
    for (int k = 1; k <= extra; ++k) {
        auto n = static_cast<unsigned char>(s[i + k]);
        if ((n & 0xc0) != 0x80) {
            ++i;
            return 0xfffd;
        }
        cp = (cp << 6) | (n & 0x3f);
    }
    i += extra + 1;
    return cp;
}

struct GlyphInfo {
    int subset = 0;
    FT_UInt index = 0;
    float advance = 0;  // in ems
};

struct Face {
    std::vector<FT_Face> subsets;  // the first is always there
    float ascent = 0, descent = 0;  // in ems
    std::unordered_map<char32_t, GlyphInfo> glyphs;
};

class FreeTypeMeasurer final : public TextMeasurer {
public:
    explicit FreeTypeMeasurer(std::filesystem::path fontsource) : root_(std::move(fontsource)) {
        if (FT_Init_FreeType(&library_) != 0) throw std::runtime_error("text: FreeType could not start");
    }

    ~FreeTypeMeasurer() override {
        for (auto& [key, face] : faces_)
            for (auto f : face->subsets) FT_Done_Face(f);
        FT_Done_FreeType(library_);
    }

    float advance(const FontSpec& font, std::string_view text) const override {
        if (text.empty()) return 0;
        Face& face = faceFor(font);
        float ems = 0;
        std::size_t letters = 0;
        const GlyphInfo* previous = nullptr;
        for (std::size_t i = 0; i < text.size();) {
            const GlyphInfo& g = glyph(face, nextCodePoint(text, i));
            if (previous && previous->subset == g.subset) {
                FT_Face f = face.subsets[g.subset];
                FT_Vector kern{0, 0};
                if (FT_HAS_KERNING(f) && FT_Get_Kerning(f, previous->index, g.index, FT_KERNING_UNSCALED, &kern) == 0)
                    ems += static_cast<float>(kern.x) / static_cast<float>(f->units_per_EM);
            }
            ems += g.advance;
            previous = &g;
            ++letters;
        }
        return ems * font.size + font.letterSpacing * static_cast<float>(letters - 1);
    }

    FontMetrics metrics(const FontSpec& font) const override {
        Face& face = faceFor(font);
        FontMetrics m;
        m.ascent = face.ascent * font.size;
        m.descent = face.descent * font.size;
        m.lineHeight = m.ascent + m.descent;
        return m;
    }

private:
    Face& faceFor(const FontSpec& font) const {
        const Family& family = FAMILIES[familyOf(font.family)];
        int weight = nearestWeight(family.weights, font.weight);
        auto key = std::make_pair(&family - FAMILIES.data(), weight);
        if (auto it = faces_.find(key); it != faces_.end()) return *it->second;
        auto face = std::make_unique<Face>();
        for (std::size_t s = 0; s < SUBSETS.size(); ++s) {
            auto file = root_ / std::string(family.package) / "files" /
                        fmt::format("{}-{}-{}-normal.woff2", family.package, SUBSETS[s], weight);
            if (!std::filesystem::exists(file)) {
                if (s == 0)
                    throw std::runtime_error(fmt::format(
                        "text: font file {} is missing; install the npm packages (scripts/setup.sh)", file.string()));
                continue;
            }
            FT_Face f = nullptr;
            if (FT_New_Face(library_, file.c_str(), 0, &f) != 0)
                throw std::runtime_error(fmt::format("text: FreeType cannot read {}; is it a WOFF2 font?", file.string()));
            face->subsets.push_back(f);
        }
        FT_Face first = face->subsets.front();
        auto em = static_cast<float>(first->units_per_EM);
        face->ascent = static_cast<float>(first->ascender) / em;
        face->descent = static_cast<float>(-first->descender) / em;
        return *faces_.emplace(key, std::move(face)).first->second;
    }

    const GlyphInfo& glyph(Face& face, char32_t cp) const {
        if (auto it = face.glyphs.find(cp); it != face.glyphs.end()) return it->second;
        GlyphInfo info;
        for (std::size_t s = 0; s < face.subsets.size(); ++s) {
            if (FT_UInt index = FT_Get_Char_Index(face.subsets[s], cp); index != 0) {
                info.subset = static_cast<int>(s);
                info.index = index;
                break;
            }
        }
        // A letter no subset has draws as the face's missing-letter box, whose advance is glyph 0's.
        FT_Face f = face.subsets[info.subset];
        if (FT_Load_Glyph(f, info.index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0)
            info.advance = static_cast<float>(f->glyph->advance.x) / static_cast<float>(f->units_per_EM);
        return face.glyphs.emplace(cp, info).first->second;
    }

    std::filesystem::path root_;
    FT_Library library_ = nullptr;
    mutable std::map<std::pair<long, int>, std::unique_ptr<Face>> faces_;
};

}  // namespace

std::unique_ptr<TextMeasurer> openTextMeasurer() {
    return std::make_unique<FreeTypeMeasurer>(std::filesystem::path(SJ_FONTSOURCE));
}

}  // namespace platform
