/*
 * Ties an event's type to its name and to its record of fields. One table, with an enum value as
 * its row, serves the lookup from type to name, the lookup back and the list of types. A second
 * mapping, the switch in emptyFields, picks the record for a type, and RunEvent checks the fields
 * it is given against that choice. So a new type needs its enumerator, its name in the same
 * position and its case in the switch.
 */
#include "src/rules/events.h"

#include <array>
#include <ostream>
#include <stdexcept>

#include <fmt/format.h>

namespace rules {

namespace {

// In the enum's order: an event's name is its row.
constexpr std::array<std::string_view, 64> NAMES{
    "spun", "pinned", "called", "nudged", "rerolled", "wild", "turn-coins", "scrapped", "snubbed",
    "bonus-trigger", "practice-bonus", "last-rites", "last-rites-snuffed", "fired", "bonus-block", "bloomed",
    "braced", "lulled", "act", "gore", "jackpot", "hit", "volley", "charged", "fury", "tumbled", "outlaw",
    "defeated", "won", "busted", "stampede-spin", "stampede-finish", "buffalo-start", "buffalo-wave",
    "buffalo-end", "hunt-start", "hunt-shot", "hunt-end", "blast-start", "blast-choice", "blast-end",
    "spin-start", "spin-end", "rush-start", "rush-spin", "rush-end", "duel-start", "duel-draw", "duel-end",
    "sky-start", "sky-end", "drop-start", "drop-ball", "drop-end", "opened", "drafted", "took", "merged",
    "grew", "forged", "transmuted", "gamble", "wheel-spun", "wheeled",
};
// This compares the declared size, 64, with the last enumerator's value plus one (63 + 1), so
// Wheeled has to stay last. It doesn't see the rows themselves: two swapped names pass, and a
// dropped row shifts the later names and leaves an empty one at the end.
static_assert(NAMES.size() == static_cast<std::size_t>(EventType::Wheeled) + 1, "every event has its name");

}  // namespace

std::string_view eventName(EventType type) {
    auto index = static_cast<std::size_t>(type);
    // A value cast from outside the enum, such as 64, gives an empty view instead of a read past
    // the table. The views point at string literals, so callers may keep them.
    return index < NAMES.size() ? NAMES[index] : std::string_view();
}

std::optional<EventType> eventNamed(std::string_view name) {
    // The match is exact, case and hyphens included: "turn-coins" is found at row 6, "turn_coins"
    // nowhere.
    for (std::size_t i = 0; i < NAMES.size(); ++i) {
        if (NAMES[i] == name) return static_cast<EventType>(i);
    }
    return std::nullopt;
}

const std::vector<EventType>& eventTypes() {
    // Built on the first call and kept, so the reference returned stays good for later callers.
    static const std::vector<EventType> all = [] {
        std::vector<EventType> out;
        for (std::size_t i = 0; i < NAMES.size(); ++i) out.push_back(static_cast<EventType>(i));
        return out;
    }();
    return all;
}

EventFields emptyFields(EventType type) {
    using T = EventType;
    // Without a default label, a compiler that checks switches over enums can point out a type
    // left out here. Such a type would fall through to NoFields, and RunEvent would then refuse
    // its real record.
    switch (type) {
        case T::Spun: return SpunFields{};
        case T::Pinned: return PinnedFields{};
        case T::Called: return SlotsFields{};
        case T::Nudged: case T::Rerolled: return ReelFields{};
        case T::Wild: return SlotFields{};
        case T::TurnCoins: return CoinsFields{};
        case T::Scrapped: return ScrappedFields{};
        case T::Snubbed: return SnubbedFields{};
        case T::LastRites: return LastRitesFields{};
        case T::Fired: return FiredFields{};
        case T::BonusBlock: return BonusBlockFields{};
        case T::Bloomed: return BloomedFields{};
        case T::Braced: return GuardFields{};
        case T::Act: return Act{};
        case T::Gore: return GoreFields{};
        case T::Jackpot: return JackpotFields{};
        case T::Hit: return HitFields{};
        case T::Volley: return VolleyFields{};
        case T::Charged: return ChargedFields{};
        case T::Tumbled: return TumbledFields{};
        case T::Outlaw: return OutlawFields{};
        case T::Defeated: return DefeatedFields{};
        case T::Busted: return BustedFields{};
        case T::StampedeSpin: return StampedeSpinFields{};
        case T::StampedeFinish: return StampedeFinishFields{};
        case T::BuffaloStart: return BuffaloStartFields{};
        case T::BuffaloWave: return BuffaloWaveFields{};
        case T::HuntShot: return HuntShotFields{};
        case T::HuntEnd: return HuntEndFields{};
        case T::BlastChoice: case T::BlastEnd: return BlastFields{};
        case T::SpinEnd: return TotalsFields{};
        case T::RushSpin: return RushSpinFields{};
        case T::DuelDraw: return DuelDrawFields{};
        case T::DropBall: return DropBallFields{};
        // BuffaloStart is not in this group because its record also holds the grid.
        case T::HuntStart: case T::BlastStart: case T::SpinStart: case T::RushStart: case T::DuelStart: case T::SkyStart:
        case T::DropStart:
            return CoinsHpFields{};
        case T::BuffaloEnd: case T::RushEnd: case T::DuelEnd: case T::SkyEnd: case T::DropEnd: return RoundEndFields{};
        case T::Opened: return OpenedFields{};
        case T::Drafted: return DraftedFields{};
        case T::Took: return TookFields{};
        case T::Merged: return MergedFields{};
        case T::Grew: return GrewFields{};
        case T::Forged: return ForgedFields{};
        case T::Transmuted: return TransmutedFields{};
        case T::Gamble: return GambleFields{};
        case T::WheelSpun: return WheelSpunFields{};
        case T::Wheeled: return WheeledFields{};
        case T::BonusTrigger: case T::PracticeBonus: case T::LastRitesSnuffed: case T::Lulled: case T::Fury: case T::Won:
            return NoFields{};
    }
    return NoFields{};
}

RunEvent::RunEvent(EventType type, EventFields fields) : type(type), fields(std::move(fields)) {
    // The parameter hides the member and has already been moved from, hence this->fields. Only the
    // kind of record is compared, not its values: Nudged and Rerolled both accept a ReelFields,
    // while Hit refuses a GoreFields.
    if (this->fields.index() != emptyFields(type).index()) {
        throw std::invalid_argument(fmt::format("the event \"{}\" carries another event's fields", eventName(type)));
    }
}

std::optional<CoinsHp> coinsAndHp(const RunEvent& event) {
    // The record decides, not the type, and a variant holds one record, so the order of these
    // tests doesn't matter. CoinsHpFields stands for seven round starts. RoundEndFields has coins
    // and hp too but is left out on purpose of the contract: a round's end opens no reveal.
    if (const auto* f = event.get<SpunFields>()) return CoinsHp{f->coins, f->hp};
    if (const auto* f = event.get<FiredFields>()) return CoinsHp{f->coins, f->hp};
    if (const auto* f = event.get<StampedeSpinFields>()) return CoinsHp{f->coins, f->hp};
    if (const auto* f = event.get<BuffaloStartFields>()) return CoinsHp{f->coins, f->hp};
    if (const auto* f = event.get<CoinsHpFields>()) return CoinsHp{f->coins, f->hp};
    return std::nullopt;
}

std::ostream& operator<<(std::ostream& out, EventType type) { return out << eventName(type); }

}  // namespace rules
