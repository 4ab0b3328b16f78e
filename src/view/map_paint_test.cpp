#include "src/view/map_paint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "decl/css/css.h"
#include "src/view/map_paint_route.h"

namespace view {

std::string_view mapPaperSheetText();

namespace {

std::string mapPaperText() { return std::string(mapPaperSheetText()); }

// The sheet with one property's value replaced (or the property dropped when `value` is empty).
std::string withValue(const std::string& text, const std::string& name, const std::string& value) {
    std::regex line("--" + name + ": [^;]*;");
    return std::regex_replace(text, line, value.empty() ? std::string() : "--" + name + ": " + value + ";");
}

TEST(MapPaper, TheShippedSheetGivesTheMapsColoursAndNumbers) {
    const MapPaper& m = MapPaper::shipped();
    EXPECT_EQ(m.paper, 0xd8ba83u);
    EXPECT_EQ(m.stain, 0x654020u);
    EXPECT_EQ(m.route, 0xa52b25u);
    EXPECT_EQ(m.brown, 0xb8672cu);
    EXPECT_EQ(m.headerBleed, 136);
    EXPECT_EQ(m.footerBleed, 136);
    EXPECT_EQ(m.rangeMin, 600);
    EXPECT_EQ(m.marginMin, 120);
    EXPECT_EQ(m.stains, 34);
    EXPECT_EQ(m.fadePatches, 100);
    EXPECT_DOUBLE_EQ(m.inkBleed, 0.8);
    EXPECT_DOUBLE_EQ(m.fadeAlpha, 0.25);
}

TEST(MapPaper, ABadSheetSaysEveryProblemAtOnce) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> changes;
        std::string error;
    };
    const Case cases[] = {
        {{{"grain", ""}}, "map_paper.css: --grain in .map-paper is not a number"},
        {{{"edge-alpha", "1.5"}}, "map_paper.css: --edge-alpha in .map-paper must be from 0 to 1"},
        {{{"stains", "3.5"}}, "map_paper.css: --stains in .map-paper must be a whole number, 0 or more"},
        {{{"fade-patches", "-1"}}, "map_paper.css: --fade-patches in .map-paper must be a whole number, 0 or more"},
        {{{"header-bleed-px", "-4"}}, "map_paper.css: --header-bleed-px in .map-paper must be 0 or more"},
        {{{"stain-min-px", "80"}}, "map_paper.css: --stain-min-px in .map-paper is above --stain-max-px"},
        {{{"ink-color", ""}}, "map_paper.css: no --ink-color in .map-paper"},
        // Two problems are both told, one a line.
        {{{"ink-alpha", "2"}, {"route-gap-px", "wide"}},
         "map_paper.css: --ink-alpha in .map-paper must be from 0 to 1\n"
         "map_paper.css: --route-gap-px in .map-paper is not a number"},
    };
    for (const Case& c : cases) {
        std::string text = mapPaperText();
        for (const auto& [name, value] : c.changes) {
            std::string before = text;
            text = withValue(text, name, value);
            ASSERT_NE(text, before) << name;
        }
        try {
            MapPaper::read(text);
            ADD_FAILURE() << "no error for " << c.error;
        } catch (const css::Error& e) {
            EXPECT_EQ(std::string(e.what()), c.error);
        }
    }
    EXPECT_NO_THROW(MapPaper::read(withValue(mapPaperText(), "grain", "12")));
}

