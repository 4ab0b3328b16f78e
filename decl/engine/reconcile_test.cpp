// Reconciling re-rendered descriptors with the live nodes: identity by type and key (so running
// animations and presses survive), replays, replaced roots, and work done only where data changed.
#include "decl/engine/testing.h"

namespace engine {
namespace {

// "item" takes its key from the data and "plain" has none, so the same ids can test matching by
// key and by position.
const char* LIST_DOCS = R"~(
    prefab "list" { panel class="list" slot="items" }
    prefab "item" { button class="item" key=(bind)"id" tap="tap" { text bind="id" } }
    prefab "plain" { panel class="item" { text bind="id" } }
)~";
// A linear one-second fade from 0 to 1 makes a row's alpha equal its animation's age in seconds,
// which the tests read back from the drawn lines.
const char* LIST_SHEET = R"~(
    @keyframes fade { from { opacity: 0; } to { opacity: 1; } }
    .item { height: 10px; background-color: #ffffff; animation: fade 1s linear; }
    .item:pressed { background-color: #ff0000; }
)~";

// Both item prefabs get the same record; "plain" simply does not bind the tap handler.
Descriptor listOf(const std::vector<std::string>& ids, const char* prefab = "item") {
    std::vector<Descriptor> items;
    for (const auto& id : ids) items.push_back(use(prefab, record({{"id", id}, {"tap", Value::handler([] {})}})));
    return use("list", {}, {{"items", items}});
}

// Rows are 10 px high, so the press at 5,5 hits b while it is first. After a comes in front, b
// must sit at 10 with its node, press and animation intact.
TEST(Reconcile, KeyedItemsKeepTheirNodesWhenItemsComeInFront) {
    testing::Screen s(LIST_DOCS, LIST_SHEET);
    s.show(listOf({"b", "c"}));
    s.frame(0.5);
    const gfx::Node* b = s.nodeOf("b.bg");
    s.down(5, 5);  // presses b, the first row
    s.frame(0.2);
    EXPECT_NE(s.lineOf("b.bg").find("#ff0000"), std::string::npos) << "b is pressed";

    // By now b has run 0.5 + 0.2 s, and this frame adds 0.1, hence the 0.8 expected below. Row a
    // has only this frame's 0.1.
    s.show(listOf({"a", "b", "c"}), 0.1);
    EXPECT_EQ(s.nodeOf("b.bg"), b) << "b keeps its node";
    struct Row {
        const char* label;
        std::string look;
    };
    const Row rows[] = {
        {"a.bg", "at 0,0 alpha 0.1"},                    // new: its animation starts with this frame
        {"b.bg", "fill #ff0000 at 0,10 alpha 0.8"},      // still pressed, 0.8 s into its animation
        {"c.bg", "fill #ffffff at 0,20 alpha 0.8"},
    };
    for (const auto& r : rows) {
        // Only the end of the line is compared, which leaves its beginning free to change.
        std::string line = s.lineOf(r.label);
        EXPECT_EQ(line.substr(line.size() - r.look.size()), r.look) << r.label << ": " << line;
    }
}

// Without keys from the data, a new front item takes over the first node instead of pushing it
// down. The node's age runs on, 0.5 + 0.1 = 0.6 s, though its text now belongs to another item.
TEST(Reconcile, WithoutKeysNodesAreMatchedByPosition) {
    testing::Screen s(LIST_DOCS, LIST_SHEET);
    s.show(listOf({"b", "c"}, "plain"), 0.5);
    const gfx::Node* first = s.nodeOf("panel0.bg");
    ASSERT_NE(first, nullptr);
    s.show(listOf({"a", "b", "c"}, "plain"), 0.1);
    auto texts = s.linesOf("text0");
    // Stops the test here if the count is wrong, since the next check indexes the list.
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_NE(texts[0].find("\"a\""), std::string::npos);
    EXPECT_EQ(s.nodeOf("panel0.bg"), first) << "the first node now shows the first item";
    EXPECT_NE(s.lineOf("panel0.bg").find("alpha 0.6"), std::string::npos) << "and keeps its animation's time";
}

// Both roots are unkeyed panels, so the tree is kept and the texts are matched inside it. The
// single new text takes the first old one, and the second is destroyed.
TEST(Reconcile, SiblingsOfOneKeyAreMatchedInOrder) {
    testing::Screen s(R"~(
        prefab "two" { panel { text "x" key="same"; text "y" key="same" } }
        prefab "one" { panel { text "z" key="same" } }
    )~", "");
    s.show(use("two"));
    // A copy, so the earlier commands can still be compared after the next show.
    auto before = s.stage.commands();
    ASSERT_EQ(before.size(), 2u);
    const gfx::Node* firstX = before[0].node;
    s.show(use("one"));
    ASSERT_EQ(s.stage.commands().size(), 1u);
    EXPECT_EQ(s.stage.commands()[0].node, firstX) << "the first takes the first";
    EXPECT_NE(s.backend.lines()[0].find("\"z\""), std::string::npos);
}

// With a linear one-second fade, alpha is the time since the last restart, and `forwards` holds it
// at 1 afterwards.
TEST(Reconcile, AChangedReplayRestartsTheBranchsAnimations) {
    testing::Screen s(R"~(prefab "p" { panel class="p" replay=(bind)"coins" { panel class="q" } })~",
                      "@keyframes pop { from { opacity: 0; } to { opacity: 1; } } "
                      ".p, .q { width: 10px; height: 10px; background-color: #ffffff; animation: pop 1s linear forwards; }");
    // Shows one coin count, advances by `dt` and returns the drawn alpha as text. No line at all
    // gives "not drawn", and a line without an alpha part counts as 1.
    auto at = [&](int coins, double dt) {
        s.show(use("p", record({{"coins", coins}})), dt);
        std::string line = s.lineOf("panel0.bg");
        if (line.empty()) return std::string("not drawn");
        auto a = line.find("alpha ");
        return a == std::string::npos ? std::string("1") : line.substr(a + 6);
    };
    struct Step {
        const char* what;
        int coins;
        double dt;
        std::string alpha;
    };
    // The steps share one screen, so each builds on the one before: 0.25 after a restart, then
    // 0.25 more with the same count gives 0.5. Reordering them changes the expected values.
    const Step steps[] = {
        {"the first showing starts the animation (at alpha 0)", 3, 0, "not drawn"},
        {"it runs", 3, 0.5, "0.5"},
        {"a new value restarts it", 4, 0.25, "0.25"},
        {"an unchanged value lets it run", 4, 0.25, "0.5"},
        {"a value seen before restarts it too", 3, 0.25, "0.25"},
        {"it ends where its fill holds it", 3, 2, "1"},
    };
    for (const auto& step : steps) EXPECT_EQ(at(step.coins, step.dt), step.alpha) << step.what;
    // The inner panel has no key either and ends up under the same label as the outer one, so two
    // lines are expected.
    auto inner = s.linesOf("panel0.bg");
    EXPECT_EQ(inner.size(), 2u) << "both the node and its branch are drawn";
}

// The first change keeps both type and key, the second changes the type and the third the key.
// Only the first may keep the old drawing node.
TEST(Reconcile, ANewRootTypeOrKeyReplacesTheTree) {
    testing::Screen s(R"~(
        prefab "a" { panel class="x" }
        prefab "b" { button class="x" }
        prefab "c" { panel class="x" key="other" }
    )~", ".x { width: 10px; height: 10px; background-color: #ffffff; }");
    s.show(use("a"));
    const gfx::Node* a = s.nodeOf("panel0.bg");
    // The prefab does not bind this value, so the data differs while the resulting tree is the
    // same.
    s.show(use("a", record({{"unused", 1}})));
    EXPECT_EQ(s.nodeOf("panel0.bg"), a) << "the same root type and key: the same tree";
    s.show(use("b"));
    EXPECT_NE(s.lineOf("button0.bg"), "");
    EXPECT_EQ(s.lineOf("panel0.bg"), "");
    s.show(use("c"));
    EXPECT_NE(s.lineOf("other.bg"), "");
    // Rendering null removes the tree, and the frame after it shows that nothing of it is left to
    // draw.
    s.ui->render(nullptr);
    s.frame();
    EXPECT_TRUE(s.backend.lines().empty()) << "null hides the screen";
    EXPECT_FALSE(s.ui->shown());
}

// Guards the cost of a render rather than its look: the same descriptors are built anew each time,
// and only real differences may lead to work.
TEST(Reconcile, OnlyChangedBranchesAreRestyledAndQuietFramesDoNoWork) {
    testing::Screen s(R"~(
        prefab "list" { panel class="list" slot="items" }
        prefab "row" { panel class="row" bind-class="state" key=(bind)"id" { text bind="id"; text "fixed" } }
    )~", ".row { height: 20px; } .hot { background-color: #ff0000; }");
    // The ids are compared by content, not by pointer. A row that isn't hot gets an empty state,
    // so its class binding is present in every row.
    auto rows = [](const char* hot) {
        std::vector<Descriptor> items;
        for (const char* id : {"a", "b", "c", "d"})
            items.push_back(use("row", record({{"id", id}, {"state", std::string(id) == hot ? "hot" : ""}})));
        return use("list", {}, {{"items", items}});
    };
    s.show(rows(""));
    struct Step {
        const char* what;
        const char* hot;
        int restyled, painted;
    };
    // Moving the hot class from b to c changes two rows, the one losing it and the one gaining it,
    // each with its two texts: 2 x 3 = 6.
    const Step steps[] = {
        {"nothing changed", "", 0, 0},
        {"one row's class: that row and its two texts", "b", 3, 3},
        {"another row", "c", 6, 6},
        {"nothing changed again", "c", 0, 0},
    };
    for (const auto& step : steps) {
        // The counters add up over the screen's life, so each step is measured as a difference
        // from this copy.
        Ui::Work before = s.ui->work();
        s.show(rows(step.hot));
        EXPECT_EQ(s.ui->work().restyled - before.restyled, step.restyled) << step.what;
        EXPECT_EQ(s.ui->work().painted - before.painted, step.painted) << step.what;
    }
    // The sheet has no transitions or animations, so nothing may keep the screen awake once the
    // changes are done.
    EXPECT_FALSE(s.ui->busy());
    EXPECT_FALSE(s.ui->looping());
}

// The helper screen is never given anything to show. It lends its stage, pointer input and
// backend, while the view under test sits on the top layer.
TEST(ScreenView, RendersOnlyWhenTheDataChanged) {
    testing::Screen s(R"~(prefab "btn" { button class="b" tap="tap" { text bind="label" } })~",
                      ".b { width: 100px; height: 44px; }");
    ScreenView view(s.stage.layer(gfx::Layer::top), kdl::parse(R"~(prefab "btn" { button class="b" tap="tap" { text bind="label" } })~"),
                    ".b { width: 100px; height: 44px; }", s.options());
    int first = 0, second = 0;
    view.show(use("btn", record({{"label", "GO"}, {"tap", Value::handler([&] { ++first; })}})));
    view.tick(0);
    // The label is equal and only the handler differs, so this show is skipped and the tap below
    // still reaches `first`. A handler passed to a view should therefore look up changing data
    // when it is called.
    view.show(use("btn", record({{"label", "GO"}, {"tap", Value::handler([&] { ++second; })}})));
    view.tick(0);
    s.down(10, 10);
    s.up(10, 10);
    EXPECT_EQ(first, 1) << "a descriptor that differs only in its handlers keeps the previous ones";
    EXPECT_EQ(second, 0);
    view.park();
    EXPECT_FALSE(view.visible());
    // A changed label does render, and showing again after parking brings the view back.
    view.show(use("btn", record({{"label", "STOP"}, {"tap", Value()}})));
    view.tick(0);
    s.stage.render(s.backend);
    EXPECT_NE(s.lineOf("text0").find("\"STOP\""), std::string::npos);
}

// The expected box follows from the sheet: 5 px of padding gives x 5, the padding plus the 30 px
// gap gives y 35, and the size is the mark's own 40 by 20.
TEST(Marks, NamePlacesOnTheScreens) {
    testing::Screen s(R"~(prefab "p" { panel class="root" { panel class="gap"; mark class="m" name=(bind)"name" } })~",
                      ".root { padding: 5px; } .gap { height: 30px; } .m { width: 40px; height: 20px; } .off { display: none; }");
    s.show(use("p", record({{"name", "coins"}})));
    EXPECT_EQ(findMark("coins"), (MarkBox{5, 35, 40, 20}));
    s.show(use("p", record({{"name", "purse"}})));
    EXPECT_EQ(findMark("coins"), std::nullopt) << "a renamed mark lets go of its old name";
    EXPECT_EQ(findMark("purse"), (MarkBox{5, 35, 40, 20}));
    s.ui->container().setVisible(false);
    EXPECT_EQ(findMark("purse"), std::nullopt) << "a hidden mark is not found";
    // Made visible again first, so that the next miss comes from the removed tree and not from the
    // hidden container.
    s.ui->container().setVisible(true);
    s.ui->render(nullptr);
    EXPECT_EQ(findMark("purse"), std::nullopt) << "the tree's marks go with it";
    EXPECT_EQ(findMark("nowhere"), std::nullopt);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// The handler replaces the tree while the release that called it is still being dispatched on the
// old button. The new screen has to be there on the next frame.
TEST(Reconcile, AHandlerMayReplaceTheScreenItIsOn) {
    testing::Screen s(R"~(prefab "a" { button class="b" tap="tap" }; prefab "b" { panel class="b" })~",
                      ".b { width: 50px; height: 50px; background-color: #ffffff; }");
    bool tapped = false;
    s.show(use("a", record({{"tap", Value::handler([&] {
                                 tapped = true;
                                 s.ui->render(use("b"));
                             })}})));
    s.down(10, 10);
    s.up(10, 10);
    EXPECT_TRUE(tapped);
    s.frame(0.2);
    EXPECT_NE(s.lineOf("panel0.bg"), "");
}

// A reload either takes effect as a whole or returns an error and leaves the running screen alone.
// The misspelt property makes the first one fail.
TEST(Reconcile, ReloadKeepsTheOldSourcesOnAnError) {
    std::vector<std::string> log;
    testing::Screen s(R"~(prefab "a" { panel class="b" })~", ".b { width: 5px; height: 5px; background-color: #ffffff; }");
    s.show(use("a"));
    auto error = s.ui->reload(kdl::parse(R"~(prefab "a" { panel class="b" })~"), ".b { colour: red; }");
    ASSERT_TRUE(error);
    // Compares only the first 31 characters, so the rest of the message may change freely.
    EXPECT_EQ(error->substr(0, 31), "rule \".b\": `colour` isn't a pro");
    s.frame();
    EXPECT_EQ(s.lineOf("panel0.bg"), "graphics rect fill #ffffff at 0,0") << "the old sheet still draws";
    // No error means success here. No new show follows, so the red fill proves that the reload
    // rendered the current descriptor again.
    EXPECT_FALSE(s.ui->reload(kdl::parse(R"~(prefab "a" { panel class="b" })~"), ".b { width: 5px; height: 5px; background-color: #ff0000; }"));
    s.frame();
    EXPECT_EQ(s.lineOf("panel0.bg"), "graphics rect fill #ff0000 at 0,0") << "a good reload re-renders with the new sheet";
}

// The height is the larger of 44 px and the touch size. It starts at 44, and raising the touch
// size to 60 must show on the next frame without a new show or reload.
TEST(Reconcile, ATouchSizeChangeRecompilesTheSheet) {
    testing::Screen s(R"~(prefab "a" { panel class="b" })~", ".b { width: 5px; height: max(44px, var(--touch-size)); background-color: #ffffff; }");
    s.show(use("a"));
    // The pointer is kept over the change, so the second check also relies on the same graphics
    // object being redrawn rather than replaced.
    const auto* g = dynamic_cast<const gfx::Graphics*>(s.nodeOf("panel0.bg"));
    EXPECT_EQ(g->shapes().front().path.front().v[3], 44);
    s.viewport.touch = 60;
    s.frame();
    EXPECT_EQ(g->shapes().front().path.front().v[3], 60);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// Covers both teardown orders: the screen before its stage, then the stage before its screen.
// Either way the mark's name must be let go.
TEST(Reconcile, AScreenLeavesItsLayerAsItFoundIt) {
    testing::Screen s(R"~(prefab "a" { panel { mark name="gone-with-it" } })~", "");
    s.show(use("a"));
    EXPECT_EQ(s.stage.layer(gfx::Layer::ui).childCount(), 1u);
    s.ui.reset();
    EXPECT_EQ(s.stage.layer(gfx::Layer::ui).childCount(), 0u);
    EXPECT_EQ(findMark("gone-with-it"), std::nullopt);

    // A stage torn down before its screens.
    auto stage = std::make_unique<gfx::Stage>();
    // The options hold just a pointer to the measurer, so it is declared ahead of the screen and
    // outlives it.
    gfx::testing::FixedMeasurer measurer;
    Options o;
    o.measurer = &measurer;
    auto ui = createUi(stage->layer(gfx::Layer::ui), kdl::parse(R"~(prefab "a" { panel { mark name="orphan" } })~"), "", o);
    ui->render(use("a"));
    ui->tick(0);
    // Takes the layer away while the screen still exists, so the reset below must manage without
    // it.
    stage.reset();
    ui.reset();
    EXPECT_EQ(findMark("orphan"), std::nullopt);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// The opacity transition lasts 0.1 s and the frame advances 0.2 s, so both its start and its end
// are logged before the screen is hidden.
TEST(Reconcile, WritesDebugLinesForScreensAndMotion) {
    std::vector<std::string> lines;
    testing::Screen s(R"~(prefab "a" { panel class="x" bind-class="state" })~",
                      ".x { width: 5px; height: 5px; transition: opacity 0.1s linear; } .dim { opacity: 0.5; }");
    auto options = s.options();
    // The lambda writes to `lines` by reference. That list is declared before the screen, so it is
    // still alive when the screen is destroyed.
    options.log = [&](std::string_view line) { lines.emplace_back(line); };
    s.ui = createUi(s.stage.layer(gfx::Layer::ui), kdl::parse(R"~(prefab "a" { panel class="x" bind-class="state" })~"),
                    ".x { width: 5px; height: 5px; transition: opacity 0.1s linear; } .dim { opacity: 0.5; }", options);
    s.show(use("a", record({{"state", ""}})));
    s.show(use("a", record({{"state", "dim"}})));
    s.frame(0.2);
    s.ui->render(nullptr);
    std::vector<std::string> words;
    for (const auto& l : lines) {
        EXPECT_EQ(l.substr(0, 5), "UI - ") << l;
        EXPECT_NE(l.find(" - GAME "), std::string::npos) << l;
        // Keeps the text between the five-character prefix and the next " - 20". In "UI - SHOWN -
        // A - 20" that is found at 14, and 14 - 5 = 9 characters give "SHOWN - A".
        words.push_back(l.substr(5, l.find(" - 20") - 5));
    }
    EXPECT_EQ(words, (std::vector<std::string>{"SHOWN - A", "TRANSITION STARTED - PANEL0", "TRANSITION ENDED - PANEL0", "HIDDEN - A"}));
}

}  // namespace
}  // namespace engine
