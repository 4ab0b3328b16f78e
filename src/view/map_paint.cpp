/*
 * Paints the map's paper, margins, street ink, route and small pictures into GPU textures, each
 * found by a name that encodes what to draw. A caller asks for the names, then passes one to
 * drawnPicture, which registers the picture with an empty texture, queues it and returns its
 * handle at once. The frame callback set up by startMapArt takes the queue one picture at a time:
 * paint builds pixels or vector shapes, and adopt puts the texture behind the same name. Tall
 * pictures are cut into strips that are drawn separately, so the generators are seeded with fixed
 * numbers and a strip meets its neighbour without a seam. Names, routes, textures and the queue
 * sit in one shared MapArt, which drops the older sheet sizes, layouts and routes. The drawing
 * calls need startMapArt first, and stopMapArt must run while the renderer still exists.
 */
#include "src/view/map_paint.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <numbers>
#include <unordered_map>

#include <fmt/format.h>

#include "src/platform/gl.h"
#include "src/view/pictures.h"
#include "src/view/renderer.h"
#include "src/view/view.h"

namespace view {

namespace {

using platform::PathPaint;
using platform::PathStepPaint;
using platform::Rgb;
using platform::ShapePaint;
constexpr double PI = std::numbers::pi;

// The map's colours and strengths (the palette's map tokens and the paper sheet's numbers).
namespace look {
constexpr Rgb PAPER = 0xd8ba83, STAIN = 0x654020, INK = 0x51351f, ROUTE = 0xa52b25, CHOICE = 0x28766d, SAGE = 0x759475,
              ROCK = 0x93879d, BROWN = 0xb8672c, ROUTE_EDGE = 0x210708;
// GRAIN and MOTTLE are in steps of an 8-bit colour channel. With grain and field both between 0
// and 1, a pixel moves by at most 4.5 for grain and 15 for mottle (MOTTLE is doubled where it is
// used), so 19.5 steps either way.
constexpr double GRAIN = 9, MOTTLE = 15, EDGE_PX = 34, EDGE_ALPHA = 0.34;
constexpr int STAINS = 34;
constexpr double STAIN_ALPHA = 0.06, STAIN_MIN = 18, STAIN_MAX = 64, STAIN_FEATHER = 3;
constexpr double INK_ALPHA = 0.78, STREET_INK_ALPHA = 0.24, LABEL_GAP = 8, INK_WIDTH = 1.6;
constexpr double ROUTE_WIDTH = 6, ROUTE_DASH = 12, ROUTE_GAP = 9;
constexpr double RANGE_FOOT = 34, RANGE_FAR_ALPHA = 0.2, RANGE_NEAR_ALPHA = 0.16, RANGE_INK_ALPHA = 0.34;
constexpr double MARGIN_INSET = 32, MARGIN_BLOCK = 220, MARGIN_INK_ALPHA = 0.24;
}  // namespace look

// Colours are packed with red in the top byte, so shifts of 16, 8 and 0 give red, green and blue.
double channel(Rgb c, int shift) { return static_cast<double>((c >> shift) & 0xff); }

// ---- The parchment ----

struct Stain {
    double x, y, radius, rotation, sx, sy, phase;
};

// The paper's random parts: a coarse lattice of values, stored row by row, that field() smooths
// into mottling, and the water stains. Both depend on the sheet's size alone.
struct Parchment {
    int cols = 0, rows = 0;
    std::vector<double> lattice;
    std::vector<Stain> stains;
};

Parchment parchmentOf(const MapSheet& sheet) {
    Parchment p;
    // The seed is fixed, so each strip of a sheet can rebuild the same parchment by itself. The
    // order and number of draws are part of the result: one draw more or less here changes all
    // that follows.
    SurveyDraws draw(1890);
    // Lattice points stand 83 px apart. The two extra columns and rows leave a right and a lower
    // neighbour for field() to read: a 390 px sheet gets 5 + 2 = 7 columns, and x = 390 falls in
    // cell 4 and reads columns 4 and 5.
    p.cols = static_cast<int>(std::ceil(sheet.width / 83.0)) + 2;
    p.rows = static_cast<int>(std::ceil(sheet.height / 83.0)) + 2;
    p.lattice.resize(static_cast<std::size_t>(p.cols * p.rows));
    for (double& v : p.lattice) v = draw.next();
    // The canvas way draws one grain per pixel here; the stains fall where it puts them.
    draw.skip(static_cast<std::uint64_t>(sheet.width) * static_cast<std::uint64_t>(sheet.height));
    for (int i = 0; i < look::STAINS; ++i) {
        Stain s;
        s.x = draw.next() * sheet.width;
        s.y = draw.next() * sheet.height;
        s.radius = look::STAIN_MIN + draw.next() * (look::STAIN_MAX - look::STAIN_MIN);
        s.rotation = draw.next() * PI;
        s.sx = 0.65 + draw.next() * 0.7;
        s.sy = 0.7 + draw.next() * 0.6;
        s.phase = draw.next() * 2 * PI;
        // These 22 numbers are drawn and dropped to hold the place of the next stain in the
        // sequence. Without the loop the first stain would stay put and the later ones would move.
        for (int k = 0; k < 13 + 9; ++k) draw.next();
        p.stains.push_back(s);
    }
    return p;
}

// Smooth noise: blends the four lattice points around a position. The cell index is clamped so
// that its right and lower neighbours exist.
double field(const Parchment& p, double x, double y) {
    double fx = x / 83, fy = y / 83;
    int cx = std::clamp(static_cast<int>(std::floor(fx)), 0, p.cols - 2), cy = std::clamp(static_cast<int>(std::floor(fy)), 0, p.rows - 2);
    double tx = fx - cx, ty = fy - cy;
    // Easing the fraction makes the slope zero at lattice points, which hides the grid. At x =
    // 103.75 the cell is 1 and the fraction 0.25, eased to 0.0625 * 2.5 = 0.156.
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    auto at = [&](int c, int r) { return p.lattice[static_cast<std::size_t>(r * p.cols + c)]; };
    double top = at(cx, cy) + (at(cx + 1, cy) - at(cx, cy)) * tx;
    double bottom = at(cx, cy + 1) + (at(cx + 1, cy + 1) - at(cx, cy + 1)) * tx;
    return top + (bottom - top) * ty;
}

// A hash of the pixel's position instead of a generator, so a pixel's grain doesn't depend on
// which strip is drawn or in what order. The unsigned arithmetic wraps on purpose, and the low 16
// bits give a value from 0 to 1, both included.
double grain(int x, int y) {
    std::uint32_t v = static_cast<std::uint32_t>(x) * 1664525u + static_cast<std::uint32_t>(y) * 1013904223u + 1890u;
    v ^= v >> 16;
    v *= 2246822519u;
    v ^= v >> 13;
    v *= 3266489917u;
    v ^= v >> 16;
    return (v & 65535u) / 65535.0;
}

// How much of the stain colour a water stain lays at a point: its tide line and its wash.
double stainAt(const Stain& s, double x, double y) {
    double dx = x - s.x, dy = y - s.y;
    // The point is turned back by the stain's rotation and divided by its stretch, so the
    // stretched stain can be measured as a circle: r is 1 at its nominal radius.
    double c = std::cos(-s.rotation), sn = std::sin(-s.rotation);
    double qx = (dx * c - dy * sn) / s.sx, qy = (dx * sn + dy * c) / s.sy;
    double r = std::hypot(qx, qy) / s.radius;
    // Past 1.35 radii hardly anything is left: the wash there is exp(-8.5), about 0.0002.
    // parchmentPixels uses the same 1.35 for its reach tests, so the two must change together, or
    // stains get clipped.
    if (r > 1.35) return 0;
    double a = std::atan2(qy, qx);
    // The tide line wavers between 0.78 and 0.98 of the radius, with three slow waves and seven
    // quick ones around the stain.
    double contour = 0.88 + 0.055 * std::sin(3 * a + s.phase) + 0.045 * std::sin(7 * a - s.phase);
    double d = std::abs(r - contour) * s.radius;
    double f = std::max(0.5, look::STAIN_FEATHER);
    // A soft line about the contour. Its peak falls as the feather widens, which keeps the ink of
    // a 2 px line spread out: a feather of 3 gives 2 / 7.52 = 0.27.
    double edge = std::exp(-d * d / (2 * f * f)) * std::min(1.0, 2 / (2.5066 * f));
    double wash = std::exp(-std::pow((r - 0.65) / 0.24, 2)) * (0.65 + 0.35 * std::sin(2 * a + s.phase));
    return look::STAIN_ALPHA * (edge + 0.65 * wash);
}

}  // namespace

// The small allowance stops a rounding error from adding a pixel: a width of 390.0000001 stays
// 390, while 390.5 becomes 391. The street's height gets a bleed at both ends.
MapSheet mapSheet(double designWidth, const StreetLayout& street) {
    return {static_cast<int>(std::ceil(designWidth - 1e-6)), static_cast<int>(std::ceil(street.height + 2 * MAP_BLEED))};
}

// At least one strip, even for a height of zero. A part strip at the end counts as a strip, and a
// height that exceeds a whole number of strips only by rounding error doesn't.
int stripCount(double height) { return std::max(1, static_cast<int>(std::ceil(height / MAP_STRIP - 1e-9))); }

// Here top is in design px but rows counts output rows; scale is output pixels per design px. The
// result is opaque RGBA, row by row, with its width rounded up just as paint() rounds it, because
// the texture upload relies on both agreeing. No rows gives an empty buffer.
std::vector<std::uint8_t> parchmentPixels(const MapSheet& sheet, int top, int rows, double scale) {
    Parchment p = parchmentOf(sheet);
    const int w = static_cast<int>(std::ceil(sheet.width * scale));
    std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * static_cast<std::size_t>(std::max(0, rows)) * 4);
    double base[3] = {channel(look::PAPER, 16), channel(look::PAPER, 8), channel(look::PAPER, 0)};
    double stain[3] = {channel(look::STAIN, 16), channel(look::STAIN, 8), channel(look::STAIN, 0)};
    // Only the stains that reach these rows are looked at.
    std::vector<const Stain*> near;
    for (const Stain& s : p.stains) {
        // The larger of the two stretches is taken for both axes, so the reach covers the stain
        // however it is rotated.
        double reach = s.radius * 1.35 * std::max(s.sx, s.sy);
        if (s.y + reach >= top && s.y - reach <= top + rows / scale) near.push_back(&s);
    }
    for (int row = 0; row < rows; ++row) {
        // Sampling is at the pixel's middle in design px. At half scale rows 0 and 1 of the top
        // strip read y = 1 and y = 3.
        double py = top + (row + 0.5) / scale;
        int y = static_cast<int>(std::floor(py));
        double left0 = field(p, 0, py), right0 = field(p, w, py);
        // The dark border's width follows the mottling, so the paper's edge looks worn and not
        // ruled: a field value of 0 gives 18.7 px and a value of 1 gives 56.1 px.
        double leftReach = look::EDGE_PX * (0.55 + 1.1 * left0), rightReach = look::EDGE_PX * (0.55 + 1.1 * right0);
        // Top and bottom are measured against the whole sheet, not the strip, so inner strips get
        // no dark band. The darkening falls from 0.34 at the edge to nothing 68 px in.
        double vertical = std::max(0.0, 1 - py / (2 * look::EDGE_PX)) * look::EDGE_ALPHA +
                          std::max(0.0, 1 - (sheet.height - py) / (2 * look::EDGE_PX)) * look::EDGE_ALPHA;
        for (int x = 0; x < w; ++x) {
            double px = (x + 0.5) / scale;
            double f = field(p, px, py);
            double shift = ((grain(static_cast<int>(px), y) - 0.5) * look::GRAIN + (f - 0.5) * look::MOTTLE * 2);
            double c[3];
            for (int k = 0; k < 3; ++k) c[k] = std::clamp(base[k] + shift, 0.0, 255.0);
            // Moves the colour a share of the way to the stain colour. Repeated calls compound
            // without overshooting: two calls of 0.5 go three quarters of the way. That also keeps
            // the channels within 0 to 255 for the byte cast below.
            auto toward = [&](double amount) {
                amount = std::clamp(amount, 0.0, 1.0);
                for (int k = 0; k < 3; ++k) c[k] += (stain[k] - c[k]) * amount;
            };
            for (const Stain* s : near) {
                double reach = s->radius * 1.35 * std::max(s->sx, s->sy);
                // A cheap box test that spares most pixels the trigonometry in stainAt.
                if (std::abs(px - s->x) > reach || std::abs(py - s->y) > reach) continue;
                toward(stainAt(*s, px, py));
            }
            toward(std::max(0.0, 1 - px / leftReach) * look::EDGE_ALPHA * (0.65 + 0.7 * right0));
            toward(std::max(0.0, 1 - (sheet.width - px) / rightReach) * look::EDGE_ALPHA * (0.65 + 0.7 * left0));
            toward(vertical);
            std::uint8_t* o = &out[(static_cast<std::size_t>(row) * w + x) * 4];
            for (int k = 0; k < 3; ++k) o[k] = static_cast<std::uint8_t>(std::lround(c[k]));
            o[3] = 255;
        }
    }
    return out;
}

