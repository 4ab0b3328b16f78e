// The card picker's acts over the real stores: one act at a time, the rule applied at its end, nothing
// applied when it is cut short, and at once in calm mode.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "src/rules/rules.h"
#include "src/rules/testing/fixture.h"
#include "src/state/controller_testing.h"
#include "src/view/trade.h"

namespace view {
namespace {

// Joins the acts to a test harness as the game would: an offer goes to acts.offer() first and is
// applied at once only when that returns false, and both stores pass their changes to
// storesChanged(). The acts refer to the harness and the clock, so those two must stay declared
// above them, to be built before and destroyed after.
struct ActFixture {
    state::testing::Harness h;
    FrameClock clock;
    TradeActs acts{{*rules::tables().content, clock, h.controller, h.sounds}};

    ActFixture() {
        h.tutor();
        h.controller.startRun(4242);
        h.controller.rideAtRandom();
        h.controller.offerInterceptor = [this](const std::string& key) {
            if (!acts.offer(key)) h.controller.takeOfferNow(key);
        };
        h.view.subscribe([this](const state::ViewState&, const state::ViewState&) { acts.storesChanged(); });
        h.store.subscribe([this](const state::GameState&, const state::GameState&) { acts.storesChanged(); });
    }
    void rideInto(const std::string& id) { h.rideInto(id); }
    // Runs the clock; the Fortune Teller's face-down cards are tapped (the first) when `tap` is set.
    void run(double seconds, std::optional<int> tap = 0) {
        // Steps of 0.05 s give the stores a chance to react between frames. A tap follows the
        // frame in which the cards appear; with no tap they are left lying.
        for (double t = 0; t < seconds; t += 0.05) {
            clock.advance(0.05);
            if (tap && h.v().fortune && h.v().fortune->picked < 0) tapCard(*tap);
        }
    }
    void tapCard(int place) {  // as the screen's card does
        // Only an untapped fortune takes the tap, so a second one changes nothing.
        h.controller.sceneReport([place](state::ViewState& v) {
            if (v.fortune && v.fortune->picked < 0) v.fortune->picked = place;
        });
    }
    int bag() const { return static_cast<int>(h.run().bag->size()); }
    // The store's run is shared and const, so a copy is changed and put in its place.
    void edit(const std::function<void(rules::Run&)>& change) {
        rules::Run next = h.run();
        change(next);
        state::GamePatch patch;
        patch.run = std::make_shared<const rules::Run>(std::move(next));
        h.store.set(std::move(patch));
    }
};

TEST(TradeActs, EachActPlaysThenAppliesItsRuleOnce) {
    struct Case {
        std::string place;
        std::string sound;  // heard during the act
        int bagChange;
    };
    const Case cases[] = {
        {"blacksmith", "clank", -1},
        {"wishing-well", "wish", +1},
        {"medicine-show", "prize-tease", -1},  // a stack turned rarer, one fewer
        {"fortune-teller", "card-deal", 0},
    };
    for (const Case& k : cases) {
        ActFixture f;
        f.rideInto(k.place);
        std::string key = rules::offerKeys(f.h.run()).front();
        int bag = f.bag();
        const rules::RunPtr before = f.h.store.get().run;
        f.h.controller.chooseOffer(key);
        // This tap arrives while the act plays. If it were played or applied as well, the count of
        // uses and the bag checked below would be off.
        f.h.controller.chooseOffer(key);  // a double tap
        ASSERT_TRUE(f.acts.acting()) << k.place;
        EXPECT_EQ(f.h.v().got, "symbol:" + key) << k.place;
        // Comparing the pointers shows that the run was not replaced at all.
        EXPECT_EQ(f.h.store.get().run, before) << k.place << ": nothing applied while the act plays";
        f.h.takeSounds();
        // The fortune is the longest case: 5 s plus 0.22 s a card, then 5 s of dwell, so 12.2 s
        // with ten cards.
        f.run(20);  // the act, then the last use's dwell and the leaving
        EXPECT_FALSE(f.acts.acting()) << k.place;
        EXPECT_FALSE(f.h.v().got) << k.place;
        auto heard = f.h.takeSounds();
        EXPECT_TRUE(std::any_of(heard.begin(), heard.end(), [&](const auto& p) { return p.id == k.sound; })) << k.place;
        EXPECT_EQ(rules::picksLeft(f.h.run()), 0) << k.place << ": one use spent, not two";
        // A wish adds as many copies as the stack holds, so the bag is only checked to have grown,
        // and bagChange goes unread for the well.
        if (k.place != "wishing-well") EXPECT_EQ(f.bag(), bag + k.bagChange) << k.place;
        else EXPECT_GT(f.bag(), bag) << k.place;
    }
}

// The place's last use: the result dwells, "RETURN TO MAP" lights after the lock, and the rule is applied
// once, when it is pressed or by itself after the wait.
TEST(TradeActs, TheLastUseDwellsThenLeavesOnce) {
    struct Case {
        std::string name;
        double pressAt;  // seconds into the dwell; none: wait for the auto-leave
        bool leaves;     // pressing leaves (not before the lock)
    };
    // About 0.2 s of dwell has passed before a press is timed. Pressing 0.8 s later thus lands
    // near 1 s, past the 0.6 s lock, and 0.3 s later near 0.5 s, short of it.
    const Case cases[] = {{"pressed once lit", 0.8, true}, {"pressed while locked", 0.3, false}, {"left alone", -1, true}};
    for (const Case& k : cases) {
        ActFixture f;
        f.rideInto("blacksmith");
        std::string key = rules::offerKeys(f.h.run()).front();
        int bag = f.bag();
        f.h.controller.chooseOffer(key);
        css::TokenReader sheet("trade.css", tradeSheetText(), ".trade");
        f.run(tradeAct("upgrade", sheet)->length + 0.1);
        ASSERT_TRUE(f.acts.dwelling()) << k.name;
        EXPECT_EQ(f.h.v().got, "symbol:" + key) << k.name << ": the result stays up";
        EXPECT_FALSE(f.h.v().spent) << k.name << ": locked a moment";
        f.run(0.1, std::nullopt);
        EXPECT_TRUE(f.h.v().tradeCount) << k.name << ": the badge rolls to the pair gone";
        // The badge already shows the result, but the bag must not change until the rule is
        // applied.
        EXPECT_EQ(f.bag(), bag) << k.name;
        if (k.pressAt >= 0) {
            f.run(k.pressAt);
            f.h.controller.chooseOffer(key);
            // Once the first press has left the place, offer() returns false and this one reaches
            // takeOfferNow(), which must not forge again.
            f.h.controller.chooseOffer(key);
            EXPECT_EQ(f.h.run().phase == rules::Phase::Map, k.leaves) << k.name;
        }
        // The locked and the untouched cases come here. One more second passes the lock, and five
        // more pass the 5 s at which the place is left by itself.
        if (f.h.run().phase == rules::Phase::Place) {
            f.run(1);
            EXPECT_EQ(f.h.v().spent, "0") << k.name << ": no forges left";
            f.run(5);
        }
        EXPECT_EQ(f.h.run().phase, rules::Phase::Map) << k.name;
        EXPECT_EQ(f.bag(), bag - 1) << k.name << ": forged once";
        EXPECT_FALSE(f.acts.acting()) << k.name;
        EXPECT_FALSE(f.h.v().got || f.h.v().spent) << k.name;
    }
}

TEST(TradeActs, TheBadgeRollsToTheNewCountThenPops) {
    struct Case {
        int from, to;
        double t;
        int shown;
    };
    // From 2 to 4 at 0.05 s, u is 1/6 and eased is 0.42, so 0.84 rounds to 1 and 3 shows. From 3
    // to 6 at 0.2 s, eased is 0.963 and 2.89 rounds to 3, so the end shows before the roll is
    // over.
    const Case cases[] = {{5, 3, 0, 5}, {5, 3, 0.1, 4}, {5, 3, 0.3, 3}, {2, 4, 0.05, 3}, {2, 4, 1, 4}, {3, 6, 0.2, 6}};
    for (const Case& c : cases) EXPECT_EQ(rolledCount(c.from, c.to, c.t, 0.3), c.shown) << c.from << "->" << c.to << " at " << c.t;

    // A wish at a well with a second wish left: the slot keeps the stack and its badge rolls up to it.
    ActFixture f;
    f.rideInto("wishing-well");
    // A second pick keeps the wish from ending the visit, so the rule is applied at the act's end
    // with no dwell.
    f.edit([](rules::Run& r) { r.placeState.picks = 2; });
    std::string key = rules::offerKeys(f.h.run()).front();
    std::vector<int> shown;
    f.h.view.subscribe([&](const state::ViewState& now, const state::ViewState&) {
        // Repeats are dropped, which leaves the path of counts the badge took.
        if (now.tradeCount && (shown.empty() || shown.back() != *now.tradeCount)) shown.push_back(*now.tradeCount);
    });
    int before = 0;
    for (const auto& s : *f.h.run().bag) before += rules::symbolKey(s.kind(), s.tier) == key;
    f.h.controller.chooseOffer(key);
    // The act takes 2.2 s and the badge another 0.52 s, so both are over within 4 s.
    f.run(4);
    ASSERT_EQ(f.h.run().phase, rules::Phase::Place);
    EXPECT_EQ(f.h.v().pick, "symbol:" + key);
    f.run(1);
    EXPECT_FALSE(f.h.v().tradeCount) << "settled";
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), before);
    EXPECT_EQ(shown.back(), 2 * before);
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end())) << "rolling one way";
}

