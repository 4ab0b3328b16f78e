/*
 * Rasterises the route strips and the cross in software, building each picture on a float canvas
 * and turning it into bytes at the end. For a route strip, routeStripBox first finds which pixels
 * are needed, and routeStripPixels then draws over exactly that box; both take their line from
 * routeLine, so box and ink agree. Strokes are laid from the bottom up, the holes are cut through
 * all of them, and wear comes last. Geometry stays in the street's design coordinates throughout,
 * and the canvas's origin and scale map it to pixels. Nothing is kept between calls, so the same
 * input gives the same pixels.
 */
#include "src/view/map_paint_route.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace view {

namespace {

constexpr double PI = std::numbers::pi;
// The route's dark edge is the same on every map.
constexpr platform::Rgb ROUTE_EDGE = 0x210708;
// The whole route is laid at this strength, as a pen that does not press hard.
constexpr double ROUTE_ALPHA = 0.85;

// A canvas of premultiplied colour over a box of the drawing, `res` pixels per design px.
struct Canvas {
    // Size in pixels, whereas x0 and y0 are in design px.
    int w = 0, h = 0;
    double x0 = 0, y0 = 0, res = 1;  // the design point of the box's top-left pixel corner
    std::vector<float> rgba;

    Canvas(int width, int height, double left, double top, double scale)
        : w(width), h(height), x0(left), y0(top), res(scale), rgba(static_cast<std::size_t>(width) * height * 4, 0.0f) {}
    float* at(int x, int y) { return &rgba[(static_cast<std::size_t>(y) * w + x) * 4]; }
    StreetPoint centre(int x, int y) const { return {x0 + (x + 0.5) / res, y0 + (y + 0.5) / res}; }
    // The pixels whose centres lie within `reach` of the design box [a, b].
    void span(double ax, double ay, double bx, double by, double reach, int& i0, int& j0, int& i1, int& j1) const {
        // The end indices are exclusive, and all four are clamped to the canvas. A box wholly
        // outside gives a start at or past its end, so the callers' loops simply do not run.
        i0 = std::max(0, static_cast<int>(std::floor((std::min(ax, bx) - reach - x0) * res)));
        j0 = std::max(0, static_cast<int>(std::floor((std::min(ay, by) - reach - y0) * res)));
        i1 = std::min(w, static_cast<int>(std::ceil((std::max(ax, bx) + reach - x0) * res)) + 1);
        j1 = std::min(h, static_cast<int>(std::ceil((std::max(ay, by) + reach - y0) * res)) + 1);
    }
    std::vector<std::uint8_t> bytes() const {
        std::vector<std::uint8_t> out(rgba.size());
        for (std::size_t i = 0; i < rgba.size(); ++i) out[i] = static_cast<std::uint8_t>(std::lround(std::clamp(rgba[i], 0.0f, 1.0f) * 255));
        return out;
    }
};

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// Distance from p to the segment ab; `butt` leaves out the part past either end.
double segmentDistance(StreetPoint p, StreetPoint a, StreetPoint b, bool butt) {
    double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    // A segment of no length keeps t at 0, which measures to the point a and avoids dividing by
    // zero.
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
    // A distance this large brings both the edge and the blur formula in stroke down to zero
    // cover.
    if (butt && (t < 0 || t > 1)) return 1e9;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + dx * t), p.y - (a.y + dy * t));
}

struct Stroke {
    double width;
    platform::Rgb colour;
    double blur = 0;  // the stroke's shadow of its own colour
    bool butt = false;
};

