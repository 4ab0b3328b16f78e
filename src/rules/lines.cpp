// Which lines may be fired: one cell per reel, each step to the same row or the next one up or down.
#include <array>
#include <mutex>

#include "src/rules/work.h"

namespace rules {

namespace {

constexpr int MAX_SIDE = 8;

void extend(Path& path, int reels, int rows, std::vector<Path>& out) {
    int reel = static_cast<int>(path.size());
    if (reel == reels) {
        out.push_back(path);
        return;
    }
    int row = path.back() % rows;
    for (int r : {row - 1, row, row + 1}) {
        if (r < 0 || r >= rows) continue;
        path.push_back(reel * rows + r);
        extend(path, reels, rows, out);
        path.pop_back();
    }
}

}  // namespace

const std::vector<Path>& allPaths(int reels, int rows) {
    constexpr std::size_t SIDES = MAX_SIDE + 1;
    // A machine's paths are laid once, on first need; the once-flags let tools ride runs side by side.
    static std::array<std::vector<Path>, SIDES * SIDES> table;
    static std::array<std::once_flag, SIDES * SIDES> laid;
    static const std::vector<Path> none;
    if (reels < 1 || rows < 1 || reels > MAX_SIDE || rows > MAX_SIDE) return none;
    const std::size_t at = static_cast<std::size_t>(reels) * SIDES + static_cast<std::size_t>(rows);
    std::call_once(laid[at], [&] {
        Path p;
        for (int r = 0; r < rows; ++r) {
            p = {r};
            extend(p, reels, rows, table[at]);
        }
    });
    return table[at];
}

bool pathShapeLegal(const Path& path, int reels, int rows) {
    if (rows <= 0 || reels > MAX_SIDE || static_cast<int>(path.size()) != reels) return false;
    // A path built by the player or the enumeration comes in reel order; any other order is sorted.
    std::array<int, MAX_SIDE> sorted;
    const int* p = path.data();
    if (!std::is_sorted(path.begin(), path.end())) {
        std::copy(path.begin(), path.end(), sorted.begin());
        std::sort(sorted.begin(), sorted.begin() + reels);
        p = sorted.data();
    }
    // Each cell on its own reel, read without dividing: reel i holds cells i x rows up to the next reel's.
    int before = 0;
    for (int i = 0, top = 0; i < reels; ++i, top += rows) {
        if (p[i] < top || p[i] - top >= rows) return false;
        const int row = p[i] - top;
        if (i > 0 && (row - before < -1 || row - before > 1)) return false;
        before = row;
    }
    return true;
}

// The practice script's spin for the spin just taken, if any.
const content::SpinDef* scriptedSpin(const Run& run) { return scriptedSpin(run, run.spins); }

const content::SpinDef* scriptedSpin(const Run& run, int n) {
    if (!run.practice) return nullptr;
    for (const auto& s : tables().content->spins) {
        if (s.n == n) return &s;
    }
    return nullptr;
}

bool lineLegal(const Run& run, const Path& path) { return pathShapeLegal(path, run.reels, run.rows) && linePassesKisses(run, path); }

bool linePassesKisses(const Run& run, const Path& path) { return linePassesKisses(run, path, mods(run)); }

bool linePassesKisses(const Run& run, const Path& path, const Mods& m) {
    for (int kiss : run.fight->hearts) {
        if (!contains(path, kiss)) return false;
    }
    if (const content::SpinDef* s = scriptedSpin(run)) {
        for (std::size_t reel = 0; reel < s->line.size(); ++reel) {
            int cell = static_cast<int>(reel) * run.rows + s->line[reel] - 1;
            if (!contains(path, cell)) return false;
        }
    }
    if (m.straight) {
        int row = path.front() % run.rows;
        for (int c : path) {
            if (c % run.rows != row) return false;
        }
    }
    return true;
}

std::vector<Path> legalLines(const Run& run) {
    std::vector<Path> out;
    for (const Path& p : allPaths(run.reels, run.rows)) {
        if (lineLegal(run, p)) out.push_back(p);
    }
    return out;
}

}  // namespace rules
