// Pictures by name: handles onto the art atlas that are valid at once, keep their logical size, and
// take their pixels when their page loads (and lose them, staying usable, when it unloads).
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "src/view/art_atlas.h"

namespace sj::view {

struct PictureSize {
    double w = 0;  // design px
    double h = 0;

    friend bool operator==(const PictureSize&, const PictureSize&) = default;
};

// What a handle points at. The slot never moves; the renderer reads `texture` every time it draws, so
// a picture shows up as soon as its page arrives without the view being rebuilt.
struct PictureSlot {
    std::string_view name;
    PictureSize size;
    int page = -1;                  // the page of the chosen set; -1 for the empty picture
    int x = 0, y = 0, w = 0, h = 0;  // the frame, in page pixels
    double res = 1;                 // the page's pixels per design px
    const void* texture = nullptr;  // the page's texture while it is loaded; null is the empty texture
};

class Picture {
public:
    Picture() = default;
    explicit Picture(const PictureSlot* slot) : slot_(slot) {}

    bool empty() const { return slot_ == nullptr || slot_->texture == nullptr; }
    PictureSize size() const { return slot_ ? slot_->size : PictureSize{}; }
    std::string_view name() const { return slot_ ? slot_->name : std::string_view{}; }
    const PictureSlot* slot() const { return slot_; }

private:
    const PictureSlot* slot_ = nullptr;
};

// The chosen set of the atlas with one slot per frame.
class PictureBook {
public:
    // Chooses the set for the art resolution (see chooseArtSet) and makes every frame's slot.
    PictureBook(const ArtAtlas& atlas, double artResolution);

    // A programming error (std::logic_error with the text of noPictureMessage) for a name outside the atlas.
    Picture get(std::string_view name) const;
    // The streak of a symbol picture, or the picture itself when it has none.
    Picture streak(std::string_view name) const;
    PictureSize size(std::string_view name) const;
    bool has(std::string_view name) const;

    const AtlasSet& set() const { return *set_; }
    // Points every picture of the page at its texture; unloading points them back at the empty texture.
    void pageLoaded(int page, const void* texture);
    void pageUnloaded(int page);

private:
    const AtlasSet* set_;
    std::deque<PictureSlot> slots_;
    std::unordered_map<std::string_view, PictureSlot*> byName_;
};

// The set the game draws with: among the sets of key >= 1, the nearest to max(1, art resolution), ties
// to the smaller key. Throws std::runtime_error "Art atlas has no resolution sets" or "Runtime atlas
// requires a 1x or higher set; repack the source art".
const AtlasSet& chooseArtSet(const ArtAtlas& atlas, double artResolution);

// "no picture "<name>" (pictures are symbol-<id>, ...)"
std::string noPictureMessage(std::string_view name);

// The game's pictures: started once the renderer is up; before that every picture is the empty one.
void startArt(const ArtAtlas& atlas, double artResolution);
void startArt();  // with the built atlas and the build's art resolution
void stopArt();
PictureBook* artBook();

Picture getPicture(std::string_view name);
Picture getStreak(std::string_view name);
PictureSize pictureSize(std::string_view name);

}  // namespace sj::view