// Whichever face-down card is tapped turns over to the rule's own result, and the rule is applied once.
TEST(TradeActs, TheFortuneTellersFaceDownPickShowsTheRulesResult) {
    // Here -1 means the last card, whose place depends on how many kinds there are.
    for (int tapped : {0, 1, -1}) {
        ActFixture f;
        f.rideInto("fortune-teller");
        std::string key = rules::offerKeys(f.h.run()).front();
        std::vector<std::string> kinds = fortuneKinds(*rules::tables().content, rules::splitKey(key).kind);
        ASSERT_GT(kinds.size(), 1u);
        int place = tapped < 0 ? static_cast<int>(kinds.size()) - 1 : tapped;
        const rules::RunPtr before = f.h.store.get().run;
        f.h.controller.chooseOffer(key);
        // Twelve seconds run well past the pause, so the act must have been held there for want of
        // a tap.
        f.run(12, std::nullopt);
        ASSERT_TRUE(f.h.v().fortune) << "dealt face down";
        EXPECT_EQ(f.h.v().fortune->picked, -1);
        std::vector<std::string> dealt = f.h.v().fortune->cards;
        // The deal is shuffled, so both lists are sorted to compare them. The dealt one is a copy,
        // and the cards in the view keep their places.
        std::sort(dealt.begin(), dealt.end());
        std::sort(kinds.begin(), kinds.end());
        EXPECT_EQ(dealt, kinds) << "every kind the symbol could become";
        EXPECT_EQ(f.h.store.get().run, before) << "the reading waits for a tap";
        EXPECT_TRUE(f.acts.acting());

        // The tap is handled through the view's subscription, not on a frame, so the result can be
        // read before the clock moves again.
        f.tapCard(place);
        f.tapCard((place + 1) % static_cast<int>(kinds.size()));  // a second tap on another card
        ASSERT_TRUE(f.h.v().fortune);
        EXPECT_EQ(f.h.v().fortune->picked, place);
        std::string shown = f.h.v().fortune->cards[static_cast<std::size_t>(place)];
        f.run(10, std::nullopt);
        EXPECT_FALSE(f.acts.acting());
        EXPECT_FALSE(f.h.v().fortune);
        const rules::Run& after = f.h.run();
        ASSERT_EQ(after.bag->size(), before->bag->size()) << "one card turned, not two";
        const rules::SymbolInstance& made = after.bag->back();
        EXPECT_EQ(rules::symbolKey(made.kind(), made.tier), shown) << "the tapped place showed what the rule made";
    }
}

