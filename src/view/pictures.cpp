#include "src/view/pictures.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace sj::view {

namespace {

constexpr std::string_view STREAK_PREFIX = "streak:";

const PictureSlot EMPTY_SLOT{};

double keyValue(std::string_view key) { return std::stod(std::string(key)); }

}  // namespace

std::string noPictureMessage(std::string_view name) {
    return "no picture \"" + std::string(name) +
           "\" (pictures are symbol-<id>, charm-<id>, outlaw-<id>, townsfolk-<id>, place-<id>, building-<name>, "
           "scenery-<name>, folk-<name>, medal-<suit>, tile-<part>, card-<part> and ui-<name>)";
}

const AtlasSet& chooseArtSet(const ArtAtlas& atlas, double artResolution) {
    if (atlas.sets.empty()) throw std::runtime_error("Art atlas has no resolution sets");
    double want = std::max(1.0, artResolution);
    const AtlasSet* best = nullptr;
    double bestGap = 0;
    for (const AtlasSet& s : atlas.sets) {
        double key = keyValue(s.key);
        if (key < 1) continue;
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

PictureBook::PictureBook(const ArtAtlas& atlas, double artResolution) : set_(&chooseArtSet(atlas, artResolution)) {
    for (const AtlasFrame& f : set_->frames) {
        if (f.page < 0 || static_cast<size_t>(f.page) >= set_->pages.size())
            throw std::logic_error("PictureBook: frame \"" + std::string(f.name) + "\" names page " + std::to_string(f.page) +
                                   " of " + std::to_string(set_->pages.size()) + "; rebuild the art (scripts/build.sh all)");
        const AtlasPage& page = set_->pages[f.page];
        PictureSlot& slot = slots_.emplace_back();
        slot.name = f.name;
        slot.page = f.page;
        slot.x = f.x;
        slot.y = f.y;
        slot.w = f.w;
        slot.h = f.h;
        slot.res = page.res;
        slot.size = PictureSize{f.w / page.res, f.h / page.res};
        byName_[slot.name] = &slot;
    }
}

bool PictureBook::has(std::string_view name) const { return byName_.count(name) != 0; }

Picture PictureBook::get(std::string_view name) const {
    auto it = byName_.find(name);
    if (it == byName_.end() || name.substr(0, STREAK_PREFIX.size()) == STREAK_PREFIX) throw std::logic_error(noPictureMessage(name));
    return Picture(it->second);
}

Picture PictureBook::streak(std::string_view name) const {
    Picture still = get(name);
    auto it = byName_.find(std::string(STREAK_PREFIX) + std::string(name));
    return it == byName_.end() ? still : Picture(it->second);
}

PictureSize PictureBook::size(std::string_view name) const { return get(name).size(); }

void PictureBook::pageLoaded(int page, const void* texture) {
    for (PictureSlot& s : slots_)
        if (s.page == page) s.texture = texture;
}

void PictureBook::pageUnloaded(int page) { pageLoaded(page, nullptr); }

namespace {

std::unique_ptr<PictureBook>& book() {
    static std::unique_ptr<PictureBook> b;
    return b;
}

// Before the art starts the names are still checked, against the built atlas.
void checkName(std::string_view name) {
    const ArtAtlas& atlas = builtAtlas();
    if (!std::binary_search(atlas.names.begin(), atlas.names.end(), name)) throw std::logic_error(noPictureMessage(name));
}

}  // namespace

void startArt(const ArtAtlas& atlas, double artResolution) { book() = std::make_unique<PictureBook>(atlas, artResolution); }
void startArt() { startArt(builtAtlas(), builtArtResolution()); }
void stopArt() { book().reset(); }
PictureBook* artBook() { return book().get(); }

Picture getPicture(std::string_view name) {
    if (PictureBook* b = book().get()) return b->get(name);
    checkName(name);
    return Picture(&EMPTY_SLOT);
}

Picture getStreak(std::string_view name) {
    if (PictureBook* b = book().get()) return b->streak(name);
    checkName(name);
    return Picture(&EMPTY_SLOT);
}

PictureSize pictureSize(std::string_view name) { return getPicture(name).size(); }

double builtArtResolution() { return SJ_ART_RES; }

}  // namespace sj::view
