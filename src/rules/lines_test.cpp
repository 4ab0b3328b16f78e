#include <climits>

#include <gtest/gtest.h>

#include "src/rules/rules.h"

namespace rules {
namespace {

// A line's shape on a 3 x 3 machine (cells reel by reel, top to bottom: 0 1 2 | 3 4 5 | 6 7 8).
TEST(Lines, ShapeOneCellPerReelEachStepAtMostOneRow) {
    struct Case {
        const char* name;
        Path path;
        bool legal;
    };
    const Case cases[] = {
        {"straight across the top", {0, 3, 6}, true},
        {"down the diagonal", {0, 4, 8}, true},
        {"up and down again", {2, 4, 8}, true},
        {"given out of reel order", {6, 0, 3}, true},
        {"a jump of two rows", {0, 5, 6}, false},
        {"two cells on one reel", {0, 1, 6}, false},
        {"a reel left out", {0, 3, 3}, false},
        {"too short", {0, 3}, false},
        {"too long", {0, 3, 6, 7}, false},
        {"off the top of the machine", {-1, 3, 6}, false},
        {"off the end of the machine", {0, 3, 9}, false},
        {"the least int", {INT_MIN, 3, 6}, false},
        {"the greatest int", {0, 3, INT_MAX}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(pathShapeLegal(c.path, 3, 3), c.legal) << c.name;
    // Every enumerated path has a legal shape, and there are as many as the rows and steps allow.
    for (const Path& p : allPaths(5, 5)) EXPECT_TRUE(pathShapeLegal(p, 5, 5));
    EXPECT_EQ(allPaths(3, 3).size(), 17u);
}

}  // namespace
}  // namespace rules
