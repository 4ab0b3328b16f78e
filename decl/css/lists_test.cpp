/*
 * Checks the parsers for animation, transition and glide lists, and the function that places a
 * running animation in its iteration. The animation tests run tables of cases and stream each
 * case's text or name into the failure message. Parsed easings are checked by sampling them at a
 * time, since equal curves must give equal values. The parse caches live as long as the process
 * and are shared by the tests, but no test needs another to have run first.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "decl/css/css.h"

namespace css {
namespace {

// The cases put words in varied orders. The last one opens with a fill word and has a count but no
// time, so duration stays 0 and the name is the second word.
TEST(Animations, ListsParseNameTimesCountFillAndEasing) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* text;
        std::string name;
        double duration, delay, count;
        bool alternate;
        Fill fill;
    } cases[] = {
        {"pop .35s cubic-bezier(.3, 1.7, .5, 1) backwards", "pop", 0.35, 0, 1, false, Fill::Backwards},
        {"glow 2s ease-in-out infinite alternate", "glow", 2, 0, inf, true, Fill::None},
        {"sway 1s 250ms 2.5 forwards", "sway", 1, 0.25, 2.5, false, Fill::Forwards},
        {"both spin 3 linear", "spin", 0, 0, 3, false, Fill::Both},
    };
    for (const auto& c : cases) {
        auto list = parseAnimations(c.text);
        ASSERT_EQ(list->size(), 1u) << c.text;
        const auto& a = list->front();
        EXPECT_EQ(a.name, c.name) << c.text;
        EXPECT_DOUBLE_EQ(a.duration, c.duration) << c.text;
        EXPECT_DOUBLE_EQ(a.delay, c.delay) << c.text;
        // Compared exactly: 1, 2.5 and 3 have exact binary forms, and infinity must match as
        // itself.
        EXPECT_EQ(a.count, c.count) << c.text;
        EXPECT_EQ(a.alternate, c.alternate) << c.text;
        EXPECT_EQ(a.fill, c.fill) << c.text;
    }
    // The comma inside steps(3, start) must not split the list, so two items are expected rather
    // than three.
    auto two = parseAnimations("pop .3s, glow 1s steps(3, start) infinite");
    ASSERT_EQ(two->size(), 2u);
    EXPECT_EQ((*two)[1].name, "glow");
    // With a jump at the start, ceil(0.1 * 3) / 3 is already one third.
    EXPECT_NEAR((*two)[1].ease(0.1), 1.0 / 3, 1e-12);
    EXPECT_TRUE(parseAnimations("none")->empty());
    // The same text is parsed once.
    EXPECT_EQ(parseAnimations("pop .3s, glow 1s steps(3, start) infinite"), two);
}

TEST(Animations, ProgressThroughDelayIterationsAndFill) {
    // Duration is fixed at 1, so t minus the delay reads directly as iterations: t = 0.75 after a
    // delay of 0.5 is 0.25.
    auto item = [](double count, Fill fill, bool alternate, double delay = 0) {
        AnimationItem a;
        a.name = "x";
        a.duration = 1;
        a.delay = delay;
        a.count = count;
        a.fill = fill;
        a.alternate = alternate;
        return a;
    };
    struct Case {
        const char* name;
        AnimationItem a;
        double t;
        std::optional<double> want;
    } cases[] = {
        {"before the delay, no fill", item(1, Fill::None, false, 0.5), 0.2, std::nullopt},
        {"before the delay, backwards", item(1, Fill::Backwards, false, 0.5), 0.2, 0.0},
        {"before the delay, both", item(1, Fill::Both, false, 0.5), 0.2, 0.0},
        {"running", item(1, Fill::None, false, 0.5), 0.75, 0.25},
        {"second iteration", item(3, Fill::None, false), 1.25, 0.25},
        {"second iteration mirrored", item(3, Fill::None, true), 1.25, 0.75},
        {"ended, no fill", item(2.5, Fill::None, false), 3, std::nullopt},
        {"ended, forwards holds the half point", item(2.5, Fill::Forwards, false), 3, 0.5},
        {"ended alternating, last iteration 2 is even", item(2.5, Fill::Forwards, true), 3, 0.5},
        {"ended alternating, last iteration 1 is odd", item(2, Fill::Forwards, true), 3, 0.0},
        {"ended whole count holds the end", item(1, Fill::Both, false), 5, 1.0},
    };
    for (const auto& c : cases) {
        auto got = animationProgress(c.a, c.t);
        // Presence is compared first, and values only when both exist, so a mismatch is reported
        // without reading an empty optional.
        EXPECT_EQ(got.has_value(), c.want.has_value()) << c.name;
        if (got && c.want) {
            EXPECT_NEAR(*got, *c.want, 1e-12) << c.name;
        }
    }
}

TEST(Transitions, ItemsParsePropertyDurationDelayAndEasing) {
    auto list = parseTransitions("scale .08s ease-out, background-color 200ms 0.1s, all 1s cubic-bezier(0, 0, 1, 1)");
    ASSERT_EQ(list->size(), 3u);
    EXPECT_EQ((*list)[0].property, "scale");
    EXPECT_DOUBLE_EQ((*list)[0].duration, 0.08);
    EXPECT_NEAR((*list)[0].ease(0.5), easing("ease-out")(0.5), 1e-12);
    EXPECT_DOUBLE_EQ((*list)[1].duration, 0.2);
    EXPECT_DOUBLE_EQ((*list)[1].delay, 0.1);
    EXPECT_NEAR((*list)[1].ease(0.5), easing("ease")(0.5), 1e-12);  // the default
    EXPECT_EQ((*list)[2].property, "all");
    // With these control points x and y follow the same polynomial, so output equals input. The
    // tolerance leaves room for the bisection's small error.
    EXPECT_NEAR((*list)[2].ease(0.3), 0.3, 1e-6);
    EXPECT_TRUE(parseTransitions("none")->empty());
}

TEST(Glides, DurationAndEasingOrNone) {
    auto g = parseGlide("4.5s ease-in-out");
    ASSERT_TRUE(g);
    EXPECT_DOUBLE_EQ(g->duration, 4.5);
    // This curve is symmetric about its middle, so half the time is half the way.
    EXPECT_NEAR(g->ease(0.5), 0.5, 1e-4);
    // Covers both liberties of a glide: the easing may come first, and the time may lack a unit.
    auto plain = parseGlide("linear 2");
    ASSERT_TRUE(plain);
    EXPECT_DOUBLE_EQ(plain->duration, 2);
    EXPECT_FALSE(parseGlide("none"));
    // A duration of zero means no glide at all, not an instant one.
    EXPECT_FALSE(parseGlide("0s ease"));
}

}  // namespace
}  // namespace css
