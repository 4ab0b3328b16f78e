// Bitmap faces for figures that change every frame: a glyph sheet per face (family, size, weight,
// stroke and fade), drawn once by the browser's canvas and kept on the device. The renderer
// remembers the last faces it baked (storage "bitmap-faces") and bakes them again at start, so the
// first tally of a session draws no text.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "src/gfx/bitmap_text.h"
#include "src/platform/gl.h"
#include "src/platform/storage.h"
#include "src/platform/text.h"

namespace view {

inline constexpr std::size_t REMEMBERED_FACES = 48;
inline constexpr const char* FACES_KEY = "bitmap-faces";

class BitmapFaces {
public:
    BitmapFaces(platform::Gpu& gpu, const platform::TextMeasurer& measurer, platform::storage::Local* storage);

    // The face for a style (its colour ignored unless faded), baked on first use.
    std::shared_ptr<const gfx::BitmapFace> face(const gfx::TextStyle& style);
    // Bakes the faces remembered from earlier sessions.
    void bakeRemembered();
    // After a lost context every sheet is drawn again.
    void redrawAll();
    std::size_t size() const { return faces_.size(); }

private:
    void draw(gfx::BitmapFace& face);
    void remember(const gfx::TextStyle& style);

    platform::Gpu& gpu_;
    const platform::TextMeasurer& measurer_;
    platform::storage::Local* storage_;
    std::unordered_map<std::string, std::shared_ptr<gfx::BitmapFace>> faces_;
    std::vector<gfx::TextStyle> recent_;
};

// The letters every face holds: printable ASCII and the game's few signs.
std::u32string faceLetters();

}  // namespace view
