// Points, sizes, boxes and 2D affine transforms of the scene graph. Units are those of the space the
// value lives in: design px inside a layer, screen px at the stage's root.
#pragma once

#include <cstdint>
#include <optional>

namespace gfx {

// A colour as it travels through the game: 0xRRGGBB.
using Rgb = std::uint32_t;
inline constexpr Rgb WHITE = 0xffffff;

// Multiplies two colours channel by channel, as a tint over a tint does.
Rgb multiplyRgb(Rgb a, Rgb b);

struct Point {
    float x = 0;
    float y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    float width = 0;
    float height = 0;
    bool operator==(const Size&) const = default;
};

// An axis-aligned box. A box with no area is empty and joins nothing.
struct Rect {
    float x = 0;
    float y = 0;
    float w = 0;
    float h = 0;

    float right() const { return x + w; }
    float bottom() const { return y + h; }
    bool empty() const { return !(w > 0 && h > 0); }
    // Edges count as inside, so a 1 px line of taps along a box's border is not lost.
    bool contains(Point p) const { return p.x >= x && p.y >= y && p.x <= x + w && p.y <= y + h; }
    Rect united(const Rect& other) const;
    Rect grown(float by) const { return {x - by, y - by, w + 2 * by, h + 2 * by}; }
    bool operator==(const Rect&) const = default;
};

// Insets in the CSS order, as plaques and bleeds are written.
struct Insets {
    float top = 0;
    float right = 0;
    float bottom = 0;
    float left = 0;
    bool operator==(const Insets&) const = default;
};

// x' = a x + c y + tx, y' = b x + d y + ty.
struct Matrix {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static Matrix translation(float x, float y) { return {1, 0, 0, 1, x, y}; }
    static Matrix scaling(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
    static Matrix rotation(float radians);

    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // The matrix that undoes this one; none when it flattens space (a scale of 0).
    std::optional<Matrix> inverted() const;
    // The box that holds the transformed corners of r.
    Rect mapRect(const Rect& r) const;
    bool isIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1 && tx == 0 && ty == 0; }

    // (m * n).apply(p) == m.apply(n.apply(p)): n acts first.
    Matrix operator*(const Matrix& n) const {
        return {a * n.a + c * n.b, b * n.a + d * n.b, a * n.c + c * n.d, b * n.c + d * n.d,
                a * n.tx + c * n.ty + tx, b * n.tx + d * n.ty + ty};
    }
    bool operator==(const Matrix&) const = default;
};

}  // namespace gfx
