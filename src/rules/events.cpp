/*
 * Turns event types into their names and back through one table whose row number is the enum's
 * value. Going from type to name is a plain index, and going back is a search through the rows.
 * The list of all types is built from the same table, so a type's place in the enum and its row
 * must move together.
 */
#include "src/rules/events.h"

#include <array>
#include <ostream>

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
// This compares the array's declared size with the enum, so it cannot notice two names swapped or
// a row left empty.
static_assert(NAMES.size() == static_cast<std::size_t>(EventType::Wheeled) + 1, "every event has its name");

}  // namespace

std::string_view eventName(EventType type) {
    // A value beyond the table gives an empty name instead of reading past its end.
    auto index = static_cast<std::size_t>(type);
    return index < NAMES.size() ? NAMES[index] : std::string_view();
}

std::optional<EventType> eventNamed(std::string_view name) {
    for (std::size_t i = 0; i < NAMES.size(); ++i) {
        if (NAMES[i] == name) return static_cast<EventType>(i);
    }
    return std::nullopt;
}

const std::vector<EventType>& eventTypes() {
    static const std::vector<EventType> all = [] {
        std::vector<EventType> out;
        for (std::size_t i = 0; i < NAMES.size(); ++i) out.push_back(static_cast<EventType>(i));
        return out;
    }();
    return all;
}

std::ostream& operator<<(std::ostream& out, EventType type) { return out << eventName(type); }

}  // namespace rules
