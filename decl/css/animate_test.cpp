/*
 * Steps transitions and keyframe animations through time on hand-built nodes and checks the values
 * they show. Each test compiles a small sheet, and `restyleBranch` resolves the node and starts
 * whatever its style calls for. `advance` then moves the node's clock by a number of seconds, and
 * `shown` reads the value at that moment. The first restyle only gives a transition its starting
 * point, so a class change and a second restyle must follow before anything moves. Steps add up
 * within a node, so an expected value depends on all the `advance` calls before it.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "decl/css/testing.h"

namespace css {
namespace {

using testing::Node;

// The node keeps its state between restyles, so a test changes `classes` on the same node to
// trigger a transition; a new node would have no earlier style to move from.
Node button(std::vector<std::string> classes) {
    Node n;
    n.type = "button";
    n.classes = std::move(classes);
    return n;
}

TEST(Transitions, InterruptedHalfWayStartsBackFromTheShownValue) {
    auto sheet = compileSheet(".b { scale: 1; transition: scale .08s linear } .b:pressed { scale: 0.9 }");
    auto node = button({"b"});
    node.restyleBranch(*sheet);
    EXPECT_TRUE(node.state.tweens.empty());  // the first resolution starts nothing
    node.classes = {"b", ":pressed"};
    node.restyleBranch(*sheet);
    // Half of .08s on a linear curve from 1 to 0.9 gives 0.95.
    EXPECT_TRUE(advance(node.state, *sheet, 0.04));
    EXPECT_NEAR(node.shown(prop::SCALE).n[0], 0.95, 1e-9);
    node.classes = {"b"};
    node.restyleBranch(*sheet);
    EXPECT_NEAR(node.shown(prop::SCALE).n[0], 0.95, 1e-9);  // from where it stood, not from 0.9
    advance(node.state, *sheet, 0.04);
    // The way back takes the full .08s again, over the shorter distance: half-way from 0.95 to 1
    // is 0.975.
    EXPECT_NEAR(node.shown(prop::SCALE).n[0], 0.975, 1e-9);
    EXPECT_TRUE(busy(node.state));
    advance(node.state, *sheet, 0.05);
    EXPECT_EQ(node.shown(prop::SCALE).n[0], 1);
    EXPECT_FALSE(busy(node.state));
    EXPECT_EQ(node.state.shown, node.state.computed);  // ended: the computed style itself
}

TEST(Transitions, DelaysEasingsAllAndSwitchingValues) {
    auto sheet = compileSheet(".t { transition: all 1s 0.5s linear } .t.on { opacity: 0; background-color: #ffffff; "
                              "text-align: right } .c { transition: background-color 1s linear } "
                              ".c.on { background-color: #ffffff }");
    auto all = button({"t"});
    all.restyleBranch(*sheet);
    all.classes = {"t", "on"};
    all.restyleBranch(*sheet);
    advance(all.state, *sheet, 0.25);
    EXPECT_EQ(all.shown(prop::OPACITY).number(), 1);  // still in its delay
    // 0.75s in all, less the 0.5s delay, is a quarter of the 1s run: opacity has gone from 1 to
    // 0.75, and the keyword is still short of half.
    advance(all.state, *sheet, 0.5);
    EXPECT_NEAR(all.shown(prop::OPACITY).number(), 0.75, 1e-9);
    EXPECT_EQ(all.shown(prop::TEXT_ALIGN).word, "left");  // a keyword switches at half
    // 1.05s less the delay is 0.55 of the run, just past the switch.
    advance(all.state, *sheet, 0.3);
    EXPECT_EQ(all.shown(prop::TEXT_ALIGN).word, "right");

    // A colour from none shows no colour until half-way, then white.
    auto colour = button({"c"});
    colour.restyleBranch(*sheet);
    colour.classes = {"c", "on"};
    colour.restyleBranch(*sheet);
    advance(colour.state, *sheet, 0.4);
    EXPECT_EQ(colour.shown(prop::BACKGROUND_COLOR).color, NO_COLOR);
    advance(colour.state, *sheet, 0.2);
    EXPECT_EQ(colour.shown(prop::BACKGROUND_COLOR).color, 0xffffff);
}

TEST(Animations, KeyframesSampleAgainstTheUnderlyingValue) {
    auto sheet = compileSheet("@keyframes in { from { opacity: 0; translate: 0 20px } } "
                              "@keyframes mid { 50% { opacity: 0.2 } } "
                              ".a { opacity: 0.8; animation: in 1s linear } "
                              ".m { animation: mid 1s linear forwards } "
                              ".two { animation: in 1s linear, mid 1s linear }");
    auto a = button({"a"});
    a.restyleBranch(*sheet);
    EXPECT_EQ(a.shown(prop::OPACITY).number(), 0);  // its 0 point at once
    // `in` has no end point, so the missing one is the node's own style: opacity runs 0 to 0.8 and
    // the offset 20 to 0, both half-way here.
    advance(a.state, *sheet, 0.5);
    EXPECT_NEAR(a.shown(prop::OPACITY).number(), 0.4, 1e-9);  // towards the node's own value
    EXPECT_NEAR(a.shown(prop::TRANSLATE).n[1], 10, 1e-9);
    advance(a.state, *sheet, 0.6);
    EXPECT_EQ(a.shown(prop::OPACITY).number(), 0.8);  // ended, no fill
    EXPECT_FALSE(busy(a.state));

    auto m = button({"m"});
    m.restyleBranch(*sheet);
    advance(m.state, *sheet, 0.25);
    EXPECT_NEAR(m.shown(prop::OPACITY).number(), 0.6, 1e-9);  // from 1 (underlying) to 0.2 at 50%
    // At 0.75s the run is half-way from the 50% point back to the underlying 1, so it mirrors the
    // value at 0.25s.
    advance(m.state, *sheet, 0.5);
    EXPECT_NEAR(m.shown(prop::OPACITY).number(), 0.6, 1e-9);
    advance(m.state, *sheet, 5);
    EXPECT_EQ(m.shown(prop::OPACITY).number(), 1);  // forwards holds the end: the underlying value

    // A later animation of the list wins on the same property.
    auto two = button({"two"});
    two.restyleBranch(*sheet);
    // At this moment `in` alone would give 0.5, and `mid` is exactly on its 0.2 point.
    advance(two.state, *sheet, 0.5);
    EXPECT_NEAR(two.shown(prop::OPACITY).number(), 0.2, 1e-9);
}

TEST(Animations, BackwardsFillCountsAndRestyles) {
    auto sheet = compileSheet("@keyframes pop { from { scale: 0.5 } to { scale: 1.5 } } "
                              ".p { animation: pop .35s 0.2s cubic-bezier(.3, 1.7, .5, 1) backwards } "
                              ".q { animation: pop 1s linear 2.5 forwards alternate } .r { animation: pop 1s linear 2.5 } "
                              ".x { animation: nothing-here 1s }");
    auto p = button({"p"});
    p.restyleBranch(*sheet);
    EXPECT_EQ(p.shown(prop::SCALE).n[0], 0.5);  // before its delay it shows its 0 point
    advance(p.state, *sheet, 0.1);
    EXPECT_EQ(p.shown(prop::SCALE).n[0], 0.5);

    auto q = button({"q"});
    q.restyleBranch(*sheet);
    // A quarter into the reversed iteration is the 0.75 point of the keyframes: 0.5 + 0.75 * 1 =
    // 1.25.
    advance(q.state, *sheet, 1.25);
    EXPECT_NEAR(q.shown(prop::SCALE).n[0], 1.25, 1e-9);  // second iteration runs backwards
    // The 2.5 iterations end half-way through the third, which runs forwards again, so the held
    // value is the middle of 0.5 and 1.5.
    advance(q.state, *sheet, 5);
    EXPECT_NEAR(q.shown(prop::SCALE).n[0], 1.0, 1e-9);  // holds its 0.5 point
    EXPECT_FALSE(busy(q.state));

    auto r = button({"r"});
    r.restyleBranch(*sheet);
    advance(r.state, *sheet, 3);
    EXPECT_EQ(r.shown(prop::SCALE).n[0], 1);  // no fill: no effect once ended

    // A restyle keeps a running animation's elapsed time; a replay restarts it.
    auto again = button({"q"});
    again.restyleBranch(*sheet);
    advance(again.state, *sheet, 0.5);
    again.classes = {"q", "extra"};
    again.restyleBranch(*sheet);
    // Had the restyle restarted the animation, this would read 0.5.
    EXPECT_NEAR(again.shown(prop::SCALE).n[0], 1.0, 1e-9);
    replay(again.state);
    // A step of zero samples the restarted animation without moving it off its first point.
    advance(again.state, *sheet, 0);
    EXPECT_NEAR(again.shown(prop::SCALE).n[0], 0.5, 1e-9);

    auto x = button({"x"});
    x.restyleBranch(*sheet);
    advance(x.state, *sheet, 0.5);
    EXPECT_EQ(x.state.shown, x.state.computed);  // no such keyframes: no effect
}

TEST(Motion, ReducedMotionShowsTheComputedStyleAtOnce) {
    auto sheet = compileSheet("@keyframes pop { from { scale: 0 } } .b { transition: opacity 1s } .b.on { opacity: 0 } "
                              ".b.pop { animation: pop 1s infinite }");
    auto node = button({"b"});
    // The second argument asks for reduced motion.
    node.restyleBranch(*sheet, true);
    node.classes = {"b", "on", "pop"};
    node.restyleBranch(*sheet, true);
    EXPECT_TRUE(node.state.tweens.empty());
    EXPECT_TRUE(node.state.anims.empty());
    EXPECT_EQ(node.shown(prop::OPACITY).number(), 0);
    EXPECT_EQ(node.shown(prop::SCALE).n[0], 1);  // the underlying style, no frame of the animation
    EXPECT_FALSE(moving(node.state));

    // The classes are the same as before; only the motion setting differs, and that is enough to
    // start the animation left out above.
    node.restyleBranch(*sheet, false);
    EXPECT_TRUE(moving(node.state));  // the infinite animation loops...
    EXPECT_FALSE(busy(node.state));   // ...but keeps nothing waiting
}

TEST(Motion, ChangedPropertiesAndLayout) {
    auto sheet = compileSheet(".a { opacity: 0.5 } .b { width: 10px }");
    auto a = button({"a"});
    a.restyleBranch(*sheet);
    auto b = button({"b"});
    b.restyleBranch(*sheet);
    auto base = initialStyle();
    EXPECT_EQ(changedProperties(base.get(), a.state.computed.get()), std::vector<int>{prop::OPACITY});
    EXPECT_FALSE(needsLayout(base.get(), a.state.computed.get()));
    EXPECT_TRUE(needsLayout(base.get(), b.state.computed.get()));
    // With no earlier style to compare against, layout is needed whatever the new style holds.
    EXPECT_TRUE(needsLayout(nullptr, b.state.computed.get()));
}

}  // namespace
}  // namespace css
