// The end card's drawn show as a plan: what each moment throws, at which mark, how much.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>

#include <fmt/format.h>

#include "decl/css/css.h"
#include "src/screens/menus_end.h"
#include "src/state/controller_testing.h"

namespace screens {
namespace {

using view::EndFx;
using view::EndFxKind;

// Covers what must match exactly for each effect: its kind, its mark and its count. The defaulted
// equality lets two whole lists be compared at once, so a change of order fails as well. Strength
// and time are checked separately.
struct Thrown {
    EndFxKind kind;
    std::string mark;
    int count;
    friend bool operator==(const Thrown&, const Thrown&) = default;
};

// Spells out a list for the failure message, each effect as kind, mark and count, since a Thrown
// has no printer of its own.
std::string describe(const std::vector<Thrown>& all) {
    std::string out;
    for (const Thrown& t : all) out += fmt::format("{}@{}x{} ", view::endFxName(t.kind), t.mark, t.count);
    return out;
}

// A fresh run under way, ended as asked.
rules::Run endedRun(state::testing::Harness& h, rules::Phase phase, int coins, int spins, int beaten) {
    // The run is read only after the new game has begun, and it is a copy, so the edits below
    // leave the harness's own run alone.
    h.tutor();
    h.call("newGame");
    rules::Run run = h.run();
    // The two ties are matched by position. Coins, spins and beaten are all ints, so swapping two
    // of them on one side would still compile.
    std::tie(run.phase, run.coins, run.spins, run.beaten) = std::tie(phase, coins, spins, beaten);
    return run;
}

TEST(EndShowEffects, EachMomentThrowsItsLookNumbersAtItsMark) {
    const css::LookNumbers& look = css::LOOK();
    // Counts are whole numbers, so look numbers are rounded to the nearest. Taking them from the
    // look keeps the expectations right when the look is tuned.
    auto n = [](double v) { return static_cast<int>(std::lround(v)); };
    const int title = n(look.END_FX_TITLE_SPARKS), line = n(look.END_FX_LINE_SPARKS), total = n(look.END_FX_TOTAL_SPARKS),
              badge = n(look.END_FX_BADGE_SPARKS), coins = n(look.END_FX_COINS), dust = n(look.END_FX_DUST),
              confetti = n(look.END_FX_CONFETTI);
    using K = EndFxKind;
    // The opening of every won card: the headline, the two lines, the total and the first win's stamp.
    const std::vector<Thrown> opening = {
        {K::Sparks, "end-title", title}, {K::Flash, "", 0},        {K::Sparks, "end-line-0", line},
        {K::Sparks, "end-line-1", line}, {K::Sparks, "end-total", total}, {K::Coins, "end-total", coins},
        {K::Flash, "", 0},               {K::Jolt, "", 0},           {K::Glint, "end-plaque", 0},
        {K::Dust, "end-stamp", dust},    {K::Sparks, "end-stamp", line},
    };
    // Adds to a copy of the opening, so each won case starts from the same list and its badge
    // effects must come after it.
    auto won = [&](std::vector<Thrown> rest) {
        std::vector<Thrown> all = opening;
        all.insert(all.end(), rest.begin(), rest.end());
        return all;
    };
    struct Case {
        const char* what;
        rules::Phase phase;
        int coins, spins, beaten;
        std::vector<Thrown> thrown;
    };
    // Coins and spins are picked for their score. 300 coins after 120 spins leave no spare, so 0
    // and one badge; 100 after 40 give 100 x 60 = 6,000 and two; 300 after 60 give 300 x 40 =
    // 12,000 and three.
    const Case cases[] = {
        {"no badge: a bust strikes two mugs", rules::Phase::Lost, 1, 30, 2,
         {{K::Dust, "end-title", dust}, {K::Jolt, "", 0}, {K::Dust, "end-mug-0", dust}, {K::Dust, "end-mug-1", dust}, {K::Jolt, "", 0}}},
        {"one badge, a puff on the second", rules::Phase::Won, 300, 120, 8,
         won({{K::Sparks, "end-badge-0", badge}, {K::Dust, "end-badge-1", n(look.END_FX_DUST / 2)}})},
        {"two badges, confetti", rules::Phase::Won, 100, 40, 8,
         won({{K::Sparks, "end-badge-0", badge}, {K::Sparks, "end-badge-1", badge + 6}, {K::Dust, "end-badge-2", n(look.END_FX_DUST / 2)},
              {K::Confetti, "", n(0.6 * confetti)}})},
        {"three badges, all the confetti and a shower of coins", rules::Phase::Won, 300, 60, 8,
         won({{K::Sparks, "end-badge-0", badge}, {K::Sparks, "end-badge-1", badge + 6}, {K::Sparks, "end-badge-2", badge + 12},
              {K::Confetti, "", confetti}, {K::Coins, "", coins}})},
    };
    for (const Case& c : cases) {
        // Each case gets its own harness, so no game carries over from the case before.
        state::testing::Harness h;
        rules::Run run = endedRun(h, c.phase, c.coins, c.spins, c.beaten);
        state::Records rec = state::records(run, {}, false);
        std::vector<EndFx> plan = endShowEffects(run, rec, false);
        std::vector<Thrown> got;
        for (const EndFx& fx : plan) got.push_back({fx.kind, fx.mark, fx.count});
        EXPECT_EQ(got, c.thrown) << c.what << ": " << describe(got);
        // The flashes and jolts carry their strength; every effect lands with its moment, in time order.
        for (const EndFx& fx : plan) {
            if (fx.kind == K::Flash) EXPECT_DOUBLE_EQ(fx.amount, look.END_FX_FLASH) << c.what;
            if (fx.kind == K::Jolt) EXPECT_DOUBLE_EQ(fx.amount, look.END_FX_JOLT_PX) << c.what;
        }
        // Times are looked up as exact doubles, so an effect must carry the very time of its
        // moment, not one worked out again. Both calls therefore get the same run and records.
        std::map<double, std::size_t> moments;
        for (const EndMoment& m : endShowMoments(run, rec)) moments[m.at] += m.effects.size();
        for (std::size_t i = 0; i < plan.size(); ++i) {
            EXPECT_TRUE(moments.count(plan[i].at)) << c.what << ": effect " << i << " at " << plan[i].at;
            // Equal times are allowed, because one moment can throw several effects.
            if (i > 0) EXPECT_LE(plan[i - 1].at, plan[i].at) << c.what;
        }
        EXPECT_TRUE(endShowEffects(run, rec, true).empty()) << c.what << ": reduced motion throws nothing";
    }
}

// Each case alters a fresh copy of one won card. Playing and resting are never both expected, and
// both are false when the card is hidden or lost.
TEST(EndShowEffects, TheDrawnShowPlaysOnlyWhileACardIsFreshAndAWonCardRests) {
    state::testing::Harness h;
    rules::Run run = endedRun(h, rules::Phase::Won, 300, 60, 8);
    state::ViewState view = h.v();
    // The base view has to be on the run screen, as the title case expects neither playing nor
    // resting.
    view.screen = state::Screen::Run;
    struct Case {
        const char* what;
        std::function<void(rules::Run&, state::ViewState&)> change;
        bool playing, resting;
    };
    const Case cases[] = {
        {"a card just come up", [](auto&, auto&) {}, true, false},
        {"its show done", [](auto&, auto& v) { v.endShow = state::EndShow{0, 3, 3, 0, true}; }, false, true},
        {"a card seen before", [](auto& r, auto&) { r.cardSeen = true; }, false, true},
        {"a past run", [](auto&, auto& v) { v.past = "r1"; }, false, true},
        {"while the run reveals", [](auto&, auto& v) { v.revealing = true; }, false, false},
        {"reviewing the map", [](auto&, auto& v) { v.review = true; }, false, false},
        {"a lost card done", [](auto& r, auto& v) {
             // The show is also marked finished here, so the phase alone separates this from the
             // won card that rests.
             r.phase = rules::Phase::Lost;
             v.endShow = state::EndShow{0, 0, 0, 3, true};
         }, false, false},
        {"on the title", [](auto&, auto& v) { v.screen = state::Screen::Title; }, false, false},
    };
    for (const Case& c : cases) {
        rules::Run r = run;
        state::ViewState v = view;
        c.change(r, v);
        state::GameState g = h.store.get();
        // The run is held by shared pointer, so a new one is put in place instead of editing the
        // one the store may still hold.
        g.run = std::make_shared<rules::Run>(r);
        view::EndShowFacts f = endShowFacts(g, v);
        EXPECT_EQ(f.playing, c.playing) << c.what;
        EXPECT_EQ(f.resting, c.resting) << c.what;
        EXPECT_DOUBLE_EQ(f.glintEvery, css::LOOK().END_FX_GLINT_S) << c.what;
    }
    // Reduced motion is the settings' calm.
    state::GameState g = h.store.get();
    g.run = std::make_shared<rules::Run>(run);
    EXPECT_FALSE(endShowFacts(g, view).calm);
    // Settings are copied, changed and swapped in for the same reason. Run and view stay as they
    // were, so only this flag can turn calm on.
    state::Settings calm = *g.settings;
    calm.calm = true;
    g.settings = std::make_shared<state::Settings>(calm);
    EXPECT_TRUE(endShowFacts(g, view).calm);
}

}  // namespace
}  // namespace screens