TEST(TradeActs, AnActCutShortAppliesNothing) {
    ActFixture f;
    f.rideInto("blacksmith");
    std::string key = rules::offerKeys(f.h.run()).front();
    int bag = f.bag();
    f.h.controller.chooseOffer(key);
    // Half a second is well short of the 3.4 s at which the forge would be applied. The 5 s run
    // after leaving would bring out a rule applied late.
    f.run(0.5);
    f.h.controller.leavePlaceView();
    EXPECT_FALSE(f.acts.acting());
    f.run(5);
    EXPECT_EQ(f.bag(), bag);
    EXPECT_FALSE(f.h.v().got);
}

TEST(TradeActs, CalmModeAndStrangeKeys) {
    ActFixture f;
    f.h.controller.toggleSetting("calm");
    f.rideInto("blacksmith");
    int bag = f.bag();
    // offer() returns true for a key the place does not offer, which keeps the fixture from
    // passing it on to takeOfferNow().
    f.h.controller.chooseOffer("no-such:0");
    EXPECT_FALSE(f.acts.acting());
    EXPECT_EQ(f.bag(), bag) << "a card that is not one of the trade's does nothing";
    f.h.controller.chooseOffer(rules::offerKeys(f.h.run()).front());
    EXPECT_FALSE(f.acts.acting());
    EXPECT_EQ(f.bag(), bag - 1) << "calm: the forge at once";
}

