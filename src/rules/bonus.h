// The nine bonus rounds: the board each keeps in the run while its phase is current, its steps, and the
// worth of the bag's symbols that most of them pay out. A round ends by banking attack, guard and coins
// into the fight's combo; the next line fired carries them.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/rules/mods.h"
#include "src/rules/run.h"

namespace rules {

// ---- Boards ----

// Cowboy: the stampede locks coins on the machine's cells; horseshoes (spurs) raise the multiplier.
struct StampedeCoin {
    int slot = 0;
    std::string coin;  // "nugget", "shield", "minor" or "major"
    int damage = 0, guard = 0, pays = 0;
    friend bool operator==(const StampedeCoin&, const StampedeCoin&) = default;
};
struct StampedeRound {
    int remaining = 0;
    int damage = 0, guard = 0, coins = 0;
    bool first = true;
    std::vector<StampedeCoin> locked;
    int x = 1;
    bool banked = true;
};

// Scout: waves of touching suits cascade off the machine.
struct BuffaloRound {
    int step = 0;
    Amounts totals;
    int extra = 0;  // wilds cleared so far: each adds one to the multiplier of later waves
};

// Trapper: a face-down card under every cell; shots a reel, bank before a spook takes the haul.
struct HuntRound {
    std::vector<std::optional<std::string>> deck;  // "shoot", "guard", "pays", "spooked"; null for golden
    std::vector<int> golden;                       // per cell, the golden value (0 when not golden)
    std::vector<int> picked;
    int shots = 0;
    int x0 = 1;
    Amounts values;  // what a card of each reward pays (the belled bag worth)
    Amounts totals;  // picked reward cards times their value, before the multiplier
    bool banked = false;
};

// Powderman: a row and a reel of a fresh machine blow, and wilds on them set off their own lines.
struct BlastAct {
    int slot = 0, uid = 0;
    std::string kind;
    Amounts amounts;
};
struct BlastLine {
    std::string kind;  // "row" or "reel"
    int index = 0;
    int from = -1;     // the wild that set it off (chain blasts)
    std::vector<BlastAct> acts;
    Amounts totals;
};
struct BlastRound {
    Ref<Grid> grid;
    std::optional<int> chosen;
    int row = -1, column = -1;
    Amounts totals;
    BlastLine rowLine, columnLine;
    std::vector<BlastLine> chain;
};

// Croupier: a wheel of the bag's suits.
struct SpinRound {
    std::vector<std::string> wedges;  // "cowboy", "desert", "gold", "wild" or "sin"
    int remaining = 0;
    int multiplier = 1;
    int spins = 0;
    std::optional<int> landed;
    Amounts totals;
    Amounts base;  // the bag worth
};

// Prospector: free spins whose wilds stick; each pays its best line.
struct RushRound {
    int remaining = 0, spins = 0, multiplier = 1;
    std::vector<int> sticky;
    Amounts totals;
};

// Sheriff: timed draws on a sweeping bar.
struct DuelRound {
    Amounts base;  // the belled bag worth, without coins
    int draws = 0, clean = 0;
    bool over = false;
    int x = 0;
    Amounts won;
    double zoneX = 1;  // a lean bag (little Sin) draws on a wider zone
    int turns = 0;
};

// Rancher: tall reels play one suit a spin.
struct SkyRound {
    int remaining = 0, spins = 0;
    std::optional<std::string> suit;
    std::vector<std::vector<Cell>> reels;
    std::vector<std::array<int, 2>> hits;  // [reel, index]
    Amounts amounts, totals;
    int mult = 1;
    Amounts won;
    int fired = 0;
};

// Vaquero: balls dropped through pegs into buckets as wide as their share of the bag.
struct DropBucket {
    std::string kind;  // "attack", "guard", "coins", "multiplier", "reducer" or "empty"
    double width = 0;  // in columns; the buckets span the board's width left to right
    int value = 0;
};
struct DropRound {
    std::vector<DropBucket> buckets;
    int balls = 0;
    std::vector<int> landed;  // bucket indexes
    Amounts sums;
    int mult = 1;
};

// ---- The bonus table ----

struct BonusInfo {
    std::string_view id, gunslinger, title, step;
    bool interactive = false;
    std::string_view prompt, rail, unitOne, unitMany;
};
const std::vector<BonusInfo>& bonusTable();
const BonusInfo* bonusInfo(std::string_view id);
// The bonus round of the run's gunslinger.
std::string_view bonusOf(const Run& run);
bool inBonusRound(const Run& run);

// ---- Worth ----

// A symbol's worth in bonus rounds toward its suit's stat (0 for Sin and wilds).
double symbolWorth(const SymbolInstance& s, const Mods& m);
// The bag's worth: attack of its Cowboy symbols, guard of its Desert symbols (cut by `guardPct`),
// coins of its Money symbols.
Amounts bagWorth(const Run& run);
// Under the bell every bonus amount is taken at `bellPct` percent.
int bell(const Mods& m, double v);
Amounts belled(const Mods& m, Amounts a);

// ---- Steps ----

// startBonus is declared with the player's turn (rules.h).
RunPtr advanceBonus(const RunPtr& run);
RunPtr spinBuffaloWheel(const RunPtr& run);
RunPtr blastChoose(const RunPtr& run, int cell);
RunPtr huntShoot(const RunPtr& run, int cell);
RunPtr huntBank(const RunPtr& run);
// An offset in -1..1 across the zone (negative: left of centre), or nothing for a miss; an offset
// outside the zone is a miss too.
RunPtr duelDraw(const RunPtr& run, std::optional<double> offset);
RunPtr duelEnd(const RunPtr& run);
RunPtr dropBall(const RunPtr& run, int bucket);
RunPtr dropEnd(const RunPtr& run);
// Drops one ball aimed at `x` (columns from the left wall): its launch speed and angle are drawn from
// the run's generator and its flight is the board's physics, so the bucket it lands in is fixed by the
// run; then `dropBall` with that bucket.
RunPtr dropAim(const RunPtr& run, double x);

// The drop board's physics for one ball, in columns, y growing downwards from the first peg row.
struct DropFlight {
    std::vector<std::array<double, 2>> path;  // the ball's position every 1/60 s
    double landX = 0;
};
DropFlight dropFlight(double x, double speed, double angleDeg);
int dropBucketAt(const std::vector<DropBucket>& buckets, double x);

// The duel's target zone now, in percent of the bar.
double duelZonePct(const Run& run);

// The HUD's tally of the round in progress.
struct BonusProgress {
    std::string id;
    Amounts totals;  // coins, attack and block as the round counts them
    int remaining = 0;
    double multiplier = 1;
};
std::optional<BonusProgress> bonusProgress(const Run& run);

// The stored-run checks of the boards beyond their presence; the first broken one's message.
std::optional<std::string> checkBonusBoards(const Run& run);
// The boards in the run's canonical text.
void bonusCanonical(std::string& out, const Run& run);

}  // namespace rules
