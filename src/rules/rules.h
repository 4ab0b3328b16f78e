// The game rules: pure operations on one run record. Every action takes the current run and its
// arguments and returns either the very same run (the action did not apply; its `events` untouched) or
// a new run whose `events` holds exactly this action's events. Actions never throw on bad arguments or a
// wrong phase; all randomness comes from the run's own generator.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/rules/constants.h"
#include "src/rules/mods.h"
#include "src/rules/random.h"
#include "src/rules/run.h"
#include "src/rules/tables.h"
#include "src/rules/bonus.h"
#include "src/rules/trail.h"

namespace rules {

// ---- Derived records ----

// The charm modifiers of the run's charms and trophy. The reference stays good through the action that
// asked for it (see mods.cpp); keep a copy to hold it longer.
const Mods& mods(const Run& run);
Rig rig(const Run& run);
Mods foldMods(const std::vector<std::string>& charms, const std::optional<std::string>& trophy);
Rig foldRig(const std::optional<std::string>& trophy);
int maxCharms(const Run& run);
int chargeMax(const Run& run);
bool charged(const Run& run);

// ---- Starting runs and fights ----

RunPtr newRun(std::int32_t seed, int heat = 0);
RunPtr newGunslingerRun(std::int32_t seed);
RunPtr newChurchRun(std::int32_t seed);
RunPtr chooseHeat(const RunPtr& run, int heat);
RunPtr chooseGunslinger(const RunPtr& run, std::string_view gunslinger, int heat);
RunPtr leaveChurch(const RunPtr& run, bool accept = true);
RunPtr enterFight(const RunPtr& run);
// For tools and tests until the trail leads there: from phase "map" (or the opening of a fresh run),
// starts the fight against outlaw `index` as `enterFight` would, the outlaws before it counted beaten.
RunPtr enterFightAt(const RunPtr& run, int index);

// ---- The player's turn ----

RunPtr switchBet(const RunPtr& run, int bet);
RunPtr spin(const RunPtr& run);
RunPtr holdReel(const RunPtr& run, int reel);
RunPtr respin(const RunPtr& run);
RunPtr nudgeReel(const RunPtr& run, int reel);
RunPtr rerollReel(const RunPtr& run, int reel);
RunPtr dropWildCard(const RunPtr& run, int cell);
RunPtr fireLine(const RunPtr& run, const Path& path);
RunPtr fireGauge(const RunPtr& run);
RunPtr gaugeNext(const RunPtr& run);
RunPtr practiceBonus(const RunPtr& run);
// The bonus round of the gunslinger (bonus.h has its steps).
RunPtr startBonus(const RunPtr& run, std::string_view bonus);

// ---- Queries ----

int spinCost(const Run& run, std::optional<int> bet = std::nullopt, bool ignoreHouse = false);
std::vector<int> bets(const Run& run);
int bestBet(const Run& run);

// Every legal path of a machine by geometry alone, in the tie-breaking order: from each row of reel 0
// in order, extended by the rows above, level and below.
const std::vector<Path>& allPaths(int reels, int rows);
bool pathShapeLegal(const Path& path, int reels, int rows);
bool lineLegal(const Run& run, const Path& path);
std::vector<Path> legalLines(const Run& run);

// One symbol's result in a scored line.
struct Act {
    int slot = 0;
    int uid = 0;
    std::string_view kind;
    int symbol = -1;  // the kind's index in the symbol table
    Amounts amounts;
    int chain = 0;
    double mult = 1;
    bool lucky = false;
    int hex = 0;
    int next = 0;
    int respin = 0;
    int grows = 0;
    bool burnt = false;
    bool broke = false;
    bool back = false;
    int gored = 0;
    int tier = 0;
    double factor = 1;  // the symbol's own factor F (double chance and fragile values)
    bool legendary = false;
    std::optional<Why> why;
};

struct Shot {
    int slot = 0;
    int shot = 0;
    int from = -1;  // the firing cell, -1 for a charm volley
    std::optional<double> lucky;
};

struct LineResult {
    std::vector<Act> acts;
    Amounts totals;
    int hex = 0, next = 0, respin = 0, rebate = 0;
    int flat = 0;
    int lull = 0;
    std::vector<Shot> volley;
    double weakness = 0;
    bool chain = false;       // a complete chain
    std::string jackpotKind;  // the first act's kind with a jackpot word, when flat > 0
};

// What a scored line may read beyond the grid.
struct ScoreContext {
    const Mods* mods = nullptr;
    int primed = 0, beguiled = 0, coins = 0, armor = 0, burnt = 0, sawn = 0, emptySlots = 0;
    int betX = 1;
    double comboX = 1;
    const std::map<int, int>* veins = nullptr;
    const std::vector<int>* spent = nullptr;
    const std::map<int, int>* buffs = nullptr;
    Rng* rng = nullptr;                     // null: no generator (previews)
    const std::vector<int>* fixedLucky = nullptr;  // practice: chances come in exactly on these cells
    bool allLucky = false;                  // previews' highest values: every chance comes in
    bool alone = false;                     // previews' lowest values: no chain or other-symbol multipliers
    bool explain = false;                   // build the explanation steps
    bool totalsOnly = false;                // previews of the sums: the acts are left out where nothing reads them
    bool legal = true;                      // the path is a legal line (bonus boards skip the chain's test)
};

LineResult scoreLine(const Grid& grid, const Path& path, int rows, const ScoreContext& ctx);
// The same, into `out`, whose lists keep their room from one line to the next.
void scoreLineInto(const Grid& grid, const Path& path, int rows, const ScoreContext& ctx, LineResult& out);

struct LinePreview {
    Amounts totals;
    double weakness = 0;
    int hex = 0;
    bool charges = false;
    int charge = 0;  // the meter after the line
    int lull = 0;
    int flat = 0;
    int shots = 0;
};
std::optional<LinePreview> previewLine(const Run& run, const Path& path);

struct SlotRange {
    Amounts low, high;
    int hex = 0;
    bool chance = false;
    bool reached = false;  // some legal path passes here
};
std::vector<SlotRange> previewSlots(const Run& run, bool rewardsOnly = false);
std::vector<SlotRange> previewPath(const Run& run, const Path& path, bool rewardsOnly = false);
std::optional<Path> bestCoinLine(const Run& run);
// Whether a fired path would raise the charge meter, and by how much.
int chargeGain(const Run& run, const Grid& grid, const Path& path);

// The whole turn as it would resolve without luck. `coinsAfter` includes the end-of-turn coins except
// when the turn would go on (a cascade, a last stand, or a gauge round with rows left).
struct Outcome {
    int damage = 0, blocked = 0;
    bool open = false;
    std::vector<std::pair<int, int>> volley;  // per extra shot: damage, blocked
    bool cascades = false;
    int hpAfter = 0;
    bool kills = false;
    int steal = 0, guarded = 0, stole = 0, healed = 0, reflected = 0, armor = 0, spareCoins = 0;
    int coinsAfter = 0;
};
std::optional<Outcome> previewOutcome(const Run& run, const Path& path);

// Line building from pointer and key input. A machine is its reels and rows.
struct Machine {
    int reels = 3, rows = 3;
};
Path extendPath(const Path& path, int cell, Machine machine, bool dragging);
Path keyPath(const Path& path, std::string_view key, Machine machine);

// For each step between consecutive cells of a path: "carries", "breaks" or "none", the boost passed
// on, and for a chain carried over an empty cell, `over` and the suit.
struct LineLink {
    std::string state;
    double boost = 1;
    bool over = false;
    std::string suit;
};
std::vector<LineLink> lineLinks(const Run& run, const Path& path);

// The bag panel's odds: symbols not broken, those that are not blanks, and per basic suit the chance a
// reel shows at least one of that suit or a wild.
struct SuitOdds {
    std::string suit;
    int pct = 0;
    int worth = 0;  // the suit's stat of the bag's bonus worth (the bonus rounds fill it in)
};
struct BagOdds {
    int total = 0, live = 0;
    std::vector<SuitOdds> suits;
};
BagOdds bagOdds(const Run& run);

// The practice run.
RunPtr newPracticeRun(std::int32_t seed);
RunPtr practiceEnd(const RunPtr& run);
RunPtr practiceGift(const RunPtr& run, std::string_view charm);

// The outlaw side.
const content::OutlawDef& outlawOf(const Run& run);
content::Move currentMove(const Run& run);
struct IntentChip {
    std::string label, help, kind;
    int amount = 0;
};
struct Intent {
    std::vector<IntentChip> moves;
    std::string tag;
};
Intent intent(const Run& run);
int fullBounty(const Run& run, int outlaw);
int bountyNow(const Run& run);
int wantedBounty(const Run& run);
int reward(const Run& run);
int nextOutlawHealth(const Run& run);

// The checks a stored run must pass; the first broken one's message, or nothing.
std::optional<std::string> checkRun(const Run& run);

// ---- Determinism ----

// A canonical text of the run (every uid, the fight, the log), for digests and the simulator.
std::string canonical(const Run& run);
std::uint64_t digest(const Run& run);
// Plays a script of actions from a seed: words separated by spaces or new lines, such as
// "seed 7 heat 1 fight 0 spin best spin fire 0,4,8 hold 1 nudge 2". Unknown words are skipped.
// Returns the digest of the final run as 16 hexadecimal digits.
std::string playScript(std::string_view script);

}  // namespace rules
