// Filters as data: what a branch's pixels go through before they reach the screen. The backend
// realises them (shaders in the page); the scene graph only carries them in order and says how far
// past a branch's bounds they reach.
#pragma once

#include <array>
#include <cstdint>

#include "src/gfx/geometry.h"

namespace gfx {

// A colour matrix in rows of five (red, green, blue, alpha, offset), offsets in 0..1, applied to
// straight (not premultiplied) colour.
using ColourMatrix = std::array<float, 20>;

ColourMatrix identityMatrix();
// Every pixel the colour, keeping its alpha: a silhouette.
ColourMatrix silhouetteMatrix(Rgb colour);
// Old-photograph brown, `amount` 0..1 of the way from the picture itself.
ColourMatrix sepiaMatrix(float amount);
// Loss of colour, `amount` 0..1 (1 is full desaturation).
ColourMatrix grayscaleMatrix(float amount);
// Applies a colour matrix to a straight colour with alpha (channels 0..1), clamped: the reference the
// backends' shaders follow.
std::array<float, 4> applyColourMatrix(const ColourMatrix& m, std::array<float, 4> rgba);

enum class FilterKind : std::uint8_t {
    Blur,          // strength: blur radius in px; quality: passes
    Glow,          // colour, alpha; strength: reach in px; outer and inner strengths
    DropShadow,    // colour, alpha; strength: blur in px; offset
    ColourMatrix,  // matrix
    InkOutline,    // colour; threshold: keeps only the shape's edge where alpha is at least this
};

struct Filter {
    FilterKind kind = FilterKind::Blur;
    float strength = 0;
    int quality = 1;
    Rgb colour = 0;
    float alpha = 1;
    Point offset;
    float outer = 1;
    float inner = 0;
    float threshold = 0.3f;
    ColourMatrix matrix = identityMatrix();

    static Filter blur(float strength, int quality = 2);
    static Filter glow(Rgb colour, float reach, float outer = 1, float inner = 0, float alpha = 1);
    static Filter dropShadow(Rgb colour, float alpha, float blur, Point offset);
    static Filter colourMatrix(const ColourMatrix& matrix);
    static Filter inkOutline(Rgb colour, float threshold = 0.3f);

    // How far past the branch's bounds the filter draws, in px.
    float padding() const;
    bool operator==(const Filter&) const = default;
};

}  // namespace gfx