TEST(RouteStrips, AreTrimmedToTheBoxTheirRouteCrosses) {
    using Points = std::vector<StreetPoint>;
    struct Case {
        const char* what;
        RouteLayer layer;
        Points points;
        int strip;
        std::optional<PixelBox> box;
    };
    const Case cases[] = {
        // Straight up the street: 8 px either side, the strip's whole height.
        {"up the street, first strip", RouteLayer::History, {{195, 100}, {195, 1500}}, 0, PixelBox{187, 92, 16, 588}},
        {"up the street, through", RouteLayer::History, {{195, 100}, {195, 1500}}, 1, PixelBox{187, 0, 16, 680}},
        {"up the street, its end", RouteLayer::History, {{195, 100}, {195, 1500}}, 2, PixelBox{187, 0, 16, 148}},
        {"up the street, past it", RouteLayer::History, {{195, 100}, {195, 1500}}, 3, std::nullopt},
        // A slant is taken only as far as it comes within 8 px of the strip.
        {"a slant's top", RouteLayer::Choices, {{100, 600}, {300, 760}}, 0, PixelBox{92, 592, 126, 88}},
        {"a slant's foot", RouteLayer::Choices, {{100, 600}, {300, 760}}, 1, PixelBox{182, 0, 126, 88}},
        // A level line just below the strip still counts in it; the box stays in the column.
        {"level, below", RouteLayer::Choices, {{0, 686}, {390, 686}}, 0, PixelBox{0, 678, 390, 2}},
        {"level, far below", RouteLayer::Choices, {{0, 700}, {390, 700}}, 0, std::nullopt},
        // The active stretch stops 20 px short of the marker; 20 px or less draws nothing.
        {"active, cut short", RouteLayer::Active, {{195, 100}, {195, 300}}, 0, PixelBox{187, 92, 16, 196}},
        {"active, too short", RouteLayer::Active, {{195, 100}, {195, 120}}, 0, std::nullopt},
        {"one point", RouteLayer::History, {{195, 100}}, 0, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(routeStripBox({c.layer, c.points, {}}, c.strip, 1), c.box) << c.what;
    // At two pixels per design px the box doubles.
    EXPECT_EQ(routeStripBox({RouteLayer::History, {{195, 100}, {195, 1500}}, {}}, 0, 2), (PixelBox{374, 184, 32, 1176}));
}

// A drawn strip's alpha at a design point.
int alphaAt(const std::vector<std::uint8_t>& px, const PixelBox& box, int strip, double x, double y) {
    int i = static_cast<int>(x) - box.x, j = static_cast<int>(y - strip * MAP_STRIP) - box.y;
    return px[(static_cast<std::size_t>(j) * box.w + i) * 4 + 3];
}

TEST(RouteStrips, HolesAreCutAndTheRiddenTrailIsWornTheSameEveryTime) {
    const std::vector<StreetPoint> line = {{195, 40}, {195, 640}};
    const std::vector<StreetCircle> holes = {{{195, 300}, 46}};
    struct Drawn {
        std::vector<std::uint8_t> px;
        PixelBox box;
        int full = 0, lit = 0;  // the line's core pixels at full strength, and with any colour
    };
    auto draw = [&](RouteLayer layer) {
        RouteDrawing d{layer, line, holes};
        Drawn out;
        out.box = *routeStripBox(d, 0, 1);
        out.px = routeStripPixels(d, 0, out.box, 1);
        EXPECT_EQ(out.px.size(), static_cast<std::size_t>(out.box.w) * out.box.h * 4);
        EXPECT_EQ(routeStripPixels(d, 0, out.box, 1), out.px) << "the same twice";
        for (double y = 60; y < 240; ++y) {
            int a = alphaAt(out.px, out.box, 0, 195, y);
            out.full += a >= 245;
            out.lit += a > 0;
        }
        // The portrait's hole is clear, and so is the box's border.
        EXPECT_EQ(alphaAt(out.px, out.box, 0, 195, 300), 0);
        EXPECT_EQ(alphaAt(out.px, out.box, 0, 195 + 40, 250), 0);
        for (int j = 0; j < out.box.h; ++j) {
            EXPECT_EQ(out.px[(static_cast<std::size_t>(j) * out.box.w) * 4 + 3], 0) << j;
            EXPECT_EQ(out.px[(static_cast<std::size_t>(j) * out.box.w + out.box.w - 1) * 4 + 3], 0) << j;
        }
        return out;
    };
    Drawn active = draw(RouteLayer::Active), history = draw(RouteLayer::History);
    // The active stretch is solid; the ridden trail is dashed and worn, never at full strength.
    EXPECT_EQ(active.full, 180);
    EXPECT_EQ(history.full, 0);
    EXPECT_GT(history.lit, 150);
    EXPECT_LT(history.lit, 180);
    // The red line lies over its dark edge.
    const std::uint8_t* core = &active.px[(static_cast<std::size_t>(100 - active.box.y) * active.box.w + (195 - active.box.x)) * 4];
    EXPECT_GT(core[0], core[1] + 60);
}

TEST(RouteStrips, TheCrossIsWornFromItsOwnSeed) {
    std::vector<std::uint8_t> a = strikePixels(2), b = strikePixels(2);
    ASSERT_EQ(a.size(), 192u * 192u * 4u);
    EXPECT_EQ(a, b);
    // Along both strokes some ink is rubbed away, and the corners are bare.
    int along = 0, worn = 0;
    for (int t = 10; t < 90; ++t) {
        double u = t / 100.0;
        for (auto [x0, y0, x1, y1] : {std::array<double, 4>{15, 12, 80, 84}, std::array<double, 4>{82, 16, 13, 80}}) {
            int x = static_cast<int>((x0 + (x1 - x0) * u) * 2), y = static_cast<int>((y0 + (y1 - y0) * u) * 2);
            int alpha = a[(static_cast<std::size_t>(y) * 192 + x) * 4 + 3];
            ++along;
            worn += alpha < 230;
        }
    }
    EXPECT_GT(worn, along / 4);
    EXPECT_LT(worn, along);
    EXPECT_EQ(a[3], 0);
}

TEST(MapTextures, LowTexturesHalveThePaperAndTheInk) {
    struct Case {
        std::string textures;
        bool saver;
        bool low;
    };
    const Case switches[] = {{"", false, false}, {"high", false, false}, {"low", false, true}, {"", true, true}, {"high", true, true}};
    for (const Case& c : switches) EXPECT_EQ(lowMapTextures(c.textures, c.saver), c.low) << c.textures << c.saver;
    // A wide sheet's paper is at half whatever the quality; the column's only with low textures.
    EXPECT_EQ(paperScale(390, false), 1);
    EXPECT_EQ(paperScale(390, true), 0.5);
    EXPECT_EQ(paperScale(599, false), 1);
    EXPECT_EQ(paperScale(600, false), 0.5);
    EXPECT_EQ(paperScale(1280, true), 0.5);
}

}  // namespace
}  // namespace view
