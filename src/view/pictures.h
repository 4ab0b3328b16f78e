// Pictures by name over the art atlas: the chosen set of the atlas as the scene graph's picture
// source, and the one picture book the game asks (gfx::PictureBook). Handles are valid at once, keep
// their logical size, and take their pixels when their page loads (and lose them, staying usable,
// when it unloads).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "src/gfx/picture.h"
#include "src/view/art_atlas.h"

namespace view {

// The set the game draws with: among the sets of key >= 1, the nearest to max(1, art resolution), ties
// to the smaller key. Throws std::runtime_error "Art atlas has no resolution sets" or "Runtime atlas
// requires a 1x or higher set; repack the source art".
const AtlasSet& chooseArtSet(const ArtAtlas& atlas, double artResolution);

// "no picture "<name>" (pictures are symbol-<id>, ...)"
std::string noPictureMessage(std::string_view name);

inline constexpr std::string_view STREAK_PREFIX = "streak:";

// One set of the atlas as the scene graph's picture source: every frame by name, the streak frames
// under "streak:<picture>".
class AtlasPictures final : public gfx::PictureSource {
public:
    explicit AtlasPictures(const AtlasSet& set);
    std::optional<gfx::PictureEntry> picture(std::string_view name) const override;
    const AtlasSet& set() const { return set_; }

private:
    const AtlasSet& set_;
    std::unordered_map<std::string_view, const AtlasFrame*> frames_;
};

// The game's pictures: started once the renderer is up; before that every picture is the empty one
// (its name still checked against the atlas).
void startArt(const ArtAtlas& atlas, double artResolution);
void startArt();  // with the built atlas and the build's art resolution
void stopArt();
gfx::PictureBook* artBook();
const AtlasSet* artSet();

// A programming error (std::logic_error with the text of noPictureMessage) for a name outside the atlas.
gfx::PictureHandle getPicture(std::string_view name);
// The streak of a symbol picture, or the picture itself when it has none.
gfx::PictureHandle getStreak(std::string_view name);
gfx::Size pictureSize(std::string_view name);

}  // namespace view