namespace {

// ---- Pen strokes as the page's canvas draws them ----

struct Pen {
    // Collects shapes for one drawPath call. Later shapes lie over earlier ones, and alpha scales
    // the strength given to stroke() and fill() at the time of the call, so changing it doesn't
    // touch shapes already added.
    PathPaint paint;
    double alpha = 1;

    // Builds an open or closed line; path step 0 moves, 1 draws a line and 4 closes. The returned
    // reference points into the shapes vector, so finish with it before adding another shape,
    // which may move the storage.
    ShapePaint& stroke(const std::vector<StreetPoint>& points, double width, Rgb colour, double a, bool closed = false,
                       std::uint8_t cap = 1) {
        ShapePaint s;
        for (std::size_t i = 0; i < points.size(); ++i)
            s.path.push_back({static_cast<std::uint8_t>(i ? 1 : 0), {float(points[i].x), float(points[i].y), 0, 0, 0, 0}});
        if (closed) s.path.push_back({4, {}});
        s.stroke = true;
        s.strokeWidth = static_cast<float>(width);
        s.strokeColour = colour;
        s.strokeAlpha = static_cast<float>(a * alpha);
        s.cap = cap;
        s.join = 1;
        paint.shapes.push_back(std::move(s));
        return paint.shapes.back();
    }
    ShapePaint& fill(const std::vector<StreetPoint>& points, Rgb colour, double a) {
        ShapePaint s;
        for (std::size_t i = 0; i < points.size(); ++i)
            s.path.push_back({static_cast<std::uint8_t>(i ? 1 : 0), {float(points[i].x), float(points[i].y), 0, 0, 0, 0}});
        s.path.push_back({4, {}});
        s.fill = true;
        s.fillColour = colour;
        s.fillAlpha = static_cast<float>(a * alpha);
        paint.shapes.push_back(std::move(s));
        return paint.shapes.back();
    }
    // A filled shape outlined in ink, as every sketch's parts are.
    void inked(const std::vector<StreetPoint>& points, Rgb colour, double width) {
        // The fill goes first, or it would cover the inner half of the outline.
        fill(points, colour, 1);
        stroke(points, width, look::INK, 1, true);
    }
};

// A dash pattern laid along a polyline: the pieces that are drawn.
std::vector<std::vector<StreetPoint>> dashed(const std::vector<StreetPoint>& points, const std::vector<double>& pattern) {
    // Walks the line while using up the current pattern entry; what is left of it carries round
    // corners. Drawn lengths and gaps alternate, starting with a drawn one. A 30 px line with
    // pattern 12, 9 gives the pieces 0 to 12 and 21 to 30. The pattern needs a positive length in
    // it, or the inner loop would make no progress.
    std::vector<std::vector<StreetPoint>> out;
    if (points.size() < 2 || pattern.empty()) return out;
    std::size_t at = 0;
    double left = pattern[0];
    bool on = true;
    std::vector<StreetPoint> piece = {points[0]};
    for (std::size_t i = 1; i < points.size(); ++i) {
        StreetPoint a = points[i - 1], b = points[i];
        double length = std::hypot(b.x - a.x, b.y - a.y), done = 0;
        // The strict comparison also covers repeated points: a segment of length zero doesn't
        // enter the loop, so nothing is divided by zero.
        while (length - done > left) {
            done += left;
            StreetPoint p{a.x + (b.x - a.x) * done / length, a.y + (b.y - a.y) * done / length};
            if (on) {
                piece.push_back(p);
                out.push_back(piece);
            }
            piece = {p};
            on = !on;
            at = (at + 1) % pattern.size();
            left = pattern[at];
        }
        // The segment ended inside the current entry. A drawn piece gains the corner, while in a
        // gap the start of the next piece just moves along.
        left -= length - done;
        if (on) piece.push_back(b);
        else piece = {b};
    }
    if (on && piece.size() > 1) out.push_back(piece);
    return out;
}

// An ink line: its strength and dashes drawn from the generator, as a surveyor's pen wavers.
void inkLine(Pen& pen, SurveyDraws& draw, const std::vector<StreetPoint>& points, double alpha) {
    // Takes three draws whatever the line's length or number of points, so a longer line doesn't
    // alter how the lines after it waver.
    double a = alpha * (0.7 + draw.next() * 0.3);
    double dash = 35 + draw.next() * 50, gap = 0.6 + draw.next() * 1.8;
    for (const auto& piece : dashed(points, {dash, gap, 12, 0.8})) pen.stroke(piece, look::INK_WIDTH, look::INK, a);
}

// The first point isn't repeated at the end; callers close the ring with the closed flag or by
// adding the first point again.
std::vector<StreetPoint> ellipse(double cx, double cy, double rx, double ry, double tilt, int steps = 18) {
    std::vector<StreetPoint> out;
    for (int i = 0; i < steps; ++i) {
        double t = 2 * PI * i / steps;
        double x = rx * std::cos(t), y = ry * std::sin(t);
        out.push_back({cx + x * std::cos(tilt) - y * std::sin(tilt), cy + x * std::sin(tilt) + y * std::cos(tilt)});
    }
    return out;
}

// ---- The pen sketches ----

struct SketchPen {
    Pen& pen;
    const Sketch& s;
    StreetPoint at(double x, double y) const { return {s.x + x * s.scale, s.y + y * s.scale}; }
    std::vector<StreetPoint> pts(std::initializer_list<std::pair<double, double>> list) const {
        std::vector<StreetPoint> out;
        for (auto [x, y] : list) out.push_back(at(x, y));
        return out;
    }
    void line(double x0, double y0, double x1, double y1, double width, Rgb colour, double a = 1) const {
        pen.stroke({at(x0, y0), at(x1, y1)}, width * s.scale, colour, a);
    }
    void blob(double cx, double cy, double rx, double ry, double tilt, Rgb colour) const {
        // The ellipse is built around zero in sketch units and then mapped by at(), so position
        // and scale are applied once.
        auto e = ellipse(0, 0, rx, ry, tilt);
        for (StreetPoint& p : e) p = at(cx + p.x, cy + p.y);
        pen.inked(e, colour, 0.8 * s.scale);
    }
};

void drawStone(const SketchPen& k) {
    int v = k.s.variant;
    // Variant 1 lifts the ridge by 4, from -15 to -19, and goes without the smaller stone beside
    // it; variant 2 adds a brown one on the left.
    double e = v == 1 ? -4 : 0;
    k.pen.inked(k.pts({{-12, -2}, {-10, -10 + e}, {-3, -15 + e}, {8, -12}, {13, -3}, {6, 0}, {-5, 0}}), look::ROCK, 0.8 * k.s.scale);
    k.pen.inked(k.pts({{-10, -10 + e}, {-3, -15 + e}, {6, -12}, {0, -7}}), look::PAPER, 0.8 * k.s.scale);
    k.line(0, -7, 8, -12, 0.8, look::INK);
    if (v != 1) k.pen.inked(k.pts({{8, 0}, {11, -6}, {16, -4}, {16, 0}}), look::ROCK, 0.8 * k.s.scale);
    if (v == 2) k.pen.inked(k.pts({{-16, -1}, {-14, -5}, {-10, -4}, {-9, 0}}), look::BROWN, 0.8 * k.s.scale);
}

void drawFence(const SketchPen& k) {
    int v = k.s.variant;
    // The post's top leans by this much: -1, 0 or 1 for variants 0, 1 and 2. Variant 2 has two
    // posts joined by thin ink rails, the others one post with a single thick rail.
    double e = v - 1;
    std::vector<double> posts = v == 2 ? std::vector<double>{-10, 10} : std::vector<double>{0};
    for (double a : posts) {
        k.pen.inked(k.pts({{a - 2, 0}, {a - 3 + e, -25}, {a + 1 + e, -28}, {a + 3, -23}, {a + 2, 0}}), look::BROWN, 0.8 * k.s.scale);
        k.line(a - 1 + e, -23, a, -4, 1.1, look::PAPER);
    }
    if (v == 2) {
        k.line(-15, -17, 15, -19, 1, look::INK);
        k.line(-15, -9, 15, -11, 0.8, look::INK);
    } else {
        k.line(-12, -15, 12, -17, 2.4, look::BROWN);
    }
}

void drawSagebrush(const SketchPen& k) {
    int v = k.s.variant;
    k.line(0, 0, v - 1, -20, 1.8, look::BROWN);
    const std::pair<double, double> twigs[] = {{-10, -10}, {-7, -19}, {0, -23}, {8, -18}, {11, -8}, {0, -13}};
    for (auto [x, y] : twigs) {
        k.line(0, -2, x, y, 2.4, look::SAGE);
        k.blob(x, y, v == 1 ? 3 : 4.5, 3, -0.3, look::SAGE);
        k.line(x - 2, y - 1, x, y - 2, 0.8, look::PAPER);
    }
}

void drawPear(const SketchPen& k) {
    int v = k.s.variant;
    const double pads[3][4] = {{0, -10, 7, 11}, {-8, -17, 5, 7}, {7, -23, 5, 7}};
    for (const auto& p : pads) {
        k.blob(p[0], p[1], p[2], p[3], (v - 1) * 0.25, look::SAGE);
        k.line(p[0] - 2, p[1] - 2, p[0], p[1] - 3, 0.8, look::PAPER);
    }
    if (v != 1) k.blob(7, -30, 2, 2, 0, look::ROCK);
}

void drawCactus(const SketchPen& k) {
    int v = k.s.variant;
    double h = v == 1 ? 25 : 32;
    // The same line twice, ink below and green above: widths of 7 and 5.5 leave 0.75 of ink
    // showing on either side. The arms do likewise, but call the pen directly and so must apply
    // the scale themselves.
    k.line(0, 0, 0, -h, 7, look::INK);
    k.line(0, 0, 0, -h, 5.5, look::SAGE);
    // Variant 0 has both arms, variant 1 only the left one on a shorter trunk, and variant 2 only
    // the right one.
    std::vector<int> sides = v == 0 ? std::vector<int>{-1, 1} : v == 1 ? std::vector<int>{-1} : std::vector<int>{1};
    for (int side : sides) {
        auto arm = k.pts({{0, -12}, {8.0 * side, -15}, {8.0 * side, -23 - 2.0 * v}});
        k.pen.stroke(arm, 5 * k.s.scale, look::INK, 1);
        k.pen.stroke(arm, 3.6 * k.s.scale, look::SAGE, 1);
    }
    k.line(-1, -h + 3, -1, -3, 0.8, look::PAPER);
}

void drawSketch(Pen& pen, const Sketch& s) {
    SketchPen k{pen, s};
    // The pen's strength is lowered for the faint ground line and again for the sketch, and must
    // be put back at the end, since the same pen goes on to draw the next sketch.
    double keep = pen.alpha;
    pen.alpha = keep * 0.2;
    k.line(-12, 2, 10, 2, 1.4, look::INK);
    pen.alpha = keep * 0.7;
    switch (s.kind) {
        case SketchKind::Stone: drawStone(k); break;
        case SketchKind::Fence: drawFence(k); break;
        case SketchKind::Sagebrush: drawSagebrush(k); break;
        case SketchKind::Pear: drawPear(k); break;
        case SketchKind::Cactus: drawCactus(k); break;
    }
    pen.alpha = keep;
}

// ---- The street's ink ----

// The street's edge lines, broken open round every plaza and down to its name plate.
std::vector<std::vector<StreetPoint>> streetEdges(const content::Content& content, const StreetLayout& street, double x) {
    double top = (street.blocks.empty() ? street.start : street.blocks.back().top) - 24, bottom = street.height - 25;
    std::vector<std::pair<double, double>> gaps;
    for (int k : street.plazaOutlaws()) {
        StreetPoint p = street.plaza(k);
        double s = outlawScale(content, k), r = clearingRadius(s), dx = std::abs(x - p.x);
        // Half the height of the clearing's circle where the vertical line at x crosses it: a
        // radius of 50 at a distance of 30 gives 40. A line that misses the circle gets 0, but
        // still breaks from the plaza's centre down to the end of the name plate.
        double up = dx < r ? std::sqrt(r * r - dx * dx) : 0;
        gaps.push_back({p.y - up, p.y + plateReach(s) + look::LABEL_GAP});
    }
    // The walk below goes downwards, so the gaps must be in order of their upper end. Taking the
    // larger y after each gap merges those that overlap.
    std::sort(gaps.begin(), gaps.end());
    std::vector<std::vector<StreetPoint>> out;
    double y = top;
    for (auto [from, to] : gaps) {
        if (from > y) out.push_back({{x, y}, {x, std::min(from, bottom)}});
        y = std::max(y, to);
    }
    if (bottom > y) out.push_back({{x, y}, {x, bottom}});
    return out;
}

// Draws the ink for the whole street, even when one strip is wanted; paint() then drops what lies
// elsewhere. All the lines share one generator, so adding or moving an inkLine call changes the
// look of the ones after it.
Pen streetInk(const content::Content& content, const StreetLayout& street) {
    Pen pen;
    SurveyDraws draw(1877);
    for (double x : {163.0, 227.0})
        for (const auto& piece : streetEdges(content, street, x)) inkLine(pen, draw, piece, look::STREET_INK_ALPHA);
    double d = street.start + 196;
    inkLine(pen, draw, {{135, d + 34}, {135, d}, {255, d}, {255, d + 34}}, 0.8);
    inkLine(pen, draw, {{128, d - 8}, {262, d - 8}}, 0.65);
    auto ring = ellipse(195, 115, 38, 38, 0, 48);
    ring.push_back(ring.front());
    pen.stroke(ring, look::INK_WIDTH, look::INK, 0.8);
    for (int k = 0; k < 8; ++k) {
        // Even steps point up, right, down and left and reach the ring's radius of 38; the
        // diagonals between them stop at 20.9.
        double a = k * PI / 4, length = k % 2 ? 20.9 : 38;
        inkLine(pen, draw, {{195, 115}, {195 + std::sin(a) * length, 115 - std::cos(a) * length}}, 0.75);
    }
    for (const Sketch& s : streetSketches(content, street)) drawSketch(pen, s);
    return pen;
}

// ---- The margins ----

struct RangeLayer {
    std::uint32_t seed;
    double spacing, low, high;
    Rgb fill;
    double alpha, ink;
    bool hatched;
};

void drawRange(Pen& pen, const MapSheet& sheet, const RangeLayer& layer) {
    SurveyDraws draw(layer.seed);
    const double top = MAP_BLEED, foot = MAP_BLEED + look::RANGE_FOOT;
    // The ridge begins at or beyond the sheet's left edge and runs on past the right one, so
    // neither end shows.
    std::vector<StreetPoint> ridge = {{-draw.next() * layer.spacing, top - 0.4 * layer.low}};
    std::vector<std::size_t> spans;
    while (ridge.back().x < sheet.width + layer.spacing) {
        double h = layer.low + draw.next() * (layer.high - layer.low);
        // Peak and saddle are each set 0.35 of the spacing further right plus a drawn share, so
        // the loop gets on by at least 105 px a turn at a spacing of 150. The saddle keeps a
        // quarter or more of the peak's height.
        StreetPoint peak{ridge.back().x + layer.spacing * (0.35 + draw.next() * 0.2), top - h};
        StreetPoint saddle{peak.x + layer.spacing * (0.35 + draw.next() * 0.2), top - h * (0.25 + draw.next() * 0.3)};
        for (StreetPoint to : {peak, saddle}) {
            // When the line turns down to the saddle, the last ridge point is the peak. Its index
            // is kept so that hatching falls on the right-hand slopes alone.
            if (to == saddle) spans.push_back(ridge.size() - 1);
            StreetPoint from = ridge.back();
            for (int i = 1; i <= 5; ++i) {
                StreetPoint p{from.x + (to.x - from.x) * i / 5, from.y + (to.y - from.y) * i / 5};
                // The four inner points shake by up to 5 px; the fifth lands exactly on the peak
                // or saddle, so the planned heights hold.
                if (i < 5) p.y += (draw.next() - 0.5) * 10;
                ridge.push_back(p);
            }
        }
    }
    std::vector<StreetPoint> hill = ridge;
    hill.push_back({sheet.width + 2 * layer.spacing, 210});
    hill.push_back({-layer.spacing, 210});
    ShapePaint& shape = pen.fill(hill, layer.fill, 1);
    // The colour is the same at both stops and just the strength changes, from the layer's alpha
    // at the highest possible peak to 0 at the foot, so the hill fades into the paper. The
    // reference is used up here, before the strokes below add shapes.
    shape.gradient = true;
    shape.gy0 = static_cast<float>(top - layer.high);
    shape.gy1 = static_cast<float>(foot);
    shape.stopOffsets = {0, 1};
    shape.stopColours = {layer.fill, layer.fill};
    shape.stopAlphas = {static_cast<float>(layer.alpha), 0};
    double a = look::RANGE_INK_ALPHA * layer.ink;
    double dash = 30 + draw.next() * 40;
    for (const auto& piece : dashed(ridge, {dash, 1.5, 10, 1})) pen.stroke(piece, look::INK_WIDTH, look::INK, a);
    if (!layer.hatched) return;
    for (std::size_t start : spans) {
        for (int i = 0; i < 5 && start + i + 1 < ridge.size(); ++i) {
            StreetPoint p0 = ridge[start + i], p1 = ridge[start + i + 1];
            for (double t : {0.2, 0.5, 0.8}) {
                StreetPoint p{p0.x + (p1.x - p0.x) * t, p0.y + (p1.y - p0.y) * t + 2};
                // Hatching grows with the height above the base line and shortens down the slope:
                // the factor is 1 on the first segment and 0.52 on the fifth. Points at or below
                // the base line give no length and are skipped.
                double length = (top - p.y) * (0.4 + draw.next() * 0.25) * (1 - 0.6 * i / 5);
                if (length > 0) pen.stroke({p, {p.x + 0.3 * length, p.y + length}}, 1, look::INK, look::RANGE_INK_ALPHA * 0.7);
            }
        }
    }
}

struct ParcelShape {
    std::vector<std::string> label;
    std::vector<std::pair<double, double>> outline;
};

// Outlines are fractions of the parcel's box, with y downwards. The order matters: the two margins
// start at entries 0 and 3 and go round the list.
const std::vector<ParcelShape>& parcelShapes() {
    static const std::vector<ParcelShape> SHAPES = {
        {{"TOWNSHIP", "RESERVE"}, {{.08, .06}, {.92, 0}, {1, .83}, {.03, .9}}},
        {{"DRY CREEK", "GRAZING LAND"}, {{.02, .19}, {.7, .02}, {.98, .32}, {.84, .92}, {.15, .8}}},
        {{"UNSURVEYED", "LAND"}, {{.18, .02}, {.98, .13}, {.78, .9}, {0, .76}}},
        {{"OLD CLAIM", "No. 17"}, {{.04, .03}, {.95, .08}, {.95, .55}, {.65, .55}, {.65, .92}, {.1, .86}}},
        {{"ALKALI FLATS"}, {{0, .27}, {.62, .04}, {1, .42}, {.72, .87}, {.12, .94}}},
        {{"COUNTY LAND", "BOUNDARY DISPUTED"}, {{.14, .05}, {.84, .17}, {1, .88}, {.02, .79}}},
        {{"NORTH RANGE", "OPEN PASTURE"}, {{.02, .08}, {.77, .02}, {.98, .68}, {.64, .94}, {.08, .8}}},
        {{"UNALLOTTED", "SECTION 9"}, {{.22, 0}, {.98, .22}, {.85, .88}, {.02, .92}, {.02, .36}}},
    };
    return SHAPES;
}

// The street takes the middle 390 px and the margins share the rest: a 1190 px sheet has 400 px a
// side. A narrower sheet gives a negative margin, so callers test the width first.
double marginOf(const MapSheet& sheet) { return (sheet.width - 390) / 2.0; }

// Both margins' parcels, with the dash each outline is drawn with.
struct DashedParcel {
    Parcel parcel;
    double dash, gap;
};

// Gives both the outlines that are inked and the parcels marginParcels hands out. They come from
// the same seeds, so labels placed by the one match the lines of the other. Narrow sheets get
// none.
std::vector<DashedParcel> parcelsWithDashes(const MapSheet& sheet) {
    std::vector<DashedParcel> out;
    double margin = marginOf(sheet);
    if (sheet.width < MAP_RANGE_MIN || margin < MAP_MARGIN_MIN) return out;
    struct Side {
        std::uint32_t seed;
        double from, to;
        std::size_t first;
    };
    const Side sides[] = {{1862, look::MARGIN_INSET, margin - look::MARGIN_INSET, 0},
                          {1849, sheet.width - margin + look::MARGIN_INSET, sheet.width - look::MARGIN_INSET, 3}};
    const auto& shapes = parcelShapes();
    for (const Side& side : sides) {
        SurveyDraws draw(side.seed);
        double y = MAP_BLEED + 280 + draw.next() * 45;
        std::size_t next = side.first;
        while (y < sheet.height - MAP_BLEED) {
            Parcel p;
            p.h = look::MARGIN_BLOCK * (0.76 + draw.next() * 0.48);
            p.x = side.from + draw.next() * ((side.to - side.from) * 0.1);
            // The width is a share of what remains to the right of p.x, so the parcel stays inside
            // its margin wherever it starts.
            p.w = (side.to - p.x) * (0.84 + draw.next() * 0.16);
            p.y = y;
            const ParcelShape& shape = shapes[next % shapes.size()];
            p.label = shape.label;
            for (auto [sx, sy] : shape.outline) p.outline.push_back({p.x + sx * p.w, p.y + sy * p.h});
            double dash = 28 + draw.next() * 26, gap = 2 + draw.next() * 3;
            out.push_back({p, dash, gap});
            // A parcel is at least 167.2 px high and 16 px from the next, so the loop moves down
            // and ends.
            y += p.h + 16 + draw.next() * 28;
            ++next;
        }
    }
    return out;
}

// The margin sketches: as on the street, clear of each other.
std::vector<Sketch> marginSketches(const MapSheet& sheet) {
    std::vector<Sketch> out;
    double m = marginOf(sheet);
    if (sheet.width < MAP_RANGE_MIN || m < MAP_MARGIN_MIN) return out;
    double a = sheet.height - MAP_BLEED;
    // The number of tries grows with the area of both margins: with a = 2100 and margins of 195 px
    // it is 10 * 390 / 390 = 10. Fewer sketches may result, as a try that clashes is dropped.
    int tries = static_cast<int>(std::ceil(a / 210 * 2 * m / 390));
    SurveyDraws draw(927145);
    std::vector<std::array<double, 4>> boxes;
    for (int r = 0; r < tries; ++r) {
        double x = 18 + draw.next() * (m - 36);
        if (draw.next() >= 0.5) x += sheet.width - m;
        double y = 350 + draw.next() * (a - 410), scale = 0.65 + draw.next() * 0.45;
        // The sketch's own extent, scaled, plus 20 px at the sides and 30 px above and below. Both
        // boxes carry this padding, so two sketches end up at least 40 px apart sideways or 60 px
        // up and down.
        std::array<double, 4> box = {x - 17 * scale - 20, y - 35 * scale - 30, x + 17 * scale + 20, y + 4 * scale + 30};
        bool clash = std::any_of(boxes.begin(), boxes.end(), [&](const auto& o) {
            return box[0] < o[2] && o[0] < box[2] && box[1] < o[3] && o[1] < box[3];
        });
        if (clash) continue;
        boxes.push_back(box);
        int variant = std::min(2, static_cast<int>(draw.next() * 3));
        // The kind follows the try and not the number kept, so a dropped try also skips its kind.
        out.push_back({static_cast<SketchKind>(r % 5), x, y, scale, variant});
    }
    return out;
}

Pen margins(const MapSheet& sheet) {
    Pen pen;
    if (sheet.width < MAP_RANGE_MIN) return pen;
    // The far range comes first, so that the nearer, lower one is drawn over it.
    drawRange(pen, sheet, {1871, 150, 58, 92, look::ROCK, look::RANGE_FAR_ALPHA, 0.5, false});
    drawRange(pen, sheet, {1883, 210, 22, 50, look::STAIN, look::RANGE_NEAR_ALPHA, 1, true});
    for (const DashedParcel& d : parcelsWithDashes(sheet)) {
        auto outline = d.parcel.outline;
        outline.push_back(outline.front());
        for (const auto& piece : dashed(outline, {d.dash, d.gap, 12, 2}))
            pen.stroke(piece, look::INK_WIDTH, look::INK, look::MARGIN_INK_ALPHA);
    }
    for (const Sketch& s : marginSketches(sheet)) drawSketch(pen, s);
    return pen;
}

// ---- The route ----

struct RouteDescription {
    RouteLayer layer;
    std::vector<StreetPoint> points;
    std::vector<StreetCircle> holes;
    int strips = 1;
};

// The parts of the route outside the circles the portraits cover.
std::vector<std::vector<StreetPoint>> outsideHoles(const std::vector<StreetPoint>& points, const std::vector<StreetCircle>& holes) {
    std::vector<std::vector<StreetPoint>> out;
    std::vector<StreetPoint> piece;
    auto flush = [&] {
        if (piece.size() > 1) out.push_back(piece);
        piece.clear();
    };
    for (std::size_t i = 1; i < points.size(); ++i) {
        StreetPoint a = points[i - 1], b = points[i];
        double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
        std::vector<std::pair<double, double>> cut;
        for (const StreetCircle& c : holes) {
            double fx = a.x - c.at.x, fy = a.y - c.at.y;
            // B and C belong to the quadratic for where the segment meets the circle, with t
            // running from 0 at a to 1 at b. From (0,0) to (100,0) with a hole of radius 20 at
            // (50,0), t is 0.3 and 0.7, which leaves the pieces 0 to 30 and 70 to 100.
            double B = 2 * (fx * dx + fy * dy), C = fx * fx + fy * fy - c.radius * c.radius;
            if (len2 <= 0) continue;
            double disc = B * B - 4 * len2 * C;
            // A line that misses the circle or just touches it isn't cut.
            if (disc <= 0) continue;
            double t0 = (-B - std::sqrt(disc)) / (2 * len2), t1 = (-B + std::sqrt(disc)) / (2 * len2);
            if (t1 > 0 && t0 < 1) cut.push_back({std::max(0.0, t0), std::min(1.0, t1)});
        }
        std::sort(cut.begin(), cut.end());
        double t = 0;
        auto point = [&](double u) { return StreetPoint{a.x + dx * u, a.y + dy * u}; };
        // The piece is empty at the start of the route and after a segment that ended inside a
        // hole. If this segment starts in a hole too, the lone point is thrown away by flush,
        // which keeps pieces of two points or more.
        if (piece.empty()) piece.push_back(a);
        for (auto [from, to] : cut) {
            if (from > t) piece.push_back(point(from));
            flush();
            // Taking the furthest end so far joins overlapping holes; the stretch between them is
            // a single point and is dropped.
            t = std::max(t, to);
            piece.push_back(point(t));
        }
        if (t < 1) piece.push_back(b);
        else flush();
    }
    flush();
    return out;
}

// The active stretch stops 20 px short, behind the arrowhead.
std::vector<StreetPoint> shortened(const RouteDescription& d) {
    // The active route uses its first two points. A 100 px stretch ends at 80, and one of 20 px or
    // less gives no points, so no line is drawn at all.
    if (d.layer != RouteLayer::Active || d.points.size() < 2) return d.points;
    StreetPoint a = d.points[0], b = d.points[1];
    double length = std::hypot(b.x - a.x, b.y - a.y);
    if (length <= 20) return {};
    return {a, {b.x - (b.x - a.x) * 20 / length, b.y - (b.y - a.y) * 20 / length}};
}

bool touchesStrip(const std::vector<StreetPoint>& points, double top, double bottom) {
    for (std::size_t i = 1; i < points.size(); ++i) {
        double lo = std::min(points[i - 1].y, points[i].y), hi = std::max(points[i - 1].y, points[i].y);
        // The 8 px of slack covers the thickness of the line, so a route that runs just past a
        // strip's edge still shows in both strips.
        if (hi >= top - 8 && lo <= bottom + 8) return true;
    }
    return false;
}

Pen route(const RouteDescription& d) {
    Pen pen;
    pen.alpha = 0.85;
    std::vector<StreetPoint> points = shortened(d);
    // Holes are cut before the dashes are laid, so the dash pattern starts afresh on leaving a
    // portrait.
    auto pieces = outsideHoles(points, d.holes);
    for (const auto& piece : pieces) {
        if (d.layer == RouteLayer::Choices) {
            // A wide band of paper colour under the thin line clears 2.25 px on either side of it,
            // which keeps a choice readable over ink.
            pen.stroke(piece, 7, look::PAPER, 1);
            pen.stroke(piece, 2.5, look::CHOICE, 1);
        } else if (d.layer == RouteLayer::History) {
            for (const auto& dash : dashed(piece, {look::ROUTE_DASH, look::ROUTE_GAP})) {
                pen.stroke(dash, 7.5, look::ROUTE_EDGE, 1);
                pen.stroke(dash, look::ROUTE_WIDTH, look::ROUTE, 1);
            }
        } else {
            pen.stroke(piece, 7.5, look::ROUTE_EDGE, 1);
            pen.stroke(piece, look::ROUTE_WIDTH, look::ROUTE, 1);
        }
    }
    return pen;
}

const char* layerName(RouteLayer layer) {
    switch (layer) {
        case RouteLayer::History: return "history";
        case RouteLayer::Active: return "active";
        case RouteLayer::Choices: return "choices";
    }
    return "route";
}

// ---- The small pictures ----

Pen arrow() {
    Pen pen;
    pen.alpha = 0.85;
    ShapePaint s;
    s.path = {{0, {29, 12}}, {1, {7, 2.5f}}, {2, {8.5f, 7, 11, 12}}, {1, {6, 22}}, {2, {18, 17, 29, 12}}, {4, {}}};
    s.fill = true;
    s.fillColour = look::ROUTE;
    // This shape goes straight into the list, past stroke() and fill(), so the pen's strength has
    // to be written in by hand.
    s.fillAlpha = 0.85f;
    s.stroke = true;
    s.strokeWidth = 1.5f;
    s.strokeColour = look::ROUTE_EDGE;
    s.strokeAlpha = 0.85f;
    s.join = 1;
    pen.paint.shapes.push_back(s);
    return pen;
}

Pen compass() {
    Pen pen;
    pen.alpha = 0.85;
    for (double r : {25.0, 22.0}) {
        auto ring = ellipse(40, 47, r, r, 0, 40);
        pen.stroke(ring, 1, look::INK, 1, true);
    }
    for (int k = 0; k < 8; ++k) {
        double a = k * PI / 4, length = k % 2 ? 18 : 30, half = k % 2 ? 3 : 5;
        auto turn = [&](double x, double y) {
            return StreetPoint{40 + x * std::cos(a) - y * std::sin(a), 47 + x * std::sin(a) + y * std::cos(a)};
        };
        pen.stroke({turn(0, -length), turn(half, 0), turn(0, 4), turn(-half, 0)}, 1, look::INK, 1, true);
        // One half of the needle is filled and the other left open, split along the line from its
        // tip to its tail.
        pen.fill({turn(0, -length), turn(half, 0), turn(0, 4)}, look::INK, 1);
    }
    return pen;
}

Pen strike() {
    Pen pen;
    pen.alpha = 0.85;
    for (auto line : {std::vector<StreetPoint>{{15, 12}, {80, 84}}, std::vector<StreetPoint>{{82, 16}, {13, 80}}}) {
        pen.stroke(line, 12.5, look::ROUTE_EDGE, 1, false, 0);
        pen.stroke(line, 11, look::ROUTE, 1, false, 0);
    }
    return pen;
}

// ---- The painted pictures, by name ----

enum class Kind { Paper, Margins, Ink, Travel, Arrow, Compass, Strike };

// One registered picture. Which of sheet and key counts depends on the kind. A texture of 0 means
// none has been made, and drawn is also set when there turned out to be nothing to paint, so that
// the picture isn't tried again.
struct Painted {
    Kind kind;
    MapSheet sheet;         // paper and margins
    std::string key;        // ink: the layout key; travel: the route's id
    int strip = 0;
    platform::GpuTexture texture = 0;
    bool drawn = false;
};

// The shared state. The pictures map owns the textures. The queue holds names alone and may name a
// picture that has since been dropped, which drawOne skips. A route must stay in routes for as
// long as its strips may need painting.
struct MapArt {
    const content::Content* content = nullptr;
    Renderer* renderer = nullptr;
    std::map<std::string, Painted, std::less<>> pictures;
    std::deque<std::string> queue;
    std::map<std::string, RouteDescription, std::less<>> routes;
    std::map<RouteLayer, std::deque<std::string>> recent;
    std::deque<std::string> sheets, keys;  // the sizes and layout keys kept, oldest first
    std::function<void()> stopFrames;
    int losses = 0;
};

MapArt& art() {
    static MapArt a;
    return a;
}

void forget(const std::string& name) {
    MapArt& a = art();
    auto it = a.pictures.find(name);
    if (it == a.pictures.end()) return;
    // The book lets go of the name before the texture is destroyed, so it doesn't hold a dead
    // texture. Without a renderer the texture can't be destroyed, which is why stopMapArt forgets
    // pictures before clearing it.
    if (gfx::PictureBook* book = artBook()) book->release(name);
    if (it->second.texture && a.renderer) a.renderer->gpu().destroyTexture(it->second.texture);
    a.pictures.erase(it);
}

void forgetWhere(const std::function<bool(const Painted&)>& test) {
    // Names are copied first because forget() erases from the map being walked.
    std::vector<std::string> names;
    for (const auto& [name, p] : art().pictures)
        if (test(p)) names.push_back(name);
    for (const std::string& n : names) forget(n);
}

std::string sheetKey(const MapSheet& s) { return fmt::format("{}x{}", s.width, s.height); }

// Keeps at most `most` of the recent keys; the older ones' pictures go.
void keepRecent(std::deque<std::string>& recent, const std::string& key, std::size_t most,
                const std::function<void(const std::string&)>& drop) {
    // The order is that of first arrival: a key seen again isn't moved to the back. With room for
    // two, the sequence A, B, A, C drops A.
    if (std::find(recent.begin(), recent.end(), key) != recent.end()) return;
    recent.push_back(key);
    while (recent.size() > most) {
        std::string old = recent.front();
        recent.pop_front();
        drop(old);
    }
}

// Reads back the names built by the functions further down, so the two must change together. A
// name that doesn't fit gives nullopt.
std::optional<Painted> parseName(std::string_view name) {
    auto stripOf = [](std::string_view tail) -> std::optional<int> {
        // Digits only, so an empty tail, a sign or a space is refused.
        if (tail.empty() || tail.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
        return std::atoi(std::string(tail).c_str());
    };
    auto sized = [&](std::string_view rest, Kind kind) -> std::optional<Painted> {
        std::size_t x = rest.find('x'), dash = rest.rfind('-');
        if (x == std::string_view::npos || dash == std::string_view::npos || dash < x) return std::nullopt;
        auto w = stripOf(rest.substr(0, x)), h = stripOf(rest.substr(x + 1, dash - x - 1)), n = stripOf(rest.substr(dash + 1));
        // The limits keep a mistyped name from asking for an enormous sheet.
        if (!w || !h || !n || *w <= 0 || *h <= 0 || *w > 8192 || *h > 65536) return std::nullopt;
        return Painted{kind, {*w, *h}, "", *n};
    };
    if (name == "ui-map-route-arrow") return Painted{Kind::Arrow};
    if (name == "ui-map-compass") return Painted{Kind::Compass};
    if (name == "ui-strike") return Painted{Kind::Strike};
    if (name.rfind("ui-map-paper-", 0) == 0) return sized(name.substr(13), Kind::Paper);
    if (name.rfind("ui-map-margins-", 0) == 0) return sized(name.substr(15), Kind::Margins);
    if (name.rfind("ui-street-ink-", 0) == 0) {
        std::string_view rest = name.substr(14);
        // The last dash is the separator, so the layout key may hold dashes itself. Routes split
        // at the last colon, as their ids do contain a dash.
        std::size_t dash = rest.rfind('-');
        if (dash == std::string_view::npos) return std::nullopt;
        auto n = stripOf(rest.substr(dash + 1));
        if (!n) return std::nullopt;
        return Painted{Kind::Ink, {}, std::string(rest.substr(0, dash)), *n};
    }
    if (name.rfind("ui-map-travel-", 0) == 0) {
        std::string_view rest = name.substr(14);
        std::size_t colon = rest.rfind(':');
        if (colon == std::string_view::npos) return std::nullopt;
        auto n = stripOf(rest.substr(colon + 1));
        if (!n) return std::nullopt;
        return Painted{Kind::Travel, {}, std::string(rest.substr(0, colon)), *n};
    }
    return std::nullopt;
}

std::vector<int> forksOfKey(const std::string& key) {
    std::vector<int> forks;
    std::size_t at = 0;
    while (!key.empty() && at <= key.size()) {
        std::size_t dot = key.find('.', at);
        // "1.0.2" gives 1, 0 and 2, and an empty key gives no forks. At the last number dot is
        // npos, and substr stops at the end of the string.
        forks.push_back(std::atoi(key.substr(at, dot - at).c_str()));
        if (dot == std::string::npos) break;
        at = dot + 1;
    }
    return forks;
}

struct Size2 {
    double w, h;
};

// A picture's logical size (design px) and its pixels per design px.
std::pair<Size2, double> extentOf(const Painted& p, double streetHeight) {
    // The last strip is as high as what remains: strip 2 of a sheet two and a half strips high is
    // half a strip.
    auto stripHeight = [&](double total) { return std::min(MAP_STRIP, total - p.strip * MAP_STRIP); };
    switch (p.kind) {
        // A wide sheet's paper and margins are drawn at half the pixels: the uploads stay small.
        case Kind::Paper: case Kind::Margins:
            return {{double(p.sheet.width), stripHeight(p.sheet.height)}, p.sheet.width >= MAP_RANGE_MIN ? 0.5 : 1};
        case Kind::Ink: return {{390, stripHeight(streetHeight)}, 1};
        case Kind::Travel: return {{390, MAP_STRIP}, 1};
        case Kind::Arrow: return {{32, 24}, 2};
        case Kind::Compass: return {{80, 88}, 2};
        case Kind::Strike: return {{96, 96}, 2};
    }
    return {{0, 0}, 1};
}

double streetHeightOf(const Painted& p) {
    MapArt& a = art();
    // The key is enough to lay the street out again, so no layout has to be stored with the
    // picture.
    if (p.kind == Kind::Ink) return streetLayout(*a.content, forksOfKey(p.key)).height;
    return MAP_STRIP;
}

// Only the shapes that reach the strip are handed to the page's canvas.
void keepWithin(std::vector<ShapePaint>& shapes, double top, double bottom) {
    // A shape is judged by its highest and lowest points. For a curve the control point counts as
    // well, and as the curve stays within its points the test may keep too much but not too
    // little. A shape without points is removed.
    std::erase_if(shapes, [&](const ShapePaint& s) {
        double lo = 1e18, hi = -1e18;
        for (const PathStepPaint& st : s.path) {
            if (st.op == 4) continue;
            int points = st.op == 2 ? 2 : 1;
            for (int k = 0; k < points; ++k) {
                lo = std::min(lo, double(st.v[2 * k + 1]));
                hi = std::max(hi, double(st.v[2 * k + 1]));
            }
        }
        double reach = (s.stroke ? s.strokeWidth : 0) + 4;
        return hi + reach < top || lo - reach > bottom;
    });
}

// The picture stands for its name at once, with its pixels once drawn (the same size and frame
// throughout, so sprites already showing it take them).
void adopt(const std::string& name, const Painted& p, platform::GpuTexture texture) {
    gfx::PictureBook* book = artBook();
    if (!book) return;
    // Size and frame come from extentOf, as in paint(), so the frame given for the empty picture
    // still fits once the pixels arrive.
    auto [size, res] = extentOf(p, streetHeightOf(p));
    gfx::Rect frame{0, 0, static_cast<float>(std::ceil(size.w * res)), static_cast<float>(std::ceil(size.h * res))};
    book->adopt(name, {static_cast<float>(size.w), static_cast<float>(size.h)}, texture, frame);
}

// Draws one picture into its texture; false when there was nothing to draw.
bool paint(Painted& p) {
    MapArt& a = art();
    platform::Gpu& gpu = a.renderer->gpu();
    double streetHeight = streetHeightOf(p);
    auto [size, res] = extentOf(p, streetHeight);
    int w = static_cast<int>(std::ceil(size.w * res)), h = static_cast<int>(std::ceil(size.h * res));
    // A strip beyond the end of its sheet or street has no height and ends here.
    if (w <= 0 || h <= 0) return false;
    double top = p.strip * MAP_STRIP;
    if (p.kind == Kind::Paper) {
        auto pixels = parchmentPixels(p.sheet, static_cast<int>(top), h, res);
        gpu.drawPixels(p.texture, w, h, pixels);
        return true;
    }
    Pen pen;
    switch (p.kind) {
        case Kind::Margins: pen = margins(p.sheet); break;
        case Kind::Ink: pen = streetInk(*a.content, streetLayout(*a.content, forksOfKey(p.key))); break;
        case Kind::Travel: {
            auto it = a.routes.find(p.key);
            if (it == a.routes.end()) return false;
            // A route strip that the line doesn't reach is left without a texture, which saves a
            // transparent picture.
            if (!touchesStrip(shortened(it->second), top, top + MAP_STRIP)) return false;
            pen = route(it->second);
            break;
        }
        case Kind::Arrow: pen = arrow(); break;
        case Kind::Compass: pen = compass(); break;
        case Kind::Strike: pen = strike(); break;
        case Kind::Paper: break;
    }
    bool strip = p.kind == Kind::Margins || p.kind == Kind::Ink || p.kind == Kind::Travel;
    if (strip) keepWithin(pen.paint.shapes, top, top + size.h);
    if (pen.paint.shapes.empty()) return false;
    pen.paint.width = w;
    pen.paint.height = h;
    float r = static_cast<float>(res);
    // Shapes are in the coordinates of the whole sheet or street, so a strip is moved up by its
    // own top, in output pixels, after scaling. Small pictures aren't moved.
    float m[6] = {r, 0, 0, r, 0, strip ? static_cast<float>(-top * res) : 0};
    std::copy(std::begin(m), std::end(m), pen.paint.matrix);
    gpu.drawPath(p.texture, pen.paint);
    return true;
}

bool drawOne(const std::string& name) {
    MapArt& a = art();
    auto it = a.pictures.find(name);
    if (it == a.pictures.end() || it->second.drawn) return false;  // dropped meanwhile
    Painted& p = it->second;
    // The texture is made on the first drawing and kept, so a redraw puts new pixels in the same
    // one.
    if (!p.texture) p.texture = a.renderer->gpu().createTexture();
    bool drew = paint(p);
    p.drawn = true;
    // Passes 0 when nothing was painted, so the name keeps standing for an empty picture. The
    // result is true even then, because the picture has been dealt with.
    adopt(name, p, drew ? p.texture : 0);
    return true;
}

// Draws the next waiting picture, one per frame, so that scrolling and taps are never held up
// by a whole street at once.
bool drawSome() {
    MapArt& a = art();
    if (!a.renderer || !a.content) return false;
    // The GPU has come back after losing its context, so the textures' pixels are gone: note the
    // new count and queue all pictures again. While it is still lost nothing is taken from the
    // queue.
    if (a.renderer->contextLosses() != a.losses && !a.renderer->gpu().lost()) {
        a.losses = a.renderer->contextLosses();
        rerenderPaper();
    }
    if (a.renderer->gpu().lost()) return !a.queue.empty();
    int budget = 1;
    while (!a.queue.empty() && budget-- > 0) {
        std::string name = a.queue.front();
        a.queue.pop_front();
        // A name that was dropped or already drawn costs nothing, so the frame's turn passes to
        // the next one.
        if (!drawOne(name)) ++budget;
    }
    return !a.queue.empty();
}

void wake() {
    if (art().stopFrames) view::keepLooping();
}

}  // namespace

// Builds names without painting or registering anything; that happens when drawnPicture is asked
// for one.
std::vector<std::string> paperPictures(const MapSheet& sheet) {
    std::vector<std::string> out;
    for (int n = 0; n < stripCount(sheet.height); ++n) out.push_back(fmt::format("ui-map-paper-{}-{}", sheetKey(sheet), n));
    return out;
}

std::vector<std::string> marginPictures(const MapSheet& sheet) {
    std::vector<std::string> out;
    for (int n = 0; n < stripCount(sheet.height); ++n) out.push_back(fmt::format("ui-map-margins-{}-{}", sheetKey(sheet), n));
    return out;
}

std::vector<std::string> inkPictures(const StreetLayout& street) {
    std::vector<std::string> out;
    for (int n = 0; n < stripCount(street.height); ++n) out.push_back(fmt::format("ui-street-ink-{}-{}", street.key, n));
    return out;
}

std::vector<std::string> routePictures(RouteLayer layer, const std::vector<StreetPoint>& points,
                                       const std::vector<StreetCircle>& holes, const StreetLayout& street) {
    std::vector<std::string> out;
    if (points.size() < 2) return out;
    // The id is a digest of what the layer draws.
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&](double v) {
        // Values are rounded to hundredths before they are mixed in byte by byte, so 12.344 and
        // 12.341 both count as 1234 and tiny rounding differences don't produce a new route.
        std::int64_t q = std::llround(v * 100);
        for (int i = 0; i < 8; ++i) {
            h ^= static_cast<std::uint64_t>(q >> (8 * i)) & 0xff;
            h *= 1099511628211ull;
        }
    };
    mix(static_cast<double>(layer));
    for (const StreetPoint& p : points) mix(p.x), mix(p.y);
    for (const StreetCircle& c : holes) mix(c.at.x), mix(c.at.y), mix(c.radius);
    std::string id = fmt::format("{}-{:012x}", layerName(layer), h & 0xffffffffffffull);
    int strips = stripCount(street.height);
    MapArt& a = art();
    if (!a.routes.count(id)) {
        a.routes[id] = {layer, points, holes, strips};
        // Registers the route so that drawnPicture accepts its names, and pushes out the oldest of
        // the same layer. Four active routes are kept, and two each of history and choices.
        keepRecent(a.recent[layer], id, layer == RouteLayer::Active ? 4 : 2, [&a](const std::string& old) {
            a.routes.erase(old);
            // The colon ends the prefix, so an id can't match a longer one that begins with it.
            std::string prefix = "ui-map-travel-" + old + ":";
            std::vector<std::string> names;
            for (const auto& [name, p] : a.pictures)
                if (name.rfind(prefix, 0) == 0) names.push_back(name);
            for (const std::string& n : names) forget(n);
        });
    }
    for (int n = 0; n < strips; ++n) out.push_back(fmt::format("ui-map-travel-{}:{}", id, n));
    return out;
}

