/*
 * Drives ArtLoader against a test GPU whose uploads are answered by hand, and checks the art plan,
 * the ASTC switches and the ASTC page check with tables of cases. In the loader tests want()
 * queues an upload, settle() answers it and returns its page, and the next upload should then be
 * waiting. Timers are collected and run on request, and idleness is a plain flag, so no test
 * depends on real time. The fixture's results list records what each finished want() reported.
 */
#include "src/view/art_loader.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "src/view/art_plan.h"
#include "src/view/pictures.h"
#include "src/view/test_gpu.h"

namespace view {
namespace {

using testing::TestGpu;

// Five pages: chrome, title, shared (with an ASTC copy), fight, map; one picture on each.
constexpr AtlasPage PAGES[] = {
    {"atlas-boot-c.webp", 2, true, "chrome", 64, 64, {}},
    {"atlas-boot-t.webp", 1, true, "title", 64, 64, {}},
    {"atlas-boot-s.webp", 2, true, "shared", 64, 64, "atlas-boot-s.astc"},
    {"atlas-later-f.webp", 5, false, "fight", 64, 64, {}},
    {"atlas-later-m.webp", 1, false, "map", 64, 64, {}},
};
// The first number is the page's index in PAGES. A picture's size is its frame divided by the
// page's resolution: 10 pixels on the 5x fight page give 2, 8 pixels on the 2x shared page give 4.
constexpr AtlasFrame FRAMES[] = {
    {"ui-frame", 0, 0, 0, 8, 8}, {"ui-title", 1, 0, 0, 8, 8}, {"symbol-dust", 2, 0, 0, 8, 8},
    {"ui-hud-brass", 3, 0, 0, 10, 10}, {"tile-road", 4, 0, 0, 8, 8},
};
const AtlasSet SET{"1", PAGES, FRAMES};

// The loader is declared after book and gpu and so is destroyed before them, as its destructor
// calls both.
struct Loader : ::testing::Test {
    AtlasPictures source{SET};
    gfx::PictureBook book{source};
    TestGpu gpu;
    std::vector<std::function<void()>> timers;
    bool idle = true;
    std::unique_ptr<ArtLoader> loader;
    std::vector<std::string> results;

