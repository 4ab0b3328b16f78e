// Previews: what a line would do, scored on the grid as the player sees it (blind reels empty) without
// luck; per cell the lowest and highest it can reach over every legal line; the charge a line would
// bring. They run on every drag step, so they draw nothing and change nothing.
#include "src/rules/work.h"

namespace rules {

namespace {

// The grid as the player sees it: blinded reels face down. Null when nothing is hidden.
std::optional<Grid> seenGrid(const Run& run) {
    // With no blind reel the caller gets nothing and uses the run's own grid, which saves a copy.
    const auto& blind = run.fight->blind;
    if (blind.empty()) return std::nullopt;
    Grid g = *run.grid;
    for (int reel : blind) {
        for (int r = 0; r < run.rows; ++r) {
            // Cells are stored reel by reel: with three rows, reel 2 covers cells 6, 7 and 8. The
            // check below keeps a blind reel beyond the grid's end from writing outside it.
            std::size_t c = static_cast<std::size_t>(reel * run.rows + r);
            if (c < g.size()) g[c].reset();
        }
    }
    return g;
}

// Previews score without luck: no generator, no scripted cells.
ScoreContext previewContext(const Run& run) { return scoreContextOf(run, *run.fight); }

// What the scorer reads of every cell of a grid, read once for all its lines.
std::vector<CellFacts> factsOf(const Tables& t, const Mods& m, const Grid& grid) {
    // The order is kept, so a cell's number is also its index here.
    std::vector<CellFacts> facts;
    facts.reserve(grid.size());
    for (const Cell& c : grid) facts.push_back(cellFacts(t, m, c));
    return facts;
}

// Desert Bloom's buffs as firing would add them, only when the path holds a bloom.
bool bloomBuffs(const Run& run, const Grid& grid, const Path& path, std::map<int, int>& out) {
    // `out` is left alone when the path has no bloom. At the first bloom it starts as a copy of
    // the fight's buffs, so the result stands in for them instead of being added to them. Buffs
    // are kept by symbol uid and add up: a basic symbol beside two blooms gets both amounts,
    // whether or not it lies on the path itself.
    const Tables& t = tables();
    bool any = false;
    int rows = run.rows;
    for (int cell : path) {
        if (cell < 0 || cell >= static_cast<int>(grid.size())) continue;
        const Cell& c = grid[static_cast<std::size_t>(cell)];
        if (!c || t.info(c->def).bloom <= 0) continue;
        if (!any) out = run.fight->buffs;
        any = true;
        int n = roundHalfUp(t.info(c->def).bloom * RULES.TIER_X[static_cast<std::size_t>(std::clamp(c->tier, 0, 1))]);
        int reel = cell / rows, row = cell % rows;
        // The neighbours are found by reel and row, not by cell number. With three rows cell 3 is
        // the top of reel 1, and cell 2, though one less, is the bottom of reel 0; the bounds
        // check below keeps such a pair from counting as neighbours.
        const int nb[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
        for (const auto& d : nb) {
            int rr = reel + d[0], ro = row + d[1];
            if (rr < 0 || rr >= run.reels || ro < 0 || ro >= rows) continue;
            const Cell& o = grid[static_cast<std::size_t>(rr * rows + ro)];
            if (o && t.info(o->def).basic) out[o->uid] += n;
        }
    }
    return any;
}

}  // namespace

// The context points into `f` and the run's mods and copies neither, so both have to stay alive
// and unchanged for as long as it is used.
ScoreContext scoreContextOf(const Run& run, const Fight& f) {
    const Mods& m = mods(run);
    ScoreContext c;
    c.mods = &m;
    c.primed = f.primed;
    c.beguiled = run.deals.haunt;
    c.coins = run.coins;
    c.armor = f.armor;
    c.burnt = run.burnt;
    c.sawn = run.sawn;
    // More charms than slots counts as no empty slot, and a run without a charm list as holding
    // none.
    c.emptySlots = std::max(0, maxCharms(run) - static_cast<int>(run.charms ? run.charms->size() : 0));
    c.betX = run.bet;
    // Step 1 reads the first factor, step 2 the second, and step 3 and beyond the third; step 0
    // must not index the table and gives 1.
    double cascade = f.combo.step > 0 ? RULES.CASCADE_X[static_cast<std::size_t>(std::min(f.combo.step, 3) - 1)] : 1;
    c.comboX = cascade * (run.lastStand && m.deadSwitch > 0 ? m.deadSwitch : 1);
    c.veins = &f.veins;
    c.spent = &f.spent;
    c.buffs = &f.buffs;
    return c;
}

// Looks up the mods and the meter's size for callers that don't have them at hand; chargeGainOf
// takes them ready.
int chargeGain(const Run& run, const Grid& grid, const Path& path) { return chargeGainOf(run, grid, path, mods(run), chargeMax(run)); }

namespace {

ChargeRead chargeRead(const Tables& t, const Mods& m, const Grid& grid, int cell) {
    // An empty cell or one off the grid is not skipped: it counts as unfilled and of the blank
    // suit, so it can break a line's single suit.
    const Cell& c = cell >= 0 && cell < static_cast<int>(grid.size()) ? grid[static_cast<std::size_t>(cell)] : Cell{};
    if (!c) return {false, false, t.blankSuit};
    const SymbolInfo& info = t.info(c->def);
    // Wilds are skipped, and dust too under `ghost`, yet dust still counts as unfilled. Under
    // `midas` every symbol reads as the money suit, provided the tables have one.
    return {info.wild || (info.dust && m.ghost), !info.dust, m.midas && t.moneySuit >= 0 ? t.moneySuit : info.suit};
}

// The charge a path brings, from how the meter reads each of its cells.
template <class Read>
int chargeGainFrom(const Run& run, const Path& path, const Mods& m, int max, int blankSuit, Read read) {
    if (m.bullet > 0) return 0;
    int rows = run.rows;
    bool straightLine = false;
    if (m.straight && !path.empty()) {
        straightLine = true;
        // Cells with the same remainder by `rows` lie in one row: with three rows, 1, 4 and 7 are
        // all in row 1.
        for (int c : path) straightLine = straightLine && c % rows == path.front() % rows;
    }
    bool single = true, allSin = true, anyNonWild = false;
    int first = NO_SUIT;
    bool allFilled = true;
    for (int cell : path) {
        const ChargeRead r = read(cell);
        if (!r.filled) allFilled = false;
        if (r.skip) continue;
        anyNonWild = true;
        if (r.suit != blankSuit) allSin = false;
        // Later suits are compared with the first one found, not with their neighbour. A line of
        // nothing but skipped cells never gets here and stays `single`.
        if (first == NO_SUIT) first = r.suit;
        else if (!m.linked(first, r.suit)) single = false;
    }
    // For a straight line suits stop mattering, and only an unfilled cell spoils it.
    if (straightLine) single = allFilled;
    // This has to come before the ordinary single charge, because it fills the meter: at 2 of 5 it
    // brings 3. `anyNonWild` keeps a line of only skipped cells from counting as all blank.
    if (m.confess > 0 && allSin && anyNonWild) return std::max(0, max - run.charge);
    if (!single || run.charge >= max) return 0;
    return 1;
}

}  // namespace

int chargeGainOf(const Run& run, const Grid& grid, const Path& path, const Mods& m, int max) {
    const Tables& t = tables();
    return chargeGainFrom(run, path, m, max, t.blankSuit, [&](int cell) { return chargeRead(t, m, grid, cell); });
}

LinePreviewer::LinePreviewer(const Run& run, bool everyCell)
    : run_(run), tables_(tables()), hidden_(seenGrid(run)), grid_(hidden_ ? *hidden_ : *run.grid), ctx_(previewContext(run)),
      chargeMax_(chargeMax(run)) {
    // The preview reads the line's totals and not its acts per slot.
    ctx_.totalsOnly = true;
    // A path of a legal shape lies on the grid only when the grid fits the machine.
    if (!everyCell || grid_.size() != static_cast<std::size_t>(run.reels * run.rows)) return;
    // What follows is read once for all lines to come. When the constructor returns above,
    // `facts_` and `reads_` stay empty, and previewLegal takes that as the sign to read cells as
    // it goes.
    const Mods& m = *ctx_.mods;
    facts_ = factsOf(tables_, m, grid_);
    // One look at the whole grid lets lines skip the search for blooms when there is none.
    bloom_ = std::any_of(facts_.begin(), facts_.end(), [](const CellFacts& f) { return f.info && f.info->bloom > 0; });
    reads_.reserve(grid_.size());
    for (std::size_t c = 0; c < grid_.size(); ++c) reads_.push_back(chargeRead(tables_, m, grid_, static_cast<int>(c)));
}

bool LinePreviewer::passes(const Path& path) const { return linePassesKisses(run_, path, *ctx_.mods); }

std::optional<LinePreview> LinePreviewer::preview(const Path& path) const {
    // Only a bad shape gives nothing. A well shaped line that may not fire is still previewed,
    // scored as not legal.
    if (!pathShapeLegal(path, run_.reels, run_.rows)) return std::nullopt;
    return previewLegal(path, passes(path));
}

// The path must already have a legal shape, since its cells index `reads_` unchecked. Scoring
// reuses `scratch_` although the method is const, so two calls on one previewer must not run at
// the same time.
LinePreview LinePreviewer::previewLegal(const Path& path, bool legal) const {
    const Run& run = run_;
    // The grid's context, copied only for a line that blooms or may not fire.
    std::map<int, int> bloom;
    const bool blooms = bloom_ && bloomBuffs(run, grid_, path, bloom);
    std::optional<ScoreContext> changed;
    if (blooms || !legal) {
        changed = ctx_;
        // The context only points to the local map, which lives until the scoring below is done.
        if (blooms) changed->buffs = &bloom;
        changed->legal = legal;
    }
    LineResult& r = scratch_;
    const bool onGrid = !facts_.empty();
    scoreLineInto(grid_, path, run.rows, changed ? *changed : ctx_, r, onGrid ? facts_.data() : nullptr);
    LinePreview p;
    const Fight& f = *run.fight;
    // What the fight's echo holds is added to the line's own totals. Weakness adds up the same way
    // but stops at 100: 80 in the combo and 30 from the line show 100.
    p.totals = {r.totals.shoot + f.echo.shoot, r.totals.guard + f.echo.guard, r.totals.pays + f.echo.pays};
    p.weakness = std::min(100.0, f.combo.weakness + r.weakness);
    p.hex = r.hex;
    const Mods& m = *ctx_.mods;
    int gain = onGrid ? chargeGainFrom(run, path, m, chargeMax_, tables_.blankSuit,
                                       [&](int cell) { return reads_[static_cast<std::size_t>(cell)]; })
                      : chargeGainFrom(run, path, m, chargeMax_, tables_.blankSuit,
                                       [&](int cell) { return chargeRead(tables_, m, grid_, cell); });
    p.charges = gain > 0;
    // `gain` can be more than 1 when a line fills the meter, and the result never shows above the
    // maximum.
    p.charge = std::min(chargeMax_, run.charge + gain);
    p.lull = r.lull;
    p.flat = r.flat;
    for (const Shot& s : r.volley) p.shots += s.shot;
    return p;
}

std::optional<LinePreview> previewLine(const Run& run, const Path& path) {
    // Checked before the previewer is built, so a bad path costs no copy of the grid. For one
    // line, reading every cell ahead would not pay, hence the false below.
    if (!pathShapeLegal(path, run.reels, run.rows)) return std::nullopt;
    const LinePreviewer one(run, false);
    return one.previewLegal(path, one.passes(path));
}

namespace {

void widen(SlotRange& s, const Amounts& low, const Amounts& high) {
    // The first line sets both ends; starting from zeros would pin every low at 0.
    if (!s.reached) {
        s.low = low;
        s.high = high;
        s.reached = true;
        return;
    }
    // Each amount is compared by itself, so the ends can mix lines: lows of shoot 2, guard 5 and
    // shoot 4, guard 1 give shoot 2, guard 1.
    s.low = {std::min(s.low.shoot, low.shoot), std::min(s.low.guard, low.guard), std::min(s.low.pays, low.pays)};
    s.high = {std::max(s.high.shoot, high.shoot), std::max(s.high.guard, high.guard), std::max(s.high.pays, high.pays)};
}

// The lowest and highest each cell of a line of one grid can reach: the two scoring contexts are read
// once for the grid, and with `facts` its cells too; `lo` and `hi` are room for the two scorings.
class SlotRanges {
public:
    // `high_` is copied from `low_` before the body sets either flag, so neither scoring carries
    // the other's. The run, grid and facts are only referred to and must outlive the object.
    SlotRanges(const Run& run, const Grid& grid, bool rewardsOnly, const CellFacts* facts)
        : run_(run), grid_(grid), tables_(tables()), low_(previewContext(run)), high_(low_), rewardsOnly_(rewardsOnly), facts_(facts) {
        low_.alone = true;
        high_.allLucky = true;
    }

