/*
 * Mostly tables of input and expected result, these tests pin down how CSS values are parsed by
 * kind, blended, eased and matched against misspelt names. They feed parseValue, lerpValue,
 * easing, suggest and nearest directly, with no sheet or screen involved. Texts that must be
 * refused are expected to throw an Error whose message repeats the input as given. The tests share
 * no state, so they can run in any order.
 */
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "decl/css/css.h"

namespace css {
namespace {

using K = ValueKind;

// `auto` and unreadable text such as `wide` come out as NaN, not as an error. NaN differs from
// itself under plain comparison, so these rows pass only while Value's == counts two NaNs as
// equal. Box follows the CSS shorthand: in `1px 2px 3px` the missing left side copies the right,
// giving 1, 2, 3, 2.
TEST(Values, EachKindParsesItsText) {
    const double nan = std::nan("");
    struct Case {
        K kind;
        const char* text;
        Value want;
    } cases[] = {
        {K::Number, "12px", Value::ofNumber(12)},
        {K::Number, ".5", Value::ofNumber(0.5)},
        {K::Number, "-1", Value::ofNumber(-1)},
        {K::Number, "auto", Value::ofNumber(nan)},
        {K::Number, "wide", Value::ofNumber(nan)},
        {K::Length, "50%", Value::ofLength(50, true)},
        {K::Length, "44px", Value::ofLength(44)},
        {K::Length, "auto", Value::ofLength(nan)},
        {K::Colour, "#fff", Value::ofColour(0xffffff)},
        {K::Colour, "#ffcf3a", Value::ofColour(0xffcf3a)},
        {K::Colour, " #1E0F0A ", Value::ofColour(0x1e0f0a)},
        {K::Colour, "none", Value::ofColour(NO_COLOR)},
        {K::Colour, "transparent", Value::ofColour(NO_COLOR)},
        {K::Keyword, " Bungee, Impact ", Value::ofKeyword("Bungee, Impact")},
        {K::Box, "6px 0 0 0", Value::ofBox(6, 0, 0, 0)},
        {K::Box, "4px 8px", Value::ofBox(4, 8, 4, 8)},
        {K::Box, "1px 2px 3px", Value::ofBox(1, 2, 3, 2)},
        {K::Box, "5", Value::ofBox(5, 5, 5, 5)},
        {K::Pair, "1.2", Value::ofPair(1.2, 1.2)},
        {K::Pair, "0 -4px", Value::ofPair(0, -4)},
        {K::Angle, "180deg", Value::ofAngle(std::numbers::pi)},
        {K::Time, "0.35s", Value::ofTime(0.35)},
        {K::Time, "250ms", Value::ofTime(0.25)},
    };
    for (const auto& c : cases) {
        auto got = parseValue(c.kind, c.text);
        // The kind is checked on its own so that a wrong kind is reported as such, not just as an
        // unequal value.
        EXPECT_EQ(got.kind, c.want.kind) << c.text;
        EXPECT_TRUE(got == c.want) << c.text << " gave " << got.n[0] << " / " << got.color << " / " << got.word;
    }
}

// Three and six hex digits are the lengths accepted above, so `#ffff` fails with four, and `#ggg`
// fails on its digits.
TEST(Values, BadColoursFailWithTheirText) {
    for (const char* text : {"red", "var(--gold) x", "#ggg", "#ffff"}) {
        try {
            parseValue(K::Colour, text);
            // Reached only when nothing was thrown; ADD_FAILURE does not end the test, so the
            // remaining texts still get their turn.
            ADD_FAILURE() << text << " parsed";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), std::string("bad colour: ") + text);
        }
    }
}