    void make(bool astc = false) {
        loader = std::make_unique<ArtLoader>(
            gpu, book, SET, astc, [this](double, std::function<void()> fn) { timers.push_back(std::move(fn)); },
            [this] { return idle; });
    }
    ArtLoader::Done record() {
        return [this](bool ok, const std::string& e) { results.push_back(ok ? "ok" : e); };
    }
    // The list is moved out first, so a timer armed by a callback waits for the next call instead
    // of running in this round.
    void runTimers() {
        auto t = std::move(timers);
        timers.clear();
        for (auto& fn : t) fn();
    }
};

// The player is idle by default, so page 3 starts as soon as page 1 is in, with no timer needed.
TEST_F(Loader, NowPagesLoadOneAtATimeFirstThenLaterOnesAndPicturesFillWithoutRebuild) {
    make();
    gfx::PictureHandle brass = book.get("ui-hud-brass");  // asked for before its page arrives
    loader->want({0, 1}, {3}, record());
    // Every page is fetched at once, but only one is decoded at a time, now pages first.
    EXPECT_EQ(gpu.fetches.size(), 3u);
    ASSERT_EQ(gpu.uploads.size(), 1u);
    EXPECT_TRUE(loader->loading());
    EXPECT_EQ(gpu.settle(), 0);
    ASSERT_EQ(gpu.uploads.size(), 1u);
    EXPECT_EQ(gpu.settle(), 1);
    EXPECT_EQ(results, std::vector<std::string>{"ok"});
    EXPECT_FALSE(loader->loading());
    // The load is reported done although the brass picture's page, a later one, is still missing.
    EXPECT_FALSE(brass.loaded());
    EXPECT_EQ(gpu.settle(), 3);
    EXPECT_TRUE(brass.loaded());
    EXPECT_EQ(brass.size(), (gfx::Size{2, 2}));
}

// Page 0 loads although the player is busy, because only later pages wait. Each timer that finds
// the player still busy arms one more.
TEST_F(Loader, LaterPagesWaitForTheIdlePlayerInSteps) {
    make();
    idle = false;
    loader->want({0}, {3}, record());
    gpu.settle();
    EXPECT_TRUE(gpu.uploads.empty());
    ASSERT_EQ(timers.size(), 1u);
    runTimers();
    EXPECT_TRUE(gpu.uploads.empty());
    idle = true;
    runTimers();
    ASSERT_EQ(gpu.uploads.size(), 1u);
    EXPECT_EQ(gpu.settle(), 3);
}

TEST_F(Loader, PagesNoLongerWantedUnloadAndTheirFetchesAreAborted) {
    make();
    loader->want({0, 2}, {}, record());
    gpu.settle();
    gpu.settle();
    gfx::PictureHandle dust = book.get("symbol-dust");
    ASSERT_TRUE(dust.loaded());
    // Page 0 is in both calls and stays loaded, page 2 leaves and page 4 is fetched.
    loader->want({0, 4}, {}, record());
    EXPECT_FALSE(dust.loaded());
    EXPECT_EQ(dust.size(), (gfx::Size{4, 4}));  // still usable, same size
    EXPECT_TRUE(loader->resident(0));
    EXPECT_FALSE(loader->resident(2));
    // A page that stops being wanted while it is fetched is aborted; its late answer is dropped.
    loader->want({0}, {}, record());
    // The number is the fetch's token, not its page: pages 0, 2 and 4 were fetched in that order,
    // so page 4 holds token 3.
    EXPECT_NE(std::find(gpu.calls.begin(), gpu.calls.end(), "abort 3"), gpu.calls.end()) << fmt::format("{}", fmt::join(gpu.calls, ", "));
    gpu.settle();
    EXPECT_FALSE(loader->resident(4));
}

// An HTTP error ends the load after one upload, a decode error only after three, and a retry that
// succeeds reports just "ok".
TEST_F(Loader, FailuresOfNowPagesFailTheLoadAfterRetriesAndHttpAtOnce) {
    struct Case {
        std::vector<std::string> errors;  // the answers of successive attempts
        std::string result;
    };
    const Case cases[] = {
        {{"art page 1: HTTP 404"}, "art page 1: HTTP 404"},
        {{"art page 1: could not decode", "art page 1: could not decode", "art page 1: could not decode"}, "art page 1: could not decode"},
        {{"art page 1: could not decode", ""}, "ok"},
    };
    for (const Case& c : cases) {
        make();
        results.clear();
        loader->want({1}, {}, record());
        for (std::size_t i = 0; i < c.errors.size(); ++i) {
            const std::string& e = c.errors[i];
            ASSERT_EQ(gpu.uploads.size(), 1u) << c.result;
            EXPECT_EQ(gpu.uploads.front().fresh, i > 0);  // later attempts fetch afresh
            // An empty string in the table stands for a successful answer.
            gpu.settle(e.empty(), e);
        }
        // No further attempt may be queued once the outcome is known.
        EXPECT_TRUE(gpu.uploads.empty());
        EXPECT_EQ(results, std::vector<std::string>{c.result});
        // Destroying the loader unloads page 1 from the shared book, so the next case starts
        // without it.
        loader.reset();
        gpu.uploads.clear();
    }
}

TEST_F(Loader, AstcFallsBackToWebpSilently) {
    // Both the GPU and the loader's own flag must allow ASTC; page 2 is the one page here with an
    // ASTC copy.
    gpu.astc = true;
    make(true);
    loader->want({2}, {}, record());
    EXPECT_EQ(gpu.calls.back(), "fetch 2 astc");
    gpu.settle(false, "Invalid ASTC atlas page");
    EXPECT_EQ(gpu.calls.back(), "fetch 2");
    gpu.settle();
    // A single entry shows that the ASTC error never reached the callback.
    EXPECT_EQ(results, std::vector<std::string>{"ok"});
}

// The wanted lists survive the loss, so restoring needs no new want(). The callback fires after
// pages 0 and 1, before later page 3 is in.
TEST_F(Loader, ALostContextDropsEveryPageAndRestoreLoadsThemAgain) {
    make();
    loader->want({0, 1}, {3}, record());
    gpu.settle();
    gpu.settle();
    gpu.settle();
    ASSERT_EQ(loader->residentPages(), (std::vector<int>{0, 1, 3}));
    loader->contextLost();
    EXPECT_TRUE(loader->residentPages().empty());
    EXPECT_FALSE(book.get("ui-title").loaded());
    bool nowIn = false;
    loader->contextRestored([&] { nowIn = true; });
    gpu.settle();
    EXPECT_FALSE(nowIn);
    gpu.settle();
    EXPECT_TRUE(nowIn);
    gpu.settle();
    EXPECT_EQ(loader->residentPages(), (std::vector<int>{0, 1, 3}));
    EXPECT_TRUE(book.get("ui-title").loaded());
}

// On the title with a panel open "shared" appears in both lists; ArtLoader::want() then keeps it
// as a now page.
TEST(ScenePages, EachSceneWantsItsBundles) {
    struct Case {
        const char* scene;
        bool wide, wallOrRuns;
        std::vector<std::string_view> now, later;
    };
    const Case cases[] = {
        {"title", false, false, {"chrome", "title"}, {"shared", "fight"}},
        {"title", true, true, {"chrome", "title", "title-wide", "shared"}, {"shared", "fight", "fight-wide"}},
        {"map", true, false, {"chrome", "shared", "map"}, {}},
        {"place", false, false, {"chrome", "shared", "fight", "map"}, {}},
        {"fight", true, false, {"chrome", "shared", "fight", "fight-wide"}, {}},
        {"church", false, false, {"chrome", "shared", "fight"}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nowBundles(c.scene, c.wide, c.wallOrRuns), c.now) << c.scene;
        EXPECT_EQ(laterBundles(c.scene, c.wide), c.later) << c.scene;
    }
    EXPECT_EQ(pagesOf(SET, nowBundles("map", false, false)), (std::vector<int>{0, 2, 4}));
    // The design's own shape is not wide, as both products are equal; one more unit of width tips
    // it.
    EXPECT_FALSE(isWide(390, 844));
    EXPECT_TRUE(isWide(391, 844));
}

TEST(ArtSwitches, AstcOnlyWithLowTexturesAndBadSwitchesAreErrors) {
    struct Case {
        const char* textures;
        const char* compression;
        const char* result;  // "yes", "no" or the error
    };
    const Case cases[] = {
        {"", "", "no"},
        {"low", "astc", "yes"},
        {"high", "astc", "no"},
        {"low", "off", "no"},
        {"medium", "", "Texture quality must be high or low"},
        {"low", "etc2", "GPU compression must be off or astc"},
    };
    for (const Case& c : cases) {
        // An answer and an error message are compared with the same field, so a case that should
        // throw also fails if it returns.
        try {
            EXPECT_STREQ(astcWanted(c.textures, c.compression) ? "yes" : "no", c.result);
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.result);
        }
    }
    // Five WebP files and the shared page's one ASTC copy.
    EXPECT_EQ(artPageUrls(SET, true).size(), 6u);
    // The 2x is the first page's resolution, though other pages of this set have 1 and 5.
    EXPECT_EQ(artSetRow(&SET, false), "2x, 5 pages");
    EXPECT_EQ(artSetRow(&SET, true), "2x, 5 pages, ASTC");
    EXPECT_EQ(artSetRow(nullptr, false), "none");
}

TEST(AstcHeader, OnlyAWellFormedPageOfTheRightSizePasses) {
    auto page = [](int w, int h) {
        // A 16-byte header and 16 bytes for each 4 x 4 block, with part blocks rounded up: 10 x 6
        // takes 3 x 2 blocks, so 112 bytes.
        std::vector<std::uint8_t> b(16 + ((w + 3) / 4) * ((h + 3) / 4) * 16, 0);
        const std::uint8_t head[] = {0x13, 0xab, 0xa1, 0x5c, 4, 4, 1};
        std::copy(std::begin(head), std::end(head), b.begin());
        // Writes a size as three bytes, lowest first.
        auto put = [&](int at, int v) {
            b[at] = v & 0xff;
            b[at + 1] = (v >> 8) & 0xff;
            b[at + 2] = (v >> 16) & 0xff;
        };
        put(7, w);
        put(10, h);
        put(13, 1);
        return b;
    };
    auto good = page(10, 6);
    EXPECT_EQ(platform::checkAstcPage(good, 10, 6), "");
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    // The edits below go by position in this list. "size" keeps its good bytes and is instead
    // checked against the wrong width.
    std::vector<Case> bad = {{"size", good}, {"magic", good}, {"block", good}, {"short", good}, {"depth", good}};
    bad[1].bytes[0] = 0;
    bad[2].bytes[4] = 6;
    bad[3].bytes.pop_back();
    bad[4].bytes[13] = 2;
    // 12 x 6 also takes 3 x 2 blocks, so the length matches and only the width in the header can
    // give the page away.
    EXPECT_EQ(platform::checkAstcPage(bad[0].bytes, 12, 6), "Invalid ASTC atlas page");
    for (std::size_t i = 1; i < bad.size(); ++i) EXPECT_EQ(platform::checkAstcPage(bad[i].bytes, 10, 6), "Invalid ASTC atlas page") << bad[i].what;
    EXPECT_EQ(platform::checkAstcPage({}, 10, 6), "Invalid ASTC atlas page");
}

}  // namespace
}  // namespace view
