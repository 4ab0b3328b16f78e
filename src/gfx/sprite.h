// Pictures on the stage: a sprite draws a picture as one quad, a nine-slice stretches a plaque's
// middle and keeps its corners.
#pragma once

#include <array>
#include <optional>

#include "src/gfx/node.h"
#include "src/gfx/picture.h"

namespace gfx {

class Sprite final : public Node {
public:
    Sprite() : Node(NodeKind::Sprite) {}
    explicit Sprite(PictureHandle picture) : Node(NodeKind::Sprite), picture_(std::move(picture)) {}

    const PictureHandle& picture() const { return picture_; }
    void setPicture(PictureHandle picture);
    // The drawn size: the one set, or else the picture's logical size.
    Size size() const { return size_ ? *size_ : picture_.size(); }
    void setSize(std::optional<Size> size);
    // Where the picture's origin sits within it, 0..1 of its size (0.5, 0.5 centres it).
    Point anchor() const { return anchor_; }
    void setAnchor(Point anchor);
    // Places the quad on whole screen px, so pixel art and thin lines stay crisp.
    bool roundPixels() const { return roundPixels_; }
    void setRoundPixels(bool on);

    Rect contentBounds() const override;

private:
    PictureHandle picture_;
    std::optional<Size> size_;
    Point anchor_;
    bool roundPixels_ = false;
};

// One of the nine pieces: a rectangle of the picture (in its logical px) and where it is drawn (in
// the node's space).
struct NineSlicePatch {
    Rect source;
    Rect dest;
};

// The nine pieces of a picture of logical size `picture`, cut by `insets`, stretched over `target`.
// Corners keep their size; when the target is smaller than two corners, the corners shrink in
// proportion so they never overlap. Pieces with no area are left empty.
std::array<NineSlicePatch, 9> nineSlicePatches(Size picture, Insets insets, Size target);

class NineSlice final : public Node {
public:
    NineSlice() : Node(NodeKind::NineSlice) {}
    NineSlice(PictureHandle picture, Insets insets, Size size)
        : Node(NodeKind::NineSlice), picture_(std::move(picture)), insets_(insets), size_(size) {}

    const PictureHandle& picture() const { return picture_; }
    void setPicture(PictureHandle picture);
    Insets insets() const { return insets_; }
    void setInsets(Insets insets);
    Size size() const { return size_; }
    void setSize(Size size);

    std::array<NineSlicePatch, 9> patches() const { return nineSlicePatches(picture_.size(), insets_, size_); }
    Rect contentBounds() const override { return {0, 0, size_.width, size_.height}; }

private:
    PictureHandle picture_;
    Insets insets_;
    Size size_;
};

}  // namespace gfx
