// The trail between outlaws: forks of two places, what every place does, the trades made there, the
// opening of a run (saddlebag, draft, vault, potion) and the wheel of second chances. Actions follow the
// rules' conventions: a refused action hands back the very same run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/rules/run.h"

namespace rules {

// ---- The opening of a run ----

RunPtr chooseRandomGunslinger(const RunPtr& run, int heat);
RunPtr openBooster(const RunPtr& run);
RunPtr draftCharm(const RunPtr& run, std::string_view charm);
RunPtr takeTrophy(const RunPtr& run, std::string_view trophy);
RunPtr passPotion(const RunPtr& run);

// ---- The trail and its places ----

RunPtr visitPlace(const RunPtr& run, std::string_view place);
RunPtr takeOffer(const RunPtr& run, std::string_view key);
RunPtr openSymbolPack(const RunPtr& run);
RunPtr swapCharm(const RunPtr& run, std::string_view key);
RunPtr cancelSwap(const RunPtr& run);
RunPtr leavePlace(const RunPtr& run);
RunPtr cutSymbol(const RunPtr& run, int uid);

// ---- The wheel of second chances ----

RunPtr spinWheel(const RunPtr& run);
RunPtr settleWheel(const RunPtr& run);

// The wheel's shape for a purse of `coins` against a spin of `cost`: how many wedges and how many of
// them are lucky, and whether wedge i is one of the lucky ones (spread evenly round the rim).
struct WheelShape {
    int wedges = 1, lucky = 0;
};
WheelShape wheelShape(int coins, int cost);
bool luckyWedge(int wedge, WheelShape shape);

// The trail laid for these fork counts by a generator seeded with `seed` (as a run's start lays it,
// without the draws before it); used to finish trails stored before a gap was added.
std::vector<std::vector<std::string>> layTrailFrom(std::int32_t seed, const std::vector<int>& forks);

// ---- Where the player is ----

// The fork indices of the gap the player rides now: [first, last).
struct ForkRange {
    int first = 0, last = 0;
};
ForkRange forkRange(const Run& run);
// The fork offered now, or -1 before the first outlaw (or in a gap with no forks).
int currentFork(const Run& run);
// The places of the current fork while it is still to be chosen; empty otherwise.
std::vector<std::string> forkPlaces(const Run& run);
// The gap is ridden: the map may ride out to the next outlaw.
bool gapDone(const Run& run);

// The visit in progress (read from the run's place state).
int picksLeft(const Run& run);
int cutsLeft(const Run& run);
std::optional<std::string> pendingSwap(const Run& run);
// The visit works on the bag one card at a time (in the card picker): a swap is due, or the place
// cuts, upgrades, doubles, transmutes, forges or barters.
bool worksCardByCard(const content::Content& content, const Run& run);
std::vector<std::string> barterDrops(const Run& run);
std::optional<std::string> gamble(const Run& run);
std::vector<std::string> offerKeys(const Run& run);

// An offer key "<symbol id>:<tier>" split (the last ":" separates; no ":" is tier 0).
struct OfferKey {
    std::string kind;
    int tier = 0;
};
OfferKey splitKey(std::string_view key);
std::string symbolKey(std::string_view kind, int tier);

// ---- What a finished run teaches the meta record ----

// A finished run as the meta record learns it: the state layer folds it into its own record.
struct RunOutcome {
    bool practice = false;
    bool won = false;
    int beaten = 0;
    int bestHit = 0;
    int heat = 0;
    std::optional<int> score;  // runs won only
    int badges = 0;
    std::string gunslinger;
    std::vector<std::string> downed;    // the outlaws brought down, in order
    std::vector<std::string> charms;    // held at the end
    std::optional<std::string> trophy;  // held at the end
    std::vector<std::string> symbols;   // the bag's symbol ids, first appearance order
};
RunOutcome runOutcome(const Run& run);

// The score of a won run: coins × the spins spared under par; badges 1 plus the thresholds reached.
struct Score {
    int total = 0;
    int badges = 1;
};
std::optional<Score> runScore(const Run& run);

// The meta record's fields a run's end moves, as plain values (the state layer keeps the rest).
struct MetaCounts {
    int runs = 0, wins = 0, furthest = 0, bestHit = 0, heat = 0;
    std::vector<std::string> downed, won;
};
// The end of a run folded into the counts: runs, wins, furthest, best hit, and for a win the won ids
// and the next heat unlocked (up to the number of heat levels). A practice run teaches nothing here.
MetaCounts learnRun(MetaCounts meta, const RunOutcome& outcome);
// The items of a won run that earn their first star: charms and the trophy not yet won.
std::vector<std::string> newlyStarred(const std::vector<std::string>& won, const RunOutcome& outcome);
// Trophies a new run may not offer: those whose unlocking outlaw was never brought down.
std::vector<std::string> lockedTrophies(const std::vector<std::string>& downed);

}  // namespace rules