    // A path of a legal shape; `legal` whether the fight lets it fire.
    void widenBy(const Path& path, bool legal, std::vector<SlotRange>& out) {
        high_.legal = legal;
        scoreLineInto(grid_, path, run_.rows, low_, lo_, facts_);
        scoreLineInto(grid_, path, run_.rows, high_, hi_, facts_);
        // One Double symbol anywhere on the path makes the outcome of every cell on it a matter of
        // chance.
        bool pathDouble = false;
        for (int c : path) {
            const Cell& cell = grid_[static_cast<std::size_t>(c)];
            if (cell && cell->def->has(content::SymbolWordId::Double)) pathDouble = true;
        }
        for (const Act& a : lo_.acts) {
            if (a.back) continue;
            // The high end starts as the low one, so a slot without a matching act in the lucky
            // scoring gets a range of a single value. Acts marked `back` are left out on both
            // sides.
            Amounts h = a.amounts;
            for (const Act& b : hi_.acts) {
                if (b.slot == a.slot && !b.back) h = b.amounts;
            }
            SlotRange& s = out[static_cast<std::size_t>(a.slot)];
            widen(s, a.amounts, h);
            // Across lines the strongest hex is kept, taken from the low scoring.
            if (!rewardsOnly_) s.hex = std::max(s.hex, a.hex);
            const Cell& cell = grid_[static_cast<std::size_t>(a.slot)];
            if (cell && (tables_.info(cell->def).hasOdds || pathDouble)) s.chance = true;
        }
    }

