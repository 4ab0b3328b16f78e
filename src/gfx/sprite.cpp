/*
 * Holds the changeable state of sprites and nine-slices, and the sums that cut a nine-slice. Each
 * setter returns early on an equal value, and otherwise stores it before calling contentChanged().
 * The patches are worked out from the current state on request, so there is no stored copy to
 * refresh.
 */
#include "src/gfx/sprite.h"

#include <algorithm>

namespace gfx {

void Sprite::setPicture(PictureHandle picture) {
    if (picture == picture_) return;
    picture_ = std::move(picture);
    contentChanged();
}

// An empty size goes back to following the picture's own size.
void Sprite::setSize(std::optional<Size> size) {
    if (size == size_) return;
    size_ = size;
    contentChanged();
}

void Sprite::setAnchor(Point anchor) {
    if (anchor == anchor_) return;
    anchor_ = anchor;
    contentChanged();
}

void Sprite::setRoundPixels(bool on) {
    if (on == roundPixels_) return;
    roundPixels_ = on;
    contentChanged();
}

Rect Sprite::contentBounds() const {
    Size s = size();
    // Anchor (0.5, 0.5) on a 96x96 picture gives {-48, -48, 96, 96}, so the origin falls in the
    // middle.
    return {-anchor_.x * s.width, -anchor_.y * s.height, s.width, s.height};
}

void NineSlice::setPicture(PictureHandle picture) {
    if (picture == picture_) return;
    picture_ = std::move(picture);
    contentChanged();
}

void NineSlice::setInsets(Insets insets) {
    if (insets == insets_) return;
    insets_ = insets;
    contentChanged();
}

void NineSlice::setSize(Size size) {
    if (size == size_) return;
    size_ = size;
    contentChanged();
}

namespace {

// Two edge widths that fit within a length: both shrink in proportion when they do not.
void fitEdges(float length, float& first, float& second) {
    first = std::max(0.0f, first);
    second = std::max(0.0f, second);
    float sum = first + second;
    if (sum > length && sum > 0) {
        // Edges 20 and 40 in a length of 30 give f = 0.5, so 10 and 20. A negative length gives 0.
        float f = std::max(0.0f, length) / sum;
        first *= f;
        second *= f;
    }
}

}  // namespace

std::array<NineSlicePatch, 9> nineSlicePatches(Size picture, Insets insets, Size target) {
    float sl = insets.left, sr = insets.right, st = insets.top, sb = insets.bottom;
    fitEdges(picture.width, sl, sr);
    fitEdges(picture.height, st, sb);
    // Target edges start from the fitted source edges, so corners are drawn at their own size
    // until the target is too small.
    float dl = sl, dr = sr, dt = st, db = sb;
    fitEdges(target.width, dl, dr);
    fitEdges(target.height, dt, db);

    const float sx[4] = {0, sl, picture.width - sr, picture.width};
    const float sy[4] = {0, st, picture.height - sb, picture.height};
    // The max keeps the cuts in rising order. Insets of 20 on a target 30 wide cut at 0, 15, 15,
    // 30.
    const float dx[4] = {0, dl, std::max(dl, target.width - dr), std::max(0.0f, target.width)};
    const float dy[4] = {0, dt, std::max(dt, target.height - db), std::max(0.0f, target.height)};

    std::array<NineSlicePatch, 9> out{};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            Rect source{sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row]};
            Rect dest{dx[col], dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row]};
            // A skipped piece keeps its empty slot, so an index still means the same row and
            // column.
            if (source.empty() || dest.empty()) continue;
            out[row * 3 + col] = {source, dest};
        }
    }
    return out;
}

}  // namespace gfx
