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
    void run(double seconds) {
        for (double t = 0; t < seconds; t += 0.05) clock.advance(0.05);
    }
    int bag() const { return static_cast<int>(h.run().bag->size()); }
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
        f.h.controller.chooseOffer(key);  // a double tap
        ASSERT_TRUE(f.acts.acting()) << k.place;
        EXPECT_EQ(f.h.v().got, "symbol:" + key) << k.place;
        EXPECT_EQ(f.h.store.get().run, before) << k.place << ": nothing applied while the act plays";
        f.h.takeSounds();
        f.run(5);
        EXPECT_FALSE(f.acts.acting()) << k.place;
        EXPECT_FALSE(f.h.v().got) << k.place;
        auto heard = f.h.takeSounds();
        EXPECT_TRUE(std::any_of(heard.begin(), heard.end(), [&](const auto& p) { return p.id == k.sound; })) << k.place;
        EXPECT_EQ(rules::picksLeft(f.h.run()), 0) << k.place << ": one use spent, not two";
        if (k.place != "wishing-well") EXPECT_EQ(f.bag(), bag + k.bagChange) << k.place;
        else EXPECT_GT(f.bag(), bag) << k.place;
    }
}

TEST(TradeActs, AnActCutShortAppliesNothing) {
    ActFixture f;
    f.rideInto("blacksmith");
    std::string key = rules::offerKeys(f.h.run()).front();
    int bag = f.bag();
    f.h.controller.chooseOffer(key);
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
    ASSERT_EQ(rates.size(), 3u);
    EXPECT_NEAR(rates[2], 1.12, 1e-9);
    EXPECT_NEAR(act->length, 0.25 + 0.3 + 0.16 + 0.8 + 3 * 0.38 + 0.75, 1e-9);
    EXPECT_FALSE(tradeAct("cut", sheet)) << "a burial is applied at once";
}

TEST(TradeActs, ABuriedCardFallsThenTheSlotIsFree) {
    ActFixture f;
    f.rideInto("undertaker");
    f.h.controller.select("symbol:dust:0");
    f.h.controller.sceneReport([](state::ViewState& v) { v.got = "symbol:dust:0"; });  // as the screen does
    EXPECT_TRUE(f.acts.acting());
    f.h.takeSounds();
    f.run(1);
    EXPECT_FALSE(f.acts.acting());
    EXPECT_FALSE(f.h.v().got);
    auto heard = f.h.takeSounds();
    EXPECT_TRUE(std::any_of(heard.begin(), heard.end(), [](const auto& p) { return p.id == "strongbox-land"; }));
}

}  // namespace
}  // namespace view
