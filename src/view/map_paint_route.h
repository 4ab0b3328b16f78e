// The route's strips and the red cross, drawn on the program's own pixels: the lines laid as
// round-capped strokes, the portraits' holes taken out, and the ridden trail and the cross worn like
// old ink. Each strip is trimmed to the box its route crosses, so only that much is uploaded.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "src/view/map_paint.h"

namespace view {

// One layer of the route as drawn: its points and the holes cut out of it.
struct RouteDrawing {
    RouteLayer layer = RouteLayer::History;
    std::vector<StreetPoint> points;
    std::vector<StreetCircle> holes;
};

// The line the layer draws: the active stretch stops 20 px short, behind the arrowhead (none when
// it is shorter).
std::vector<StreetPoint> routeLine(const RouteDrawing& d);

// A strip's trimmed part, in the strip's pixels from its top-left.
struct PixelBox {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const PixelBox&) const = default;
};

// The box round the parts of the line within 8 px of strip n, grown by 8 and kept inside the column
// and the strip, at `res` pixels per design px; nothing when the line does not come near the strip.
std::optional<PixelBox> routeStripBox(const RouteDrawing& d, int strip, double res);

// The strip's pixels over its box (premultiplied RGBA, rows from the top).
std::vector<std::uint8_t> routeStripPixels(const RouteDrawing& d, int strip, const PixelBox& box, double res);

// The red cross, 96 x 96 design px at `res` pixels per design px, worn.
std::vector<std::uint8_t> strikePixels(double res);

// A dash pattern laid along a polyline: the pieces that are drawn.
std::vector<std::vector<StreetPoint>> dashed(const std::vector<StreetPoint>& points, const std::vector<double>& pattern);

}  // namespace view
