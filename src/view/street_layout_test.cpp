/*
 * Checks the street's geometry, the route over it, the generator, the sketches and the map sheet's
 * pictures against the shipped content. Layouts are built from fork counts, and runs are made by
 * RunAt with matching forks, so fork numbers agree on both sides. Expected block positions are
 * written as plain numbers, which ties them to the shipped map sizes. Route points are compared
 * with the layout's own methods, so those tests check which stops are chosen and in what order.
 */
#include "src/view/street_layout.h"

#include <gtest/gtest.h>

#include <memory>

#include "src/rules/tables.h"
#include "src/view/map_paint.h"

namespace view {
namespace {

// Returns a reference into the rules tables, so the scene pointer kept by a layout stays good
// through a test.
const content::Content& shipped() { return *rules::tables().content; }

TEST(StreetLayout, BlocksStackFromTheStartUpwardsForATableOfTrails) {
    // The expected home is the foot height of 60 plus the heights of the blocks before it: 60,
    // 390, 570 and 780 for forks {1, 0, 2}.
    struct Block {
        int fork, outlaw;
        BlockKind kind;
        double height, home;
    };
    struct Case {
        std::vector<int> forks;
        const char* key;
        std::vector<Block> blocks;
    };
    // The first row is a street without forks: no blocks, an empty key, and a start at 280 + 40 =
    // 320.
    const Case cases[] = {
        {{}, "", {}},
        // One fork after Sloth, none after Gluttony (a lone plaza), two after Greed.
        {{1, 0, 2},
         "1.0.2",
         {{0, 1, BlockKind::Full, 330, 60}, {-1, 2, BlockKind::Lone, 180, 390}, {1, -1, BlockKind::Short, 210, 570},
          {2, 3, BlockKind::Full, 330, 780}}},
        {{0, 0}, "0.0", {{-1, 1, BlockKind::Lone, 180, 60}, {-1, 2, BlockKind::Lone, 180, 240}}},
        {{3}, "3", {{0, -1, BlockKind::Short, 210, 60}, {1, -1, BlockKind::Short, 210, 270}, {2, 1, BlockKind::Full, 330, 480}}},
    };
    for (const Case& c : cases) {
        StreetLayout s = streetLayout(shipped(), c.forks);
        SCOPED_TRACE(c.key);
        EXPECT_EQ(s.key, c.key);
        ASSERT_EQ(s.blocks.size(), c.blocks.size());
        // Summed from the table rather than from the layout, so a wrong block height cannot hide
        // in the start line.
        double total = 0;
        for (const Block& b : c.blocks) total += b.height;
        EXPECT_EQ(s.start, 280 + 40 + total);
        EXPECT_EQ(s.height, s.start + 260 + 60);
        // Kept here apart from the layout's own sum, so top and reach are checked independently.
        double below = 0;
        for (std::size_t i = 0; i < c.blocks.size(); ++i) {
            const StreetBlock& b = s.blocks[i];
            EXPECT_EQ(b.fork, c.blocks[i].fork) << i;
            EXPECT_EQ(b.outlaw, c.blocks[i].outlaw) << i;
            EXPECT_EQ(b.kind, c.blocks[i].kind) << i;
            EXPECT_EQ(b.height, c.blocks[i].height) << i;
            EXPECT_EQ(b.home, c.blocks[i].home) << i;
            EXPECT_EQ(b.top, s.start - below - b.height) << i;
            // A short block's ground line lies above its top; the others' below.
            EXPECT_EQ(b.ground, b.kind == BlockKind::Short ? b.top - 80 : b.top + 40) << i;
            // For the first block of {1, 0, 2} this is 60 + 260 + 0 + 330 + 284 = 934.
            EXPECT_EQ(b.reach, 60 + 260 + below + b.height + 284) << i;
            if (b.outlaw >= 0) EXPECT_EQ(s.plaza(b.outlaw).y, b.ground - 15) << i;
            // A lone block has no fork, so it has no doors, labels or waiting spot to check.
            if (b.fork >= 0) {
                EXPECT_EQ(s.door(b.fork, 0).x, 90);
                EXPECT_EQ(s.door(b.fork, 1).x, 300);
                EXPECT_EQ(s.door(b.fork, 1).y, b.ground + 210);
                EXPECT_EQ(s.label(b.fork, 0).y, b.ground + 260);
                EXPECT_EQ(s.waiting(b.fork).y, b.ground + 228);
            }
            below += b.height;
        }
        // The start plaza and the gate hang from the start line, so they hold for the street
        // without blocks too.
        EXPECT_EQ(s.plaza(0).y, s.start + 54);
        EXPECT_EQ(s.gate().y, s.start + 207);
    }
}

TEST(StreetLayout, TheGeneratorJumpsAheadAsIfItHadDrawn) {
    // No step must leave the state alone, 7 sets every bit it has, and 390 * 1200 = 468000 mixes
    // set and clear bits over 19 rounds.
    for (std::uint64_t steps : {0ull, 1ull, 7ull, 390ull * 1200ull}) {
        SurveyDraws drawn(1890), jumped(1890);
        for (std::uint64_t i = 0; i < steps; ++i) drawn.next();
        jumped.skip(steps);
        // The raw states are compared, so a match here means all later draws match too.
        EXPECT_EQ(drawn.state(), jumped.state()) << steps;
    }
    // From seed 0 the multiplied part vanishes, which leaves the increment alone over 2 to the
    // 32nd.
    SurveyDraws first(0);
    EXPECT_DOUBLE_EQ(first.next(), 1013904223 / 4294967296.0);
}

// A run laid out by hand: Sloth beaten, the first gap's two forks offered.
struct RunAt {
    rules::Run run;
    // Gives every fork the same two places: the wishing well is lot 0 and the blacksmith lot 1.
    // The trail is flat, one entry per fork across all gaps, as the layout numbers them.
    RunAt(int beaten, std::vector<int> forks, std::vector<std::string> route, rules::Phase phase = rules::Phase::Map) {
        run.phase = phase;
        run.beaten = beaten;
        run.forks = std::move(forks);
        std::vector<std::vector<std::string>> trail;
        // Reads run.forks because the parameter has been moved from by now.
        for (int n : run.forks)
            for (int i = 0; i < n; ++i) trail.push_back({"wishing-well", "blacksmith"});
        run.trail = std::make_shared<const std::vector<std::vector<std::string>>>(trail);
        run.route = std::move(route);
    }
};

TEST(StreetRoute, FollowsTheTrailRiddenAndTheForkOffered) {
    const content::Content& c = shipped();
    // Seven gaps holding seven forks: 0 and 1 lie in the first gap, the second gap has none, and
    // the others have one each.
    std::vector<int> forks = {2, 0, 1, 1, 1, 1, 1};
    StreetLayout s = streetLayout(c, forks);
    {
        // Before the first outlaw: the gate alone, the rider under Sloth with the arrow.
        RunAt at(0, forks, {});
        // With no outlaw beaten the gate is the last stop, so the active stretch starts there and
        // ends 77 px below the first plaza's centre.
        StreetRoute r = streetRoute(c, at.run, s, std::nullopt);
        EXPECT_EQ(r.history, std::vector<StreetPoint>{s.gate()});
        EXPECT_TRUE(r.destination);
        EXPECT_EQ(r.marker, (StreetPoint{195, s.plaza(0).y + 77}));
        EXPECT_EQ(r.active, (std::vector<StreetPoint>{s.gate(), r.marker}));
        EXPECT_TRUE(r.choices.empty());
    }
    {
        // At the first fork with nothing picked: lines to both places, the rider waiting.
        RunAt at(1, forks, {});
        StreetRoute r = streetRoute(c, at.run, s, std::nullopt);
        EXPECT_EQ(r.history, (std::vector<StreetPoint>{s.gate(), s.plaza(0)}));
        // The rider's last stop stands in the middle, between the left and the right label.
        EXPECT_EQ(r.choices, (std::vector<StreetPoint>{s.label(0, 0), s.plaza(0), s.label(0, 1)}));
        EXPECT_FALSE(r.destination);
        EXPECT_EQ(r.marker, s.waiting(0));
        EXPECT_TRUE(r.active.empty());
        // Picking the second place leads there.
        r = streetRoute(c, at.run, s, std::string("place:0:blacksmith"));
        EXPECT_TRUE(r.destination);
        EXPECT_EQ(r.marker, s.label(0, 1));
        EXPECT_EQ(r.active, (std::vector<StreetPoint>{s.plaza(0), s.label(0, 1)}));
        // A place of another fork is no destination.
        EXPECT_FALSE(streetRoute(c, at.run, s, std::string("place:1:blacksmith")).destination);
    }
    {
        // Both forks ridden: the trail runs through the doors chosen, and Gluttony may be called out
        // (also while still at the last place).
        for (rules::Phase phase : {rules::Phase::Map, rules::Phase::Place}) {
            RunAt at(1, forks, {"blacksmith", "wishing-well"}, phase);
            StreetRoute r = streetRoute(c, at.run, s, std::nullopt);
            // The blacksmith at fork 0 is the right door and the wishing well at fork 1 the left.
            // Outlaw 1 is not beaten yet, so its plaza is missing from the trail.
            EXPECT_EQ(r.history, (std::vector<StreetPoint>{s.gate(), s.plaza(0), s.door(0, 1), s.door(1, 0)}));
            EXPECT_TRUE(r.destination);
            EXPECT_EQ(r.marker, (StreetPoint{195, s.plaza(1).y + 77}));
            EXPECT_TRUE(r.choices.empty());
        }
    }
    {
        // The holes: smaller round beaten outlaws, a size up for the Devil.
        RunAt at(2, forks, {"blacksmith", "wishing-well"});
        StreetRoute r = streetRoute(c, at.run, s, std::nullopt);
        // One for the start plaza and one for each of the seven gaps.
        ASSERT_EQ(r.holes.size(), 8u);
        EXPECT_EQ(r.holes[0].radius, 39);
        EXPECT_EQ(r.holes[1].radius, 39);
        EXPECT_EQ(r.holes[2].radius, 46);
        EXPECT_DOUBLE_EQ(r.holes[7].radius, 46 * 1.15);
        // The beaten outlaw's plaza comes after the doors of the gap that led to it.
        EXPECT_EQ(r.history.back(), s.plaza(1));
        // A gap with no forks: no current fork, the rider under the next outlaw.
        EXPECT_TRUE(r.destination);
        EXPECT_EQ(r.marker, (StreetPoint{195, s.plaza(2).y + 77}));
    }
    EXPECT_DOUBLE_EQ(clearingRadius(outlawScale(c, 7)), 51.75 * 1.15);
    EXPECT_EQ(outlawScale(c, 3), 1);
}

TEST(StreetSketches, SameStreetSameSketchesClearOfTheRoadLotsAndPlazas) {
    const content::Content& c = shipped();
    // One street has a lone plaza and few blocks; the other has forks in every gap, which leaves
    // less room between the lots.
    for (const std::vector<int>& forks : {std::vector<int>{1, 0, 2}, std::vector<int>{2, 2, 1, 1, 2, 1, 1}}) {
        StreetLayout s = streetLayout(c, forks);
        std::vector<Sketch> a = streetSketches(c, s), b = streetSketches(c, s);
        EXPECT_EQ(a, b);
        EXPECT_FALSE(a.empty());
        // An upper limit only, since the search may run out of tries before it has placed them
        // all.
        EXPECT_LE(a.size(), static_cast<std::size_t>(std::ceil(s.height / 160)));
        for (std::size_t i = 0; i < a.size(); ++i) {
            const Sketch& k = a[i];
            // The kinds go round in order of placing, so a skipped or repeated kind shows up here.
            EXPECT_EQ(static_cast<int>(k.kind), static_cast<int>(i % 5));
            double x0 = k.x - 17 * k.scale, x1 = k.x + 17 * k.scale;
            // The whole width of the sketch counts: it must end by 151 or begin at 239 or beyond,
            // the edges of the road strip.
            EXPECT_TRUE(x1 <= 151 || x0 >= 239) << "on the road at " << k.x;
            EXPECT_GE(x0, 3);
            EXPECT_LE(x1, 387);
            for (int o : s.plazaOutlaws()) {
                StreetPoint p = s.plaza(o);
                // Being clear of a plaza on one side is enough: beside it, above it or below its
                // name plate.
                bool clear = std::abs(k.x - p.x) > 17 * k.scale + clearingRadius(1) + 6 || k.y + 4 * k.scale < p.y - 70 ||
                             k.y - 35 * k.scale > p.y + 82;
                EXPECT_TRUE(clear) << "in plaza " << o;
            }
        }
    }
}

TEST(MapSheet, WindowWidthsGiveTheirMarginsAndPictures) {
    const content::Content& c = shipped();
    StreetLayout s = streetLayout(c, {1, 0, 2});
    struct Case {
        double width;
        int sheet;
        bool parcels;
    };
    // Margins from 600 wide; parcels once each margin is 120 wide (630).
    const Case cases[] = {{390, 390, false}, {599.5, 600, false}, {629, 629, false}, {630, 630, true}, {1280, 1280, true}};
    // At 629 each margin is 119.5 and holds no parcels; at 630 it is 120 and does. The width of
    // 599.5 must give a whole sheet of 600.
    for (const Case& k : cases) {
        MapSheet sheet = mapSheet(k.width, s);
        EXPECT_EQ(sheet.width, k.sheet) << k.width;
        EXPECT_EQ(sheet.height, s.height + 272);
        std::vector<Parcel> parcels = marginParcels(sheet);
        EXPECT_EQ(!parcels.empty(), k.parcels) << k.width;
        // Divided as a double, because an odd sheet width leaves half a pixel on each side.
        double margin = (sheet.width - 390) / 2.0;
        for (const Parcel& p : parcels) {
            bool left = p.x < sheet.width / 2.0;
            // Parcels keep 32 px from both edges of their margin. On a 630 sheet that means 32 to
            // 88 on the left and 542 to 598 on the right.
            EXPECT_GE(p.x, left ? 32 : sheet.width - margin + 32) << k.width;
            EXPECT_LE(p.x + p.w, (left ? margin - 32 : sheet.width - 32) + 1e-9) << k.width;
            EXPECT_FALSE(p.label.empty());
        }
        if (!parcels.empty()) EXPECT_EQ(parcels.front().label, (std::vector<std::string>{"TOWNSHIP", "RESERVE"}));
        std::vector<std::string> paper = paperPictures(sheet);
        // The paper is cut into strips of up to 680 rows. This sheet is 1690 + 272 = 1962 high, so
        // it takes three.
        ASSERT_EQ(paper.size(), static_cast<std::size_t>(std::ceil(sheet.height / 680.0)));
        EXPECT_EQ(paper.front(), fmt::format("ui-map-paper-{}x{}-0", sheet.width, sheet.height));
    }
    EXPECT_EQ(inkPictures(s).front(), "ui-street-ink-1.0.2-0");
    // A street without forks has an empty key, which leaves two dashes in a row in the name.
    EXPECT_EQ(inkPictures(streetLayout(c, {})).front(), "ui-street-ink--0");
}

TEST(MapSheet, TheParchmentIsTheSameEveryTimeAndDarkensAtItsEdges) {
    MapSheet sheet{400, 900};
    // Rows 680 to 899, the sheet's last strip, at four bytes a pixel.
    std::vector<std::uint8_t> a = parchmentPixels(sheet, 680, 220), b = parchmentPixels(sheet, 680, 220);
    ASSERT_EQ(a.size(), 400u * 220u * 4u);
    EXPECT_EQ(a, b);
    // A strip's rows are the whole sheet's rows.
    std::vector<std::uint8_t> whole = parchmentPixels(sheet, 0, 900);
    // Skips 680 rows of 400 pixels to reach the same rows in the whole sheet. Equal bytes mean
    // strips made separately join without a seam.
    EXPECT_TRUE(std::equal(a.begin(), a.end(), whole.begin() + 680 * 400 * 4));
    auto lightness = [&](int x, int y) {
        const std::uint8_t* p = &whole[(static_cast<std::size_t>(y) * 400 + x) * 4];
        return p[0] + p[1] + p[2];
    };
    // The middle of the left edge, then of the top edge, must be more than 20 darker than the
    // centre, summed over three channels.
    EXPECT_LT(lightness(0, 450), lightness(200, 450) - 20);
    EXPECT_LT(lightness(200, 0), lightness(200, 450) - 20);
    EXPECT_EQ(whole[3], 255);
}

}  // namespace
}  // namespace view
