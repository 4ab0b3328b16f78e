/*
 * Builds vector drawings: path calls append steps to a pending path, and a fill or stroke copies
 * that path, with its box, into the list of shapes. The pending path outlives a fill so that a
 * stroke can use it too; the next step or clear() empties it. Bounds and hit tests read the stored
 * boxes, so a path neither filled nor stroked counts for nothing. Version numbers are settled only
 * when asked for, by comparing the shapes with those last numbered.
 */
#include "src/gfx/graphics.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace gfx {

namespace {

constexpr float PI = 3.14159265358979f;

// Shared by all drawings, and atomic so that drawings made on different threads cannot get the
// same number.
std::atomic<std::uint64_t> lastVersion{0};
std::uint64_t nextVersion() { return ++lastVersion; }

// Starts inside out (left at +infinity, right at -infinity), so the first point sets all four
// sides and any() is false until then.
struct Extent {
    float l = std::numeric_limits<float>::infinity(), t = l, r = -l, b = -l;
    void add(float x, float y) {
        l = std::min(l, x);
        t = std::min(t, y);
        r = std::max(r, x);
        b = std::max(b, y);
    }
    bool any() const { return l <= r; }
};

// Curves count by their control points, which enclose them, so the box may be too large but not
// too small: from (0, 0) by (50, 100) to (100, 0) it is 100 high, though the curve reaches only
// 50.
Rect pathBounds(const std::vector<PathStep>& path, float grow) {
    Extent e;
    for (const auto& s : path) {
        const float* v = s.v;
        switch (s.op) {
            case PathOp::MoveTo:
            case PathOp::LineTo: e.add(v[0], v[1]); break;
            case PathOp::QuadTo: e.add(v[0], v[1]); e.add(v[2], v[3]); break;
            case PathOp::CubicTo: e.add(v[0], v[1]); e.add(v[2], v[3]); e.add(v[4], v[5]); break;
            case PathOp::Close: break;
            case PathOp::Rect:
            case PathOp::RoundRect: e.add(v[0], v[1]); e.add(v[0] + v[2], v[1] + v[3]); break;
            case PathOp::Ellipse: e.add(v[0] - v[2], v[1] - v[3]); e.add(v[0] + v[2], v[1] + v[3]); break;
        }
    }
    // A path of Close steps alone has no points; without this the infinities would reach the box.
    if (!e.any()) return {};
    return {e.l - grow, e.t - grow, e.r - e.l + 2 * grow, e.b - e.t + 2 * grow};
}

}  // namespace

Graphics::Graphics() : Node(NodeKind::Graphics), version_(nextVersion()) {}

std::uint64_t Graphics::version() const {
    if (changed_) {
        changed_ = false;
        if (shapes_ != versioned_) {
            versioned_ = shapes_;
            version_ = nextVersion();
        }
    }
    return version_;
}

bool PathStep::operator==(const PathStep& o) const { return op == o.op && std::equal(v, v + 6, o.v); }

void Graphics::step(PathOp op, std::initializer_list<float> values) {
    if (pathUsed_) {
        path_.clear();
        pathUsed_ = false;
    }
    PathStep s;
    s.op = op;
    std::copy(values.begin(), values.end(), s.v);
    path_.push_back(s);
}

Graphics& Graphics::moveTo(float x, float y) { step(PathOp::MoveTo, {x, y}); return *this; }
Graphics& Graphics::lineTo(float x, float y) { step(PathOp::LineTo, {x, y}); return *this; }
Graphics& Graphics::quadTo(float cx, float cy, float x, float y) { step(PathOp::QuadTo, {cx, cy, x, y}); return *this; }
Graphics& Graphics::bezierTo(float c1x, float c1y, float c2x, float c2y, float x, float y) {
    step(PathOp::CubicTo, {c1x, c1y, c2x, c2y, x, y});
    return *this;
}
Graphics& Graphics::closePath() { step(PathOp::Close, {}); return *this; }
Graphics& Graphics::rect(float x, float y, float w, float h) { step(PathOp::Rect, {x, y, w, h}); return *this; }
Graphics& Graphics::roundRect(float x, float y, float w, float h, float radius) {
    // At most half the shorter side: a 120 by 40 box asked for radius 50 gets 20.
    radius = std::clamp(radius, 0.0f, std::min(std::abs(w), std::abs(h)) / 2);
    if (radius == 0) return rect(x, y, w, h);
    step(PathOp::RoundRect, {x, y, w, h, radius});
    return *this;
}
Graphics& Graphics::circle(float cx, float cy, float radius) { return ellipse(cx, cy, radius, radius); }
Graphics& Graphics::ellipse(float cx, float cy, float rx, float ry) {
    step(PathOp::Ellipse, {cx, cy, std::abs(rx), std::abs(ry)});
    return *this;
}

