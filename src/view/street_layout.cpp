/*
 * Turns a run's fork counts into a column of blocks, then works out from that column where things
 * stand, the route ridden and the scattered sketches. streetLayout comes first: the blocks, the
 * start line and the scene pointer it fills in are what the point methods, streetRoute and
 * streetSketches read. Most positions run down from the column's top in px, while home and reach
 * count up from its bottom. streetRoute needs a run with the same forks as the layout, since the
 * two share fork numbers.
 */
#include "src/view/street_layout.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "src/rules/trail.h"

namespace view {

namespace {

// The street's figures when the scene document leaves one out.
double fallback(std::string_view name) {
    static const std::pair<std::string_view, double> SIZES[] = {
        {"width", 390},        {"sky-height", 280},   {"end-height", 40}, {"start-height", 260},
        {"foot-height", 60},   {"full-height", 330},  {"short-height", 210}, {"lone-height", 180},
        {"ground-y", 40},      {"short-crop", 80},    {"plaza-x", 195},   {"plaza-y", -15},
        {"start-plaza-y", 54}, {"lot-x", 30},         {"lot-right", 240}, {"lot-y", 90},
        {"lot-size", 120},     {"door-y", 210},       {"fork-y", 228},    {"road-half", 32},
        {"reach-pad", 284},
    };
    for (const auto& [n, v] : SIZES)
        if (n == name) return v;
    // A name with no row gives 0 without any error, so a size the code reads needs a row above or
    // an entry in the scene.
    return 0;
}

}  // namespace

// Looks the scene up again on every call, one name at a time, so a scene may override just some
// sizes. The scene is a raw pointer: its owner must outlive the layout.
double StreetLayout::size(const char* name) const {
    if (scene) {
        auto it = scene->sizes.find(name);
        if (it != scene->sizes.end()) return it->second;
    }
    return fallback(name);
}

// With the fallback sizes, forks {1, 0, 2} give heights 330, 180, 210 and 330, 1050 in all. The
// start section's top is then 280 + 40 + 1050 = 1370 and the whole column 1370 + 260 + 60 = 1690.
StreetLayout streetLayout(const content::Content& content, const std::vector<int>& forks) {
    StreetLayout out;
    out.scene = content.scenes.find("map");
    out.width = out.size("width");
    for (std::size_t i = 0; i < forks.size(); ++i) out.key += (i ? "." : "") + std::to_string(forks[i]);

    // Blocks from the start upwards: the gap's forks, the last of them under the next outlaw's plaza.
    int fork = 0;
    for (std::size_t g = 0; g < forks.size(); ++g) {
        // Outlaw 0 stands in the start section, so the gap at index g leads to outlaw g + 1.
        int outlaw = static_cast<int>(g) + 1;
        // A gap without forks still needs ground for its plaza. The fork counter stays put, so in
        // {1, 0, 2} the forks are 0, then 1 and 2 after the lone block.
        if (forks[g] <= 0) {
            out.blocks.push_back({-1, outlaw, BlockKind::Lone, 0, out.size("lone-height")});
            continue;
        }
        for (int f = 0; f < forks[g]; ++f, ++fork) {
            bool last = f == forks[g] - 1;
            out.blocks.push_back({fork, last ? outlaw : -1, last ? BlockKind::Full : BlockKind::Short, 0,
                                  out.size(last ? "full-height" : "short-height")});
        }
    }
    // Blocks stack upwards but y grows downwards, so the sum of all heights must be known before
    // the first block can be placed.
    double total = 0;
    for (const StreetBlock& b : out.blocks) total += b.height;
    double top = out.size("sky-height") + out.size("end-height");
    out.start = top + total;
    out.height = out.start + out.size("start-height") + out.size("foot-height");
    double below = 0;  // heights of the blocks under this one
    double foot = out.size("foot-height"), startH = out.size("start-height"), pad = out.size("reach-pad");
    for (StreetBlock& b : out.blocks) {
        // In the {1, 0, 2} street the short third block has 330 + 180 = 510 below it: its top is
        // 1370 - 510 - 210 = 650, its ground 650 - 80 = 570 and its home 60 + 510 = 570.
        b.top = out.start - below - b.height;
        b.ground = b.kind == BlockKind::Short ? b.top - out.size("short-crop") : b.top + out.size("ground-y");
        b.home = foot + below;
        b.reach = foot + startH + below + b.height + pad;
        // Added last, because the lines above need the height below this block without its own.
        below += b.height;
    }
    return out;
}

// The pointer goes into the blocks vector and is good only while that is unchanged. A negative
// fork finds nothing, so -1 cannot match a lone block.
const StreetBlock* StreetLayout::blockOfFork(int fork) const {
    for (const StreetBlock& b : blocks)
        if (b.fork == fork && fork >= 0) return &b;
    return nullptr;
}

const StreetBlock* StreetLayout::blockOfOutlaw(int outlaw) const {
    for (const StreetBlock& b : blocks)
        if (b.outlaw == outlaw && outlaw >= 0) return &b;
    return nullptr;
}

// Outlaw 0 has no block, so it takes the start section's plaza, as does an outlaw this street
// doesn't hold.
StreetPoint StreetLayout::plaza(int outlaw) const {
    if (const StreetBlock* b = blockOfOutlaw(outlaw)) return {size("plaza-x"), b->ground + size("plaza-y")};
    return {size("plaza-x"), start + size("start-plaza-y")};
}

// The lot's left edge plus half its size gives the door's x: 30 + 60 = 90 on the left, 240 + 60 =
// 300 on the right. A fork without a block is measured from the start line.
StreetPoint StreetLayout::door(int fork, int lot) const {
    const StreetBlock* b = blockOfFork(fork);
    double ground = b ? b->ground : start;
    double x = size(lot ? "lot-right" : "lot-x") + size("lot-size") / 2;
    return {x, ground + size("door-y")};
}

StreetPoint StreetLayout::lot(int fork, int lot) const {
    const StreetBlock* b = blockOfFork(fork);
    double ground = b ? b->ground : start;
    return {size(lot ? "lot-right" : "lot-x"), ground + size("lot-y")};
}

StreetPoint StreetLayout::waiting(int fork) const {
    const StreetBlock* b = blockOfFork(fork);
    return {size("plaza-x"), (b ? b->ground : start) + size("fork-y")};
}

StreetPoint StreetLayout::gate() const { return {size("plaza-x"), start + 207}; }

StreetPoint StreetLayout::label(int fork, int lot) const {
    StreetPoint d = door(fork, lot);
    return {d.x, d.y + 50};
}

std::vector<int> StreetLayout::plazaOutlaws() const {
    std::vector<int> out = {0};
    for (const StreetBlock& b : blocks)
        if (b.outlaw >= 0) out.push_back(b.outlaw);
    return out;
}

double outlawScale(const content::Content& content, int outlaw) {
    if (outlaw < 0 || outlaw >= static_cast<int>(content.outlaws.size())) return 1;
    return content.outlawAt(outlaw).id == "devil" ? 1.15 : 1;
}
// At scale 1 this is 51.75; streetSketches keeps its drawings outside it.
double clearingRadius(double scale) { return 45 * 1.15 * scale; }
double plateReach(double scale) { return 75 * scale; }

namespace {

// The place picked on the map, when it is one of the current fork's: its lot.
std::optional<int> pickedLot(const rules::Run& run, int fork, const std::optional<std::string>& pick) {
    // The fork must be checked before it is used as an index into the trail.
    if (!pick || fork < 0 || !run.trail || fork >= static_cast<int>(run.trail->size())) return std::nullopt;
    // The closing colon is part of the match, so fork 1 does not accept a pick for fork 12.
    std::string prefix = fmt::format("place:{}:", fork);
    if (pick->rfind(prefix, 0) != 0) return std::nullopt;
    std::string id = pick->substr(prefix.size());
    const auto& places = (*run.trail)[static_cast<std::size_t>(fork)];
    for (std::size_t i = 0; i < places.size() && i < 2; ++i)
        if (places[i] == id) return static_cast<int>(i);
    return std::nullopt;
}

std::string chosenAt(const rules::Run& run, int fork) {
    return fork >= 0 && fork < static_cast<int>(run.route.size()) ? run.route[static_cast<std::size_t>(fork)] : std::string();
}

// An id that is not among the fork's first two places counts as lot 0. The fork is not checked for
// being negative, so the caller must do that.
int lotOf(const rules::Run& run, int fork, const std::string& id) {
    if (!run.trail || fork >= static_cast<int>(run.trail->size())) return 0;
    const auto& places = (*run.trail)[static_cast<std::size_t>(fork)];
    for (std::size_t i = 0; i < places.size() && i < 2; ++i)
        if (places[i] == id) return static_cast<int>(i);
    return 0;
}

}  // namespace

StreetRoute streetRoute(const content::Content& content, const rules::Run& run, const StreetLayout& street,
                        const std::optional<std::string>& pick) {
    StreetRoute r;
    r.history.push_back(street.gate());
    if (run.beaten > 0) r.history.push_back(street.plaza(0));
    // Blocks run from the start upwards, and a block's door comes before its plaza, so the points
    // fall in riding order.
    for (const StreetBlock& b : street.blocks) {
        if (b.fork >= 0) {
            std::string chosen = chosenAt(run, b.fork);
            if (!chosen.empty()) r.history.push_back(street.door(b.fork, lotOf(run, b.fork, chosen)));
        }
        if (b.outlaw >= 0 && b.outlaw < run.beaten) r.history.push_back(street.plaza(b.outlaw));
    }
    for (int k : street.plazaOutlaws()) {
        double s = outlawScale(content, k);
        r.holes.push_back({street.plaza(k), (k < run.beaten ? 39 : 46) * s});
    }

    // A run at a place is still on the map for the route.
    bool ready = false;
    if (run.phase == rules::Phase::Map) ready = rules::gapDone(run);
    if (run.phase == rules::Phase::Place) {
        // The phase is changed on a copy; the caller's run stays as it was.
        rules::Run onMap = run;
        onMap.phase = rules::Phase::Map;
        ready = rules::gapDone(onMap);
    }
    int fork = rules::currentFork(run);
    bool choosing = !rules::forkPlaces(run).empty();
    if (!ready && choosing && run.trail && fork < static_cast<int>(run.trail->size())) {
        int lots = std::min<int>(2, static_cast<int>((*run.trail)[static_cast<std::size_t>(fork)].size()));
        if (lots > 0) r.choices.push_back(street.label(fork, 0));
        // The last stop goes between the two labels, so one line joins the left place, the rider's
        // last stop and the right place.
        r.choices.push_back(r.history.back());
        for (int lot = 1; lot < lots; ++lot) r.choices.push_back(street.label(fork, lot));
    }

    // Tested before the fork, so a finished gap leads to the outlaw whatever the current fork is.
    // The index is held at the last outlaw once all are beaten.
    if (ready) {
        int next = std::min(run.beaten, static_cast<int>(content.outlaws.size()) - 1);
        StreetPoint p = street.plaza(next);
        r.marker = {p.x, p.y + 77 * outlawScale(content, next)};
        r.destination = true;
    } else if (fork < 0) {
        r.marker = street.gate();
    } else if (std::optional<int> lot = choosing ? pickedLot(run, fork, pick) : std::nullopt) {
        r.marker = street.label(fork, *lot);
        r.destination = true;
    } else {
        r.marker = street.waiting(fork);
    }
    if (r.destination) r.active = {r.history.back(), r.marker};
    return r;
}

void SurveyDraws::skip(std::uint64_t steps) {
    // x -> a x + c composed with itself: (a, c) -> (a a, a c + c).
    std::uint32_t a = 1664525u, c = 1013904223u, accA = 1, accC = 0;
    // Each set bit adds the current jump to the total, and each round doubles the jump, so 7 steps
    // take three rounds. Unsigned wrapping matches that of next().
    while (steps) {
        if (steps & 1) {
            accA = a * accA;
            accC = a * accC + c;
        }
        // c must be doubled before a is squared, as it needs the old a.
        c = a * c + c;
        a = a * a;
        steps >>= 1;
    }
    state_ = accA * state_ + accC;
}

namespace {

struct Box {
    double x0, y0, x1, y1;
    // Strict comparisons: boxes that merely share an edge do not touch.
    bool touches(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
    Box grown(double side, double vertical) const { return {x0 - side, y0 - vertical, x1 + side, y1 + vertical}; }
};

}  // namespace

std::vector<Sketch> streetSketches(const content::Content& content, const StreetLayout& street) {
    std::vector<Box> obstacles = {{151, 0, 239, street.height}};
    for (const StreetBlock& b : street.blocks) {
        if (b.fork < 0) continue;
        for (int lot = 0; lot < 2; ++lot) {
            StreetPoint l = street.lot(b.fork, lot);
            obstacles.push_back({l.x - 10, b.ground + 70, l.x - 10 + 140, b.ground + 70 + 198});
        }
    }
    for (int k : street.plazaOutlaws()) {
        StreetPoint p = street.plaza(k);
        double radius = clearingRadius(outlawScale(content, k));
        obstacles.push_back({p.x - radius - 6, p.y - radius - 18, p.x + radius + 6, p.y + 82});
    }
    std::vector<Sketch> out;
    std::vector<Box> placed;
    SurveyDraws draw(189024);
    int wanted = static_cast<int>(std::ceil(street.height / 160));
    // The limit of 40 tries per wanted sketch ends the loop on a crowded street, which then gets
    // fewer. A height of 1690 wants 11 sketches and allows 440 tries.
    for (int tries = 0; tries < wanted * 40 && static_cast<int>(out.size()) < wanted; ++tries) {
        // A rejected try still uses up these three draws, and an accepted one takes a fourth for
        // its variant. Adding or reordering draws moves the sketches that follow.
        double scale = 0.65 + draw.next() * 0.45;
        double x = 16 + draw.next() * 358;
        double y = 355 + draw.next() * (street.start - 200);
        Box box{x - 17 * scale, y - 35 * scale, x + 17 * scale, y + 4 * scale};
        if (box.x0 < 3 || box.x1 > street.width - 3 || box.y0 < 3 || box.y1 > street.height - 3) continue;
        if (std::any_of(obstacles.begin(), obstacles.end(), [&](const Box& o) { return box.touches(o); })) continue;
        // Growing just the new box keeps two sketches at least 9 px apart sideways or 12 px apart
        // vertically.
        Box wide = box.grown(9, 12);
        if (std::any_of(placed.begin(), placed.end(), [&](const Box& o) { return wide.touches(o); })) continue;
        // Counts accepted sketches, not tries, so the five kinds follow in turn without gaps.
        auto kind = static_cast<SketchKind>(out.size() % 5);
        int variant = std::min(2, static_cast<int>(draw.next() * 3));
        out.push_back({kind, x, y, scale, variant});
        placed.push_back(box);
    }
    return out;
}

}  // namespace view
