// The run record and its sub-records. A run is a value shared by pointer to const: an action that does
// not apply hands back the very same pointer; one that applies builds a new run whose unchanged
// sub-records are the same pointers as before (views and the memoised Mods compare by identity).
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "src/content/content.h"
#include "src/rules/phase.h"

namespace rules {

template <class T>
using Ref = std::shared_ptr<const T>;

template <class T>
Ref<T> share(T value) {
    return std::make_shared<const T>(std::move(value));
}

using Json = nlohmann::json;

// One symbol in the bag or on the grid. The grid holds copies of bag entries; the bag is the truth for
// `bonus` and `used`.
struct SymbolInstance {
    int uid = 0;
    const content::SymbolDef* def = nullptr;
    int bonus = 0;
    int used = 0;
    int tier = 0;
    int coinValue = 0;  // 0: none (only last rites' Gold Nuggets carry one)

    std::string_view kind() const { return def ? std::string_view(def->id) : std::string_view(); }
    friend bool operator==(const SymbolInstance& a, const SymbolInstance& b) {
        return a.uid == b.uid && a.def == b.def && a.bonus == b.bonus && a.used == b.used && a.tier == b.tier &&
               a.coinValue == b.coinValue;
    }
};

using Cell = std::optional<SymbolInstance>;
// reels × rows cells; cell = reel × rows + row, reel 0 leftmost, row 0 on top.
using Grid = std::vector<Cell>;
using Bag = std::vector<SymbolInstance>;
using Path = std::vector<int>;

// What an action did (events.h); never stored.
struct RunEvent;
using Events = std::vector<RunEvent>;

struct Amounts {
    int shoot = 0, guard = 0, pays = 0;
    friend bool operator==(const Amounts&, const Amounts&) = default;
};

struct WhyStep {
    std::string id;
    char op = '+';  // '+', 'x' or '='
    double n = 0;
    friend bool operator==(const WhyStep&, const WhyStep&) = default;
};
struct Why {
    std::vector<WhyStep> shoot, guard, pays;
    friend bool operator==(const Why&, const Why&) = default;
};

struct SlotValue {
    int slot = 0;
    int shoot = 0, guard = 0, pays = 0, hex = 0;
    std::optional<Why> why;
    friend bool operator==(const SlotValue&, const SlotValue&) = default;
};

struct Hit {
    int shot = 0;
    bool open = false;
    int blocked = 0, damage = 0;
    friend bool operator==(const Hit&, const Hit&) = default;
};

struct Play {
    Ref<Grid> grid;
    int rows = 0;
    Path path;
    std::vector<SlotValue> slots;
    Amounts extra;
    std::optional<Hit> hit;
    friend bool operator==(const Play&, const Play&) = default;
};

struct Did {
    std::string move;
    int n = 0;
    friend bool operator==(const Did&, const Did&) = default;
};

struct Reply {
    std::string text;
    int stole = 0, blocked = 0, healed = 0, reflected = 0, spare = 0;
    std::vector<Did> did;
    friend bool operator==(const Reply&, const Reply&) = default;
};

struct LedgerEntry {
    std::string id;
    int n = 0;
    friend bool operator==(const LedgerEntry&, const LedgerEntry&) = default;
};

struct TurnStats {
    int coins = 0, hp = 0, bounty = 0;
    friend bool operator==(const TurnStats&, const TurnStats&) = default;
};

struct BonusWin {
    std::string id;
    Amounts totals;
    friend bool operator==(const BonusWin&, const BonusWin&) = default;
};

// A turn as the fight's log keeps it.
struct TurnRecord {
    int turn = 0;  // 1-based
    TurnStats before, after;
    int maxHp = 0;
    std::vector<BonusWin> bonuses;
    std::vector<Play> plays;
    std::optional<Reply> reply;  // null when the outlaw fell
    std::vector<LedgerEntry> coins;
    friend bool operator==(const TurnRecord&, const TurnRecord&) = default;
};

// The turns of a fight. Each logged turn is a shared record that never changes again, so a log one
// turn longer copies pointers only, and the store tells a turn it has written before by its identity.
class TurnLog {
public:
    using Entry = Ref<TurnRecord>;

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = TurnRecord;
        using difference_type = std::ptrdiff_t;
        using pointer = const TurnRecord*;
        using reference = const TurnRecord&;

