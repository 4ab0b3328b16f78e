// The scratch copy an action works on: a shallow copy of the run whose sub-records are copied only when
// the action writes them, so that everything it leaves alone keeps its identity.
#pragma once

#include <algorithm>
#include <cmath>
#include <optional>

#include "src/rules/events.h"
#include "src/rules/rules.h"

namespace rules {

// Half up, as the rules round: floor(x + 0.5). Within the range of int the floor is the truncation,
// less one for a negative value with a fraction; that spares the library call on every amount of every
// previewed line. Outside that range (and for NaN) the library's floor decides.
inline int roundHalfUp(double x) {
    const double y = x + 0.5;
    if (y >= 0 && y < 2147483648.0) return static_cast<int>(y);
    if (y < 0 && y > -2147483648.0) {
        const int i = static_cast<int>(y);
        return static_cast<double>(i) == y ? i : i - 1;
    }
    return static_cast<int>(std::floor(y));
}
inline int clampCoins(long long c) { return static_cast<int>(std::clamp<long long>(c, 0, RULES.MAX_COINS)); }
inline bool contains(const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }
// A fired line's values per cell for the turn record's play: a cell's second pass ("back") or repeat
// ("again") and its firing-symbol shots ("volley") join the cell's first values as one step each.
std::vector<SlotValue> playSlots(const LineResult& line);

// An event's fields put in one by one: a braced list of pairs builds every pair as an array first and
// copies each value on the way, which shows on the events a whole run tells.
class Fields {
public:
    Fields& operator()(const char* key, Json value) {
        fields_.emplace(key, std::move(value));
        return *this;
    }
    Json done() { return Json(std::move(fields_)); }

private:
    Json::object_t fields_;
};

class Work {
public:
    explicit Work(const RunPtr& before) : before_(before), run(*before), rng{before->seed} {}

    const Run& old() const { return *before_; }
    // Writable sub-records: copied on the first write and put in the working run at once, so every
    // query on the working run sees them.
    Fight& fight() {
        if (!fight_) {
            fight_ = std::make_shared<Fight>(*before_->fight);
            run.fight = fight_;
        }
        return *fight_;
    }
    const Fight& readFight() const { return *run.fight; }
    Bag& bag() {
        if (!bag_) {
            bag_ = std::make_shared<Bag>(*run.bag);
            run.bag = bag_;
        }
        return *bag_;
    }
    const Bag& readBag() const { return *run.bag; }
    Grid& grid() {
        if (!grid_) {
            grid_ = std::make_shared<Grid>(*run.grid);
            run.grid = grid_;
        }
        return *grid_;
    }
    const Grid& readGrid() const { return *run.grid; }
    void setGrid(Grid g) {
        grid_ = std::make_shared<Grid>(std::move(g));
        run.grid = grid_;
    }
    void setBag(Bag b) {
        bag_ = std::make_shared<Bag>(std::move(b));
        run.bag = bag_;
    }

    void emit(EventType type, Json fields = Json::object()) { events.push_back({type, std::move(fields)}); }

    // A new instance of a symbol, taking the next uid.
    SymbolInstance fresh(int symbol, int tier = 0) {
        SymbolInstance s;
        s.uid = run.nextUid++;
        s.def = &tables().content->symbols[static_cast<std::size_t>(symbol)];
        s.tier = tier;
        return s;
    }

    // The turn draft, copied for writing.
    TurnRecord& draft() {
        Fight& f = fight();
        if (!draft_) {
            draft_ = std::make_shared<TurnRecord>(f.draft ? *f.draft : TurnRecord{});
            f.draft = draft_;
        }
        return *draft_;
    }
    bool hasDraft() const { return run.fight->draft != nullptr; }
    // The draft joins the log as it stands: no one writes it after this, so the log shares it.
    void closeDraftInto(TurnLog& log) {
        if (!hasDraft()) return;
        log.push_back(draft_ ? Ref<TurnRecord>(std::move(draft_)) : run.fight->draft);
        draft_.reset();
        fight().draft = nullptr;
    }

