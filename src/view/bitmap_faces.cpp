/*
 * Keeps one baked glyph sheet per face, in memory by key, and a list of recent styles in storage.
 * A request is first stripped to what shapes the sheet, then looked up; a miss plans the sheet,
 * paints it, files it and saves the list. At start the saved list goes through that same path,
 * which also rebuilds the list in memory. Sheets are repainted in place, so faces already handed
 * out stay valid.
 */
#include "src/view/bitmap_faces.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "src/view/gpu_backend.h"

namespace view {

namespace {

nlohmann::json styleJson(const gfx::TextStyle& s) {
    nlohmann::json j{{"family", s.family}, {"size", s.size}, {"weight", s.weight}};
    // Colour comes first, then width, the order styleFrom reads back. The fill colour is saved
    // only with a fade, since faceStyle drops it from plain faces.
    if (s.strokeWidth > 0) j["stroke"] = {s.strokeColour, s.strokeWidth};
    if (s.fade) j["fade"] = {s.colour, *s.fade};
    return j;
}

std::optional<gfx::TextStyle> styleFrom(const nlohmann::json& j) {
    if (!j.is_object() || !j.contains("family") || !j["family"].is_string() || !j.contains("size") || !j["size"].is_number() ||
        !j.contains("weight") || !j["weight"].is_number_integer())
        return std::nullopt;
    gfx::TextStyle s;
    s.family = j["family"].get<std::string>();
    s.size = j["size"].get<float>();
    s.weight = j["weight"].get<int>();
    // Written as a negated range so that a NaN fails too; 0 and 512 are both refused.
    if (!(s.size > 0 && s.size < 512)) return std::nullopt;
    // A stroke or fade of the wrong shape is left out, and the rest of the style is still used.
    if (auto st = j.find("stroke"); st != j.end() && st->is_array() && st->size() == 2 && (*st)[0].is_number_unsigned() &&
                                    (*st)[1].is_number()) {
        s.strokeColour = (*st)[0].get<gfx::Rgb>() & 0xffffff;
        s.strokeWidth = (*st)[1].get<float>();
    }
    if (auto f = j.find("fade"); f != j.end() && f->is_array() && f->size() == 2 && (*f)[0].is_number_unsigned() &&
                                 (*f)[1].is_number_unsigned()) {
        s.colour = (*f)[0].get<gfx::Rgb>() & 0xffffff;
        s.fade = (*f)[1].get<gfx::Rgb>() & 0xffffff;
    }
    return s;
}

// A face's key ignores the colour of a plain face: it is drawn white and tinted.
gfx::TextStyle faceStyle(const gfx::TextStyle& style) {
    gfx::TextStyle s;
    s.family = style.family;
    s.size = style.size;
    s.weight = style.weight;
    s.strokeColour = style.strokeColour;
    s.strokeWidth = style.strokeWidth;
    s.letterSpacing = style.letterSpacing;
    if (style.fade) {
        s.colour = style.colour;
        s.fade = style.fade;
    }
    return s;
}

}  // namespace

std::u32string faceLetters() {
    std::u32string letters;
    // Stops before 0x7f, the delete control, which gives 95 characters from the space to the
    // tilde.
    for (char32_t c = 0x20; c < 0x7f; ++c) letters += c;
    letters += U"×→−%";
    return letters;
}

BitmapFaces::BitmapFaces(platform::Gpu& gpu, const platform::TextMeasurer& measurer, platform::storage::Local* storage)
    : gpu_(gpu), measurer_(measurer), storage_(storage) {}

std::shared_ptr<const gfx::BitmapFace> BitmapFaces::face(const gfx::TextStyle& wanted) {
    gfx::TextStyle style = faceStyle(wanted);
    std::string key = gfx::bitmapFaceKey(style);
    // A hit leaves the remembered list alone, so that list runs in the order of baking, not of
    // last use.
    if (auto it = faces_.find(key); it != faces_.end()) return it->second;
    auto face = std::make_shared<gfx::BitmapFace>(gfx::planBitmapFace(measurer_, style, faceLetters()));
    draw(*face);
    faces_.emplace(key, face);
    remember(style);
    return face;
}

void BitmapFaces::draw(gfx::BitmapFace& face) {
    // The handle is made once and kept on a redraw, so holders of the face see the new pixels
    // without asking again.
    if (!face.texture) face.texture = gpu_.createTexture();
    const gfx::TextStyle& s = face.style;
    const float stroke = std::max(0.0f, s.strokeWidth);
    platform::TextPaint p;
    p.width = std::max(1, static_cast<int>(face.sheet.width));
    p.height = std::max(1, static_cast<int>(face.sheet.height));
    p.scale = face.resolution;
    p.font = cssFont(s.family, s.size, s.weight);
    p.strokeColour = s.strokeColour;
    p.strokeWidth = s.strokeWidth;
    for (const gfx::BitmapGlyph& g : face.glyphs) {
        // The pen sits a pad and half a stroke into the cell, the baseline below the ascent.
        float x = g.frame.x / face.resolution - g.offset.x;
        // Frames are in sheet pixels and the pen in style units. With frame y 40, resolution 2,
        // offset -1, stroke 4 and ascent 15 the baseline is 20 + 1 + 2 + 15 = 38.
        float y = g.frame.y / face.resolution - g.offset.y + stroke / 2 + face.metrics.ascent;
        p.runs.push_back({gfx::utf8(g.code), x, y, s.fade ? s.colour : gfx::WHITE, false});
    }
    if (s.fade) {
        // Every letter fades over its own line.
        p.fade = true;
        p.fadePerRun = true;
        p.fadeColour = *s.fade;
        // Measured from each run's baseline: stroke 4 and ascent 15 start the fade at -17, and a
        // line height of 20 ends it at 3.
        p.fadeTop = -(stroke / 2 + face.metrics.ascent);
        p.fadeBottom = p.fadeTop + face.lineHeight;
    }
    gpu_.drawText(face.texture, p);
    gfx::noteTexturesChanged();
}

void BitmapFaces::remember(const gfx::TextStyle& style) {
    std::string key = gfx::bitmapFaceKey(style);
    // An earlier entry with the same key goes first, so a style is listed once, at the newest end;
    // past the limit the oldest drop off the front.
    recent_.erase(std::remove_if(recent_.begin(), recent_.end(), [&](const gfx::TextStyle& s) { return gfx::bitmapFaceKey(s) == key; }),
                  recent_.end());
    recent_.push_back(style);
    if (recent_.size() > REMEMBERED_FACES) recent_.erase(recent_.begin(), recent_.end() - REMEMBERED_FACES);
    if (!storage_) return;
    nlohmann::json list = nlohmann::json::array();
    for (const auto& s : recent_) list.push_back(styleJson(s));
    storage_->write(FACES_KEY, list.dump());
}

void BitmapFaces::bakeRemembered() {
    if (!storage_) return;
    auto text = storage_->read(FACES_KEY);
    if (!text) return;
    // Anything unreadable is stepped over: the memory only saves time.
    nlohmann::json list = nlohmann::json::parse(*text, nullptr, false);
    // With exceptions off, a failed parse gives a discarded value, which is no array and ends here
    // as well.
    if (!list.is_array()) return;
    for (const auto& j : list)
        if (auto style = styleFrom(j)) face(*style);
}

void BitmapFaces::redrawAll() {
    for (auto& [key, face] : faces_) draw(*face);
}

}  // namespace view
