// What an action did, for the screens and sounds that follow it: the run's `events`. Events are never
// stored. Each carries its own record of fields (`SpunFields` for "spun", ...); the digest reads them as
// JSON under the names they are told by ("stampede-spin", {"coins": ...}), see event_json.h.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "src/rules/bonus.h"
#include "src/rules/rules.h"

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

// ---- The fields each event carries ----

// bonus-trigger, practice-bonus, last-rites-snuffed, lulled, fury, won
struct NoFields {};

// The turn
struct SpunFields {  // spun: the coins and hp as the reels start, what the spin cost
    int coins = 0, hp = 0, cost = 0;
    bool respin = false;
};
struct PinnedFields {
    std::vector<int> slots;
    bool walked = false;  // the pinned wilds walked a cell
};
struct SlotsFields {  // called: the cells that took a bonus symbol
    std::vector<int> slots;
};
struct ReelFields {  // nudged, rerolled
    int reel = 0;
};
struct SlotFields {  // wild
    int slot = 0;
};
struct CoinsFields {  // turn-coins
    int coins = 0;
};
struct ScrappedFields {
    std::vector<int> slots;
    int coins = 0;  // what the scrapping cost
};
struct SnubbedFields {
    std::string kind;
    std::vector<int> slots;
};
struct LastRitesFields {
    std::string outcome;  // "gold", "shots"...
    Grid before, after;   // told by their kinds
    std::vector<int> targets;
};

// Firing a line and the outlaw's reply
struct FiredFields {  // the coins and hp as the line fires, and its cells in order
    int coins = 0, hp = 0;
    Path path;
};
struct BonusBlockFields {
    int guard = 0, attack = 0, coins = 0;
};
struct BloomedFields {  // a blooming symbol of the line and the cells it buffed by n
    int from = 0;
    std::vector<int> slots;
    int n = 0;
};
struct GuardFields {  // braced
    int guard = 0;
};
// act: a fired symbol's part of the line, the scorer's own record (`Act`)
struct GoreFields {
    int slot = 0, damage = 0;
};
struct JackpotFields {
    std::string kind;
    int damage = 0;
};
struct HitFields {
    int damage = 0, blocked = 0;
    bool open = false;
};
struct VolleyShot {
    int slot = 0, from = 0, damage = 0, blocked = 0;
    std::optional<double> lucky;
};
struct VolleyFields {
    std::vector<VolleyShot> shots;
};
struct ChargedFields {
    int charge = 0;
};
struct TumbledFields {
    int step = 0;
    double x = 1;
};
struct OutlawFields {
    std::string text, tag;  // the move's sentence and its tag's name ("attack")
    int turn = 0;
    bool fury = false;
    int stole = 0, blocked = 0, healed = 0, corrupted = 0;
    std::vector<int> hearts;
    int blind = 0;
    std::string snub;  // the snubbed kind, and the cell it was taken from (-1: none)
    int snubAt = -1;
    int enraged = 0, enrage = 0, tax = 0, reflected = 0;
};
struct DefeatedFields {
    std::string outlaw;
    int reward = 0, bounty = 0;
};
struct BustedFields {
    bool reprieve = false;
};

