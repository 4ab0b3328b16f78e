/*
 * Keeps a text's content and style with a layout made on demand: changing words or style drops it,
 * while anchor and resolution leave it alone because they do not affect the line setting.
 */
#include "src/gfx/text.h"

namespace gfx {

void Text::setText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    layout_.reset();
    contentChanged();
}

void Text::setStyle(TextStyle style) {
    if (style == style_) return;
    style_ = std::move(style);
    layout_.reset();
    contentChanged();
}

void Text::setAnchor(Point anchor) {
    if (anchor == anchor_) return;
    anchor_ = anchor;
    contentChanged();
}

void Text::setResolution(float resolution) {
    if (resolution == resolution_) return;
    resolution_ = resolution;
    contentChanged();
}

// The returned reference holds until the next setText() or setStyle() that changes something.
const TextLayout& Text::layout() const {
    if (!layout_) layout_ = layoutText(*measurer_, style_, text_);
    return *layout_;
}

Size Text::size() const {
    const auto& l = layout();
    return {l.width, l.height};
}

Rect Text::contentBounds() const {
    Size s = size();
    return {-anchor_.x * s.width, -anchor_.y * s.height, s.width, s.height};
}

}  // namespace gfx