// Strokes every piece as one pen stroke: where pieces overlap they do not darken each other.
void stroke(Canvas& c, const std::vector<std::vector<StreetPoint>>& pieces, const Stroke& s) {
    // Cover is gathered for all pieces first and painted once, so joints between segments get no
    // darker than the rest.
    std::vector<float> cover(static_cast<std::size_t>(c.w) * c.h, 0.0f);
    double half = s.width / 2, reach = half + s.blur + 1 / c.res;
    for (const auto& piece : pieces) {
        for (std::size_t k = 1; k < piece.size(); ++k) {
            StreetPoint a = piece[k - 1], b = piece[k];
            int i0, j0, i1, j1;
            c.span(a.x, a.y, b.x, b.y, reach, i0, j0, i1, j1);
            for (int j = j0; j < j1; ++j)
                for (int i = i0; i < i1; ++i) {
                    double d = segmentDistance(c.centre(i, j), a, b, s.butt);
                    // Cover fades over one pixel across the edge: a centre right on it gets 0.5.
                    // At 2 pixels per design px and a half-width of 3.5, a distance of 3.25 gives
                    // 1 and 3.75 gives 0.
                    double v = clamp01((half - d) * c.res + 0.5);
                    // The blur ramp runs from 1 at `blur` inside the edge to 0 at `blur` outside.
                    // For width 12.5 and blur 2, a distance of 7.25 gives (8.25 - 7.25) / 4 =
                    // 0.25. The larger value wins, so the core stays solid.
                    if (s.blur > 0) v = std::max(v, clamp01((half + s.blur - d) / (2 * s.blur)));
                    float& o = cover[static_cast<std::size_t>(j) * c.w + i];
                    o = std::max(o, static_cast<float>(v));
                }
        }
    }
    float rgb[3] = {((s.colour >> 16) & 255) / 255.0f, ((s.colour >> 8) & 255) / 255.0f, (s.colour & 255) / 255.0f};
    for (int j = 0; j < c.h; ++j)
        for (int i = 0; i < c.w; ++i) {
            float a = cover[static_cast<std::size_t>(j) * c.w + i] * static_cast<float>(ROUTE_ALPHA);
            if (a <= 0) continue;
            float* p = c.at(i, j);
            // Source-over for premultiplied colour: the pen's colour is multiplied by its alpha
            // here. At full cover, 15% of an earlier stroke still shows through.
            for (int k = 0; k < 3; ++k) p[k] = p[k] * (1 - a) + rgb[k] * a;
            p[3] = p[3] * (1 - a) + a;
        }
}

// Takes away `amount` of what lies under the circle.
void eraseCircle(Canvas& c, const StreetCircle& hole) {
    int i0, j0, i1, j1;
    c.span(hole.at.x, hole.at.y, hole.at.x, hole.at.y, hole.radius + 1, i0, j0, i1, j1);
    for (int j = j0; j < j1; ++j)
        for (int i = i0; i < i1; ++i) {
            StreetPoint p = c.centre(i, j);
            // All four channels are scaled by this, as premultiplied colour needs; scaling alpha
            // alone would leave colour glowing in the hole.
            float keep = static_cast<float>(clamp01((std::hypot(p.x - hole.at.x, p.y - hole.at.y) - hole.radius) * c.res + 0.5));
            float* px = c.at(i, j);
            for (int k = 0; k < 4; ++k) px[k] *= keep;
        }
}

