/*
 * Checks pack from outside: boxes stay on their page and apart, a full grid leaves no waste, and
 * an oversized box is refused with an exact message. The first test runs a table of cases through
 * the same checks, comparing each box with those before it, so every pair is covered once.
 */
#include "tools/art/pack.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace art {
namespace {

// Strict comparisons, so boxes that only share an edge do not overlap.
bool overlap(const Box& a, const Placement& pa, const Box& b, const Placement& pb) {
    return pa.page == pb.page && pa.x < pb.x + b.w && pb.x < pa.x + a.w && pa.y < pb.y + b.h && pb.y < pa.y + a.h;
}

TEST(Pack, EveryBoxLandsInsideItsPageWithoutOverlap) {
    struct Case {
        const char* what;
        std::vector<Box> boxes;
        int limit;
        // 0 means the page count is not checked.
        size_t pages;
    };
    std::vector<Box> many;
    // The multipliers scatter the sizes the same way on every run, widths within 20..109 and
    // heights within 20..129.
    for (int i = 0; i < 60; ++i) many.push_back({20 + (i * 37) % 90, 20 + (i * 53) % 110});
    const Case cases[] = {
        {"one box", {{10, 10}}, 64, 1},
        {"exactly a page", {{64, 64}}, 64, 1},
        {"two that cannot share", {{40, 64}, {40, 64}}, 64, 2},
        {"mixed sizes", many, 256, 0},
    };
    for (const Case& c : cases) {
        Packing p = pack(c.boxes, c.limit);
        // Must stop the test on failure, as the loop below indexes p.at by box.
        ASSERT_EQ(p.at.size(), c.boxes.size()) << c.what;
        if (c.pages) {
            EXPECT_EQ(p.pages.size(), c.pages) << c.what;
        }
        for (size_t i = 0; i < c.boxes.size(); ++i) {
            const Placement& at = p.at[i];
            ASSERT_LT(static_cast<size_t>(at.page), p.pages.size()) << c.what;
            EXPECT_LE(at.x + c.boxes[i].w, p.pages[at.page].w) << c.what << " box " << i;
            EXPECT_LE(at.y + c.boxes[i].h, p.pages[at.page].h) << c.what << " box " << i;
            for (size_t j = 0; j < i; ++j) EXPECT_FALSE(overlap(c.boxes[i], at, c.boxes[j], p.at[j])) << c.what << " boxes " << i << ", " << j;
        }
        for (const Box& page : p.pages) {
            EXPECT_EQ(page.w % 4, 0) << c.what;
            EXPECT_LE(page.w, c.limit) << c.what;
        }
    }
}

TEST(Pack, PacksTightlyEnoughThatSmallPicturesShareAPage) {
    // 64 boxes of 32 x 32 cover exactly 256 x 256, so one page passes only without a gap.
    std::vector<Box> boxes(64, Box{32, 32});
    Packing p = pack(boxes, 256);
    EXPECT_EQ(p.pages.size(), 1u);
    EXPECT_EQ(p.pages[0].w, 256);
    EXPECT_EQ(p.pages[0].h, 256);
}

TEST(Pack, TooLargeABoxIsAnErrorNamingItsSize) {
    try {
        // Only the width is over the limit; one side is enough.
        pack({{300, 20}}, 256);
        FAIL() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "pack: a 300 x 20 picture does not fit a 256 px page; lower its res");
    }
}

}  // namespace
}  // namespace art
