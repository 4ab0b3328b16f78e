// Where a run stands: the opening, the trail, a fight's turn, one of the bonus rounds, or its end. Runs
// keep the phase under its stored name ("buffalo-spin"); the code branches on the enum.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string_view>

namespace rules {

enum class Phase : std::uint8_t { Gunslinger, Church, Booster, Draft, Vault, Potion, Map, Place, Spin, Line, Bonus,
    Stampede, BuffaloJump, BuffaloHunt, BuffaloBlast, BuffaloSpin, GoldRush, QuickDraw, BigSky, Drop, Wheel, Lost, Won };

std::string_view phaseName(Phase phase);                  // the stored name: "buffalo-spin"
std::optional<Phase> phaseNamed(std::string_view name);   // nothing for an unknown name
bool bonusPhase(Phase phase);                             // the nine bonus-round phases

// A bonus round is played in the phase of its own name: the gunslinger's `bonus` id ("buffalo-hunt") is
// the round's phase. Nothing for an id that names no round.
std::optional<Phase> bonusRoundPhase(std::string_view bonus);

// The stored name, for logs and test failures.
std::ostream& operator<<(std::ostream& out, Phase phase);

}  // namespace rules