Graphics& Graphics::poly(const std::vector<Point>& points, bool close) {
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i == 0) moveTo(points[i].x, points[i].y);
        else lineTo(points[i].x, points[i].y);
    }
    if (close && !points.empty()) closePath();
    return *this;
}

Graphics& Graphics::arc(float cx, float cy, float radius, float start, float end, bool anticlockwise) {
    constexpr float TURN = 2 * PI;
    float sweep = end - start;
    // Clockwise sweeps end up in 0..TURN, anticlockwise ones in -TURN..0: from 0 to -PI/2
    // clockwise becomes 3/2 PI. Whole turns are caught before fmod, which would reduce them to
    // nothing.
    if (!anticlockwise) {
        if (sweep >= TURN) sweep = TURN;
        else if ((sweep = std::fmod(sweep, TURN)) < 0) sweep += TURN;
    } else {
        if (-sweep >= TURN) sweep = -TURN;
        else if ((sweep = std::fmod(sweep, TURN)) > 0) sweep -= TURN;
    }
    Point first{cx + radius * std::cos(start), cy + radius * std::sin(start)};
    // A path already filled or stroked still sits in path_, but the next step drops it, so a
    // lineTo here would have no start.
    bool startsPath = pathUsed_ || path_.empty();
    if (startsPath) moveTo(first.x, first.y);
    else lineTo(first.x, first.y);
    // One curve per quarter turn at most. The small slack keeps rounding from cutting a full
    // circle into five pieces instead of four.
    int pieces = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / (PI / 2) - 1e-4f)));
    float step = sweep / static_cast<float>(pieces);
    // Length of the control handles along the tangent, about 0.552 of the radius for a quarter
    // turn. It is negative for anticlockwise sweeps, which turns the handles the other way.
    float k = 4.0f / 3.0f * std::tan(step / 4) * radius;
    float a0 = start;
    for (int i = 0; i < pieces && sweep != 0; ++i) {
        float a1 = a0 + step;
        float c0 = std::cos(a0), s0 = std::sin(a0), c1 = std::cos(a1), s1 = std::sin(a1);
        bezierTo(cx + radius * c0 - k * s0, cy + radius * s0 + k * c0,  //
                 cx + radius * c1 + k * s1, cy + radius * s1 - k * c1,  //
                 cx + radius * c1, cy + radius * s1);
        a0 = a1;
    }
    return *this;
}

void Graphics::commit(std::optional<Fill> fill, std::optional<Stroke> stroke) {
    if (path_.empty()) return;
    Shape s;
    // Copied, not moved, so that a stroke after a fill finds the same path; the two become
    // separate shapes.
    s.path = path_;
    s.bounds = pathBounds(path_, stroke ? std::max(0.0f, stroke->width) / 2 : 0);
    s.fill = std::move(fill);
    s.stroke = std::move(stroke);
    shapes_.push_back(std::move(s));
    pathUsed_ = true;
    changed_ = true;
    contentChanged();
}

Graphics& Graphics::fill(const Fill& fill) {
    commit(fill, std::nullopt);
    return *this;
}

Graphics& Graphics::stroke(const Stroke& stroke) {
    commit(std::nullopt, stroke);
    return *this;
}

Graphics& Graphics::clear() {
    shapes_.clear();
    path_.clear();
    pathUsed_ = false;
    changed_ = true;
    contentChanged();
    return *this;
}

Rect Graphics::contentBounds() const {
    Rect r;
    for (const auto& s : shapes_) r = r.united(s.bounds);
    return r;
}

bool Graphics::hitContent(Point local) const {
    return std::any_of(shapes_.begin(), shapes_.end(), [&](const Shape& s) { return s.bounds.contains(local); });
}

}  // namespace gfx
