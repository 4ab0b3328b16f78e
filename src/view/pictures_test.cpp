/*
 * Checks the built atlas and the lookups over it: frames fit their pages, logical sizes match the
 * design, handles survive page loads, and bad names throw. Tests on the BuiltAtlas fixture start
 * the shared art at resolution 1 and stop it afterwards, since that state is global and would
 * otherwise leak into the next test. Set choice is tried on small hand-made atlases, and the title
 * pages are read straight from the built atlas without starting any art.
 */
#include "src/view/pictures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

namespace view {
namespace {

class BuiltAtlas : public ::testing::Test {
protected:
    void SetUp() override { startArt(builtAtlas(), 1); }
    void TearDown() override { stopArt(); }
};

TEST_F(BuiltAtlas, EveryNameHasAFrameInEverySetAndSymbolsHaveTallerStreaks) {
    const ArtAtlas& atlas = builtAtlas();
    ASSERT_FALSE(atlas.names.empty());
    std::set<std::string_view> keys;
    for (const AtlasSet& s : atlas.sets) {
        keys.insert(s.key);
        std::set<std::string_view> frames;
        for (const AtlasFrame& f : s.frames) {
            frames.insert(f.name);
            // The cast turns a negative page into a huge number, so one check covers both ends,
            // and ASSERT stops the test before the page is indexed.
            ASSERT_LT(static_cast<size_t>(f.page), s.pages.size()) << f.name;
            const AtlasPage& p = s.pages[f.page];
            EXPECT_LE(f.x + f.w, p.w) << s.key << " " << f.name;
            EXPECT_LE(f.y + f.h, p.h) << s.key << " " << f.name;
        }
        // Checked one way only: a frame that is missing from the name list does not fail here.
        for (std::string_view n : atlas.names) EXPECT_TRUE(frames.count(n)) << "set " << s.key << " lacks " << n;
        for (const AtlasPage& p : s.pages) {
            std::string_view want = p.boot ? "atlas-boot-" : "atlas-later-";
            EXPECT_EQ(p.file.substr(0, want.size()), want) << p.file;
        }
    }
    EXPECT_EQ(keys, (std::set<std::string_view>{"0.5", "1", "2", "3"}));
    for (std::string_view n : atlas.names) {
        if (n.substr(0, 7) != "symbol-") continue;
        gfx::Size still = pictureSize(n), smear = getStreak(n).size();
        EXPECT_EQ(smear.width, still.width) << n;
        // A symbol 96 high needs a streak of more than 144. Without a streak getStreak returns the
        // still itself, and this fails.
        EXPECT_GT(smear.height, still.height * 1.5) << n;
    }
}

TEST_F(BuiltAtlas, LogicalSizesAreFramesOverTheirPagesRes) {
    struct Case {
        const char* name;
        gfx::Size size;
    };
    // Design sizes of the manifest: symbols 96, the title 390 x 844, the HUD brass 64 x 72 (at res 5).
    const Case cases[] = {
        {"symbol-six-shooter", {96, 96}},
        {"ui-title", {390, 844}},
        {"ui-hud-brass", {64, 72}},
        {"outlaw-sloth-full", {160, 220}},
    };
    for (const Case& c : cases) {
        // Half a unit of slack allows for frames whose whole pixels do not divide evenly by the
        // res.
        gfx::Size s = pictureSize(c.name);
        EXPECT_NEAR(s.width, c.size.width, 0.5) << c.name;
        EXPECT_NEAR(s.height, c.size.height, 0.5) << c.name;
    }
    gfx::PictureHandle brass = getPicture("ui-hud-brass");
    EXPECT_EQ(brass->res(), 5);
    EXPECT_EQ(brass->frame().w, 320);
}

TEST_F(BuiltAtlas, HandlesStayValidAndFillWhenTheirPageLoads) {
    gfx::PictureHandle coin = getPicture("ui-coin");
    EXPECT_FALSE(coin.loaded());
    gfx::Size before = coin.size();
    // The test plays the loader's part, reporting the page as texture 7; the handle taken earlier
    // must see it without being fetched again.
    artBook()->pageLoaded(coin->page(), 7);
    EXPECT_TRUE(coin.loaded());
    EXPECT_EQ(coin->texture(), 7u);
    EXPECT_EQ(getPicture("ui-coin"), coin);  // the same picture every time
    artBook()->pageUnloaded(coin->page());
    EXPECT_FALSE(coin.loaded());
    EXPECT_EQ(coin.size(), before);  // still usable, same size
}

TEST_F(BuiltAtlas, UnknownNamesAreProgrammingErrorsWithTheirText) {
    // The last is a streak name, which getPicture refuses whether or not such a frame exists.
    const char* names[] = {"symbol-nope", "", "streak:symbol-dust"};
    for (const char* n : names) {
        try {
            getPicture(n);
            // FAIL returns from the test, so the names after this one go untried.
            FAIL() << n;
        } catch (const std::logic_error& e) {
            EXPECT_EQ(std::string(e.what()),
                      "no picture \"" + std::string(n) +
                          "\" (pictures are symbol-<id>, charm-<id>, outlaw-<id>, townsfolk-<id>, place-<id>, building-<name>, "
                          "scenery-<name>, folk-<name>, medal-<suit>, tile-<part>, card-<part> and ui-<name>)");
        }
    }
    EXPECT_THROW(pictureSize("charm-nope"), std::logic_error);
    EXPECT_THROW(getStreak("ui-nope"), std::logic_error);
    // A picture without a streak falls back to itself.
    EXPECT_EQ(getStreak("ui-coin"), getPicture("ui-coin"));
}

TEST(ArtNotStarted, EveryPictureIsEmptyButNamesAreStillChecked) {
    // Makes the test independent of those run before it; stopping art that never started only
    // resets empty pointers.
    stopArt();
    gfx::PictureHandle p = getPicture("symbol-dust");
    EXPECT_FALSE(p.loaded());
    EXPECT_EQ(p.size(), gfx::Size{});
    EXPECT_THROW(getPicture("symbol-nope"), std::logic_error);
}

TEST(ChooseArtSet, NearestSetOfAtLeastOneTiesToTheSmaller) {
    // Only the keys matter to the choice, so the sets share one dummy page and have no frames.
    constexpr AtlasPage page{"atlas-boot-x.webp", 2, true, "chrome", 4, 4, {}};
    constexpr AtlasPage pages[] = {page};
    const AtlasSet sets[] = {{"0.5", pages, {}}, {"1", pages, {}}, {"2", pages, {}}, {"3", pages, {}}};
    const AtlasSet low[] = {{"0.5", pages, {}}};
    const AtlasSet oneAndThree[] = {{"1", pages, {}}, {"3", pages, {}}};
    struct Case {
        std::span<const AtlasSet> sets;
        double res;
        const char* key;  // or the error
    };
    const Case cases[] = {
        {sets, 1, "1"},
        {sets, 0.5, "1"},
        {sets, 2, "2"},
        {sets, 3, "3"},
        {oneAndThree, 2, "1"},
        {low, 1, "Runtime atlas requires a 1x or higher set; repack the source art"},
        {{}, 1, "Art atlas has no resolution sets"},
    };
    for (const Case& c : cases) {
        ArtAtlas atlas{{}, c.sets, {}};
        try {
            // A case that should throw but returns a set fails here too, as its key differs from
            // the error text.
            EXPECT_EQ(chooseArtSet(atlas, c.res).key, c.key) << c.res;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.key);
        }
    }
}

TEST(TitlePages, NarrowHoldsChromeAndTitleWideAddsTheWings) {
    const ArtAtlas& atlas = builtAtlas();
    ASSERT_EQ(atlas.title.size(), atlas.sets.size());
    for (const TitlePages& t : atlas.title) {
        const AtlasSet* set = nullptr;
        // Title entries are matched to sets by key, not by position.
        for (const AtlasSet& s : atlas.sets)
            if (s.key == t.key) set = &s;
        ASSERT_NE(set, nullptr) << t.key;
        std::set<std::string_view> bundles;
        // Files are turned into the bundles of their pages, so the check holds however many pages
        // a bundle is split into.
        for (std::string_view file : t.narrow)
            for (const AtlasPage& p : set->pages)
                if (p.file == file) bundles.insert(p.bundle);
        EXPECT_EQ(bundles, (std::set<std::string_view>{"chrome", "title"})) << t.key;
        EXPECT_GT(t.wide.size(), t.narrow.size()) << t.key;
    }
}

}  // namespace
}  // namespace view
