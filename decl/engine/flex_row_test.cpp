/*
 * Checks the row layout with a table of cases, comparing every box exactly, which works because
 * the expected positions and sizes come out as whole pixels.
 */
#include "decl/engine/flex_row.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(LayoutRow, GapAndGrowShareTheRow) {
    struct Case {
        const char* what;
        float width, gap;
        std::vector<RowChild> children;
        std::vector<Box> boxes;
    };
    // In the second case the gap leaves 380 of 390 px, so each child gets 190 and the second
    // starts at 200.
    const Case cases[] = {
        {"fixed bases keep their width, the gap between them",
         390, 12, {{0, 100, 44}, {0, 150, 30}}, {{0, 0, 100, 44}, {112, 0, 150, 30}}},
        {"growing children split what the gap leaves",
         390, 10, {{1, 0, 44}, {1, 0, 44}}, {{0, 0, 190, 44}, {200, 0, 190, 44}}},
        {"grow shares are weighted",
         300, 0, {{1, 0, 20}, {2, 0, 20}}, {{0, 0, 100, 20}, {100, 0, 200, 20}}},
        {"too wide a row shrinks its children",
         200, 20, {{0, 120, 10}, {0, 120, 10}}, {{0, 0, 90, 10}, {110, 0, 90, 10}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(layoutRow(c.width, 100, c.gap, c.children), c.boxes) << c.what;
    }
}

}  // namespace
}  // namespace engine
