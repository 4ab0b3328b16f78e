/*
 * Does the arithmetic behind tints, box unions and affine transforms, with plain values in and out
 * and no shared state.
 */
#include "src/gfx/geometry.h"

#include <algorithm>
#include <cmath>

namespace gfx {

Rgb multiplyRgb(Rgb a, Rgb b) {
    if (a == WHITE) return b;
    if (b == WHITE) return a;
    auto channel = [&](int shift) {
        unsigned x = (a >> shift) & 0xff, y = (b >> shift) & 0xff;
        // Adding 127 rounds to the nearest step instead of down: 200 * 200 / 255 is 156.86 and
        // gives 157.
        return ((x * y + 127) / 255) << shift;
    };
    return channel(16) | channel(8) | channel(0);
}

Rect Rect::united(const Rect& other) const {
    if (other.empty()) return *this;
    if (empty()) return other;
    float l = std::min(x, other.x), t = std::min(y, other.y);
    float r = std::max(right(), other.right()), b = std::max(bottom(), other.bottom());
    return {l, t, r - l, b - t};
}

Matrix Matrix::rotation(float radians) {
    float c = std::cos(radians), s = std::sin(radians);
    return {c, s, -s, c, 0, 0};
}

std::optional<Matrix> Matrix::inverted() const {
    float det = a * d - b * c;
    // A NaN or infinite determinant also gives no inverse.
    if (det == 0 || !std::isfinite(det)) return std::nullopt;
    float id = 1 / det;
    return Matrix{d * id, -b * id, -c * id, a * id, (c * ty - d * tx) * id, (b * tx - a * ty) * id};
}

Rect Matrix::mapRect(const Rect& r) const {
    if (r.empty()) return {};
    // Rotation or a negative scale can make any corner the outermost, so all four are mapped. A
    // quarter turn takes a 10 x 4 box at the origin to x -4..0, y 0..10.
    Point p[4] = {apply({r.x, r.y}), apply({r.right(), r.y}), apply({r.x, r.bottom()}), apply({r.right(), r.bottom()})};
    float l = p[0].x, t = p[0].y, rr = p[0].x, bb = p[0].y;
    for (auto& q : p) {
        l = std::min(l, q.x);
        t = std::min(t, q.y);
        rr = std::max(rr, q.x);
        bb = std::max(bb, q.y);
    }
    return {l, t, rr - l, bb - t};
}

}  // namespace gfx
