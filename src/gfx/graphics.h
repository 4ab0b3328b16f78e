// Vector drawing: paths filled with a colour or a gradient and stroked with lines. Build a path, then
// fill and/or stroke it; the next path call after that starts a new path:
//   g.roundRect(0, 0, 120, 40, 8).fill({0x2a2e5c}).stroke({2, 0xc98a2a});
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "src/gfx/node.h"

namespace gfx {

struct GradientStop {
    float offset = 0;  // 0..1 along the gradient
    Rgb colour = WHITE;
    float alpha = 1;
    bool operator==(const GradientStop&) const = default;
};

// A linear gradient between two points of the node's space.
struct LinearGradient {
    Point from;
    Point to;
    std::vector<GradientStop> stops;
    bool operator==(const LinearGradient&) const = default;
};

struct Fill {
    Fill(Rgb colour = WHITE, float alpha = 1) : colour(colour), alpha(alpha) {}
    Fill(LinearGradient gradient, float alpha = 1) : alpha(alpha), gradient(std::move(gradient)) {}

    Rgb colour = WHITE;
    float alpha = 1;
    std::optional<LinearGradient> gradient;  // instead of the colour when set
    bool operator==(const Fill&) const = default;
};

enum class LineJoin : std::uint8_t { Miter, Round, Bevel };
enum class LineCap : std::uint8_t { Butt, Round, Square };

struct Stroke {
    Stroke(float width = 1, Rgb colour = 0, float alpha = 1, LineJoin join = LineJoin::Miter, LineCap cap = LineCap::Butt)
        : width(width), colour(colour), alpha(alpha), join(join), cap(cap) {}

    float width = 1;
    Rgb colour = 0;
    float alpha = 1;
    LineJoin join = LineJoin::Miter;
    LineCap cap = LineCap::Butt;
    bool operator==(const Stroke&) const = default;
};

// A path step. Rect, RoundRect and Ellipse are whole closed figures of their own, so backends can
// draw them exactly: Rect (x, y, w, h), RoundRect (x, y, w, h, radius), Ellipse (cx, cy, rx, ry).
// Arcs are turned into cubic curves when added.
enum class PathOp : std::uint8_t { MoveTo, LineTo, QuadTo, CubicTo, Close, Rect, RoundRect, Ellipse };

struct PathStep {
    PathOp op = PathOp::MoveTo;
    float v[6] = {0, 0, 0, 0, 0, 0};
    bool operator==(const PathStep& o) const;
};

struct Shape {
    std::vector<PathStep> path;
    std::optional<Fill> fill;
    std::optional<Stroke> stroke;
    Rect bounds;  // the path's box, grown by half the stroke
    bool operator==(const Shape&) const = default;
};

class Graphics final : public Node {
public:
    Graphics();

    Graphics& moveTo(float x, float y);
    Graphics& lineTo(float x, float y);
    Graphics& quadTo(float cx, float cy, float x, float y);
    Graphics& bezierTo(float c1x, float c1y, float c2x, float c2y, float x, float y);
    // An arc round (cx, cy) from angle `start` to `end` (radians, clockwise on screen).
    Graphics& arc(float cx, float cy, float radius, float start, float end, bool anticlockwise = false);
    Graphics& closePath();
    Graphics& rect(float x, float y, float w, float h);
    Graphics& roundRect(float x, float y, float w, float h, float radius);
    Graphics& circle(float cx, float cy, float radius);
    Graphics& ellipse(float cx, float cy, float rx, float ry);
    Graphics& poly(const std::vector<Point>& points, bool close = true);

    Graphics& fill(const Fill& fill);
    Graphics& stroke(const Stroke& stroke);
    Graphics& clear();

    const std::vector<Shape>& shapes() const { return shapes_; }
    // Changes whenever the drawing does, so a backend may keep its pixels until then; a drawing
    // cleared and drawn again just as it was keeps its version. No two drawings ever share a
    // version, so a backend that keeps textures by the node's address never shows a destroyed
    // drawing's pixels for a new one that took its place in memory.
    std::uint64_t version() const;

    Rect contentBounds() const override;
    // Over each filled or stroked shape's box.
    bool hitContent(Point local) const override;

private:
    void step(PathOp op, std::initializer_list<float> values);
    void commit(std::optional<Fill> fill, std::optional<Stroke> stroke);

    std::vector<PathStep> path_;
    bool pathUsed_ = false;
    std::vector<Shape> shapes_;
    mutable std::vector<Shape> versioned_;  // the shapes the version was given for
    mutable std::uint64_t version_;
    mutable bool changed_ = false;
};

}  // namespace gfx