std::vector<Parcel> marginParcels(const MapSheet& sheet) {
    std::vector<Parcel> out;
    for (DashedParcel& d : parcelsWithDashes(sheet)) out.push_back(d.parcel);
    return out;
}

std::optional<gfx::PictureHandle> drawnPicture(std::string_view name) {
    MapArt& a = art();
    std::optional<Painted> parsed = parseName(name);
    if (!parsed) return std::nullopt;
    gfx::PictureBook* book = artBook();
    if (!book || !a.renderer || !a.content) return std::nullopt;
    std::string key(name);
    // The first request registers, queues and adopts an empty picture before the lookup below,
    // which gives the caller a handle to use straight away. Later requests just look it up.
    if (!a.pictures.count(key)) {
        // A route's name holds a digest and not its points, so it can't be drawn unless
        // routePictures has registered it and it hasn't been dropped since.
        if (parsed->kind == Kind::Travel && !a.routes.count(parsed->key)) return std::nullopt;
        if (parsed->kind == Kind::Paper || parsed->kind == Kind::Margins)
            keepRecent(a.sheets, sheetKey(parsed->sheet), 2, [](const std::string& old) {
                forgetWhere([&](const Painted& p) {
                    return (p.kind == Kind::Paper || p.kind == Kind::Margins) && sheetKey(p.sheet) == old;
                });
            });
        if (parsed->kind == Kind::Ink)
            keepRecent(a.keys, parsed->key, 2, [](const std::string& old) {
                forgetWhere([&](const Painted& p) { return p.kind == Kind::Ink && p.key == old; });
            });
        a.pictures[key] = *parsed;
        a.queue.push_back(key);
        adopt(key, *parsed, 0);
        wake();
    }
    return book->find(key);
}

