// The powderman's blast: a fresh machine hides a x10 wild; the dynamite stopped on a cell blows its row
// and its reel, each scored as a line, and every wild on a blown line sets off the line across it.
#include <deque>

#include "src/rules/bonus_steps.h"

namespace rules::bonus {

namespace {

const SymbolInfo* blastSymbol() { return tables().find("blast-multiplier"); }

bool isBlastMultiplier(const Cell& c) {
    const SymbolInfo* b = blastSymbol();
    return c && b && c->def == b->def;
}

// The blast scores its lines as a fired line would, but outside the fight's combo.
ScoreContext boardContext(const Run& run, Rng* rng) {
    ScoreContext c = scoreContextOf(run, *run.fight);
    c.comboX = 1;
    c.rng = rng;
    return c;
}

Path linePath(const std::string& kind, int index, int reels, int rows) {
    Path p;
    if (kind == "row") {
        for (int reel = 0; reel < reels; ++reel) p.push_back(reel * rows + index);
    } else {
        for (int r = 0; r < rows; ++r) p.push_back(index * rows + r);
    }
    return p;
}

// One blown line scored on the blast grid. The row and the reel first blown are belled as totals and
// take the echo of the last line; chain blasts bell their acts on running sums and take no echo.
BlastLine blow(Work& w, const Grid& grid, std::string kind, int index, int from, bool first) {
    const Mods& m = mods(w.run);
    ScoreContext ctx = boardContext(w.run, &w.rng);
    LineResult r = scoreLine(grid, linePath(kind, index, w.run.reels, w.run.rows), w.run.rows, ctx);
    BlastLine line;
    line.kind = std::move(kind);
    line.index = index;
    line.from = from;
    BellSum shoot{&m}, guard{&m}, pays{&m};
    for (const Act& a : r.acts) {
        line.acts.push_back({a.slot, a.uid, std::string(a.kind), {shoot.add(a.amounts.shoot), guard.add(a.amounts.guard), pays.add(a.amounts.pays)}});
    }
    // Shots of firing symbols and jackpot damage are the line's attack too.
    Amounts raw = r.totals;
    for (const Shot& s : r.volley) raw.shoot += s.shot;
    raw.shoot += r.flat;
    line.totals = belled(m, raw);
    if (first) line.totals = plus(line.totals, belled(m, w.readFight().echo));
    return line;
}

}  // namespace

void startBlast(Work& w) {
    Drawer d = boardDrawer(w);
    int reels = w.run.reels, rows = w.run.rows;
    Grid grid(static_cast<std::size_t>(reels * rows));
    for (int reel = 0; reel < reels; ++reel) {
        for (int r = 0; r < rows; ++r) grid[static_cast<std::size_t>(reel * rows + r)] = drawCell(d, w.rng, reel);
    }
    int cell = w.rng.integer(reels * rows);
    if (const SymbolInfo* b = blastSymbol()) grid[static_cast<std::size_t>(cell)] = w.fresh(b->index);
    BlastRound round;
    round.grid = share(std::move(grid));
    w.run.blastRound = share(std::move(round));
    w.emit(EventType::BlastStart, coinsHp(w));
}

// The closing step, once a cell was chosen.
bool advanceBlast(Work& w) {
    if (!w.run.blastRound || !w.run.blastRound->chosen) return false;
    const BlastRound& b = *w.run.blastRound;
    Amounts totals = b.totals;
    w.emit(EventType::BlastEnd, BlastFields{.round = w.run.blastRound, .totals = totals});
    bank(w, "buffalo-blast", totals);
    return true;
}

}  // namespace rules::bonus

namespace rules {

using namespace bonus;

RunPtr blastChoose(const RunPtr& run, int cell) {
    if (!run || run->phase != Phase::BuffaloBlast || !run->blastRound || run->blastRound->chosen) return run;
    int reels = run->reels, rows = run->rows;
    if (cell < 0 || cell >= reels * rows) return run;
    Work w(run);
    BlastRound b = *run->blastRound;
    const Grid& grid = *b.grid;
    b.chosen = cell;
    b.row = cell % rows;
    b.column = cell / rows;
    b.rowLine = blow(w, grid, "row", b.row, -1, true);
    b.columnLine = blow(w, grid, "reel", b.column, -1, true);
    std::vector<int> rowsUsed{b.row}, reelsUsed{b.column};
    struct Pending {
        std::string kind;
        int index, from;
    };
    std::deque<Pending> queue;
    // Every wild on a blown line (but the x10 itself) blows the line across it, each line once.
    auto light = [&](const std::string& kind, int index) {
        for (int c : linePath(kind, index, reels, rows)) {
            const Cell& s = grid[static_cast<std::size_t>(c)];
            if (!s || !tables().info(s->def).wild || isBlastMultiplier(s)) continue;
            if (kind == "row" && !contains(reelsUsed, c / rows)) {
                reelsUsed.push_back(c / rows);
                queue.push_back({"reel", c / rows, c});
            } else if (kind == "reel" && !contains(rowsUsed, c % rows)) {
                rowsUsed.push_back(c % rows);
                queue.push_back({"row", c % rows, c});
            }
        }
    };
    light("row", b.row);
    light("reel", b.column);
    while (!queue.empty()) {
        Pending p = queue.front();
        queue.pop_front();
        b.chain.push_back(blow(w, grid, p.kind, p.index, p.from, false));
        light(p.kind, p.index);
    }
    b.totals = plus(b.rowLine.totals, b.columnLine.totals);
    for (const BlastLine& l : b.chain) b.totals = plus(b.totals, l.totals);
    w.run.blastRound = share(std::move(b));
    w.emit(EventType::BlastChoice, BlastFields{.round = w.run.blastRound, .totals = std::nullopt});
    return w.finish();
}

}  // namespace rules
