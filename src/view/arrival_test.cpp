// The place arrival show: the beats of each kind of arrival, and the show run on the frame clock over the
// real stores (started once per arrival, hurried by a tap, none in calm mode, the Wheelwright's growing).
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/rules/rules.h"
#include "src/rules/testing/fixture.h"
#include "src/state/controller_testing.h"
#include "src/view/arrival.h"

namespace view {
namespace {

using state::ArrivalShow;

// One sound of a plan with its time and playback rate. Beats that only change the progress have no
// Heard, so indexes here don't match those of plan.beats.
struct Heard {
    double at;
    std::string sound;
    double rate;
};

// Keeps the plan's order, which is time order, so the tests may read front() as the earliest sound
// and back() as the latest.
std::vector<Heard> soundsOf(const ArrivalPlan& plan) {
    std::vector<Heard> out;
    for (const ArrivalBeat& b : plan.beats)
        if (!b.sound.empty()) out.push_back({b.at, b.sound, b.rate});
    return out;
}

// Narrows soundsOf() to one sound id. The size is how often it plays, and an id the plan lacks
// gives an empty list, on which the tests' at(0) throws instead of reading past the end.
std::vector<Heard> named(const ArrivalPlan& plan, const std::string& sound) {
    std::vector<Heard> out;
    for (const Heard& h : soundsOf(plan))
        if (h.sound == sound) out.push_back(h);
    return out;
}

// The progress shown after the last beat at or before `t`.
ArrivalShow progressAt(const ArrivalPlan& plan, double t) {
    // Before the first beat with progress is due, the answer is the plan's own start.
    ArrivalShow p = plan.start;
    // Later matches overwrite earlier ones, so this leans on the beats being in time order. The
    // 1e-9 lets a beat whose time was summed from fractions still count as reached at its nominal
    // time.
    for (const ArrivalBeat& b : plan.beats)
        if (b.at <= t + 1e-9 && b.progress) p = *b.progress;
    return p;
}

// One row per rule of the show, each counting a single sound. Facts left out of a row take their
// defaults: three machine rows and no new slots.
TEST(ArrivalShow, EachKindOfArrivalPlaysItsBeats) {
    const ArrivalSheet& s = ArrivalSheet::shipped();
    struct Case {
        std::string what;
        ArrivalFacts facts;
        std::string sound;          // the sound counted
        int count;                  // how often it plays
        std::vector<double> rates;  // its rates in order, when they matter
    };
    // Twelve equal steps double the rate, so one step is about 1.0595. Rising slots multiply by it
    // and falling ones divide.
    const double semitone = std::pow(2.0, 1.0 / 12);
    // The coin counts follow the sheet's --coins-each 5, --coins-least 3 and --coins-most 10: 25 /
    // 5 gives five coins, 12 / 5 is below the least and gives three, and 100 / 5 = 20 is cut to
    // ten. Retuning those tokens means changing these rows too.
    const Case cases[] = {
        {"the bank pays 25: five coins fly in", {"bank", false, {{Figure::Coins, 10, 35, true}}}, "rollup-coin", 5, {}},
        {"the bank's register rings once", {"bank", false, {{Figure::Coins, 10, 35, true}}}, "bounty", 1, {}},
        {"a cost of 12 coins sends the least, three", {"x", false, {{Figure::Coins, 40, 28, false}}}, "coin-in", 3, {1, .97, .94}},
        {"a cost of 100 coins sends the most, ten", {"x", false, {{Figure::Coins, 140, 40, false}}}, "coin-in", 10, {}},
        {"a cost is stamped with a sour bell", {"x", false, {{Figure::Health, 100, 120, false}}}, "curse", 1, {}},
        {"a jammed reel on three rows: three slots, each a semitone lower", {"x", false, {{Figure::Jams, 0, 1, false}}, 3},
         "poof", 3, {1, 1 / semitone, 1 / semitone / semitone}},
        {"a spin two dearer ticks twice", {"x", false, {{Figure::Spin, 5, 7, false}}}, "tick", 2, {1, 1.1}},
        {"the dynamite shack: the boom, then each new slot a semitone higher", {"dynamite-shack", false, {}, 3, 3}, "grow", 3,
         {1, semitone, semitone * semitone}},
        {"the dynamite shack's fuse", {"dynamite-shack", false, {}, 3, 3}, "blast-fuse", 1, {}},
        {"the unmarked door creaks first", {"bank", true, {{Figure::Coins, 10, 35, true}}}, "door-creak", 1, {}},
        {"the train robbery's whistle", {"train-robbery", false, {{Figure::Coins, 0, 50, true}}}, "train-whistle", 1, {}},
        {"an income is stamped in gold", {"x", false, {{Figure::Income, 0, 2, true}}}, "end-badge", 1, {}},
    };
    for (const Case& c : cases) {
        ArrivalPlan plan = arrivalPlan(c.facts, s);
        std::vector<Heard> heard = named(plan, c.sound);
        // Must be an ASSERT: the loops below index heard by the expected rates, and back() needs
        // at least one beat. A failure ends the whole test, so the cases after it don't run.
        ASSERT_EQ(static_cast<int>(heard.size()), c.count) << c.what;
        for (std::size_t k = 0; k < c.rates.size(); ++k) EXPECT_NEAR(heard[k].rate, c.rates[k], 1e-6) << c.what << " #" << k;
        // Equal times are allowed, as two sounds may share a moment.
        for (std::size_t k = 1; k < heard.size(); ++k) EXPECT_LE(heard[k - 1].at, heard[k].at) << c.what;
        EXPECT_GE(plan.end, plan.beats.back().at) << c.what;
        // Whatever the kind of arrival, the last progress has to show every ledger row; for the
        // dynamite shack cases that is zero rows.
        EXPECT_EQ(progressAt(plan, plan.end).rows, static_cast<int>(c.facts.rows.size())) << c.what;
    }
}

// The bank has no intro sound in the sheet and no door is involved, so the first thing heard is
// the general --arrive-sound at --first-at-s.
TEST(ArrivalShow, TheBankKnocksThenCountsItsCoinsIn) {
    ArrivalPlan plan = arrivalPlan({"bank", false, {{Figure::Coins, 10, 35, true}}}, ArrivalSheet::shipped());
    std::vector<Heard> heard = soundsOf(plan);
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard[0].sound, "strongbox-knock");
    EXPECT_DOUBLE_EQ(heard[0].at, 0.45);
    EXPECT_EQ(plan.start.rows, 0);
    // The first row appears on the knock itself, not a moment before: 0.44 still shows none and
    // 0.45 shows one.
    EXPECT_EQ(progressAt(plan, 0.44).rows, 0);
    EXPECT_EQ(progressAt(plan, 0.45).rows, 1);
    // The register rings as the last coin lands.
    std::vector<Heard> coins = named(plan, "rollup-coin");
    EXPECT_DOUBLE_EQ(named(plan, "bounty").at(0).at, coins.back().at);
}

// Mixes a cost, a curse, a gain and seven new slots, so that the order between the groups can be
// checked in one plan.
TEST(ArrivalShow, CostsAreStampedBeforeGainsAndTheMachineLightsAfterTheBoom) {
    ArrivalFacts f{"dynamite-shack", false, {{Figure::Coins, 50, 40, false}, {Figure::Bag, 10, 11, false}, {Figure::Income, 0, 1, true}}, 3, 7};
    ArrivalPlan plan = arrivalPlan(f, ArrivalSheet::shipped());
    // Here lit has three stages: -1 until the boom, 0 at the boom, then a count that reaches the
    // number of new slots.
    EXPECT_EQ(plan.start.lit, -1);
    double stamp = named(plan, "strongbox-lock-land").at(0).at, gold = named(plan, "end-badge").at(0).at;
    double boom = named(plan, "blast-explosion").at(0).at;
    EXPECT_LT(stamp, gold);
    EXPECT_LT(gold, boom);
    EXPECT_EQ(progressAt(plan, boom - 0.01).lit, -1);
    EXPECT_EQ(progressAt(plan, boom).lit, 0);
    EXPECT_EQ(progressAt(plan, plan.end).lit, 7);
}

// Both parts must be missing for an empty plan. The dynamite shack cases above have no rows
// either, yet play because of their new slots.
TEST(ArrivalShow, NothingChangedPlaysNothing) {
    EXPECT_TRUE(arrivalPlan({"bank", false, {}, 3, 0}, ArrivalSheet::shipped()).empty());
}

TEST(ArrivalShow, TheLedgerListsCostsThenCursesThenGains) {
    rules::Arrival a;
    a.before = {50, 5, 100, 1, 0, 0, 0, 10};
    a.after = {40, 6, 120, 2, 0, 1, 0, 11};
    a.added = {{"fools-gold", 1}};
    // Of the eight pairs of figures two stay 0 -> 0 and must give no row, which leaves the six
    // expected below.
    std::vector<LedgerRow> rows = ledgerOf(a);
    std::vector<Figure> order;
    for (const LedgerRow& r : rows) order.push_back(r.figure);
    // coins 50 -> 40 (bad), spin 5 -> 6 (bad), health 100 -> 120 (bad), jams (bad), the bag, bounty 1 -> 2 (good)
    EXPECT_EQ(order, (std::vector<Figure>{Figure::Coins, Figure::Spin, Figure::Health, Figure::Jams, Figure::Bag, Figure::Bounty}));
    EXPECT_TRUE(rows.back().good);
}

// ---- The show over the stores ----

struct ShowFixture {
    // The scene holds references to the harness parts and the clock, so both are declared before
    // it: members are destroyed in reverse order, and the scene has to go first.
    state::testing::Harness h;
    FrameClock clock;
    ArrivalShowScene show{{*rules::tables().content, clock, h.controller, h.sounds}};

