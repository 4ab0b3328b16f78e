// Building a line from pointer drags and taps or from keys, and how the drawn line links its cells.
#include "src/rules/work.h"

namespace rules {

namespace {

// Turns pointer moves or key presses into a path, and reads a run to report the links of the drawn
// line and the odds of each suit. Cells are numbered reel by reel as reel * rows + row, so with 3
// rows cell 7 is reel 2, row 1. The path builders take the old path and return a new one, or the
// old one unchanged when the input is refused. The link and odds functions change nothing in the
// run.
bool onMachine(int cell, Machine m) { return cell >= 0 && cell < m.reels * m.rows; }
int reelOf(int cell, Machine m) { return cell / m.rows; }
int rowOf(int cell, Machine m) { return cell % m.rows; }

// Neighbours sit on reels exactly one apart and on rows at most one apart. With 3 rows, cells 2
// and 4 qualify (rows 2 and 1), but 2 and 3 do not (rows 2 and 0), although their numbers are
// consecutive.
bool adjacent(int a, int b, Machine m) {
    int dr = reelOf(b, m) - reelOf(a, m);
    int dy = rowOf(b, m) - rowOf(a, m);
    return (dr == 1 || dr == -1) && dy >= -1 && dy <= 1;
}

// +1 left to right, -1 right to left, 0 not yet set (fewer than two cells).
int direction(const Path& path, Machine m) {
    if (path.size() < 2) return 0;
    return reelOf(path[1], m) > reelOf(path[0], m) ? 1 : -1;
}

}  // namespace

// A tap (dragging false) on a cell that cannot extend the line starts a new line there; a drag
// leaves the path alone instead.
Path extendPath(const Path& path, int cell, Machine m, bool dragging) {
    if (!onMachine(cell, m) || (!path.empty() && path.back() == cell)) return path;
    auto at = std::find(path.begin(), path.end(), cell);
    // Tapping a cell of the line cuts the line after it: 0, 3, 6 tapped at 3 becomes 0, 3.
    if (at != path.end()) {
        if (dragging) return path;
        return Path(path.begin(), at + 1);
    }
    if (path.empty()) return dragging ? path : Path{cell};
    int reel = reelOf(cell, m);
    // Moving within the last reel swaps the last cell, provided the new one still touches the cell
    // before it. With 3 rows, path 0, 4 refuses cell 5, since rows 0 and 2 are too far apart.
    if (dragging && reel == reelOf(path.back(), m)) {
        if (path.size() == 1) return Path{cell};
        if (adjacent(path[path.size() - 2], cell, m)) {
            Path p = path;
            p.back() = cell;
            return p;
        }
        return path;
    }
    // Dragging back one reel drops the last cell and tries again. The second call lands in the
    // swap above, so it goes no deeper: 0, 4, 8 dragged to 3 becomes 0, 3. If the swap is refused,
    // the last cell is still gone.
    if (dragging && path.size() >= 2 && reel == reelOf(path[path.size() - 2], m)) {
        Path shorter(path.begin(), path.end() - 1);
        return extendPath(shorter, cell, m, dragging);
    }
    int dir = direction(path, m);
    int step = reel - reelOf(path.back(), m);
    // The second cell may go either way and fixes the direction; later cells must follow it.
    if (adjacent(path.back(), cell, m) && (dir == 0 || step == dir) && static_cast<int>(path.size()) < m.reels) {
        Path p = path;
        p.push_back(cell);
        return p;
    }
    return dragging ? path : Path{cell};
}

Path keyPath(const Path& path, std::string_view key, Machine m) {
    // Without this, rowOf could divide by zero and the clamp below could get an upper bound under
    // its lower one.
    if (m.reels <= 0 || m.rows <= 0) return path;
    if (path.empty()) {
        // The first key press starts on reel 0, where the cell number equals the row. With 3 rows,
        // "on" gives row 1, "up" 0 and "down" 2; the clamp keeps a one-row machine on row 0.
        int row = m.rows / 2;
        if (key == "up") row -= 1;
        else if (key == "down") row += 1;
        else if (key != "on") return path;
        row = std::clamp(row, 0, m.rows - 1);
        return Path{row};
    }
    if (key == "back") return Path(path.begin(), path.end() - 1);
    int last = path.back();
    if (key == "on") {
        // A single cell on the last reel can only head left; any other single cell heads right.
        int dir = reelOf(path.front(), m) == m.reels - 1 ? -1 : 1;
        if (path.size() >= 2) dir = direction(path, m);
        int reel = reelOf(last, m) + dir;
        if (reel < 0 || reel >= m.reels || static_cast<int>(path.size()) >= m.reels) return path;
        Path p = path;
        p.push_back(reel * m.rows + rowOf(last, m));
        return p;
    }
    if (key == "up" || key == "down") {
        int row = rowOf(last, m) + (key == "up" ? -1 : 1);
        if (row < 0 || row >= m.rows) return path;
        int moved = reelOf(last, m) * m.rows + row;
        // The moved cell must still touch the one before it, or the key does nothing.
        if (path.size() >= 2 && !adjacent(path[path.size() - 2], moved, m)) return path;
        Path p = path;
        p.back() = moved;
        return p;
    }
    return path;
}

// Gives one link per gap, so n cells yield n - 1 links. Each turn of the loop first settles the
// state of the link pushed by the cell to its left, then pushes its own. Sorting makes the result
// read left to right whichever way the line was drawn.
std::vector<LineLink> lineLinks(const Run& run, const Path& path) {
    const Tables& t = tables();
    const Mods& m = mods(run);
    Path sorted = path;
    std::sort(sorted.begin(), sorted.end());
    const Grid& g = *run.grid;
    std::vector<LineLink> out;
    // A cell on a blind reel counts as empty, and so does dust unless the ghost mod is on.
    auto present = [&](int cell) {
        if (cell < 0 || cell >= static_cast<int>(g.size())) return false;
        const Cell& c = g[static_cast<std::size_t>(cell)];
        if (contains(run.fight->blind, cell / run.rows)) return false;
        return c && (!t.info(c->def).dust || m.ghost);
    };
    bool bridge = m.bridge;
    // Looked up before the main loop, because a bridging symbol may sit to the right of the blank
    // it bridges.
    for (int c : sorted) {
        if (present(c) && t.info(g[static_cast<std::size_t>(c)]->def).bridge) bridge = true;
    }
    int chainSuit = NO_SUIT;
    bool live = false;  // a chain runs into the next step
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        int c = sorted[i];
        bool here = present(c);
        if (here) {
            const SymbolInfo& info = t.info(g[static_cast<std::size_t>(c)]->def);
            bool wild = info.wild || (info.dust && m.ghost);
            int suit = m.midas && t.moneySuit >= 0 ? t.moneySuit : info.suit;
            if (i > 0) {
                LineLink& link = out.back();
                if (live && (wild || chainSuit == NO_SUIT || m.linked(suit, chainSuit))) link.state = "carries";
                else link.state = live ? "breaks" : "none";
                if (link.state == "breaks") chainSuit = NO_SUIT;
            }
            // While links carry, the chain keeps its first suit, so a third symbol is compared
            // with that suit and not with its neighbour's. Wilds never set the suit; after a break
            // the current symbol starts the next chain.
            if (!wild && (chainSuit == NO_SUIT || (!out.empty() && out.back().state != "carries"))) chainSuit = suit;
            live = true;
        } else if (i > 0) {
            LineLink& link = out.back();
            // A bridged blank leaves live and chainSuit as they are, so the next symbol is still
            // matched against the chain. Otherwise the links on both sides of the blank become
            // "none".
            if (live && bridge) {
                link.state = "carries";
                link.over = true;
                if (chainSuit >= 0) link.suit = t.content->suits[static_cast<std::size_t>(chainSuit)].id;
            } else {
                link.state = "none";
                live = false;
                chainSuit = NO_SUIT;
            }
        }
        if (i + 1 < sorted.size()) {
            LineLink link;
            if (here) {
                for (const auto& w : g[static_cast<std::size_t>(c)]->def->words) {
                    if (w.id == content::SymbolWordId::Boost) link.boost *= w.arg(0, 1);
                }
            }
            out.push_back(link);
        }
    }
    return out;
}

