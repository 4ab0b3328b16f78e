#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "src/rules/bot.h"
#include "src/rules/testing/fixture.h"
#include "src/view/bonus_steps.h"

namespace view {
namespace {

using rules::EventType;
using rules::Phase;
using rules::RunPtr;
using K = BonusStepKind;

// A run in phase "bonus" after a real spin of the first fight, riding with `gunslinger`.
RunPtr bonusRun(const std::string& gunslinger, std::int32_t seed) {
    rules::testing::useFixture();
    RunPtr run = rules::spin(rules::enterFightAt(rules::newRun(seed), 0));
    return rules::testing::edited(run, [&](rules::Run& r, rules::Fight&) {
        r.phase = Phase::Bonus;
        r.gunslinger = gunslinger;
    });
}

// Every reveal of a round played out by the bot: the run after each step and its steps.
struct Reveal {
    RunPtr run;
    std::vector<BonusStep> steps;
};
std::vector<Reveal> playRound(const std::string& gunslinger, const std::string& id, std::int32_t seed) {
    RunPtr run = rules::startBonus(bonusRun(gunslinger, seed), id);
    const BonusTimings t = BonusTimings::shipped();
    std::vector<Reveal> out{{run, bonusSteps(*run, *run->events, t, true)}};
    rules::Rng choices{seed};
    for (int i = 0; i < 200 && run->phase != Phase::Line; ++i) {
        auto step = rules::bonusStep(run, rules::Policy::Greedy, choices);
        if (!step || step->run == run) break;
        run = step->run;
        if (!run->events->empty()) out.push_back({run, bonusSteps(*run, *run->events, t, false)});
    }
    EXPECT_EQ(run->phase, Phase::Line) << id;
    return out;
}

int countOf(const std::vector<BonusStep>& steps, K kind) {
    return static_cast<int>(std::count_if(steps.begin(), steps.end(), [&](const BonusStep& s) { return s.kind == kind; }));
}

int countEvents(const rules::Run& run, EventType type) {
    return static_cast<int>(std::count_if(run.events->begin(), run.events->end(), [&](const rules::RunEvent& e) { return e.type == type; }));
}

TEST(BonusSteps, EveryRoundOpensWithTheIntroAndClosesWithItsCelebration) {
    struct Case {
        std::string gunslinger, id, title, word;
    };
    const Case cases[] = {
        {"cowboy", "stampede", "STAMPEDE!", "STAMPEDE!"},   {"scout", "buffalo-jump", "JUMP!", "JUMP!"},
        {"trapper", "buffalo-hunt", "HUNT!", "HUNT!"},      {"powderman", "buffalo-blast", "BLAST!", "BLAST!"},
        {"croupier", "buffalo-spin", "SPIN!", "SPIN!"},     {"prospector", "gold-rush", "RUSH!", "RUSH!"},
        {"sheriff", "quick-draw", "SHOWDOWN!", "SHOWDOWN!"}, {"rancher", "big-sky", "STARGAZE!", "STARGAZE!"},
        {"vaquero", "drop", "DROP!", "DROP!"},
    };
    for (const Case& c : cases) {
        for (std::int32_t seed : {3, 77, 901}) {
            SCOPED_TRACE(c.id + " seed " + std::to_string(seed));
            std::vector<Reveal> reveals = playRound(c.gunslinger, c.id, seed);
            ASSERT_FALSE(reveals.empty());
            const std::vector<BonusStep>& first = reveals.front().steps;
            ASSERT_GE(first.size(), 4u);
            EXPECT_EQ(first[0].kind, K::Dark);
            EXPECT_EQ(first[0].sound, "bonus-whip");
            EXPECT_EQ(first[1].kind, K::Title);
            EXPECT_EQ(first[1].text, c.title);
            EXPECT_EQ(first[2].kind, K::Lift);
            int finales = 0;
            for (const Reveal& r : reveals) {
                ASSERT_FALSE(r.steps.empty());
                EXPECT_EQ(r.steps.back().kind, K::End);
                EXPECT_TRUE(std::is_sorted(r.steps.begin(), r.steps.end(), [](const BonusStep& a, const BonusStep& b) { return a.at < b.at; }));
                finales += countOf(r.steps, K::Finale);
                if (countOf(r.steps, K::Finale) == 1) {
                    // The celebration is the last thing before the end, and the round is banked.
                    EXPECT_EQ(r.steps[r.steps.size() - 2].kind, K::Finale);
                    EXPECT_EQ(r.steps[r.steps.size() - 2].text, c.word);
                    EXPECT_EQ(r.run->phase, Phase::Line);
                }
            }
            EXPECT_EQ(finales, 1) << "one celebration a round";
        }
    }
}

TEST(BonusSteps, EachRoundShowsItsOwnStepsForItsEvents) {
    for (std::int32_t seed : {3, 77, 901}) {
        SCOPED_TRACE(seed);
        // The stampede stops every open cell of each respin, one at a time, a semitone higher each.
        for (const Reveal& r : playRound("cowboy", "stampede", seed)) {
            for (const rules::RunEvent& e : *r.run->events) {
                if (e.type != EventType::StampedeSpin) continue;
                int open = r.run->reels * r.run->rows - static_cast<int>(e.as<rules::StampedeSpinFields>().locked.size());
                EXPECT_EQ(countOf(r.steps, K::Stop), open);
                auto stop = std::find_if(r.steps.begin(), r.steps.end(), [](const BonusStep& s) { return s.kind == K::Stop; });
                auto whirl = std::find_if(r.steps.begin(), r.steps.end(), [](const BonusStep& s) { return s.kind == K::Whirl; });
                ASSERT_NE(whirl, r.steps.end());
                // The last cell of the last respin crawls in longer, with less to wait for when few are open.
                const BonusTimings t = BonusTimings::shipped();
                bool crawls = e.as<rules::StampedeSpinFields>().remaining == 0 && open == 1;
                EXPECT_NEAR(stop->at - whirl->at, t.herdSpinS + (crawls ? 0.6 * t.herdTeaseS : 0), 1e-9);
            }
        }
        // The hunt shows one card a shot.
        for (const Reveal& r : playRound("trapper", "buffalo-hunt", seed)) {
            EXPECT_EQ(countOf(r.steps, K::Card), countEvents(*r.run, EventType::HuntShot));
            EXPECT_EQ(countOf(r.steps, K::Turn), countEvents(*r.run, EventType::HuntEnd) * r.run->rows);
        }
        // The blast bursts the rest of the chosen row and reel, farthest first, then the chosen cell.
        for (const Reveal& r : playRound("powderman", "buffalo-blast", seed)) {
            if (!countEvents(*r.run, EventType::BlastChoice)) continue;
            const rules::BlastRound& b = *r.run->blastRound;
            std::vector<int> bursts;
            for (const BonusStep& s : r.steps) {
                if (s.kind == K::Burst) bursts.push_back(s.cells.front());
                if (s.kind == K::Explode) break;
            }
            EXPECT_EQ(static_cast<int>(bursts.size()), r.run->reels + r.run->rows - 2);
            const int rows = r.run->rows, chosen = *b.chosen;
            auto distance = [&](int c) { return std::abs(c / rows - chosen / rows) + std::abs(c % rows - chosen % rows); };
            EXPECT_TRUE(std::is_sorted(bursts.begin(), bursts.end(), [&](int a, int c) { return distance(a) > distance(c); }));
            EXPECT_EQ(countOf(r.steps, K::Explode), 1);
            std::size_t acts = b.rowLine.acts.size() + b.columnLine.acts.size();
            for (const rules::BlastLine& l : b.chain) acts += l.acts.size();
            EXPECT_EQ(countOf(r.steps, K::Act), static_cast<int>(acts));
        }
        // Every free spin of the rush draws its best line.
        for (const Reveal& r : playRound("prospector", "gold-rush", seed)) {
            EXPECT_EQ(countOf(r.steps, K::Line), countEvents(*r.run, EventType::RushSpin));
        }
        // Each jump wave lights, shatters and refills what it cleared.
        for (const Reveal& r : playRound("scout", "buffalo-jump", seed)) {
            for (const rules::RunEvent& e : *r.run->events) {
                if (e.type == EventType::BuffaloWave) EXPECT_EQ(countOf(r.steps, K::Shatter), static_cast<int>(e.as<rules::BuffaloWaveFields>().cleared.size()));
            }
        }
    }
}

TEST(BonusSteps, TheCelebrationNamesWhatWasBanked) {
    BonusFinale won = bonusFinale("big-sky", {12, 30, 4});
    EXPECT_EQ(won.title, "STARGAZE!");
    ASSERT_EQ(won.lines.size(), 3u);
    EXPECT_EQ(won.lines[0], (std::pair<int, std::string>{30, "BLOCK FOR YOUR NEXT LINE"}));
    EXPECT_EQ(won.lines[1], (std::pair<int, std::string>{12, "ATTACK BANKED"}));
    EXPECT_EQ(won.lines[2], (std::pair<int, std::string>{4, "COINS BANKED"}));
    struct Case {
        std::string id, guard, nothing;
    };
    for (const Case& c : {Case{"stampede", "GUARD BANKED", "ROUND COMPLETE"}, Case{"buffalo-spin", "BLOCK BANKED", "SPIN COMPLETE"},
                          Case{"quick-draw", "BLOCK FOR YOUR NEXT LINE", "OUTDRAWN"}, Case{"drop", "BLOCK FOR YOUR NEXT LINE", "NO DICE"},
                          Case{"gold-rush", "BLOCK FOR YOUR NEXT LINE", "PANNED OUT"}, Case{"buffalo-hunt", "BLOCK BANKED", "HUNT COMPLETE"}}) {
        EXPECT_EQ(bonusFinale(c.id, {0, 5, 0}).lines.at(0).second, c.guard) << c.id;
        BonusFinale none = bonusFinale(c.id, {});
        EXPECT_TRUE(none.lines.empty());
        EXPECT_EQ(none.nothing, c.nothing);
    }
}

TEST(BonusSteps, TheDuelJudgesATapAcrossTheZone) {
    // The zone's edge is a hit; just past it a miss.
    const double zone = 0.5;
    struct Case {
        double p;
        std::optional<double> offset;
    };
    for (const Case& c : {Case{0.5, 0.0}, Case{0.25, -1.0}, Case{0.75, 1.0}, Case{0.2499, std::nullopt}, Case{0.7501, std::nullopt},
                          Case{0.5375, 0.15}}) {
        std::optional<double> got = duelOffset(c.p, zone);
        ASSERT_EQ(got.has_value(), c.offset.has_value()) << c.p;
        if (got) EXPECT_NEAR(*got, *c.offset, 1e-9) << c.p;
    }
    // The call follows the rules' judgement: within the centre band it is both.
    RunPtr duel = rules::startBonus(bonusRun("sheriff", 5), "quick-draw");
    for (auto [offset, call] : {std::pair<std::optional<double>, std::string>{0.15, "BOTH ×2"}, {-0.6, "ATTACK ×1"}, {0.6, "GUARD ×1"},
                                {std::nullopt, "MISSED"}}) {
        RunPtr drawn = rules::duelDraw(duel, offset);
        ASSERT_NE(drawn, duel);
        EXPECT_EQ(duelCall(drawn->events->front()), call);
    }
    // The marker bounces between the bar's ends, faster on later draws.
    for (double t = 0; t < 6; t += 0.05) {
        EXPECT_GE(duelMarker(t, 0), 0);
        EXPECT_LE(duelMarker(t, 0), 1);
    }
    EXPECT_EQ(duelMarker(0, 0), 0);
    EXPECT_GT(duelMarker(0.3, 4), duelMarker(0.3, 0));
}

TEST(BonusSteps, TheDynamiteHopsOverEveryCellTheSameWayEachTime) {
    RunPtr blast = rules::startBonus(bonusRun("powderman", 11), "buffalo-blast");
    const int cells = blast->reels * blast->rows;
    DynamiteHops hops = dynamiteHops(*blast, cells, 30);
    ASSERT_GT(hops.hops.size(), 100u);
    std::vector<bool> visited(static_cast<std::size_t>(cells), false);
    for (std::size_t k = 0; k < hops.hops.size(); ++k) {
        visited[static_cast<std::size_t>(hops.hops[k].second)] = true;
        if (k == 0) continue;
        double gap = hops.hops[k].first - hops.hops[k - 1].first;
        EXPECT_GE(gap, 0.18 - 1e-9);
        EXPECT_LE(gap, 0.24 + 1e-9);
        EXPECT_NE(hops.hops[k].second, hops.hops[k - 1].second) << "each hop goes to another cell";
    }
    EXPECT_TRUE(std::all_of(visited.begin(), visited.end(), [](bool v) { return v; })) << "the ×10 cell can be stopped on too";
    EXPECT_EQ(dynamiteHops(*blast, cells, 30).hops, hops.hops);
    ASSERT_TRUE(blastTenCell(*blast).has_value());
    EXPECT_EQ((*blast->blastRound->grid)[static_cast<std::size_t>(*blastTenCell(*blast))]->kind(), "blast-multiplier");
}

TEST(BonusSteps, TheDropBallIsSeenWhereTheRulesLandIt) {
    RunPtr drop = rules::startBonus(bonusRun("vaquero", 8), "drop");
    for (double aim : {-3.0, 0.0, 2.5, 6.0, 11.9, 30.0}) {
        rules::DropFlight flight = dropFlightFor(*drop, aim);
        RunPtr landed = rules::dropAim(drop, aim);
        ASSERT_NE(landed, drop) << aim;
        EXPECT_EQ(rules::dropBucketAt(drop->dropRound->buckets, flight.landX), landed->dropRound->landed.back()) << aim;
        // A ball aimed at a wall stays on the board.
        for (const auto& p : flight.path) ASSERT_TRUE(p[0] >= 0 && p[0] <= rules::RULES.DROP_COLUMNS) << aim;
    }
}

TEST(BonusSteps, TheTuningSheetsAreReadWithTheirMessages) {
    const BonusTimings t = BonusTimings::shipped();
    EXPECT_DOUBLE_EQ(t.wheel.spinS, 1.65);
    EXPECT_DOUBLE_EQ(t.duel.resultHoldS, 1.1);
    EXPECT_DOUBLE_EQ(t.drop.cooldownS, 0.08);
    EXPECT_DOUBLE_EQ(t.sky.autoFirstS, 2.6);
    try {
        DuelLook::read(".duel { --dark: 0.6; --fade-s: soon; }");
        FAIL() << "a word where a number belongs";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("duel.css"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("fade-s"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace view
