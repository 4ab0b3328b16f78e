/*
 * Checks that phase names survive a round trip and that the bonus table agrees with the phases.
 * The loops run from 0 to Phase::Won, so they rely on Won staying last in the enum.
 */
#include <gtest/gtest.h>

#include <set>

#include "src/rules/bonus.h"
#include "src/rules/phase.h"

namespace rules {
namespace {

TEST(Phase, EveryPhaseKeepsItsStoredNameAndReadsBackFromIt) {
    std::set<std::string_view> names;
    for (int i = 0; i <= static_cast<int>(Phase::Won); ++i) {
        auto phase = static_cast<Phase>(i);
        std::string_view name = phaseName(phase);
        ASSERT_FALSE(name.empty()) << i;
        // The insert fails on a repeated name, which would make reading it back ambiguous.
        EXPECT_TRUE(names.insert(name).second) << name << " names two phases";
        EXPECT_EQ(phaseNamed(name), phase) << name;
    }
    struct Case {
        Phase phase;
        const char* name;
    };
    // Spelled out by hand because the round trip alone would still pass if a name were changed.
    const Case stored[] = {
        {Phase::Gunslinger, "gunslinger"}, {Phase::Booster, "booster"},     {Phase::Place, "place"},
        {Phase::Bonus, "bonus"},           {Phase::BuffaloSpin, "buffalo-spin"}, {Phase::QuickDraw, "quick-draw"},
        {Phase::BigSky, "big-sky"},        {Phase::Wheel, "wheel"},         {Phase::Won, "won"},
    };
    for (const Case& c : stored) EXPECT_EQ(phaseName(c.phase), c.name);
    // Names must match exactly: case, underscore and trailing space all count.
    for (const char* unknown : {"", "siesta", "Line", "buffalo_spin", "line "}) EXPECT_EQ(phaseNamed(unknown), std::nullopt) << unknown;
}

TEST(Phase, TheNineBonusRoundsArePlayedInThePhaseOfTheirId) {
    int rounds = 0;
    for (int i = 0; i <= static_cast<int>(Phase::Won); ++i) rounds += bonusPhase(static_cast<Phase>(i));
    EXPECT_EQ(rounds, 9);
    EXPECT_FALSE(bonusPhase(Phase::Bonus));  // the choice before a round is not one
    for (const BonusInfo& b : bonusTable()) {
        auto phase = bonusRoundPhase(b.id);
        ASSERT_TRUE(phase) << b.id;
        EXPECT_TRUE(bonusPhase(*phase));
        EXPECT_EQ(phaseName(*phase), b.id);
    }
    // The first three are real phases outside the bonus range; the last names no phase at all.
    for (const char* notARound : {"bonus", "line", "wheel", "jackpot"}) EXPECT_EQ(bonusRoundPhase(notARound), std::nullopt) << notARound;
}

}  // namespace
}  // namespace rules
