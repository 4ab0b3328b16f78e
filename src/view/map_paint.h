// The trail map painted as an old surveyor's street: the parchment, the margins of a wide window, the
// street's ink and pen sketches, and the route, each drawn by the program from fixed seeds and cut
// into strips of 680 px handed out as named pictures that the map screen stacks in its slots.
//
//   view::startMapArt(content, renderer);    // once the renderer is up
//   view::drawnPicture("ui-map-paper-390x2000-0");   // a handle at once; its pixels follow in frames
//   view::releaseMapArt();                    // when the map is left
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/content/content.h"
#include "src/gfx/picture.h"
#include "src/view/street_layout.h"

namespace view {

class Renderer;

inline constexpr double MAP_STRIP = 680;  // the height every map picture is cut into
inline constexpr double MAP_BLEED = 136;  // paper and margins reach this far above and below the street
inline constexpr double MAP_RANGE_MIN = 600;   // the sheet width from which the margins are drawn
inline constexpr double MAP_MARGIN_MIN = 120;  // the margin width from which parcels and sketches are drawn

// The sheet behind the street: the design width rounded up, and the street's height with the bleeds.
struct MapSheet {
    int width = 390, height = 0;
};
MapSheet mapSheet(double designWidth, const StreetLayout& street);
int stripCount(double height);

// The names of one picture per strip, for the map screen's slots.
std::vector<std::string> paperPictures(const MapSheet& sheet);
std::vector<std::string> marginPictures(const MapSheet& sheet);
std::vector<std::string> inkPictures(const StreetLayout& street);

// One layer of the route, looked up by what it draws; the id is made from its content, so the same
// route always gives the same pictures.
enum class RouteLayer { History, Active, Choices };
std::vector<std::string> routePictures(RouteLayer layer, const std::vector<StreetPoint>& points,
                                       const std::vector<StreetCircle>& holes, const StreetLayout& street);

// The parchment's pixels (opaque RGBA, `scale` per design px) for `rows` pixel rows from the sheet's
// row `top` (design px) down.
std::vector<std::uint8_t> parchmentPixels(const MapSheet& sheet, int top, int rows, double scale = 1);

// Where a parcel of the margins lies and what it is called.
struct Parcel {
    double x = 0, y = 0, w = 0, h = 0;
    std::vector<std::string> label;
    std::vector<StreetPoint> outline;
};
// Both margins' parcels (sheet coordinates: the street's top edge at y 136), none below the widths.
std::vector<Parcel> marginParcels(const MapSheet& sheet);

// The texture of a painted picture of that name (drawn in the coming frames), or nothing for any
// other name.
std::optional<gfx::PictureHandle> drawnPicture(std::string_view name);

// The painter is given the content and the renderer at start and loses them at teardown.
void startMapArt(const content::Content& content, Renderer& renderer);
void stopMapArt();
// Frees every painted picture but the cross, and forgets the sizes, keys and routes.
void releaseMapArt();
// After the graphics context came back: every painted picture is drawn again into its texture.
void rerenderPaper();
// Pictures still waiting for their pixels.
std::size_t mapArtPending();
// Draws these pictures (asking for them first) at once instead of over the coming frames; for the
// benchmark. Returns how many were drawn.
int paintMapArtNow(const std::vector<std::string>& names);

}  // namespace view