// Numbers blend as from + (to - from) * f, while values with nothing in between switch to the
// target at f = 0.5. From black to 0xff8001 at 0.5 the channels are 127.5, 64 and 0.5, which round
// to 0x80, 0x40 and 0x01. At 1.7 a white channel would reach 433.5 and is held at 255.
TEST(Values, InterpolationByKind) {
    const double nan = std::nan("");
    struct Case {
        const char* name;
        Value from, to;
        double f;
        Value want;
    } cases[] = {
        {"number linear", Value::ofNumber(0), Value::ofNumber(10), 0.25, Value::ofNumber(2.5)},
        {"length linear", Value::ofLength(10), Value::ofLength(20), 0.5, Value::ofLength(15)},
        {"percentages stay percentages", Value::ofLength(10, true), Value::ofLength(30, true), 0.5, Value::ofLength(20, true)},
        {"auto switches before half", Value::ofLength(nan), Value::ofLength(20), 0.4, Value::ofLength(nan)},
        {"auto switches at half", Value::ofLength(nan), Value::ofLength(20), 0.5, Value::ofLength(20)},
        {"number against percent switches", Value::ofLength(10), Value::ofLength(50, true), 0.49, Value::ofLength(10)},
        {"colour per channel, rounded", Value::ofColour(0x000000), Value::ofColour(0xff8001), 0.5, Value::ofColour(0x804001)},
        {"no colour switches before half", Value::ofColour(NO_COLOR), Value::ofColour(0xffffff), 0.49, Value::ofColour(NO_COLOR)},
        {"no colour switches at half", Value::ofColour(NO_COLOR), Value::ofColour(0xffffff), 0.5, Value::ofColour(0xffffff)},
        {"overshoot stays a colour", Value::ofColour(0x000000), Value::ofColour(0xffffff), 1.7, Value::ofColour(0xffffff)},
        {"pair per component", Value::ofPair(1, 1), Value::ofPair(2, 3), 0.5, Value::ofPair(1.5, 2)},
        {"keywords switch", Value::ofKeyword("a"), Value::ofKeyword("b"), 0.6, Value::ofKeyword("b")},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(lerpValue(c.from, c.to, c.f) == c.want) << c.name;
    }
}

// steps(4) at 0.3 has finished floor(1.2) = 1 step, giving 1/4; with `start` the running step
// counts too, giving 2/4. At 1.2 that would be 5/4, so the result is held at 1.
TEST(Easings, NamedCurvesAndSteps) {
    struct Case {
        const char* name;
        double t, want, tolerance;
    } cases[] = {
        {"linear", 0.3, 0.3, 1e-12},
        {"ease", 0.5, 0.8024, 1e-3},
        {"ease-in", 0.5, 0.3153, 1e-3},
        {"ease-out", 0.5, 0.6847, 1e-3},
        {"ease-in-out", 0.5, 0.5, 1e-4},
        {"ease", 0, 0, 0},
        {"ease", 1, 1, 0},
        {"cubic-bezier(.3, 1.7, .5, 1)", 0.5, 1.19, 0.05},  // the pop overshoots
        {"steps(4)", 0.3, 0.25, 1e-12},
        {"steps(4, end)", 0.99, 0.75, 1e-12},
        {"steps(4, start)", 0.3, 0.5, 1e-12},
        {"steps(4, start)", 1.2, 1, 1e-12},
    };
    for (const auto& c : cases) {
        // A tolerance of 0 demands exact values at both ends of `ease`; the points inside a curve
        // leave room for numeric error.
        EXPECT_NEAR(easing(c.name)(c.t), c.want, c.tolerance) << c.name << " at " << c.t;
    }
}

// A known function name is not enough: its parameters must fit too, and the message quotes them
// along with the name.
TEST(Easings, UnknownNamesFail) {
    for (const char* name : {"bounce", "steps(0)", "cubic-bezier(1, 2)", "steps(2, middle)"}) {
        try {
            easing(name);
            ADD_FAILURE() << name;
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), std::string("unknown easing: ") + name);
        }
    }
}

// The limit is two edits, or a third of the word's length where that is more. `fnt-colr` lacks two
// letters and still finds `font-color`; `:focus` is four edits from `:hover`, so there is no hint.
TEST(Suggestions, NearestWithinAThirdOrTwo) {
    std::vector<std::string> props = {"font-size", "font-color", "background-color"};
    EXPECT_EQ(suggest("font-sise", props), "did you mean `font-size`?");
    EXPECT_EQ(suggest("fnt-colr", props), "did you mean `font-color`?");
    EXPECT_EQ(suggest("margin", props), "");
    EXPECT_EQ(suggest(":focus", {":pressed", ":hover"}), "");
    EXPECT_EQ(suggest(":hovr", {":pressed", ":hover"}), "did you mean `:hover`?");
    // Among equals the earliest candidate wins.
    EXPECT_EQ(nearest("ab", {"ax", "ay"}), "ax");
    // Names as far apart in length as the limit allows are still measured; a stray word of a hostile
    // sheet, far longer than any name, is not.
    EXPECT_EQ(nearest("ab", {"abcd"}), "abcd");
    // Nine letters allow three edits: the first candidate adds exactly three, the second adds four
    // and is out of reach.
    EXPECT_EQ(nearest("abcdefghi", {"abcdefghijkl", "abcdefghijklm"}), "abcdefghijkl");
    EXPECT_EQ(suggest(std::string(60000, 'f') + "ont-size", props), "");
}

}  // namespace
}  // namespace css