    const Mods& mods() const { return *low_.mods; }

private:
    const Run& run_;
    const Grid& grid_;
    const Tables& tables_;
    ScoreContext low_, high_;
    bool rewardsOnly_;
    const CellFacts* facts_;
    LineResult lo_, hi_;
};

}  // namespace

std::vector<SlotRange> previewPath(const Run& run, const Path& path, bool rewardsOnly) {
    // There is one entry for each cell of the run's grid; cells the line doesn't act on keep
    // `reached` false.
    std::vector<SlotRange> out(run.grid->size());
    if (!pathShapeLegal(path, run.reels, run.rows)) return out;
    std::optional<Grid> hidden = seenGrid(run);
    SlotRanges ranges(run, hidden ? *hidden : *run.grid, rewardsOnly, nullptr);
    // A line the fight won't let fire still gets its ranges, with the flag passed on, whereas
    // previewSlots leaves such lines out.
    ranges.widenBy(path, linePassesKisses(run, path, ranges.mods()), out);
    return out;
}

std::vector<SlotRange> previewSlots(const Run& run, bool rewardsOnly) {
    std::vector<SlotRange> out(run.grid->size());
    std::optional<Grid> hidden = seenGrid(run);
    const Grid& grid = hidden ? *hidden : *run.grid;
    // The paths are made for reels times rows, so on a grid of another size they could index past
    // its end; all cells then stay unreached.
    if (grid.size() != static_cast<std::size_t>(run.reels * run.rows)) return out;
    const Mods& m = mods(run);
    // Shared by all the lines below, and it has to outlive `ranges`, which holds a bare pointer to
    // it.
    const std::vector<CellFacts> facts = factsOf(tables(), m, grid);
    SlotRanges ranges(run, grid, rewardsOnly, facts.data());
    for (const Path& p : allPaths(run.reels, run.rows)) {
        if (!linePassesKisses(run, p, m)) continue;
        ranges.widenBy(p, true, out);
    }
    return out;
}

std::optional<Path> bestCoinLine(const Run& run) {
    if (run.phase != Phase::Line) return std::nullopt;
    // Without a coin value on any cell there is no line to suggest, and the search over all paths
    // is spared.
    bool fixed = std::any_of(run.grid->begin(), run.grid->end(), [](const Cell& c) { return c && c->coinValue > 0; });
    if (!fixed) return std::nullopt;
    std::optional<Grid> hidden = seenGrid(run);
    const Grid& grid = hidden ? *hidden : *run.grid;
    ScoreContext ctx = previewContext(run);
    ctx.totalsOnly = true;
    const bool onGrid = grid.size() == static_cast<std::size_t>(run.reels * run.rows);
    const std::vector<CellFacts> facts = onGrid ? factsOf(tables(), *ctx.mods, grid) : std::vector<CellFacts>{};
    std::optional<Path> best;
    // Starting below zero lets a line that pays nothing become the best so far. Only a higher pay
    // replaces it, so with pays of 0, 6 and 6 the second line wins and ties go to the earlier
    // path.
    int most = -1;
    LineResult r;
    for (const Path& p : allPaths(run.reels, run.rows)) {
        if (!linePassesKisses(run, p, *ctx.mods)) continue;
        scoreLineInto(grid, p, run.rows, ctx, r, onGrid ? facts.data() : nullptr);
        if (r.totals.pays > most) {
            most = r.totals.pays;
            best = p;
        }
    }
    // Still nothing when no line may fire.
    return best;
}

}  // namespace rules