// Old ink wears: rubbed-out flecks, then every pixel's strength a little off and a few gone, all
// from the drawing's own seed. The flecks are sized for a canvas of 2 pixels per design px and scaled
// to this one's, so a strip looks as worn at any resolution.
void wear(Canvas& c, std::uint32_t seed) {
    // Everything below takes from this one sequence, so adding, dropping or reordering a draw
    // changes all the wear after it.
    SurveyDraws draw(seed);
    double k = c.res / 2;
    // The count does not depend on the resolution: a full 390 x 680 strip gets 8160 flecks both at
    // 1 pixel per design px (265200 / 32.5) and at 2 (1060800 / 130).
    int flecks = static_cast<int>(c.w * c.h / (130 * k * k));
    for (int f = 0; f < flecks; ++f) {
        double alpha = 0.2 + draw.next() * 0.65;
        double x = draw.next() * c.w, y = draw.next() * c.h;
        double rx = (1 + draw.next() * 7) * k, ry = (0.5 + draw.next() * 3) * k, turn = draw.next() * PI;
        double cs = std::cos(turn), sn = std::sin(turn);
        int i0 = std::max(0, static_cast<int>(x - rx - 1)), i1 = std::min(c.w, static_cast<int>(x + rx + 2));
        int j0 = std::max(0, static_cast<int>(y - rx - 1)), j1 = std::min(c.h, static_cast<int>(y + rx + 2));
        for (int j = j0; j < j1; ++j)
            for (int i = i0; i < i1; ++i) {
                double dx = i + 0.5 - x, dy = j + 0.5 - y;
                // The pixel's offset is turned into the fleck's own axes and divided by its radii,
                // so the ellipse becomes the unit circle.
                double u = (dx * cs + dy * sn) / rx, v = (-dx * sn + dy * cs) / ry;
                if (u * u + v * v > 1) continue;
                float* p = c.at(i, j);
                for (int k = 0; k < 4; ++k) p[k] *= static_cast<float>(1 - alpha);
            }
    }
    for (int j = 0; j < c.h; ++j)
        for (int i = 0; i < c.w; ++i) {
            float* p = c.at(i, j);
            // A pixel that goes uses one draw and a kept one uses two. Blank pixels draw as well,
            // so the pattern also depends on the canvas size.
            float keep = draw.next() < 0.045 ? 0.0f : static_cast<float>(0.55 + draw.next() * 0.4);
            for (int k = 0; k < 4; ++k) p[k] *= keep;
        }
}

}  // namespace

// Walks the line with the pattern's state carried over each corner, so a dash can bend. Pattern
// {10, 5} on a straight line of 22 gives 0 to 10 and 15 to 22. The pattern's lengths must add up
// to more than zero, since the walk advances only by them.
std::vector<std::vector<StreetPoint>> dashed(const std::vector<StreetPoint>& points, const std::vector<double>& pattern) {
    std::vector<std::vector<StreetPoint>> out;
    if (points.size() < 2 || pattern.empty()) return out;
    std::size_t at = 0;
    double left = pattern[0];
    bool on = true;
    std::vector<StreetPoint> piece = {points[0]};
    for (std::size_t i = 1; i < points.size(); ++i) {
        StreetPoint a = points[i - 1], b = points[i];
        double length = std::hypot(b.x - a.x, b.y - a.y), done = 0;
        while (length - done > left) {
            done += left;
            StreetPoint p{a.x + (b.x - a.x) * done / length, a.y + (b.y - a.y) * done / length};
            if (on) {
                piece.push_back(p);
                out.push_back(piece);
            }
            piece = {p};
            // Drawing and gap alternate apart from the index, so a single-entry pattern gives
            // dashes and gaps of equal length.
            on = !on;
            at = (at + 1) % pattern.size();
            left = pattern[at];
        }
        left -= length - done;
        if (on) piece.push_back(b);
        else piece = {b};
    }
    // The last dash is kept even when the line ends before it is complete.
    if (on && piece.size() > 1) out.push_back(piece);
    return out;
}

std::vector<StreetPoint> routeLine(const RouteDrawing& d) {
    // The active stretch uses only its first two points; the other layers keep their whole line.
    if (d.layer != RouteLayer::Active || d.points.size() < 2) return d.points;
    StreetPoint a = d.points[0], b = d.points[1];
    double length = std::hypot(b.x - a.x, b.y - a.y);
    // An empty line gives no box in routeStripBox and no ink in stroke.
    if (length <= 20) return {};
    return {a, {b.x - (b.x - a.x) * 20 / length, b.y - (b.y - a.y) * 20 / length}};
}

