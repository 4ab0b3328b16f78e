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
#include "src/platform/gl.h"
#include "src/view/street_layout.h"

namespace view {

class Renderer;

inline constexpr double MAP_STRIP = 680;  // the height every map picture is cut into

// The map paper sheet (src/view/map_paper.css): the map's colours, the paper's reach and noise, the
// margins' widths and the pen's strengths.
struct MapPaper {
    platform::Rgb paper = 0, stain = 0, ink = 0, route = 0, choice = 0, sage = 0, rock = 0, brown = 0;
    double footerBleed = 0, headerBleed = 0;  // paper and margins reach this far below and above the street
    double rangeMin = 0;                      // the sheet width from which the margins are drawn
    double rangeFoot = 0, rangeFarAlpha = 0, rangeNearAlpha = 0, rangeInkAlpha = 0;
    double marginMin = 0;  // the margin width from which parcels and sketches are drawn
    double marginInset = 0, marginBlock = 0, marginInkAlpha = 0, marginLabel = 0;
    double grain = 0, mottle = 0, edgePx = 0, edgeAlpha = 0;
    int stains = 0;
    double stainAlpha = 0, stainMin = 0, stainMax = 0, stainFeather = 0;
    double inkAlpha = 0, streetInkAlpha = 0, labelGap = 0, inkWidth = 0, inkBleed = 0;
    int fadePatches = 0;
    double fadeAlpha = 0;
    double routeWidth = 0, routeDash = 0, routeGap = 0;

    // Every problem of the sheet at once: css::Error with one line per problem, each
    // "map_paper.css: <name> in .map-paper <what>".
    static MapPaper read(std::string_view text);
    static const MapPaper& shipped();
};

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

// Pixels per design px of the paper, margins and ink: half with low textures, and half for a wide
// sheet's paper and margins, whose uploads would otherwise stall a page drawn in software.
double paperScale(int sheetWidth, bool lowTextures);
// Low textures, for small graphics cards and to spare the battery: the page's "textures" switch says
// "low", or the battery saver is on.
bool lowMapTextures(std::string_view texturesSwitch, bool batterySaver);
// The quality the map is painted at from its next first picture on (pictures already handed out keep
// theirs until the map art is released).
void setMapTextures(bool low);

// The picks whose routes are drawn ahead, so a tap shows its route without waiting: none, and unless
// the next outlaw may be called out, each place of the current fork ("place:<fork>:<id>").
std::vector<std::optional<std::string>> prefetchPicks(const rules::Run& run);
// Asks for every route strip of those picks; they are drawn once nothing shown waits.
void prefetchRoutes(const content::Content& content, const rules::Run& run);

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
// Pictures still waiting for their pixels (those drawn ahead included).
std::size_t mapArtPending();
// Draws these pictures (asking for them first) at once instead of over the coming frames; for the
// benchmark. Returns how many were drawn.
int paintMapArtNow(const std::vector<std::string>& names);

}  // namespace view
