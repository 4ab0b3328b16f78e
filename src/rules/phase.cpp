/*
 * Converts phases to their stored names and back through one table whose rows follow the enum, and
 * picks out the bonus rounds by their range in that enum.
 */
#include "src/rules/phase.h"

#include <array>
#include <ostream>

namespace rules {

namespace {

// In the enum's order: a phase's name is its row.
constexpr std::array<std::string_view, 23> NAMES{
    "gunslinger", "church", "booster", "draft", "vault", "potion", "map", "place", "spin", "line", "bonus",
    "stampede", "buffalo-jump", "buffalo-hunt", "buffalo-blast", "buffalo-spin", "gold-rush", "quick-draw",
    "big-sky", "drop", "wheel", "lost", "won",
};
static_assert(NAMES.size() == static_cast<std::size_t>(Phase::Won) + 1, "every phase has its stored name");

}  // namespace

std::string_view phaseName(Phase phase) {
    auto index = static_cast<std::size_t>(phase);
    // A value beyond the table, such as one cast from a bad number, gives an empty name.
    return index < NAMES.size() ? NAMES[index] : std::string_view();
}

std::optional<Phase> phaseNamed(std::string_view name) {
    for (std::size_t i = 0; i < NAMES.size(); ++i) {
        if (NAMES[i] == name) return static_cast<Phase>(i);
    }
    return std::nullopt;
}

// Depends on the nine rounds staying side by side in the enum; Bonus sits just before them and
// Wheel just after.
bool bonusPhase(Phase phase) { return phase >= Phase::Stampede && phase <= Phase::Drop; }

std::optional<Phase> bonusRoundPhase(std::string_view bonus) {
    auto phase = phaseNamed(bonus);
    if (!phase || !bonusPhase(*phase)) return std::nullopt;
    return phase;
}

std::ostream& operator<<(std::ostream& out, Phase phase) { return out << phaseName(phase); }

}  // namespace rules