TEST(TradeActs, TheBlacksmithStrikesThreeTimesEachHigher) {
    css::TokenReader sheet("trade.css", tradeSheetText(), ".trade");
    std::optional<TradeAct> act = tradeAct("upgrade", sheet);
    ASSERT_TRUE(act);
    std::vector<double> rates;
    for (const TradeSound& s : act->sounds)
        if (s.sound == "clank") rates.push_back(s.rate);
    // The strikes' rates are 1, 1.06 and 1.12.
    ASSERT_EQ(rates.size(), 3u);
    EXPECT_NEAR(rates[2], 1.12, 1e-9);
    // Lift, slide, slam, heat, three strikes and the hold add up to 3.4 s; the reveal adds a sound
    // but no time.
    EXPECT_NEAR(act->length, 0.25 + 0.3 + 0.16 + 0.8 + 3 * 0.38 + 0.75, 1e-9);
    EXPECT_FALSE(tradeAct("cut", sheet)) << "a burial is applied at once";
}

TEST(TradeActs, ABuriedCardFallsThenTheSlotIsFree) {
    ActFixture f;
    f.rideInto("undertaker");
    f.h.controller.select("symbol:dust:0");
    // Writing got is enough to start the fall, since storesChanged() looks only at the place and
    // the view.
    f.h.controller.sceneReport([](state::ViewState& v) { v.got = "symbol:dust:0"; });  // as the screen does
    EXPECT_TRUE(f.acts.acting());
    f.h.takeSounds();
    // One second outlasts the 0.75 s fall. The act ends without a dwell only because the place
    // still has cuts left.
    f.run(1);
    EXPECT_FALSE(f.acts.acting());
    EXPECT_FALSE(f.h.v().got);
    auto heard = f.h.takeSounds();
    EXPECT_TRUE(std::any_of(heard.begin(), heard.end(), [](const auto& p) { return p.id == "strongbox-land"; }));
}

}  // namespace
}  // namespace view
