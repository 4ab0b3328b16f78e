// The card picker by keys, through the router over the whole game's stores at the Blacksmith: the
// arrows step the slot through the candidates both ways and wrap, Tab picks the first or last card and
// then goes through the controls, Enter works the card or the focused control, and nothing steps while
// an act plays on the card.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/app/keys_trade.h"
#include "src/screens/trade.h"
#include "src/state/controller_testing.h"

namespace app {
namespace {

const content::Content& gameContent() { return *rules::tables().content; }

// Stands in for both the router's surroundings and the picker's reach into the shared focus. The
// router's cycle and activate calls are logged with "router" in front and the picker's without, so
// a test can tell which of the two handled a key.
struct Picker final : KeySurroundings {
    // reach() runs before `focus` and `asked` are built. That works because its lambdas only
    // capture `this` and touch those members when a key is pressed later.
    explicit Picker(const std::string& place = "blacksmith") : keys(gameContent(), h.controller, reach()) {
        h.tutor();
        h.controller.startRun(4242);
        h.controller.rideAtRandom();
        h.rideInto(place);
    }

    TradeKeys::Reach reach() {
        return {[this] {
                    engine::Target work;
                    // The last part of the id ends in ":work", which is how the picker finds this
                    // button among the targets.
                    work.id = "panel:trade/panel:trade-buttons/button:trail-btn:work";
                    work.activate = [this] { asked.push_back("work"); };
                    return std::vector<engine::Target>{work};
                },
                [this] { return focus; }, [this](int step) { asked.push_back("cycle " + std::to_string(step)); focus = true; },
                [this] { asked.push_back("activate"); }};
    }

    KeyboardView* trade() override { return &keys; }
    bool focused() const override { return focus; }
    void moveFocus(engine::Direction) override { asked.push_back("move"); }
    void cycleFocus(int step) override { asked.push_back("router cycle " + std::to_string(step)); }
    void activateFocus() override { asked.push_back("router activate"); }
    void clearFocus() override {
        asked.push_back("clear");
        focus = false;
    }

    bool press(std::string code, bool shift = false) {
        platform::KeyPress key;
        key.code = std::move(code);
        key.shift = shift;
        return router.press(key);
    }
    // The candidates' names in the slot's order.
    std::vector<std::string> names() const {
        std::optional<screens::Trade> trade = screens::tradeOf(gameContent(), h.run());
        std::vector<std::string> out;
        for (const screens::TradeEntry& e : trade->entries) out.push_back(screens::tradeName(*trade, e.key));
        return out;
    }
    std::string pick() const { return h.v().pick.value_or(""); }

    // The order matters: `keys` is given the harness's controller, and the router is given that
    // controller too, so `h` must be built first.
    state::testing::Harness h;
    TradeKeys keys;
    KeyRouter router{h.controller, gameContent(), *this};
    bool focus = false;
    std::vector<std::string> asked;
};

TEST(TradeKeys, ArrowsStepTheSlotBothWaysAndWrap) {
    Picker p;
    ASSERT_EQ(inputMode(p.h.store.get(), p.h.v(), {false, false, true}), InputMode::Trade);
    std::vector<std::string> names = p.names();
    ASSERT_GE(names.size(), 2u) << "the smith has pairs to forge";
    EXPECT_TRUE(p.press("ArrowRight"));
    EXPECT_EQ(p.pick(), names.front()) << "the first step from an empty slot picks the first card";
    p.press("KeyD");
    EXPECT_EQ(p.pick(), names[1]);
    // From the second card, one step back reaches the first and the next one wraps.
    p.press("ArrowLeft");
    p.press("ArrowLeft");
    EXPECT_EQ(p.pick(), names.back()) << "stepping back from the first wraps to the last";
    p.press("ArrowDown");
    EXPECT_EQ(p.pick(), names.front()) << "down steps on, and wraps";

    // Started in the same way as `p`, so its candidates are expected to match the names already
    // read.
    Picker empty;
    empty.press("ArrowLeft");
    EXPECT_EQ(empty.pick(), names.back()) << "back from an empty slot picks the last card";
}

TEST(TradeKeys, TabPicksACardFirstThenGoesThroughTheControls) {
    Picker p;
    std::vector<std::string> names = p.names();
    p.press("Tab", true);
    EXPECT_EQ(p.pick(), names.back());
    // The first Tab was used up by the pick; the controls were not cycled.
    EXPECT_TRUE(p.asked.empty());
    p.press("Tab");
    EXPECT_EQ(p.pick(), names.back()) << "with a card in the slot Tab leaves it there";
    // No "router" in the entry: the picker cycled the controls itself.
    EXPECT_EQ(p.asked, std::vector<std::string>{"cycle 1"});

    Picker q;
    q.press("Tab");
    EXPECT_EQ(q.pick(), names.front());
}

TEST(TradeKeys, EnterWorksTheFocusedControlElseTheCard) {
    Picker p;
    p.press("ArrowRight");
    p.press("Enter");
    EXPECT_EQ(p.asked, std::vector<std::string>{"work"}) << "nothing focused: the work button";
    p.asked.clear();
    // The work button is still among the targets, but a focused control goes first.
    p.focus = true;
    p.press("Space");
    EXPECT_EQ(p.asked, std::vector<std::string>{"activate"});
    // Escape drops the focus and leaves the rest to the game's back.
    p.asked.clear();
    p.press("Escape");
    // The picker has no dialog open to shut, so Escape goes past it to the router, which clears
    // the focus.
    EXPECT_EQ(p.asked, std::vector<std::string>{"clear"});
    EXPECT_FALSE(p.focus);
}

TEST(TradeKeys, EscapeShutsTheDialogBeforeAnythingElseAndPagesTurnIt) {
    // The Bargain's catalogue of every charm fills pages.
    Picker p("strangers-bargain");
    p.h.controller.openTradeDialog(0);
    p.press("PageDown");
    EXPECT_EQ(p.h.v().tradeDialog, std::optional<int>(1));
    p.press("PageUp");
    p.press("PageUp");
    ASSERT_TRUE(p.h.v().tradeDialog);
    // The pages went 0, 1, 0 and then round to the last, so this needs a catalogue of at least
    // three pages.
    EXPECT_GT(*p.h.v().tradeDialog, 1) << "back from the first page wraps to the last";
    p.press("Escape");
    EXPECT_FALSE(p.h.v().tradeDialog) << "Escape shuts the open dialog";
    EXPECT_EQ(p.h.run().phase, rules::Phase::Place) << "and does nothing else";
    p.press("PageDown");
    EXPECT_FALSE(p.h.v().tradeDialog) << "a shut dialog stays shut";
}

TEST(TradeKeys, NothingStepsWhileAnActPlaysOnTheCard) {
    Picker p;
    p.press("ArrowRight");
    std::string picked = p.pick();
    // A `got` in the view together with a picked candidate is what the picker takes for an act in
    // progress, so no real trade has to be made.
    p.h.view.update([&](state::ViewState& v) { v.got = picked; });
    p.press("ArrowRight");
    p.press("Tab");
    // The arrow finds no slot to step, and Tab goes to the controls without touching the pick.
    EXPECT_EQ(p.pick(), picked);
}

}  // namespace
}  // namespace app
