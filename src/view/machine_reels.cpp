/*
 * Turns a run's state into cabinet geometry, symbol columns and reel motions. Cells are numbered
 * reel by reel, reel * rows + row, and the functions that read or return a cell index depend on
 * that order. planSpin lays out each reel's strip and duration from the landed grid, reelTop reads
 * the position from a motion's elapsed time, and hurrySpin rewrites the motions still under way.
 * The code here only resets elapsed, so the caller has to advance it and clear `moving`. No random
 * generator is used: the fillers follow from the spin number and the bag.
 */
#include "src/view/machine_reels.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "decl/css/css.h"
#include "src/rules/tables.h"

namespace view {

namespace {

constexpr float FIT_MARGIN_PX = 10;
constexpr float SCREEN_MARGIN_PX = 4;
constexpr float CHARM_STRIP_PX = 56;
constexpr float MACHINE_TOP_PX = 5;
constexpr double TEASE_BLUR_SHARE = 0.8;
constexpr double HURRY_FIRST_S = 0.12;
constexpr double HURRY_EACH_S = 0.07;
constexpr const char* TEASE_BAIT = "golden-buffalo";

// Tests the cell and its definition first, so empty cells count as no bonus.
bool isBonus(const rules::Cell& c) { return c && c->def && c->def->bonus; }

const css::Easing& reelEasing() {
    // Parsed on first use and kept, since reelEase needs it for every reel position.
    static const css::Easing e = css::easing("cubic-bezier(.2, .05, .28, 1)");
    return e;
}

}  // namespace

CabinetLook CabinetLook::shipped() {
    const css::LookNumbers& l = css::LOOK();
    CabinetLook c;
    c.cellW = static_cast<float>(l.REEL_CELL_W_PX);
    c.cellH = static_cast<float>(l.REEL_CELL_H_PX);
    c.gap = static_cast<float>(l.REEL_GAP_PX);
    c.pad = static_cast<float>(l.CABINET_PAD_PX);
    c.radius = static_cast<float>(l.CABINET_RADIUS_PX);
    c.tab = static_cast<float>(l.HOLD_TAB_PX);
    c.tuck = static_cast<float>(l.MACHINE_TUCK_PX);
    return c;
}

SpinTimings SpinTimings::shipped() {
    const css::LookNumbers& l = css::LOOK();
    // Filled by position, so this order must match SpinTimings' fields; they are all doubles, and
    // a swapped pair would still compile.
    return {l.REEL_KICK_S, l.REEL_KICK, l.REEL_SPIN_S, l.REEL_STAGGER_S, l.REEL_SYMBOLS, l.TEASE_S, l.TEASE_SPEED};
}

gfx::Size cabinetSize(MachineShape s, const CabinetLook& l) {
    // With the default look, three reels come to 3 * 106 + 2 * 4 + 2 * 15 = 356.
    float w = s.reels * l.cellW + (s.reels - 1) * l.gap + 2 * l.pad;
    float h = s.rows * l.cellH + (s.rows - 1) * l.gap + 2 * l.pad + (s.tabs ? l.tab : 0);
    return {w, h};
}

gfx::Point cellCentre(int cell, MachineShape s, const CabinetLook& l) {
    // With three rows, cell 5 is reel 1, row 2, centred at (178, 288) in the default look.
    int reel = cell / s.rows, row = cell % s.rows;
    return {l.pad + reel * (l.cellW + l.gap) + l.cellW / 2, l.pad + row * (l.cellH + l.gap) + l.cellH / 2};
}

std::optional<int> cellAt(gfx::Point p, MachineShape s, const CabinetLook& l) {
    float reachX = l.cellW / 2 + l.gap / 2, reachY = l.cellH / 2 + l.gap / 2;
    // Shifting by half a gap splits each gap between its neighbours: by default x = 122 is still
    // reel 0 and x = 124 is reel 1. Floor, unlike a plain cast, sends a point just left of the
    // first slot to -1, where the range check rejects it.
    int reel = static_cast<int>(std::floor((p.x - l.pad + l.gap / 2) / (l.cellW + l.gap)));
    int row = static_cast<int>(std::floor((p.y - l.pad + l.gap / 2) / (l.cellH + l.gap)));
    if (reel < 0 || reel >= s.reels || row < 0 || row >= s.rows) return std::nullopt;
    int cell = reel * s.rows + row;
    gfx::Point c = cellCentre(cell, s, l);
    if (std::abs(p.x - c.x) > reachX || std::abs(p.y - c.y) > reachY) return std::nullopt;
    return cell;
}

CabinetFit fitCabinet(gfx::Size cabinet, gfx::Rect box, float screenWidth, float tuckPx) {
    float centre = box.x + box.w / 2;
    // Symmetric about the box's centre and inside the screen.
    float half = std::min({box.w / 2, centre - SCREEN_MARGIN_PX / 2, screenWidth - SCREEN_MARGIN_PX / 2 - centre});
    // On a 400 px screen with a box of the same width, half is 198 and the width 396.
    float width = std::min(2 * half, screenWidth - SCREEN_MARGIN_PX);
    float k = std::min(width / (cabinet.width + FIT_MARGIN_PX), box.h / (cabinet.height + CHARM_STRIP_PX + FIT_MARGIN_PX));
    // Keeps the scale positive when the box is empty or its centre lies off the screen.
    k = std::max(k, 0.05f);
    // The offset scales with the cabinet. With a tuck of 10 the top edge sits 5 k above the box's
    // top.
    return {k, {centre - cabinet.width * k / 2, box.y + (MACHINE_TOP_PX - tuckPx) * k}};
}

StripEntry shownAt(const rules::Cell& c) {
    if (!c || !c->def || c->def->dust) return {};
    return c->def->id;
}

std::vector<std::vector<StripEntry>> restingArrangement(const rules::Run& run) {
    std::vector<std::vector<StripEntry>> out(static_cast<std::size_t>(run.reels), std::vector<StripEntry>(static_cast<std::size_t>(run.rows)));
    const rules::Bag* bag = run.bag.get();
    // Without symbols the result keeps its full shape, all blank, so callers can still index it by
    // reel and row.
    if (!bag || bag->empty()) return out;
    int n = static_cast<int>(bag->size());
    for (int r = 0; r < run.reels; ++r) {
        for (int i = 0; i < run.rows; ++i) {
            // For a bag of 10, reel 2, row 1 shows symbol (10 + 3 + 2) % 10 = 5.
            const rules::SymbolInstance& s = (*bag)[static_cast<std::size_t>((5 * r + 3 * i + r * i) % n)];
            out[static_cast<std::size_t>(r)][static_cast<std::size_t>(i)] = shownAt(s);
        }
    }
    return out;
}

std::vector<std::vector<StripEntry>> landedColumns(const rules::Run& run) {
    std::vector<std::vector<StripEntry>> out(static_cast<std::size_t>(run.reels), std::vector<StripEntry>(static_cast<std::size_t>(run.rows)));
    if (!run.grid) return out;
    for (int r = 0; r < run.reels; ++r) {
        for (int i = 0; i < run.rows; ++i) {
            std::size_t cell = static_cast<std::size_t>(r * run.rows + i);
            // A grid shorter than the machine leaves the remaining cells blank.
            if (cell < run.grid->size()) out[static_cast<std::size_t>(r)][static_cast<std::size_t>(i)] = shownAt((*run.grid)[cell]);
        }
    }
    return out;
}

std::vector<int> prescribedLine(const rules::Run& run) {
    if (!run.practice || run.phase != rules::Phase::Line) return {};
    for (const content::SpinDef& s : rules::tables().content->spins) {
        if (s.n != run.spins || s.line.empty()) continue;
        // A matching spin with the wrong shape ends the search; later entries are not tried.
        if (static_cast<int>(s.line.size()) != run.reels || static_cast<int>(s.rows.size()) != run.rows) return {};
        std::vector<int> out;
        for (int r = 0; r < run.reels; ++r) {
            int row = s.line[static_cast<std::size_t>(r)] - 1;
            if (row < 0 || row >= run.rows) return {};
            out.push_back(r * run.rows + row);
        }
        return out;
    }
    return {};
}

std::vector<std::vector<StripEntry>> kindColumns(const rules::Grid& kinds, int reels, int rows) {
    // Negative counts become 0 first, since casting them to size_t would ask for an enormous
    // vector.
    std::vector<std::vector<StripEntry>> out(static_cast<std::size_t>(std::max(0, reels)), std::vector<StripEntry>(static_cast<std::size_t>(std::max(0, rows))));
    for (int r = 0; r < reels; ++r) {
        for (int i = 0; i < rows; ++i) {
            std::size_t cell = static_cast<std::size_t>(r * rows + i);
            if (cell >= kinds.size() || !kinds[cell]) continue;
            const std::string id(kinds[cell]->kind());
            const content::SymbolDef* def = nullptr;
            for (const content::SymbolDef& d : rules::tables().content->symbols) {
                if (d.id == id) def = &d;
            }
            if (def && !def->dust) out[static_cast<std::size_t>(r)][static_cast<std::size_t>(i)] = id;
        }
    }
    return out;
}

std::vector<ReelMotion> planSpin(const rules::Run& run, const std::vector<std::vector<StripEntry>>& shownBefore,
                                 const SpinTimings& t) {
    const rules::Grid empty;
    const rules::Grid& grid = run.grid ? *run.grid : empty;
    auto cell = [&](int reel, int row) -> const rules::Cell& {
        // A lasting empty cell, so the lambda can return a reference even for positions outside
        // the grid.
        static const rules::Cell none;
        std::size_t i = static_cast<std::size_t>(reel * run.rows + row);
        return i < grid.size() ? grid[i] : none;
    };
    // The fillers walk the bag in a fixed order; a bag with nothing in it shows every symbol.
    std::vector<StripEntry> pool;
    if (run.bag && !run.bag->empty()) {
        for (const rules::SymbolInstance& s : *run.bag) pool.push_back(shownAt(s));
    } else {
        for (const content::SymbolDef& d : rules::tables().content->symbols) pool.push_back(d.dust ? "" : d.id);
    }
    int k = 0;
    auto filler = [&] {
        if (pool.empty()) return StripEntry{};
        // For spin 2 and a pool of 10 the fillers are entries 2, 9, 6 and so on. k runs on across
        // the reels, so neighbouring strips do not start alike. The sum is done in long long to
        // leave room for the products.
        std::size_t at = static_cast<std::size_t>((run.spins * 31LL + k * 7LL) % static_cast<long long>(pool.size()));
        ++k;
        return pool[at];
    };

    int trigger = rules::tables().trigger;
    std::vector<ReelMotion> reels(static_cast<std::size_t>(run.reels));
    double teaseSoFar = 0;
    int bonusLeft = 0;
    for (int r = 0; r < run.reels; ++r) {
        ReelMotion& m = reels[static_cast<std::size_t>(r)];
        std::vector<StripEntry> landed(static_cast<std::size_t>(run.rows));
        for (int i = 0; i < run.rows; ++i) {
            landed[static_cast<std::size_t>(i)] = shownAt(cell(r, i));
            if (isBonus(cell(r, i))) m.bonusLanded = true;
        }
        bool held = std::find(run.held.begin(), run.held.end(), r) != run.held.end();
        if (held) {
            // A held reel needs only the spare and its landed symbols; from, to and duration keep
            // their defaults, so reelTop gives 1 at once.
            m.strip.push_back(filler());
            m.strip.insert(m.strip.end(), landed.begin(), landed.end());
        } else {
            m.moving = true;
            // True when the reels to the left, held ones included, are exactly one bonus symbol
            // short of the trigger. Once the trigger is reached, later reels stop teasing.
            m.teasing = bonusLeft == trigger - 1;
            // The delay accumulates, so the reels after a teasing one also stop later and the
            // left-to-right order holds.
            if (m.teasing) teaseSoFar += t.teaseS;
            m.duration = t.kickS + t.spinS + r * t.staggerS + teaseSoFar;
            double speed = m.teasing ? t.teaseSpeed * TEASE_BLUR_SHARE : 1;
            // Symbols per second times the time after the kick. By default reel 0 passes 17.5 *
            // 0.8 = 14, and a teasing reel 2 with no earlier tease passes 57 + 2 = 59.
            m.passing = static_cast<int>(std::lround(t.symbols / t.spinS * (m.duration - t.kickS) * speed)) + r;
            // The strip runs spare, landed symbols, fillers, then what was shown before. The
            // position falls from the far end to 1, so the old symbols must come last for the spin
            // to start without a jump.
            m.strip.push_back(filler());
            m.strip.insert(m.strip.end(), landed.begin(), landed.end());
            for (int f = 0; f < std::max(0, m.passing - run.rows); ++f) m.strip.push_back(filler());
            const std::vector<StripEntry>* before = static_cast<std::size_t>(r) < shownBefore.size() ? &shownBefore[static_cast<std::size_t>(r)] : nullptr;
            for (int i = 0; i < run.rows; ++i) {
                m.strip.push_back(before && static_cast<std::size_t>(i) < before->size() ? (*before)[static_cast<std::size_t>(i)] : filler());
            }
            // So near: a teasing reel that lands no buffalo has one slide past just out of reach.
            if (m.teasing && !m.bonusLanded) m.strip[0] = TEASE_BAIT;
            // Index of the first old symbol. With three rows and 14 passing, the strip has 1 + 3 +
            // 11 + 3 = 18 entries and starts at 15. The max covers a spin so short that no fillers
            // were added.
            m.from = std::max(m.passing, run.rows) + 1;
        }
        m.to = 1;
        m.elapsed = 0;
        // Counted after this reel's own tease is settled, because a reel may only react to those
        // before it. Each bonus cell counts, even several on one reel.
        for (int i = 0; i < run.rows; ++i) {
            if (isBonus(cell(r, i))) ++bonusLeft;
        }
    }
    return reels;
}

double reelEase(double e) { return reelEasing()(std::clamp(e, 0.0, 1.0)); }

double teaseEase(double e) {
    e = std::clamp(e, 0.0, 1.0);
    // Both branches meet at 0.86, so the position does not jump where the crawl begins.
    if (e < 0.74) return 0.86 * e / 0.74;
    double r = (e - 0.74) / 0.26;
    // The sine carries the value slightly past 1 before it settles. At r = 0.8 it is about 1.009,
    // which over 59 symbols is half a symbol too far, enough to show part of strip entry 0, where
    // planSpin puts the bait.
    return 0.86 + 0.14 * (1 - std::pow(1 - r, 3) + 0.12 * std::sin(M_PI * r));
}

double reelTop(const ReelMotion& m, const SpinTimings& t) {
    if (!m.moving && m.elapsed >= m.duration) return m.to;
    double time = std::clamp(m.elapsed, 0.0, m.duration);
    double kick = m.kicks ? t.kickS : 0;
    // The half sine returns to zero at the end of the kick, so the approach starts exactly at
    // `from`. With no kick this branch is not reached and nothing divides by zero.
    if (time < kick) return m.from + t.kick * std::sin(M_PI * time / kick);
    double span = m.duration - kick;
    double e = span > 0 ? (time - kick) / span : 1;
    // Hurried is tested first, so a teasing reel that gets hurried drops its slow crawl. The cubic
    // covers 0.875 of the way in half the time.
    double eased = m.hurried ? 1 - std::pow(1 - e, 3) : m.teasing ? teaseEase(e) : reelEase(e);
    return m.from + (m.to - m.from) * eased;
}

double spinLeft(const std::vector<ReelMotion>& reels) {
    double left = 0;
    for (const ReelMotion& m : reels) {
        // A reel past its duration but still marked as moving adds nothing, as left starts at 0.
        if (m.moving) left = std::max(left, m.duration - m.elapsed);
    }
    return left;
}

double hurrySpin(std::vector<ReelMotion>& reels, const SpinTimings& t) {
    double before = spinLeft(reels);
    int k = 0;
    for (ReelMotion& m : reels) {
        if (!m.moving || m.elapsed >= m.duration) continue;
        // Must come first: reelTop depends on the elapsed, duration, kicks and hurried values
        // overwritten below, and reading it later would make the reel jump.
        m.from = reelTop(m, t);
        m.elapsed = 0;
        // k advances only for reels restarted here, so the first still turning takes 0.12 s, the
        // next 0.19 s and then 0.26 s, whichever reels they are.
        m.duration = HURRY_FIRST_S + HURRY_EACH_S * k++;
        m.kicks = false;
        m.hurried = true;
    }
    // Three default reels tapped at 0.5 s have 0.78 s left and then 0.26 s, saving 0.52 s. A very
    // late tap can lengthen the spin, and that counts as 0 saved.
    return std::max(0.0, before - spinLeft(reels));
}

}  // namespace view
