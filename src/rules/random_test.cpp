#include "src/rules/random.h"

#include <array>

#include <gtest/gtest.h>

namespace rules {
namespace {

// The generator's values as the page's script engine computes Mulberry32 (Math.imul arithmetic).
TEST(Mulberry32, MatchesTheReferenceDrawsAndStates) {
    struct Case {
        std::int32_t seed;
        std::array<double, 3> values;
        std::array<std::int32_t, 3> states;
    };
    const Case cases[] = {
        {0, {0.26642920868471265, 0.00032974570058286190, 0.22327202744781971}, {1831565813, -631835670, 1199730143}},
        {1, {0.62707394058816135, 0.0027357211802154779, 0.52744703995995224}, {1831565814, -631835669, 1199730144}},
        {-123456789, {0.93357118917629123, 0.29073142679408193, 0.86535177426412702}, {1708109024, -755292459, 1076273354}},
        {2147483647, {0.42909808852709830, 0.12713524978607893, 0.38527749828062952}, {-315917836, 1515647977, -947753506}},
    };
    for (const Case& c : cases) {
        Rng rng{c.seed};
        for (int i = 0; i < 3; ++i) {
            EXPECT_DOUBLE_EQ(rng.next(), c.values[i]) << "seed " << c.seed << " draw " << i;
            EXPECT_EQ(rng.seed, c.states[i]) << "seed " << c.seed << " draw " << i;
        }
    }
}

TEST(Mulberry32, DerivedOperations) {
    // int(k) is floor(draw × k): seed 1 draws 0.627..., 0.0027..., 0.527...
    Rng a{1};
    EXPECT_EQ(a.integer(10), 6);
    EXPECT_EQ(a.integer(10), 0);
    EXPECT_EQ(a.integer(10), 5);
    // Fisher-Yates from the end: i = 2 swaps with int(3) = 1, then i = 1 with int(2) = 0.
    Rng b{1};
    std::array<int, 3> items{10, 20, 30};
    b.shuffle(std::span<int>(items));
    EXPECT_EQ(items, (std::array<int, 3>{30, 10, 20}));
    // Weighted pick: r = 0.627 × 10 = 6.27 walks past 5 and lands on the second weight.
    Rng c{1};
    const double weights[] = {5, 3, 2};
    EXPECT_EQ(c.weighted(weights), 1u);
    // The last element takes any remainder.
    Rng d{1};
    const double zeros[] = {0, 0};
    EXPECT_EQ(d.weighted(zeros), 1u);
}

}  // namespace
}  // namespace rules
