// The scout's buffalo jump: a fresh machine without Dust; touching groups of one suit pay and clear,
// wilds clear with the Sin in their row and reel and raise the multiplier, and the reels fall and refill.
#include "src/rules/bonus_steps.h"

namespace rules::bonus {

namespace {

// A drawer without Dust and without the extra blanks of the bag.
Drawer jumpDrawer(Work& w) {
    Drawer d = boardDrawer(w);
    std::erase_if(d.pool, [](const SymbolInstance* s) { return tables().info(s->def).dust; });
    d.extraDust = 0;
    return d;
}

// A cell's class for grouping: -2 none (empty), -3 wild, else its suit.
int classOf(const Cell& c) {
    // The two special classes must stay distinct from any value info.suit can hold, or empty cells
    // or wilds would join a suit's group.
    if (!c) return -2;
    const SymbolInfo& info = tables().info(c->def);
    if (info.wild) return -3;
    return info.suit;
}

// One connected patch of cells of the same class, with its slots in ascending order.
struct Group {
    std::vector<int> slots;
    int suit = NO_SUIT;
};

// Flood fill from each cell not yet seen, through neighbours above, below, left and right but not
// diagonally. Cells are numbered reel by reel, reel * rows + row, and each lands in at most one
// group.
std::vector<Group> groupsOf(const Grid& g, int reels, int rows) {
    std::vector<Group> out;
    std::vector<bool> seen(g.size(), false);
    for (int start = 0; start < static_cast<int>(g.size()); ++start) {
        int cls = classOf(g[static_cast<std::size_t>(start)]);
        if (seen[static_cast<std::size_t>(start)] || cls == -2) continue;
        std::vector<int> members{start}, stack{start};
        // Cells are marked when they are pushed, not when they are popped; otherwise one reached
        // from two neighbours would be listed and paid twice.
        seen[static_cast<std::size_t>(start)] = true;
        while (!stack.empty()) {
            int c = stack.back();
            stack.pop_back();
            int reel = c / rows, row = c % rows;
            const int near[4][2] = {{reel, row - 1}, {reel, row + 1}, {reel - 1, row}, {reel + 1, row}};
            for (const auto& n : near) {
                // The row has to be checked before the index is formed: with 3 rows, the step
                // below cell 2 would give 3, which is the top of the next reel and no neighbour.
                if (n[0] < 0 || n[0] >= reels || n[1] < 0 || n[1] >= rows) continue;
                int k = n[0] * rows + n[1];
                if (seen[static_cast<std::size_t>(k)] || classOf(g[static_cast<std::size_t>(k)]) != cls) continue;
                seen[static_cast<std::size_t>(k)] = true;
                members.push_back(k);
                stack.push_back(k);
            }
        }
        // Wilds are walked like any other class but never form a group, since advanceJump handles
        // them one by one.
        if (cls == -3 || static_cast<int>(members.size()) < RULES.BUFFALO_MIN_GROUP) continue;
        std::sort(members.begin(), members.end());
        out.push_back({std::move(members), cls});
    }
    return out;
}

}  // namespace

void startJump(Work& w) {
    Drawer d = jumpDrawer(w);
    Grid g(static_cast<std::size_t>(w.run.reels * w.run.rows));
    w.setGrid(std::move(g));
    fillGrid(w, d, {});
    w.fight().hearts.clear();
    w.fight().blind.clear();
    w.run.held.clear();
    w.run.buffaloRound = share(BuffaloRound{});
    w.emit(EventType::BuffaloStart, BuffaloStartFields{.coins = w.run.coins, .hp = w.readFight().hp, .grid = w.readGrid()});
}

// Each call plays one wave or, when nothing more can clear, banks the totals. It returns false
// only when there is no round.
bool advanceJump(Work& w) {
    if (!w.run.buffaloRound) return false;
    const Tables& t = tables();
    const Mods& m = mods(w.run);
    BuffaloRound b = *w.run.buffaloRound;
    int reels = w.run.reels, rows = w.run.rows;
    // A copy, because the old grid is still needed for the wave event after setGrid has replaced
    // it.
    const Grid before = w.readGrid();
    std::vector<Group> groups = groupsOf(before, reels, rows);
    std::vector<int> wilds;
    for (int c = 0; c < static_cast<int>(before.size()); ++c) {
        if (classOf(before[static_cast<std::size_t>(c)]) == -3) wilds.push_back(c);
    }
    // A wild alone keeps the round going, as it clears by itself; a Sin does not, as it needs a
    // wild beside it in reel or row. There is at most one wave per reel, so 5 reels give 5 waves
    // and then this closing call.
    if ((groups.empty() && wilds.empty()) || b.step >= reels) {
        w.emit(EventType::BuffaloEnd, RoundEndFields{.coins = w.run.coins, .hp = w.readFight().hp, .totals = b.totals});
        bank(w, "buffalo-jump", b.totals);
        return true;
    }
    std::vector<int> grouped;
    for (const Group& gr : groups) grouped.insert(grouped.end(), gr.slots.begin(), gr.slots.end());
    // Sin cells in no group that share a reel or a row with a wild.
    std::vector<int> sinNear;
    for (int c = 0; c < static_cast<int>(before.size()); ++c) {
        const Cell& cell = before[static_cast<std::size_t>(c)];
        if (!cell || !t.info(cell->def).sin || contains(grouped, c)) continue;
        for (int wc : wilds) {
            // With 3 rows, a wild at cell 4 sits in reel 1, row 1: it reaches 3 and 5 in its reel,
            // and 1, 7, 10 and so on along its row. The break keeps a Sin near two wilds from
            // being listed twice.
            if (wc / rows == c / rows || wc % rows == c % rows) {
                sinNear.push_back(c);
                break;
            }
        }
    }
    // Wilds on the board count for the wave they clear in, and b.extra carries those of earlier
    // waves: extra 2 and one new wild give 4.
    int mult = 1 + b.extra + static_cast<int>(wilds.size());
    Amounts wave;
    std::vector<BuffaloAward> awards;
    std::vector<std::vector<int>> groupSlots;
    for (const Group& gr : groups) {
        double sum = 0;
        for (int c : gr.slots) sum += symbolWorth(*before[static_cast<std::size_t>(c)], m);
        sum *= mult;
        Amounts a;
        // A group whose suit has no stat earns nothing, yet it is still listed as an award and
        // cleared.
        int stat = gr.suit >= 0 ? t.suitStat[static_cast<std::size_t>(gr.suit)] : -1;
        // Rounding comes after the sum and the multiplier: three symbols of 1.4 at multiplier 2
        // make 8.4 and pay 8 before the bell, where rounding each first would pay 6. Guard rounds
        // up, so 9 at 50 percent gives 5; the tiny subtraction stops floating-point noise just
        // above a whole number from adding a point.
        if (stat == static_cast<int>(content::Stat::Shoot)) a.shoot = bell(m, roundHalfUp(sum));
        else if (stat == static_cast<int>(content::Stat::Guard)) a.guard = bell(m, std::ceil(sum * m.guardPct / 100 - 1e-9));
        else if (stat == static_cast<int>(content::Stat::Pays)) a.pays = bell(m, roundHalfUp(sum));
        wave = plus(wave, a);
        std::string suit = gr.suit >= 0 ? t.content->suits[static_cast<std::size_t>(gr.suit)].id : "";
        awards.push_back({.slots = gr.slots, .suit = suit, .totals = a, .lone = false});
        groupSlots.push_back(gr.slots);
    }
    for (int c : wilds) awards.push_back({.slots = {c}, .suit = "wild", .totals = {}, .lone = true});
    if (!sinNear.empty()) awards.push_back({.slots = sinNear, .suit = "sin", .totals = {}, .lone = false});
    std::vector<int> cleared = grouped;
    cleared.insert(cleared.end(), wilds.begin(), wilds.end());
    cleared.insert(cleared.end(), sinNear.begin(), sinNear.end());
    std::sort(cleared.begin(), cleared.end());
    // The fall: each reel's remaining symbols drop to the bottom in order; the cells left at the top
    // are drawn fresh, the lowest first.
    Drawer d = jumpDrawer(w);
    Grid after(before.size());
    for (int reel = 0; reel < reels; ++reel) {
        std::vector<Cell> keep;
        for (int r = 0; r < rows; ++r) {
            int c = reel * rows + r;
            if (before[static_cast<std::size_t>(c)] && !contains(cleared, c)) keep.push_back(before[static_cast<std::size_t>(c)]);
        }
        // Row 0 is the top. With 4 rows and rows 1 and 3 cleared, top is 2: the old rows 0 and 2
        // land in rows 2 and 3, and then rows 1 and 0 are drawn.
        int top = rows - static_cast<int>(keep.size());
        for (std::size_t k = 0; k < keep.size(); ++k) {
            after[static_cast<std::size_t>(reel * rows + top + static_cast<int>(k))] = keep[k];
            // The survivors of a reel are recorded before its gaps are filled, so drawCell gets a
            // drawer that already knows them.
            d.onReel[static_cast<std::size_t>(reel)].push_back(keep[k]->uid);
        }
        for (int r = top - 1; r >= 0; --r) after[static_cast<std::size_t>(reel * rows + r)] = drawCell(d, w.rng, reel);
    }
    w.setGrid(after);
    // The event numbers the wave by the step before the increment, while its left field uses the
    // step after it.
    int step = b.step;
    b.totals = plus(b.totals, wave);
    b.step += 1;
    b.extra += static_cast<int>(wilds.size());
    w.emit(EventType::BuffaloWave, BuffaloWaveFields{.grid = before,
                                                     .after = after,
                                                     .groups = std::move(groupSlots),
                                                     .cleared = cleared,
                                                     .awards = std::move(awards),
                                                     .step = step,
                                                     .x = mult,
                                                     .totals = b.totals,
                                                     .extra = static_cast<int>(wilds.size()),
                                                     .left = reels - b.step});
    w.run.buffaloRound = share(std::move(b));
    return true;
}

}  // namespace rules::bonus
