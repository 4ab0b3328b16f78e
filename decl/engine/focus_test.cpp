// Keyboard focus: which targets can be seen, the move by direction over a small grid of buttons, the
// cycle in list order, losing a target that stays out of sight, and the ring's strokes.
#include <gtest/gtest.h>

#include <map>

#include "decl/engine/focus.h"
#include "src/gfx/graphics.h"

namespace engine {
namespace {

const gfx::Rect SCREEN{0, 0, 390, 844};

// A row of three buttons over a row of two, each a node under one layer; taps on a box hit its node.
struct Buttons {
    gfx::Node layer;
    std::vector<Target> targets;
    std::map<std::string, int> hovers;  // +1 on, -1 off
    std::vector<std::string> activated, revealed;

    Buttons() {
        add("a", {20, 100, 100, 44});
        add("b", {145, 100, 100, 44});
        add("c", {270, 100, 100, 44});
        add("d", {20, 300, 160, 44});
        add("e", {210, 300, 160, 44});
    }
    void add(const std::string& id, gfx::Rect box) {
        Target t;
        t.id = id;
        t.box = box;
        t.node = &layer.add<gfx::Node>();
        t.hover = [this, id](bool on) { hovers[id] += on ? 1 : -1; };
        t.activate = [this, id] { activated.push_back(id); };
        t.reveal = [this, id] { revealed.push_back(id); };
        targets.push_back(std::move(t));
    }
    HitTest hit() const {
        return [this](gfx::Point p) -> const gfx::Node* {
            for (auto it = targets.rbegin(); it != targets.rend(); ++it)
                if (it->box.contains(p)) return it->node;
            return nullptr;
        };
    }
    std::vector<Target> seen() const { return seenTargets(targets, SCREEN, hit()); }
};

TEST(Focus, MovesToTheNearestTargetAheadAndStaysWhenNoneLiesThatWay) {
    Buttons b;
    Focus f;
    auto seen = b.seen();
    ASSERT_EQ(seen.size(), 5u);
    // With nothing focused a move starts at the target nearest the screen's centre.
    f.move(seen, Direction::Down, SCREEN);
    EXPECT_EQ(f.current(), "d");
    struct Step {
        Direction d;
        const char* lands;
    };
    for (const Step& s : std::vector<Step>{{Direction::Up, "a"},    {Direction::Right, "b"}, {Direction::Right, "c"},
                                           {Direction::Right, "c"}, {Direction::Up, "c"},    {Direction::Down, "e"},
                                           {Direction::Left, "d"},  {Direction::Left, "d"},  {Direction::Up, "a"}}) {
        f.move(seen, s.d, SCREEN);
        EXPECT_EQ(f.current(), s.lands);
    }
    // Each focus hovers its target (the old one's hover off) and scrolls it into view.
    EXPECT_EQ(b.hovers["a"], 1);
    EXPECT_EQ(b.hovers["c"], 0);
    EXPECT_EQ(b.revealed.front(), "d");
    EXPECT_EQ(f.box(), (gfx::Rect{20, 100, 100, 44}));
}

TEST(Focus, CyclesInListOrderAndActivatesWhatHasIt) {
    Buttons b;
    Focus f;
    auto seen = b.seen();
    f.cycle(seen, -1);
    EXPECT_EQ(f.current(), "e") << "backwards from nothing: the last";
    f.cycle(seen, 1);
    EXPECT_EQ(f.current(), "a") << "wrapping round";
    f.cycle(seen, 1);
    f.activate(seen, SCREEN);
    EXPECT_EQ(b.activated, std::vector<std::string>{"b"});
    f.clear(b.targets);
    EXPECT_FALSE(f.current());
    EXPECT_EQ(b.hovers["b"], 0);
    // Activating with nothing focused focuses instead.
    f.activate(seen, SCREEN);
    EXPECT_EQ(f.current(), "d");
    EXPECT_EQ(b.activated.size(), 1u);
}

TEST(Focus, HiddenTargetsAreNotCandidatesAndAFocusOutOfSightIsLost) {
    Buttons b;
    // A panel over the lower row takes its hits; a target off the screen is not seen either.
    gfx::Node& panel = b.layer.add<gfx::Node>();
    b.add("off", {20, 900, 100, 44});
    HitTest covered = [&](gfx::Point p) -> const gfx::Node* { return p.y > 250 ? &panel : b.hit()(p); };
    std::vector<std::string> ids;
    for (const Target& t : seenTargets(b.targets, SCREEN, covered)) ids.push_back(t.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "b", "c"}));