    RunPtr finish() {
        run.seed = rng.seed;
        if (bag_ && *bag_ == *before_->bag) run.bag = before_->bag;
        if (grid_ && *grid_ == *before_->grid) run.grid = before_->grid;
        run.events = share(std::move(events));
        return share(std::move(run));
    }

private:
    RunPtr before_;
    std::shared_ptr<Fight> fight_;
    std::shared_ptr<Bag> bag_;
    std::shared_ptr<Grid> grid_;
    std::shared_ptr<TurnRecord> draft_;

public:
    Run run;
    Rng rng;
    Events events;
};

// ---- Shared steps of the rules (defined in the file of their concept) ----

// The drawer: fills cells from the bag (draw.cpp).
struct Drawer {
    std::vector<const SymbolInstance*> pool;  // the bag minus the broken
    std::vector<bool> jammed;                  // per reel
    int steady = 0, extraDust = 0, blankPct = 0;
    bool ghost = false;
    const Mods* mods = nullptr;
    std::vector<std::vector<int>> onReel;      // per reel, uids (and -n for extra dust n) already there
    int dustLanded = 0;
};
Drawer makeDrawer(Work& w, bool firstSpin);
Cell drawCell(Drawer& d, Rng& rng, int reel);
void fillGrid(Work& w, Drawer& d, const std::vector<int>& keepReels);

// Landing, trigger and last rites (landing.cpp).
void landingEffects(Work& w, const std::vector<int>& changedCells, int dustLanded);
int bonusCount(const Run& run, const Grid& grid);
bool triggerBonus(Work& w, bool onlyIfNotBefore, const Grid* before);
void lastRites(Work& w);
void applySnub(Work& w, const std::string& kind, bool report);
void applyKisses(Work& w);

// Fight steps (fight.cpp).
void startFight(Work& w, int index);
void bustOrContinue(Work& w, bool afterTurn);
int spinCostOf(const Run& run, const Fight& fight, const Mods& m, int bet, bool ignoreHouse);

// Whether a path of a legal shape is a line the fight lets fire: through every kiss, the practice
// script's cells and, under the straight charm, one row (lines.cpp).
bool linePassesKisses(const Run& run, const Path& path);
bool linePassesKisses(const Run& run, const Path& path, const Mods& m);

// The practice script's spin for the spin just taken, if any, or for the spin numbered `n` (lines.cpp).
const content::SpinDef* scriptedSpin(const Run& run);
const content::SpinDef* scriptedSpin(const Run& run, int n);

// Adds to the turn draft's coin ledger (landing.cpp).
void ledger(Work& w, const char* id, int n);

// The outlaw's moves (outlaw.cpp).
content::Move dozeMove();
int stealOf(const Run& run, const content::Move& move);

// The trail (trail.cpp, trail_draw.cpp, place.cpp).
// Lays every fork of the run's trail from its `forks`, drawing from `rng`.
std::vector<std::vector<std::string>> layTrail(const std::vector<int>& forks, Rng& rng);
// A saddlebag of `size` symbols as offer keys: `floor` the lowest rarity (none: any), `lowestTier` the
// lowest tier drawn, `beaten` the outlaws beaten; `m` null means no charm modifiers.
std::vector<std::string> fillSaddlebag(Rng& rng, int size, const std::string* floor, int lowestTier, int beaten, const Mods* m);
// The scoring context of a line fired or previewed in fight `f`, without generator or scripted cells.
ScoreContext scoreContextOf(const Run& run, const Fight& f);
// The charge a fired path would bring, with the run's charm modifiers and meter size (preview.cpp).
int chargeGainOf(const Run& run, const Grid& grid, const Path& path, const Mods& m, int chargeMax);

// What the scorer reads of one cell of a grid: the symbol, whether it counts as present, its suit for
// matching, whether it acts as wild, whether it has a jackpot or a lullaby (score.cpp).
// Plain fields, left unset by default: a line lays out room for the longest machine and sets only
// its own cells, on every line of every preview.
struct CellFacts {
    const SymbolInstance* sym;  // null: empty cell
    const SymbolInfo* info;
    bool present;
    int suit;
    bool wildish;
    bool pays;
};
inline constexpr CellFacts EMPTY_CELL{nullptr, nullptr, false, NO_SUIT, false, false};
CellFacts cellFacts(const Tables& t, const Mods& m, const Cell& cell);
// As scoreLineInto, with every cell of `grid` read already (`facts` in cell order; null: read here).
void scoreLineInto(const Grid& grid, const Path& path, int rows, const ScoreContext& ctx, LineResult& out, const CellFacts* facts);

// A cell as the charge meter reads it: its suit (an empty cell reads as Sin), or nothing for a wild
// (and for dust under Ghost Town); whether it is filled with something other than dust (preview.cpp).
struct ChargeRead {
    bool skip = false;
    bool filled = false;
    int suit = NO_SUIT;
};

// Previews of many lines of one grid: what stays the same from line to line (the grid as the player
// sees it, the scoring context, the meter, what the scorer and the meter read of each cell) is read
// once. It reads the run it was made from, which must outlive it (preview.cpp).
class LinePreviewer {
public:
    // `everyCell`: read every cell of the grid up front, which pays from a few lines on.
    explicit LinePreviewer(const Run& run, bool everyCell = true);
    LinePreviewer(const LinePreviewer&) = delete;
    LinePreviewer& operator=(const LinePreviewer&) = delete;
    // As previewLine: nothing for a path of an illegal shape.
    std::optional<LinePreview> preview(const Path& path) const;
    // A path of a legal shape, `legal` telling whether the fight lets it fire.
    LinePreview previewLegal(const Path& path, bool legal) const;
    // As linePassesKisses, for a path of this run's machine.
    bool passes(const Path& path) const;

private:
    const Run& run_;
    const Tables& tables_;
    std::optional<Grid> hidden_;
    const Grid& grid_;
    ScoreContext ctx_;
    int chargeMax_;
    bool bloom_ = true;  // some cell may hold a bloom
    std::vector<CellFacts> facts_;  // every cell, or none
    std::vector<ChargeRead> reads_;
    // Room for one line's acts and shots, emptied for each line: what it holds never reaches a preview
    // of another line.
    mutable LineResult scratch_;
};

// The place fields of a run that is not visiting anywhere.
PlaceState clearedPlace();
void leaveTo(Work& w, Phase phase);
// The wheel of second chances dealt for a broke rider's purse against a spin's price (wheel.cpp).
Wheel dealWheel(int coins, int cost);
// What a place does the moment the rider enters it (after its price is paid).
void enterPlace(Work& w, const content::PlaceDef& place);
// A charm gained at a place, in the draft or as a gift: it joins the charm list and acts once.
void gainCharm(Work& w, const std::string& charm);
// Up to `n` charm ids drawn by weight from those not held whose rarity is at least `floor`.
std::vector<std::string> charmOffer(Work& w, int n, const std::string* floor, int beaten, const Mods* m);
// Up to `n` trophies drawn uniformly from those neither held nor locked.
std::vector<std::string> trophyOffer(Work& w, int n);

// Bag lookups.
inline SymbolInstance* inBag(Bag& bag, int uid) {
    for (auto& s : bag) if (s.uid == uid) return &s;
    return nullptr;
}
inline bool bagHas(const Bag& bag, int uid) {
    for (const auto& s : bag) if (s.uid == uid) return true;
    return false;
}

}  // namespace rules