std::optional<PixelBox> routeStripBox(const RouteDrawing& d, int strip, double res) {
    std::vector<StreetPoint> line = routeLine(d);
    double top = strip * MAP_STRIP, bottom = top + MAP_STRIP, lo = top - 8, hi = bottom + 8;
    double x0 = 1e18, y0 = 1e18, x1 = -1e18, y1 = -1e18;
    auto take = [&](StreetPoint p) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    };
    for (std::size_t i = 1; i < line.size(); ++i) {
        StreetPoint a = line[i - 1], b = line[i];
        // A level segment is taken whole or not at all, as the division below needs a change in y.
        if (a.y == b.y) {
            if (a.y >= lo && a.y <= hi) take(a), take(b);
            continue;
        }
        // The part of the segment within the band.
        double t0 = (lo - a.y) / (b.y - a.y), t1 = (hi - a.y) / (b.y - a.y);
        if (t0 > t1) std::swap(t0, t1);
        // For strip 1 (680 to 1360) and a segment from y 600 to 700, t runs from 0.72 to 1, so y
        // 672 to 700 is taken.
        t0 = std::max(0.0, t0), t1 = std::min(1.0, t1);
        if (t0 > t1) continue;
        take({a.x + (b.x - a.x) * t0, a.y + (b.y - a.y) * t0});
        take({a.x + (b.x - a.x) * t1, a.y + (b.y - a.y) * t1});
    }
    // The starting extremes are still crossed when no segment was taken.
    if (x0 > x1) return std::nullopt;
    // The margin of 8 must cover half the widest stroke plus its blur, or the ink is cut at the
    // box's edge.
    x0 = std::max(0.0, x0 - 8), x1 = std::min(390.0, x1 + 8);
    y0 = std::max(top, y0 - 8), y1 = std::min(bottom, y1 + 8);
    if (x1 <= x0 || y1 <= y0) return std::nullopt;
    PixelBox box;
    // Edges are rounded outwards: at 2 pixels per design px, 10.3 to 20.2 becomes pixel 20 with a
    // width of 21.
    box.x = static_cast<int>(std::floor(x0 * res));
    box.y = static_cast<int>(std::floor((y0 - top) * res));
    box.w = static_cast<int>(std::ceil(x1 * res)) - box.x;
    box.h = static_cast<int>(std::ceil((y1 - top) * res)) - box.y;
    return box;
}

std::vector<std::uint8_t> routeStripPixels(const RouteDrawing& d, int strip, const PixelBox& box, double res) {
    const MapPaper& look = MapPaper::shipped();
    // The box counts from the strip's top, so the strip's own offset is added: strip 1 with box.y
    // 40 at 2 pixels per design px starts at y 700.
    Canvas c(box.w, box.h, box.x / res, strip * MAP_STRIP + box.y / res, res);
    std::vector<std::vector<StreetPoint>> pieces = {routeLine(d)};
    switch (d.layer) {
        case RouteLayer::Choices:
            // A wide band in the paper's colour goes down first, setting the thin line off from
            // what lies behind.
            stroke(c, pieces, {7, look.paper});
            stroke(c, pieces, {2.5, look.choice});
            break;
        case RouteLayer::History:
            // The whole line is dashed, not just this strip's part, so dashes run on unbroken from
            // one strip to the next.
            pieces = dashed(pieces.front(), {look.routeDash, look.routeGap});
            stroke(c, pieces, {look.routeWidth + 1.5, ROUTE_EDGE, 2});
            stroke(c, pieces, {look.routeWidth, look.route});
            break;
        case RouteLayer::Active:
            stroke(c, pieces, {look.routeWidth + 1.5, ROUTE_EDGE});
            stroke(c, pieces, {look.routeWidth, look.route});
            break;
    }
    for (const StreetCircle& hole : d.holes) eraseCircle(c, hole);
    // The strip number varies the seed, so neighbouring strips do not repeat the same flecks.
    if (d.layer == RouteLayer::History) wear(c, 1789u + static_cast<std::uint32_t>(strip));
    return c.bytes();
}

std::vector<std::uint8_t> strikePixels(double res) {
    const MapPaper& look = MapPaper::shipped();
    int size = static_cast<int>(std::ceil(96 * res));
    Canvas c(size, size, 0, 0, res);
    std::vector<std::vector<StreetPoint>> lines = {{{15, 12}, {80, 84}}, {{82, 16}, {13, 80}}};
    // Each stroke is laid over the last, as the pen crosses its own line.
    for (const auto& line : lines) {
        stroke(c, {line}, {12.5, ROUTE_EDGE, 2, true});
        stroke(c, {line}, {11, look.route, 0, true});
    }
    wear(c, 731);
    return c.bytes();
}

}  // namespace view