        const_iterator() = default;
        explicit const_iterator(std::vector<Entry>::const_iterator at) : at_(at) {}
        reference operator*() const { return **at_; }
        pointer operator->() const { return at_->get(); }
        reference operator[](difference_type n) const { return *at_[n]; }
        const_iterator& operator++() { ++at_; return *this; }
        const_iterator operator++(int) { return const_iterator(at_++); }
        const_iterator& operator--() { --at_; return *this; }
        const_iterator operator--(int) { return const_iterator(at_--); }
        const_iterator& operator+=(difference_type n) { at_ += n; return *this; }
        const_iterator& operator-=(difference_type n) { at_ -= n; return *this; }
        friend const_iterator operator+(const_iterator i, difference_type n) { return i += n; }
        friend const_iterator operator+(difference_type n, const_iterator i) { return i += n; }
        friend const_iterator operator-(const_iterator i, difference_type n) { return i -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) { return a.at_ - b.at_; }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.at_ == b.at_; }
        friend bool operator!=(const const_iterator& a, const const_iterator& b) { return a.at_ != b.at_; }
        friend bool operator<(const const_iterator& a, const const_iterator& b) { return a.at_ < b.at_; }
        friend bool operator>(const const_iterator& a, const const_iterator& b) { return a.at_ > b.at_; }
        friend bool operator<=(const const_iterator& a, const const_iterator& b) { return a.at_ <= b.at_; }
        friend bool operator>=(const const_iterator& a, const const_iterator& b) { return a.at_ >= b.at_; }

    private:
        std::vector<Entry>::const_iterator at_;
    };

    TurnLog() = default;
    TurnLog(std::initializer_list<TurnRecord> turns) {
        for (const TurnRecord& t : turns) push_back(t);
    }

    std::size_t size() const { return turns_.size(); }
    bool empty() const { return turns_.empty(); }
    const TurnRecord& operator[](std::size_t i) const { return *turns_[i]; }
    const TurnRecord& front() const { return *turns_.front(); }
    const TurnRecord& back() const { return *turns_.back(); }
    const_iterator begin() const { return const_iterator(turns_.begin()); }
    const_iterator end() const { return const_iterator(turns_.end()); }
    // The shared record of turn `i`, for telling it apart by identity.
    const Entry& entry(std::size_t i) const { return turns_[i]; }

    void reserve(std::size_t n) { turns_.reserve(n); }
    void push_back(Entry turn) { turns_.push_back(std::move(turn)); }
    void push_back(TurnRecord turn) { turns_.push_back(share(std::move(turn))); }

    // Logs compare by their turns' values; a shared turn is equal to itself without a look inside.
    friend bool operator==(const TurnLog& a, const TurnLog& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (a.turns_[i] != b.turns_[i] && *a.turns_[i] != *b.turns_[i]) return false;
        }
        return true;
    }

private:
    std::vector<Entry> turns_;
};

struct Pin {
    int slot = 0;
    SymbolInstance sym;
    int left = 0;
};

struct Combo {
    int step = 0, guard = 0, braced = 0;
    int attack = 0, coins = 0, weakness = 0;
    bool bonus = false;  // the attack, guard and coins came from a bonus round
};

struct Fight {
    int outlaw = 0;  // -1: the practice target
    int hp = 0, maxHp = 0;
    bool fury = false;
    int turn = 0;
    int rage = 0;
    int enraged = 0;
    int dozing = 0;
    int tax = 0;
    std::vector<int> hearts;
    int blinding = 0;
    std::vector<int> blind;
    std::string snubbing;
    std::string snub;
    int respins = 0;
    int freeSpins = 0;
    int primed = 0;
    int bountyX = 1;
    int spun = 0;
    int switches = 0;
    int nudges = 0;
    std::vector<int> nudged;
    int holds = 0, rerolls = 0;
    bool herded = false;
    Combo combo;
    int armor = 0;
    int rebate = 0;
    bool second = false;
    Amounts echo;
    std::vector<int> broken;
    std::map<int, int> veins;
    std::vector<int> spent;
    std::map<int, int> buffs;
    std::vector<Pin> pins;
    std::vector<int> playedWilds;
    bool wheeled = false, turnedAway = false;
    bool gaugeReload = false;
    std::vector<int> gaugeBlanks;
    Ref<TurnLog> log;
    Ref<TurnRecord> draft;  // the turn being built, or null
};

struct FinishedFight {
    int outlaw = 0;
    Ref<TurnLog> turns;
    std::optional<int> reward, bounty, interest;
};

struct GaugeRound {
    std::vector<Path> paths;
    int index = 0;
    int lull = 0;
};

struct Deals {
    int blankPct = 0, spinTax = 0, haunt = 0, income = 0, rage = 0, jams = 0;
};