// The bonus rounds
struct CoinsHpFields {  // a round's start: the coins and hp as it opens
    int coins = 0, hp = 0;
};
struct RoundEndFields {  // a round's end: the coins and hp, and what it won
    int coins = 0, hp = 0;
    Amounts totals;
};
struct TotalsFields {  // spin-end
    Amounts totals;
};
struct StampedeSpinFields {
    int coins = 0, hp = 0;
    std::vector<StampedeCoin> landed, locked;  // locked: the coins before this spin
    std::vector<int> spurs;
    int remaining = 0, multiplier = 1;
    bool first = false;
};
struct StampedeFinishFields {
    int damage = 0, guard = 0, coins = 0, multiplier = 1;
};
struct BuffaloStartFields {
    int coins = 0, hp = 0;
    Grid grid;
};
struct BuffaloAward {
    std::vector<int> slots;
    std::string suit;  // a suit's id, "wild" or "sin"
    Amounts totals;
    bool lone = false;  // a wild's own award
};
struct BuffaloWaveFields {
    Grid grid, after;
    std::vector<std::vector<int>> groups;
    std::vector<int> cleared;
    std::vector<BuffaloAward> awards;
    int step = 0, x = 1;
    Amounts totals;
    int extra = 0, left = 0;
};
struct HuntShotFields {
    int slot = 0;
    std::optional<std::string> action;  // the card shot; none for a golden one
    int value = 0;
    Amounts totals;
    int remaining = 0, multiplier = 1;
};
struct HuntEndFields {
    Amounts totals;
    std::vector<std::optional<std::string>> deck;
    std::vector<int> picked;
    Amounts values;
    std::vector<int> golden;
    int multiplier = 1;
    Amounts baseTotals;
    bool spooked = false;
};
struct BlastFields {  // blast-choice, blast-end (with the round's totals)
    Ref<BlastRound> round;
    std::optional<Amounts> totals;
};
struct RushSpinFields {
    Grid grid;
    Path line;  // the best line; empty when none paid
    Amounts amounts, totals;
    int multiplier = 1;
    std::vector<int> stuck, sticky;
    int remaining = 0, spins = 0;
};
struct DuelDrawFields {
    int clean = 0, draws = 0;
    std::optional<std::string> hit;  // "both", "shoot" or "guard"; none for a miss
    int multiplier = 0;
    Amounts totals;
};
struct DropBallFields {
    int bucket = 0;
    std::string kind;
    int value = 0, paid = 0, multiplier = 1;
    Amounts totals;
};

// The trail, the opening and the wheel
struct OpenedFields {
    std::vector<std::string> pack;
};
struct DraftedFields {
    std::string id;
};
struct TookFields {
    std::string what, id;
};
struct MergedFields {
    std::string kind;
    int tier = 0;
};
struct GrewFields {
    int reels = 0, rows = 0;
};
struct ForgedFields {
    std::string kind, to;
    int tier = 0;
};
struct TransmutedFields {
    std::string kind, to;
};
struct GambleFields {
    bool won = false;
    int coins = 0;
};
struct WheelSpunFields {
    int landed = 0;
    bool won = false;
};
struct WheeledFields {
    bool won = false;
};

using EventFields =
    std::variant<NoFields, SpunFields, PinnedFields, SlotsFields, ReelFields, SlotFields, CoinsFields, ScrappedFields, SnubbedFields,
                 LastRitesFields, FiredFields, BonusBlockFields, BloomedFields, GuardFields, Act, GoreFields, JackpotFields, HitFields,
                 VolleyFields, ChargedFields, TumbledFields, OutlawFields, DefeatedFields, BustedFields, CoinsHpFields, RoundEndFields,
                 TotalsFields, StampedeSpinFields, StampedeFinishFields, BuffaloStartFields, BuffaloWaveFields, HuntShotFields,
                 HuntEndFields, BlastFields, RushSpinFields, DuelDrawFields, DropBallFields, OpenedFields, DraftedFields, TookFields,
                 MergedFields, GrewFields, ForgedFields, TransmutedFields, GambleFields, WheelSpunFields, WheeledFields>;

// The record each type of event carries, empty (NoFields{} for "won"...).
EventFields emptyFields(EventType type);

struct RunEvent {
    EventType type;
    EventFields fields;

    // An event with its type's record at its defaults (what a test lays out by type alone).
    RunEvent(EventType type) : type(type), fields(emptyFields(type)) {}
    // Throws std::invalid_argument for a record of another type of event.
    RunEvent(EventType type, EventFields fields);

    // The fields as the record they are; throws std::bad_variant_access for another record.
    template <class F>
    const F& as() const {
        return std::get<F>(fields);
    }
    template <class F>
    const F* get() const {
        return std::get_if<F>(&fields);
    }
};

// The coins and hp an event carries as it opens a reveal (spun, fired, a round's start or a stampede
// spin); nothing for the others.
struct CoinsHp {
    int coins = 0, hp = 0;
};
std::optional<CoinsHp> coinsAndHp(const RunEvent& event);

// Every event type, in the enum's order.
const std::vector<EventType>& eventTypes();

// The name, for logs and test failures.
std::ostream& operator<<(std::ostream& out, EventType type);

}  // namespace rules
