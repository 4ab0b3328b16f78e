/*
 * Hands out shared pictures by name and keeps their textures in step with the atlas pages. A
 * handle and the book point at the same Picture object, so writing its texture here reaches every
 * handle already given out. Pictures from the index and pictures drawn by code live in separate
 * maps, and the drawn ones are looked up first. Each change of pixels also advances a global
 * counter that tells cached drawings to redraw.
 */
#include "src/gfx/picture.h"

#include <stdexcept>

#include <fmt/format.h>

namespace gfx {

namespace {

std::uint64_t epoch = 0;

// One shared instance, so all default handles compare equal; being a function static, it is built
// on first use.
const std::shared_ptr<const Picture>& emptyPicture() {
    static const auto empty = std::make_shared<const Picture>(std::string(), PictureEntry{});
    return empty;
}

}  // namespace

std::uint64_t textureEpoch() { return epoch; }
void noteTexturesChanged() { ++epoch; }

PictureHandle::PictureHandle() : picture_(emptyPicture()) {}
PictureHandle::PictureHandle(std::shared_ptr<const Picture> picture)
    : picture_(picture ? std::move(picture) : emptyPicture()) {}

PictureBook::PictureBook(const PictureSource& source) : source_(source) {}

std::optional<PictureHandle> PictureBook::find(std::string_view name) {
    std::string key(name);
    if (auto it = drawn_.find(key); it != drawn_.end()) return PictureHandle(it->second);
    if (auto it = pictures_.find(key); it != pictures_.end()) return PictureHandle(it->second);
    auto entry = source_.picture(name);
    if (!entry) return std::nullopt;
    // Held as non-const so that pageLoaded and pageUnloaded can change the texture later; handles
    // see it as const.
    auto picture = std::make_shared<Picture>(key, *entry);
    if (auto page = pages_.find(entry->page); page != pages_.end()) picture->texture_ = page->second;
    pictures_.emplace(std::move(key), picture);
    return PictureHandle(std::move(picture));
}

PictureHandle PictureBook::get(std::string_view name) {
    if (auto handle = find(name)) return *handle;
    throw std::invalid_argument(fmt::format(
        "no picture \"{}\" (pictures are symbol-<id>, charm-<id>, outlaw-<id>, townsfolk-<id>, place-<id>, "
        "building-<name>, scenery-<name>, folk-<name>, medal-<suit>, tile-<part>, card-<part> and ui-<name>)",
        name));
}

void PictureBook::pageLoaded(int page, TextureId texture) {
    // Remembered even if no picture of the page was asked for yet: find() reads it to give later
    // pictures their texture at once.
    pages_[page] = texture;
    for (auto& [name, picture] : pictures_)
        if (picture->page() == page) picture->texture_ = texture;
    noteTexturesChanged();
}

void PictureBook::pageUnloaded(int page) {
    pages_.erase(page);
    for (auto& [name, picture] : pictures_)
        if (picture->page() == page) picture->texture_ = 0;
    noteTexturesChanged();
}

bool PictureBook::pageIsLoaded(int page) const { return pages_.count(page) > 0; }

PictureHandle PictureBook::adopt(std::string_view name, Size size, TextureId texture, Rect frame) {
    std::string key(name);
    auto& slot = drawn_[key];
    PictureEntry entry{size, -1, frame, 1};
    // With the same size and frame the object is reused, so handles already held show the new
    // texture.
    if (!slot || slot->size() != size || slot->frame() != frame) {
        // A new size is a new picture: handles to the old one keep the size they were laid out with.
        slot = std::make_shared<Picture>(key, entry);
    }
    slot->texture_ = texture;
    noteTexturesChanged();
    return PictureHandle(slot);
}

void PictureBook::release(std::string_view name) {
    auto it = drawn_.find(std::string(name));
    if (it == drawn_.end()) return;
    // Cleared before the erase, because handles may keep the object alive after the book forgets
    // it.
    it->second->texture_ = 0;
    drawn_.erase(it);
    noteTexturesChanged();
}

}  // namespace gfx