BagOdds bagOdds(const Run& run) {
    const Tables& t = tables();
    BagOdds out;
    std::vector<const SymbolInstance*> pool;
    for (const SymbolInstance& s : *run.bag) {
        // Broken symbols are left out of both the total and the odds.
        if (contains(run.fight->broken, s.uid)) continue;
        pool.push_back(&s);
        if (!t.info(s.def).blankRarity) ++out.live;
    }
    out.total = static_cast<int>(pool.size());
    const Amounts worth = bagWorth(run);
    for (std::size_t suit = 0; suit < t.content->suits.size(); ++suit) {
        if (t.suitStat[suit] < 0) continue;
        int k = 0;
        for (const SymbolInstance* s : pool) {
            const SymbolInfo& info = t.info(s->def);
            if (info.suit == static_cast<int>(suit) || info.wild) ++k;
        }
        int draws = std::min(run.rows, out.total);
        double miss = 1;
        // Chance that none of the reel's rows shows the suit, drawing without putting back. With
        // 10 symbols, 2 of them fitting, and 3 rows: 8/10 * 7/9 * 6/8 = 0.467, so the odds come
        // out as 53. An empty pool makes no draws and gives 0.
        for (int n = 0; n < draws; ++n) miss *= std::max(0, out.total - k - n) / static_cast<double>(out.total - n);
        int stat = t.suitStat[suit];
        int suitWorth = stat == static_cast<int>(content::Stat::Shoot) ? worth.shoot : stat == static_cast<int>(content::Stat::Guard) ? worth.guard : worth.pays;
        out.suits.push_back({t.content->suits[suit].id, roundHalfUp(100 * (1 - miss)), suitWorth});
    }
    return out;
}

}  // namespace rules
