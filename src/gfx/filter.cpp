/*
 * Builds colour matrices and filter records, and works out how far a filter draws beyond its
 * shape. Sepia and grayscale pass a full-strength target to mix(), which blends it with the
 * identity; applyColourMatrix() then turns a matrix and one colour into the resulting channels.
 * The factory functions set the fields that belong to their kind and leave the rest at their
 * defaults, and padding() later switches on that kind.
 */
#include "src/gfx/filter.h"

#include <algorithm>
#include <cmath>

namespace gfx {

namespace {

// Moves each entry from the identity towards the target, with amounts outside 0..1 clamped. Sepia
// at 0.5 starts with 1 + (0.393 - 1) * 0.5 = 0.6965.
ColourMatrix mix(const ColourMatrix& target, float amount) {
    amount = std::clamp(amount, 0.0f, 1.0f);
    ColourMatrix id = identityMatrix(), out{};
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = id[i] + (target[i] - id[i]) * amount;
    return out;
}

}  // namespace

ColourMatrix identityMatrix() {
    return {1, 0, 0, 0, 0,  //
            0, 1, 0, 0, 0,  //
            0, 0, 1, 0, 0,  //
            0, 0, 0, 1, 0};
}

ColourMatrix silhouetteMatrix(Rgb colour) {
    // Unpacks the channels to 0..1, so 0xff8000 gives r = 1, g = 0.502 and b = 0. They become
    // offsets beside zero weights, which drops the incoming colour.
    float r = ((colour >> 16) & 0xff) / 255.0f, g = ((colour >> 8) & 0xff) / 255.0f, b = (colour & 0xff) / 255.0f;
    return {0, 0, 0, 0, r,  //
            0, 0, 0, 0, g,  //
            0, 0, 0, 0, b,  //
            0, 0, 0, 1, 0};
}

ColourMatrix sepiaMatrix(float amount) {
    return mix({0.393f, 0.769f, 0.189f, 0, 0,  //
                0.349f, 0.686f, 0.168f, 0, 0,  //
                0.272f, 0.534f, 0.131f, 0, 0,  //
                0, 0, 0, 1, 0},
               amount);
}

ColourMatrix grayscaleMatrix(float amount) {
    // Luminance weights of the screen's primaries (Rec. 709), so yellows stay light and blues dark.
    constexpr float R = 0.2126f, G = 0.7152f, B = 0.0722f;
    return mix({R, G, B, 0, 0,  //
                R, G, B, 0, 0,  //
                R, G, B, 0, 0,  //
                0, 0, 0, 1, 0},
               amount);
}

std::array<float, 4> applyColourMatrix(const ColourMatrix& m, std::array<float, 4> c) {
    std::array<float, 4> out{};
    for (int row = 0; row < 4; ++row) {
        const float* r = &m[row * 5];
        // Reads from c and writes to out, so a finished row does not feed the rows after it.
        out[row] = std::clamp(r[0] * c[0] + r[1] * c[1] + r[2] * c[2] + r[3] * c[3] + r[4], 0.0f, 1.0f);
    }
    return out;
}

Filter Filter::blur(float strength, int quality) {
    Filter f;
    f.kind = FilterKind::Blur;
    f.strength = strength;
    f.quality = quality;
    return f;
}

Filter Filter::glow(Rgb colour, float reach, float outer, float inner, float alpha) {
    Filter f;
    f.kind = FilterKind::Glow;
    f.colour = colour;
    f.strength = reach;
    f.outer = outer;
    f.inner = inner;
    f.alpha = alpha;
    return f;
}

Filter Filter::dropShadow(Rgb colour, float alpha, float blur, Point offset) {
    Filter f;
    f.kind = FilterKind::DropShadow;
    f.colour = colour;
    f.alpha = alpha;
    f.strength = blur;
    f.offset = offset;
    return f;
}

Filter Filter::colourMatrix(const ColourMatrix& matrix) {
    Filter f;
    f.kind = FilterKind::ColourMatrix;
    f.matrix = matrix;
    return f;
}

Filter Filter::inkOutline(Rgb colour, float threshold) {
    Filter f;
    f.kind = FilterKind::InkOutline;
    f.colour = colour;
    f.threshold = threshold;
    return f;
}

float Filter::padding() const {
    switch (kind) {
        case FilterKind::Blur: return std::ceil(std::max(0.0f, strength) * 1.5f);
        case FilterKind::Glow: return std::ceil(std::max(0.0f, strength));
        case FilterKind::DropShadow:
            // The blurred copy moves as a whole, so its spread and the larger shift add up, and
            // one number serves all sides. Blur 4 with offset (3, -6) gives ceil(6 + 6) = 12.
            return std::ceil(std::max(0.0f, strength) * 1.5f + std::max(std::abs(offset.x), std::abs(offset.y)));
        case FilterKind::ColourMatrix: return 0;
        // The edge is found within two texels of the shape.
        case FilterKind::InkOutline: return 2;
    }
    return 0;
}

}  // namespace gfx