    ShowFixture() {
        h.tutor();
        h.controller.startRun(4242);
        h.controller.rideAtRandom();
    }
    // Changes a copy of the run and puts it in the store as a new shared, constant run. The scene
    // is then told by hand, as after every store change made in this fixture.
    void edit(const std::function<void(rules::Run&)>& change) {
        rules::Run next = h.run();
        change(next);
        state::GamePatch patch;
        patch.run = std::make_shared<const rules::Run>(std::move(next));
        h.store.set(std::move(patch));
        show.storesChanged();
    }
    // Rides into `id` at the first fork after the first outlaw.
    void rideInto(const std::string& id) {
        // The fork needs two different places, so the bank is paired with the undertaker and any
        // other place with the bank. The trail is shared and constant, hence the copy that is
        // shared anew.
        edit([&](rules::Run& r) {
            r.beaten = 1;
            r.phase = rules::Phase::Map;
            auto trail = *r.trail;
            trail[0] = {id, id == "bank" ? "undertaker" : "bank"};
            r.trail = rules::share(std::move(trail));
        });
        h.controller.goToPlace(id);
        show.storesChanged();
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_EQ(h.run().phase, rules::Phase::Place) << id;
    }
    // Small steps let beats fall due one after another as in play. Because t is a rounded sum, a
    // run may last one step longer than asked.
    void run(double seconds) {
        for (double t = 0; t < seconds; t += 0.05) clock.advance(0.05);
    }
};

TEST(ArrivalShowScene, ARideIntoTheBankPlaysOnceAndEnds) {
    ShowFixture f;
    f.rideInto("bank");
    ASSERT_TRUE(f.h.v().arrivalShow);
    EXPECT_EQ(f.h.v().arrivalShow->rows, 0);
    f.h.takeSounds();
    // Half a second passes the first beat at 0.45 s; the three seconds after it outlast the rest
    // of the bank's show.
    f.run(0.5);
    EXPECT_EQ(f.h.v().arrivalShow->rows, 1);
    f.run(3);
    EXPECT_FALSE(f.h.v().arrivalShow);
    auto heard = f.h.takeSounds();
    EXPECT_TRUE(std::any_of(heard.begin(), heard.end(), [](const auto& p) { return p.id == "bounty"; }));
    // Each arrival record is shown once.
    f.show.storesChanged();
    EXPECT_FALSE(f.h.v().arrivalShow);
}

TEST(ArrivalShowScene, ATapEndsTheShowAndCalmModePlaysNone) {
    ShowFixture f;
    f.rideInto("bank");
    ASSERT_TRUE(f.show.running());
    // Stands in for the tap: the show is ended from outside by clearing its progress in the view
    // store, and the scene notices at the next storesChanged().
    f.h.controller.sceneReport([](state::ViewState& v) { v.arrivalShow.reset(); });
    f.show.storesChanged();
    EXPECT_FALSE(f.show.running());
    // Runs past the time of the first beat to prove that a stopped show doesn't write its progress
    // back.
    f.run(1);
    EXPECT_FALSE(f.h.v().arrivalShow);

    ShowFixture calm;
    // Set before the ride, since rideInto() already calls storesChanged(), where a show would
    // start.
    calm.h.controller.toggleSetting("calm");
    calm.rideInto("bank");
    EXPECT_FALSE(calm.h.v().arrivalShow);
}

TEST(ArrivalShowScene, TheWheelwrightGrowsTheMachineOnceWhateverIsTapped) {
    ShowFixture f;
    f.rideInto("wheelwright");
    // Lets whatever the ride itself started finish, so the show seen below can only come from the
    // choice.
    f.run(3);
    int rows = f.h.run().rows;
    f.h.controller.chooseOffer("row");
    ASSERT_TRUE(f.h.v().arrivalShow);
    EXPECT_EQ(f.h.v().arrivalShow->chose, 1);
    EXPECT_EQ(f.h.run().rows, rows) << "the row is added as the show ends";
    f.h.controller.chooseOffer("reel");  // swallowed while the machine grows
    f.run(3);
    EXPECT_FALSE(f.h.v().arrivalShow);
    EXPECT_EQ(f.h.run().rows, rows + 1);
    // The second choice leaves no trace: one row was added and the reels are still three.
    EXPECT_EQ(f.h.run().reels, 3);
}

}  // namespace
}  // namespace view