    // A target scrolled wholly out of its scroller counts while the scroller shows.
    gfx::Node& scroller = b.layer.add<gfx::Node>();
    Target far = b.targets[0];
    far.id = "far";
    far.box = {20, 600, 100, 44};
    far.port = gfx::Rect{0, 400, 390, 100};
    far.scroller = &scroller;
    HitTest inPort = [&](gfx::Point p) -> const gfx::Node* { return p.y >= 400 && p.y <= 500 ? &scroller : nullptr; };
    EXPECT_EQ(seenTargets({far}, SCREEN, inPort).size(), 1u);
    EXPECT_EQ(seenTargets({far}, SCREEN, [](gfx::Point) -> const gfx::Node* { return nullptr; }).size(), 0u);

    Focus f;
    auto seen = b.seen();
    f.cycle(seen, 1);
    ASSERT_EQ(f.current(), "a");
    std::vector<Target> without(seen.begin() + 1, seen.end());
    f.tick(without, 0.2);
    EXPECT_EQ(f.current(), "a") << "a moment out of sight keeps it";
    EXPECT_FALSE(f.inSight());
    f.tick(seen, 0.05);
    EXPECT_TRUE(f.inSight());
    f.tick(without, 0.2);
    f.tick(without, 0.2);
    EXPECT_FALSE(f.current());
    // The next move starts from where it was.
    f.move(without, Direction::Right, SCREEN);
    EXPECT_EQ(f.current(), "b");
    // With no candidates at all a move clears the focus.
    f.move({}, Direction::Right, SCREEN);
    EXPECT_FALSE(f.current());
}

TEST(Focus, TheRingIsThreeStrokesRoundTheGrownBox) {
    gfx::Graphics g;
    drawFocusRing(g, {100, 200, 120, 30}, 0.7);
    ASSERT_EQ(g.shapes().size(), 3u);
    struct Want {
        float width, alpha, x, radius;
    };
    const float ringRadius = 40.f / 3;
    std::vector<Want> wants{{12, 0.25f * 0.7f, 92, ringRadius + 3}, {8, 0.9f, 95, ringRadius}, {4, 0.75f + 0.25f * 0.7f, 95, ringRadius}};
    for (std::size_t i = 0; i < wants.size(); ++i) {
        const gfx::Shape& s = g.shapes()[i];
        ASSERT_TRUE(s.stroke);
        EXPECT_FLOAT_EQ(s.stroke->width, wants[i].width);
        EXPECT_NEAR(s.stroke->alpha, wants[i].alpha, 1e-5);
        EXPECT_FLOAT_EQ(s.path[0].v[0], wants[i].x);
        EXPECT_NEAR(s.path[0].v[4], wants[i].radius, 1e-4);
    }
    EXPECT_EQ(g.shapes()[1].stroke->colour, RingLook{}.ink);
    // Tall boxes keep 14 px corners; the beat rests at 1 when it must keep still.
    drawFocusRing(g, {0, 0, 100, 200}, 1);
    EXPECT_FLOAT_EQ(g.shapes()[1].path[0].v[4], 14);
    EXPECT_DOUBLE_EQ(ringPulse(3.3, true), 1);
    EXPECT_NEAR(ringPulse(0, false), 0.7, 1e-9);
    EXPECT_NEAR(ringPulse(1 / 5.6, false), 1.0, 1e-9);
}

}  // namespace
}  // namespace engine
