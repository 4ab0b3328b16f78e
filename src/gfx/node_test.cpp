/*
 * Checks the scene graph's nodes through small trees built in each test, with no window or real
 * drawing backend. Tree tests follow ownership and identity as nodes move, are refused or die;
 * transform and bounds tests compare results with hand-worked numbers; the cache test builds draw
 * lists against a recording backend and watches the dirty flag. The references returned by add
 * stay good while children are reordered or moved, because parents hold their nodes by unique_ptr,
 * and they dangle once the branch is destroyed.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "src/gfx/gfx.h"

namespace gfx {
namespace {

constexpr float PI = 3.14159265f;

// The tolerance absorbs float rounding from sine and cosine: PI is a rounded float, so a quarter
// turn does not give an exact zero.
void expectNear(Point a, Point b) {
    EXPECT_NEAR(a.x, b.x, 1e-4);
    EXPECT_NEAR(a.y, b.y, 1e-4);
}

TEST(NodeTree, AddRemoveReorderAndDestroyKeepIdentity) {
    Node root;
    auto& a = root.add<Node>();
    auto& b = root.add<Node>();
    auto& c = root.add<Node>();
    a.setLabel("a");
    EXPECT_EQ(root.childCount(), 3u);
    EXPECT_EQ(&root.child(0), &a);
    EXPECT_EQ(b.parent(), &root);

    // The index is the child's final place: a, b, c becomes b, c, a.
    root.setChildIndex(a, 2);  // a now draws on top
    EXPECT_EQ(&root.child(0), &b);
    EXPECT_EQ(&root.child(2), &a);
    EXPECT_EQ(root.indexOf(a), 2u);

    // A node moved elsewhere is the same object, state and all.
    auto moved = root.removeChild(a);
    EXPECT_EQ(moved.get(), &a);
    EXPECT_EQ(a.parent(), nullptr);
    Node& deeper = c.addChild(std::move(moved));
    EXPECT_EQ(&deeper, &a);
    EXPECT_EQ(a.label(), "a");
    EXPECT_TRUE(root.contains(a));
    EXPECT_FALSE(b.contains(a));
    EXPECT_EQ(&a.root(), &root);

    // Taken while the node lives; after the destroy below, both a and c dangle, so only the weak
    // reference may be asked.
    NodeRef ref = a.ref();
    EXPECT_EQ(ref.get(), &a);
    root.destroyChild(c);  // takes a with it
    EXPECT_EQ(ref.get(), nullptr);
    EXPECT_EQ(root.childCount(), 1u);
}

TEST(NodeTree, MisuseIsReportedNotCorrupting) {
    Node root;
    auto& a = root.add<Node>();
    auto& inner = a.add<Node>();
    Node stranger;

    EXPECT_THROW(root.addChild(nullptr), std::invalid_argument);
    EXPECT_THROW(root.removeChild(stranger), std::logic_error);
    EXPECT_THROW(root.child(5), std::out_of_range);
    EXPECT_THROW(root.setChildIndex(a, 3), std::out_of_range);
    // A node cannot go under its own branch.
    auto detached = root.removeChild(a);
    // std::move is only a cast and addChild takes an rvalue reference, so a throw before ownership
    // is taken leaves the pointer full. Here detached owns a, and a owns inner, so accepting it
    // would make the branch own itself.
    EXPECT_THROW(inner.addChild(std::move(detached)), std::logic_error);
    // Fatal on failure, since the next line needs the pointer still filled.
    ASSERT_EQ(detached.get(), &a);  // a refused node is not lost
    EXPECT_EQ(&root.addChild(std::move(detached)), &a);
    EXPECT_THROW(a.setMask(&a), std::logic_error);
    try {
        root.removeChild(stranger);
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Node::removeChild: the node is not a child of this one; remove it from its parent");
    }
}

TEST(NodeTransform, MapsPointsThroughTheBranch) {
    struct Case {
        const char* name;
        Point position, scale, pivot;
        float rotation;
        Point local, expected;
    };
    // Expected points are in the parent's space. Scaled: 10 + 3*2 = 16 and 20 + 4*3 = 32. Turn
    // about pivot: (20,0) less the pivot is (10,0), half a turn makes it (-10,0), and adding the
    // position gives (40,50).
    const Case cases[] = {
        {"identity", {0, 0}, {1, 1}, {0, 0}, 0, {3, 4}, {3, 4}},
        {"moved", {10, 20}, {1, 1}, {0, 0}, 0, {3, 4}, {13, 24}},
        {"scaled", {10, 20}, {2, 3}, {0, 0}, 0, {3, 4}, {16, 32}},
        {"pivot stays put", {10, 20}, {2, 2}, {5, 5}, 0, {5, 5}, {10, 20}},
        {"quarter turn", {0, 0}, {1, 1}, {0, 0}, PI / 2, {1, 0}, {0, 1}},
        {"turn about pivot", {50, 50}, {1, 1}, {10, 0}, PI, {20, 0}, {40, 50}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Node parent;
        parent.setPosition(100, 0);
        auto& n = parent.add<Node>();
        n.setPosition(c.position);
        n.setScale(c.scale);
        n.setPivot(c.pivot);
        n.setRotation(c.rotation);
        Point world = n.toGlobal(c.local);
        // The parent's own shift of 100 is added here, which shows that toGlobal goes through
        // ancestors too.
        expectNear(world, {c.expected.x + 100, c.expected.y});
        expectNear(n.toLocal(world), c.local);
    }
}

TEST(NodeTransform, AlphaAndVisibilityCarryDown) {
    Node root;
    auto& a = root.add<Node>();
    auto& b = a.add<Node>();
    a.setAlpha(0.5f);
    b.setAlpha(0.5f);
    EXPECT_FLOAT_EQ(b.worldAlpha(), 0.25f);
    EXPECT_TRUE(b.shown());
    // Only a is hidden; b's own flag stays true, and shown() fails because of its ancestor.
    a.setVisible(false);
    EXPECT_FALSE(b.shown());
}

TEST(NodeBounds, UniteVisibleChildrenThroughTransformsAndMasks) {
    Node root;
    root.setPosition(5, 5);
    auto& box = root.add<Graphics>();
    box.rect(0, 0, 10, 10).fill({});
    auto& far = root.add<Graphics>();
    far.rect(0, 0, 10, 10).fill({});
    far.setPosition(30, 0);
    far.setScale(2);
    // The scaled box covers x 30 to 50 and y 0 to 20, so its union with the first is 50 by 20. The
    // root's own position enters only worldBounds.
    EXPECT_EQ(root.localBounds(), (Rect{0, 0, 50, 20}));
    EXPECT_EQ(root.worldBounds(), (Rect{5, 5, 50, 20}));
    EXPECT_EQ(far.boundsIn(&root), (Rect{30, 0, 20, 20}));

    far.setVisible(false);
    EXPECT_EQ(root.localBounds(), (Rect{0, 0, 10, 10}));
    far.setVisible(true);

    // A mask limits the bounds to what can show, and is not counted itself.
    auto& clip = root.add<Graphics>();
    clip.rect(0, 0, 40, 5).fill({});
    root.setMask(&clip);
    // The 50 by 20 union cut by the 40 by 5 mask.
    EXPECT_EQ(root.localBounds(), (Rect{0, 0, 40, 5}));
    // An inverted mask only cuts holes: everything else still shows.
    root.setMask(&clip, true);
    EXPECT_TRUE(root.maskInverted());
    EXPECT_EQ(root.localBounds(), (Rect{0, 0, 50, 20}));
    root.setMask(nullptr);
    EXPECT_FALSE(root.maskInverted()) << "a mask set again later starts plain";
    root.setMask(&clip);
    EXPECT_FALSE(root.maskInverted());

    // A stroke reaches half its width past the path.
    Graphics line;
    line.moveTo(0, 0).lineTo(10, 0).stroke({2, 0});
    // Width 2 adds 1 on each side, so x runs from -1 to 11 and y from -1 to 1.
    EXPECT_EQ(line.contentBounds(), (Rect{-1, -1, 12, 2}));
}

TEST(NodeCache, RedrawsOnlyWhenTheBranchChanges) {
    Node root;
    auto& group = root.add<Node>();
    auto& leaf = group.add<Graphics>();
    leaf.rect(0, 0, 4, 4).fill({});
    group.setCached(true);
    EXPECT_TRUE(group.cacheDirty());

    RecordingBackend backend;
    std::vector<DrawCommand> out;
    buildDrawList(root, backend, out);
    EXPECT_FALSE(group.cacheDirty());

    struct Change {
        const char* name;
        std::function<void()> apply;
        bool redraws;
    };
    // The cases run in order on the same tree and their effects add up, so each one must be a real
    // change from the state the last one left.
    const Change changes[] = {
        {"moving the cached node itself", [&] { group.setPosition(9, 9); }, false},
        {"fading the cached node itself", [&] { group.setAlpha(0.5f); }, false},
        {"moving a child", [&] { leaf.setPosition(1, 1); }, true},
        {"redrawing a child", [&] { leaf.clear().circle(0, 0, 3).fill({}); }, true},
        {"adding a child", [&] { group.add<Node>(); }, true},
        {"filters on the node", [&] { group.setFilters({Filter::blur(2)}); }, true},
        {"asked to", [&] { root.invalidateCache(); }, true},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        c.apply();
        // Read before the rebuild, which clears the flag and so gives the next case a fresh start.
        EXPECT_EQ(group.cacheDirty(), c.redraws);
        out.clear();
        buildDrawList(root, backend, out);
    }
}

}  // namespace
}  // namespace gfx
