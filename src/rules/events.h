// What an action did, for the screens and sounds that follow it: the run's `events`. Events are never
// stored; the digest reads them by their names ("stampede-spin") and their fields as JSON.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace rules {

enum class EventType : std::uint8_t {
    // The turn: spinning and the tools of the machine
    Spun, Pinned, Called, Nudged, Rerolled, Wild, TurnCoins, Scrapped, Snubbed, BonusTrigger, PracticeBonus,
    LastRites, LastRitesSnuffed,
    // Firing a line and the outlaw's reply
    Fired, BonusBlock, Bloomed, Braced, Lulled, Act, Gore, Jackpot, Hit, Volley, Charged, Fury, Tumbled,
    Outlaw, Defeated, Won, Busted,
    // The bonus rounds
    StampedeSpin, StampedeFinish, BuffaloStart, BuffaloWave, BuffaloEnd, HuntStart, HuntShot, HuntEnd,
    BlastStart, BlastChoice, BlastEnd, SpinStart, SpinEnd, RushStart, RushSpin, RushEnd, DuelStart, DuelDraw,
    DuelEnd, SkyStart, SkyEnd, DropStart, DropBall, DropEnd,
    // The trail, the opening and the wheel
    Opened, Drafted, Took, Merged, Grew, Forged, Transmuted, Gamble, WheelSpun, Wheeled,
};

std::string_view eventName(EventType type);                 // "stampede-spin"
std::optional<EventType> eventNamed(std::string_view name);  // nothing for an unknown name

struct RunEvent {
    EventType type;
    nlohmann::json fields = nlohmann::json::object();
};

// Every event type, in the enum's order.
const std::vector<EventType>& eventTypes();

// The name, for logs and test failures.
std::ostream& operator<<(std::ostream& out, EventType type);

}  // namespace rules