struct Omen {
    int hardPct = 0, rage = 0, bountyX = 1;
};

// A wedge of the wheel of second chances tells what landing on it means; its luck is the wheel's `lucky`.
enum class Wedge : std::uint8_t { Saved, Busted };

// The wheel of second chances: its wedges are dealt by the trail rules.
struct Wheel {
    int coins = 0;
    int price = 0;
    std::vector<Wedge> wedges;
    std::vector<int> lucky;
    std::optional<int> landed;
};

// The boards of the bonus rounds and the trail's offers are records of their own rules; the run holds
// them by pointer so the rules of a fight need not know their insides.
// What the rider may take where they stand: at a place, or in the opening's saddlebag, draft, vault
// and potion. Keys are "<symbol>:<tier>" (a saddlebag, a stack of the bag), charm and trophy ids, or
// "row" and "reel" (growing the machine).
struct Offer {
    std::vector<std::string> keys;
    friend bool operator==(const Offer&, const Offer&) = default;
};

// The figures the arrival ledger shows before and after a place's price.
struct ArrivalLedger {
    int coins = 0, spin = 0, health = 0, bounty = 0, steal = 0, jams = 0, income = 0, bag = 0;
    friend bool operator==(const ArrivalLedger&, const ArrivalLedger&) = default;
};
struct ArrivalAdded {
    std::string kind;
    int count = 0;
    friend bool operator==(const ArrivalAdded&, const ArrivalAdded&) = default;
};
// What arriving at a place did: the ledger before and after its price, and the symbols it put in the bag.
struct Arrival {
    ArrivalLedger before, after;
    std::vector<ArrivalAdded> added;
    friend bool operator==(const Arrival&, const Arrival&) = default;
};

// The place being visited, beside its offer: the picks left, a charm taken that waits for one to give up
// (`swap`) and the charms the barter may take for it, the arrival, the burials left and the gamble's end.
// A field that is absent is not the same as zero: the visit starts `cuts` at 0, riding on drops it.
struct PlaceState {
    int picks = 0;
    std::optional<std::string> swap;
    std::optional<std::vector<std::string>> barterDrops;
    std::optional<Arrival> arrival;
    std::optional<int> cuts;
    std::optional<std::string> gamble;  // "won" or "lost"
    friend bool operator==(const PlaceState&, const PlaceState&) = default;
};

struct SpinRound;
struct BlastRound;
struct HuntRound;
struct BuffaloRound;
struct SkyRound;
struct DuelRound;
struct DropRound;
struct RushRound;
struct StampedeRound;

struct Run {
    std::int32_t seed = 0;
    int origin = 0;
    std::string gunslinger = "cowboy";
    Phase phase = Phase::Booster;
    bool practice = false;
    int heat = 0;
    std::optional<std::string> trophy;
    int coins = 0;
    int bet = 1;
    int charge = 0;
    int tokens = 0;
    Ref<Bag> bag;
    int reels = 3, rows = 3;
    Ref<std::vector<std::string>> charms;
    Ref<Grid> grid;
    std::vector<int> held;
    Ref<Fight> fight;
    int beaten = 0;
    std::vector<int> forks;
    Ref<std::vector<std::vector<std::string>>> trail;
    std::vector<std::string> route;
    std::optional<std::string> place;
    std::optional<Offer> offer;  // none outside a place and the opening
    PlaceState placeState;
    int removals = 0;
    int burnt = 0;
    int sawn = 0;
    bool lastStand = false;
    Ref<Wheel> wheel;
    int spins = 0;
    int bestHit = 0;
    std::optional<std::int64_t> startedAt, endedAt, playedMs;
    // End-of-run markers: the items a win starred first, the end card shown, a run the player gave up.
    std::optional<std::vector<std::string>> starred;
    bool cardSeen = false;
    bool abandoned = false;
    std::map<std::string, int> played;
    std::vector<std::string> locked;
    Deals deals;
    Omen omen;
    int nextUid = 1;
    Ref<std::vector<FinishedFight>> fights;
    std::optional<GaugeRound> gaugeRound;
    Ref<SpinRound> spinRound;
    Ref<BlastRound> blastRound;
    Ref<HuntRound> huntRound;
    Ref<BuffaloRound> buffaloRound;
    Ref<SkyRound> skyRound;
    Ref<DuelRound> duelRound;
    Ref<DropRound> dropRound;
    Ref<RushRound> rushRound;
    Ref<StampedeRound> stampedeRound;
    Ref<Events> events;  // what the last action did; never stored
};

using RunPtr = Ref<Run>;

}  // namespace rules