void startMapArt(const content::Content& content, Renderer& renderer) {
    MapArt& a = art();
    // Content and renderer are kept as pointers and must outlive the map art until stopMapArt.
    // Calling this again swaps them but doesn't add a second frame callback.
    a.content = &content;
    a.renderer = &renderer;
    a.losses = renderer.contextLosses();
    if (!a.stopFrames) a.stopFrames = view::onFrame([](double) { return drawSome(); });
}

void stopMapArt() {
    // Pictures go first, while the renderer is still set, or their textures would not be
    // destroyed. The strike is forgotten by name because releaseMapArt leaves it alone.
    releaseMapArt();
    forget("ui-strike");
    MapArt& a = art();
    if (a.stopFrames) a.stopFrames();
    a.stopFrames = nullptr;
    a.renderer = nullptr;
    a.content = nullptr;
}

void releaseMapArt() {
    MapArt& a = art();
    a.queue.clear();
    forgetWhere([](const Painted& p) { return p.kind != Kind::Strike; });
    a.routes.clear();
    a.recent.clear();
    a.sheets.clear();
    a.keys.clear();
}

void rerenderPaper() {
    MapArt& a = art();
    // Clearing the queue first keeps a waiting name from being listed twice. Textures and handles
    // stay as they are, so sprites take the new pixels without asking again.
    a.queue.clear();
    for (auto& [name, p] : a.pictures) {
        p.drawn = false;
        a.queue.push_back(name);
    }
    wake();
}

std::size_t mapArtPending() { return art().queue.size(); }

int paintMapArtNow(const std::vector<std::string>& names) {
    MapArt& a = art();
    if (!a.renderer || !a.content) return 0;
    int drawn = 0;
    for (const std::string& name : names) {
        drawnPicture(name);
        // The name may still be in the queue after this; drawSome passes over it because it is
        // marked as drawn. Pictures drawn earlier aren't counted.
        if (drawOne(name)) ++drawn;
    }
    return drawn;
}

}  // namespace view
