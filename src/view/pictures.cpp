/*
 * Picks one resolution set of the art atlas, indexes its frames by name and hands out picture
 * handles through one book shared by the whole program. Until startArt has run, and again after
 * stopArt, lookups give an empty handle but still reject unknown names. Name lookups start at
 * getPicture, so a bad name throws the same error wherever it enters.
 */
#include "src/view/pictures.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <fmt/format.h>

namespace view {

namespace {

// std::stod throws on a key that does not begin with a number.
double keyValue(std::string_view key) { return std::stod(std::string(key)); }

bool isStreak(std::string_view name) { return name.substr(0, STREAK_PREFIX.size()) == STREAK_PREFIX; }

// The book is built on the source, so it is declared second: members are destroyed in reverse
// order, and the book goes first.
struct Art {
    std::unique_ptr<AtlasPictures> source;
    std::unique_ptr<gfx::PictureBook> book;
};

Art& art() {
    static Art a;
    return a;
}

// Before the art starts the names are still checked, against the built atlas.
void checkName(std::string_view name) {
    // The binary search relies on the atlas names being sorted.
    const ArtAtlas& atlas = builtAtlas();
    if (isStreak(name) || !std::binary_search(atlas.names.begin(), atlas.names.end(), name))
        throw std::logic_error(noPictureMessage(name));
}

}  // namespace

std::string noPictureMessage(std::string_view name) {
    return fmt::format(
        "no picture \"{}\" (pictures are symbol-<id>, charm-<id>, outlaw-<id>, townsfolk-<id>, place-<id>, "
        "building-<name>, scenery-<name>, folk-<name>, medal-<suit>, tile-<part>, card-<part> and ui-<name>)",
        name);
}

const AtlasSet& chooseArtSet(const ArtAtlas& atlas, double artResolution) {
    if (atlas.sets.empty()) throw std::runtime_error("Art atlas has no resolution sets");
    double want = std::max(1.0, artResolution);
    const AtlasSet* best = nullptr;
    double bestGap = 0;
    for (const AtlasSet& s : atlas.sets) {
        double key = keyValue(s.key);
        // An atlas holding only 0.5 leaves best null and ends in the throw below.
        if (key < 1) continue;
        // With keys 1 and 3 and a wish of 2 both gaps are 1, and the tie gives 1 whichever comes
        // first.
        double gap = std::fabs(key - want);
        // Ties go to the smaller key.
        if (!best || gap < bestGap || (gap == bestGap && key < keyValue(best->key))) {
            best = &s;
            bestGap = gap;
        }
    }
    if (!best) throw std::runtime_error("Runtime atlas requires a 1x or higher set; repack the source art");
    return *best;
}

// The index holds views and pointers into the set, so the set must outlive this object. Checking
// each page number here lets picture() index the pages without a check.
AtlasPictures::AtlasPictures(const AtlasSet& set) : set_(set) {
    for (const AtlasFrame& f : set_.frames) {
        if (f.page < 0 || static_cast<std::size_t>(f.page) >= set_.pages.size())
            throw std::logic_error(fmt::format("AtlasPictures: frame \"{}\" names page {} of {}; rebuild the art (scripts/build.sh all)",
                                               f.name, f.page, set_.pages.size()));
        frames_[f.name] = &f;
    }
}

std::optional<gfx::PictureEntry> AtlasPictures::picture(std::string_view name) const {
    auto it = frames_.find(name);
    if (it == frames_.end()) return std::nullopt;
    const AtlasFrame& f = *it->second;
    const AtlasPage& page = set_.pages[f.page];
    const float res = static_cast<float>(page.res);
    gfx::PictureEntry entry;
    // Logical size is pixels over the page's own res: 320 px at res 5 is 64 wide.
    entry.size = {f.w / res, f.h / res};
    entry.page = f.page;
    entry.frame = {static_cast<float>(f.x), static_cast<float>(f.y), static_cast<float>(f.w), static_cast<float>(f.h)};
    entry.res = res;
    return entry;
}

void startArt(const ArtAtlas& atlas, double artResolution) {
    Art& a = art();
    // The old book goes before the source it was built on is replaced.
    a.book.reset();
    a.source = std::make_unique<AtlasPictures>(chooseArtSet(atlas, artResolution));
    a.book = std::make_unique<gfx::PictureBook>(*a.source);
}
void startArt() { startArt(builtAtlas(), builtArtResolution()); }
void stopArt() {
    art().book.reset();
    art().source.reset();
}
gfx::PictureBook* artBook() { return art().book.get(); }
const AtlasSet* artSet() { return art().source ? &art().source->set() : nullptr; }

gfx::PictureHandle getPicture(std::string_view name) {
    // Streak frames are asked for through getStreak only.
    if (isStreak(name)) throw std::logic_error(noPictureMessage(name));
    if (gfx::PictureBook* b = artBook()) {
        if (auto handle = b->find(name)) return *handle;
        throw std::logic_error(noPictureMessage(name));
    }
    checkName(name);
    return {};
}

gfx::PictureHandle getStreak(std::string_view name) {
    // Throws for an unknown name, so below only a missing streak is left to fall back.
    gfx::PictureHandle still = getPicture(name);
    if (gfx::PictureBook* b = artBook()) {
        if (auto streak = b->find(std::string(STREAK_PREFIX) + std::string(name))) return *streak;
    }
    return still;
}

gfx::Size pictureSize(std::string_view name) { return getPicture(name).size(); }

double builtArtResolution() { return SJ_ART_RES; }

}  // namespace view
