// Pictures by name. A handle is valid from the moment it is asked for and keeps its logical size;
// its pixels arrive when its atlas page loads and leave when the page is unloaded, and everything
// drawing it simply shows it again once they are back, without being rebuilt.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "src/gfx/geometry.h"

namespace gfx {

// A texture of the drawing backend; 0 is no texture (nothing to draw).
using TextureId = std::uint32_t;

// What the art index says of a picture: its logical size (design px), the atlas page it is packed on
// and its rectangle there in page pixels, the page's resolution (page pixels per design px).
struct PictureEntry {
    Size size;
    int page = -1;
    Rect frame;
    float res = 1;
};

// The art index as the scene graph sees it (the renderer host's atlas implements it).
class PictureSource {
public:
    virtual ~PictureSource() = default;
    virtual std::optional<PictureEntry> picture(std::string_view name) const = 0;
};

class Picture {
public:
    Picture(std::string name, PictureEntry entry) : name_(std::move(name)), entry_(entry) {}

    const std::string& name() const { return name_; }
    Size size() const { return entry_.size; }
    int page() const { return entry_.page; }
    Rect frame() const { return entry_.frame; }
    float res() const { return entry_.res; }
    TextureId texture() const { return texture_; }
    bool loaded() const { return texture_ != 0; }

private:
    friend class PictureBook;
    std::string name_;
    PictureEntry entry_;
    TextureId texture_ = 0;
};

// A shared, never-null reference to a picture. The default handle is the empty picture: no name,
// no size, never any pixels.
class PictureHandle {
public:
    PictureHandle();
    explicit PictureHandle(std::shared_ptr<const Picture> picture);

    const Picture& operator*() const { return *picture_; }
    const Picture* operator->() const { return picture_.get(); }
    const std::string& name() const { return picture_->name(); }
    Size size() const { return picture_->size(); }
    bool loaded() const { return picture_->loaded(); }
    bool empty() const { return picture_->name().empty(); }
    bool operator==(const PictureHandle& other) const { return picture_ == other.picture_; }

private:
    std::shared_ptr<const Picture> picture_;
};

// Counts every change of pixels behind any picture, so cached drawings know to redraw.
std::uint64_t textureEpoch();
void noteTexturesChanged();

// The pictures handed out, by name, over an art index. The renderer host tells it when a page's
// texture arrives or goes, and adds the pictures it draws itself (the map's painted pictures), which
// are answered before the index.
class PictureBook {
public:
    explicit PictureBook(const PictureSource& source);

    // The picture of that name. A name the index does not know is a programming error:
    // std::invalid_argument "no picture "<name>" (pictures are symbol-<id>, ...)".
    PictureHandle get(std::string_view name);
    // The same without the error.
    std::optional<PictureHandle> find(std::string_view name);

    void pageLoaded(int page, TextureId texture);
    void pageUnloaded(int page);
    bool pageIsLoaded(int page) const;

    // A picture drawn by code, standing for the name from now on (its texture replaced if it exists).
    PictureHandle adopt(std::string_view name, Size size, TextureId texture, Rect frame);
    // Forgets a drawn picture: its handles keep their size and lose their pixels.
    void release(std::string_view name);

private:
    const PictureSource& source_;
    std::unordered_map<std::string, std::shared_ptr<Picture>> pictures_;
    std::unordered_map<std::string, std::shared_ptr<Picture>> drawn_;
    std::unordered_map<int, TextureId> pages_;
};

}  // namespace gfx
