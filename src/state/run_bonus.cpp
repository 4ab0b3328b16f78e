// The stored forms of the bonus rounds' boards: every field of a board by its own name, so a run saved
// in the middle of a round picks up exactly where it stood. Reading checks each field's type and range
// against the run's machine; whether a board adds up is the bonus rules' own check, made with the
// run's others once it is read.
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <string_view>

#include "src/rules/rules.h"
#include "src/state/read.h"
#include "src/state/run_parts.h"

namespace state {

using namespace rules;
using read::Object;
using read::reject;
using Json = nlohmann::json;

namespace {

// Far past what any round reaches, and far inside an int: a blast adds up a dozen lines and a hunt a
// pick a reel when their boards are checked.
constexpr std::int64_t AMOUNT_MAX = 100'000'000;
// Also the top of each golden value of a hunt. The lower end is left to the reader of each field.
constexpr std::int64_t MULTIPLIER_MAX = 10'000;

// This list and those below are checked on reading only; writing puts out whatever the board
// holds. A word the rules gain must be added here too, or a run saved with it is refused on
// loading.
constexpr std::array<std::string_view, 4> STAMPEDE_COINS{"nugget", "shield", "minor", "major"};
constexpr std::array<std::string_view, 4> HUNT_CARDS{"shoot", "guard", "pays", "spooked"};  // null: golden
constexpr std::array<std::string_view, 5> WEDGES{"cowboy", "desert", "gold", "wild", "sin"};
constexpr std::array<std::string_view, 6> BUCKETS{"attack", "guard", "coins", "multiplier", "reducer", "empty"};
// A column of the machine is called "reel" here, though the board's own field for the chosen one
// is `column`.
constexpr std::array<std::string_view, 2> BLAST_LINES{"row", "reel"};

// An absent value is written as null, and Object::find gives null and a missing field alike as
// nothing, so it comes back absent.
template <class T>
Json optionalJson(const std::optional<T>& v) {
    return v ? Json(*v) : Json(nullptr);
}

// ---- Reading by type ----

Amounts amounts(const Object& parent, const char* field) {
    // The parent's name goes in front, so a refusal reads "huntRound.totals.shoot: missing". All
    // three parts must be there, and each may be negative.
    Object o(parent.need(field), parent.name(field));
    return {o.integer("shoot", std::nullopt, -AMOUNT_MAX, AMOUNT_MAX), o.integer("guard", std::nullopt, -AMOUNT_MAX, AMOUNT_MAX),
            o.integer("pays", std::nullopt, -AMOUNT_MAX, AMOUNT_MAX)};
}

// Unlike the parts of amounts(), a single amount may not be below zero.
int amount(const Object& o, const char* field) { return o.integer(field, std::nullopt, 0, AMOUNT_MAX); }

// At least 1 unless the caller says otherwise; the buffalo's `extra`, the hunt's `x0` and the
// duel's `x` may be 0.
int multiplier(const Object& o, const char* field, int lo = 1) { return o.integer(field, std::nullopt, lo, MULTIPLIER_MAX); }

// A count the round keeps of the machine's reels (spins, shots, draws, waves).
int perReel(const Object& o, const char* field, const Run& run) { return o.integer(field, std::nullopt, 0, run.reels); }

// For values that may have a fraction; both ends of the range are allowed.
double number(const Object& o, const char* field, double lo, double hi) {
    const Json& v = o.need(field);
    if (!v.is_number()) reject(o.name(field) + ": not a number");
    double d = v.get<double>();
    // NaN would pass both comparisons, as each is false for it, so finiteness is tested on its
    // own.
    if (!std::isfinite(d) || d < lo || d > hi) reject(o.name(field) + ": out of range");
    return d;
}

// Matches exactly, case included. `what` ends the message, as in "stampedeRound.locked[0].coin:
// not a coin". The last line needs no return after it, since reject always throws.
std::string word(const Json& v, const std::string& name, std::span<const std::string_view> words, const char* what) {
    if (!v.is_string()) reject(name + ": not a string");
    std::string w = v.get<std::string>();
    for (std::string_view known : words) {
        if (w == known) return w;
    }
    reject(name + ": not " + what);
}

std::string word(const Object& o, const char* field, std::span<const std::string_view> words, const char* what) {
    return word(o.need(field), o.name(field), words, what);
}

// ---- The blast's lines ----

Json actsJson(const std::vector<BlastAct>& acts) {
    // Started as an array so that a line without acts is stored as [] and not as null, which
    // readActs would refuse as missing.
    Json out = Json::array();
    for (const BlastAct& a : acts) out.push_back({{"slot", a.slot}, {"uid", a.uid}, {"kind", a.kind}, {"amounts", amountsJson(a.amounts)}});
    return out;
}

// The list must be present, though it may be empty. Slot and uid are only held to be zero or more;
// neither is compared with the machine here.
std::vector<BlastAct> readActs(const Object& o, const char* field) {
    std::vector<BlastAct> acts;
    o.list(field, [&](const Json& e, const std::string& n) {
        Object a(e, n);
        acts.push_back({a.integer("slot"), a.integer("uid"), a.text("kind"), amounts(a, "amounts")});
    }, true);
    return acts;
}

}  // namespace

// ---- Writing ----

Json boardJson(const StampedeRound& b) {
    // An array from the start, so a round with no coin locked still writes the list its reader
    // requires.
    Json locked = Json::array();
    for (const StampedeCoin& c : b.locked) {
        locked.push_back({{"slot", c.slot}, {"coin", c.coin}, {"damage", c.damage}, {"guard", c.guard}, {"pays", c.pays}});
    }
    return {{"remaining", b.remaining}, {"damage", b.damage}, {"guard", b.guard}, {"coins", b.coins},
            {"first", b.first},         {"locked", locked},   {"x", b.x},         {"banked", b.banked}};
}

// As in every boardJson, the keys are the names the matching reader asks for; renaming one here
// alone makes saved runs unreadable.
Json boardJson(const BuffaloRound& b) { return {{"step", b.step}, {"totals", amountsJson(b.totals)}, {"extra", b.extra}}; }

Json boardJson(const HuntRound& b) {
    Json deck = Json::array();
    // A golden card has no word and goes out as null, keeping its place, so the cards after it
    // keep their positions in the deck.
    for (const auto& card : b.deck) deck.push_back(optionalJson(card));
    return {{"deck", deck},   {"golden", b.golden},           {"picked", b.picked},           {"shots", b.shots},
            {"x0", b.x0},     {"values", amountsJson(b.values)}, {"totals", amountsJson(b.totals)}, {"banked", b.banked}};
}

// A board without a grid writes an empty list. The kind and index of the two first lines are not
// written, because readBlastRound sets them again from `chosen`, `row` and `column`.
Json boardJson(const BlastRound& b) {
    Json chain = Json::array();
    for (const BlastLine& l : b.chain) {
        // Lines of the chain have no such source, so each carries its kind, its index and where it
        // came from.
        chain.push_back({{"kind", l.kind}, {"index", l.index}, {"from", l.from}, {"acts", actsJson(l.acts)}, {"totals", amountsJson(l.totals)}});
    }
    // The row and the reel first blown are the chosen cell's: their totals (with the echo and the
    // shots of firing symbols) are more than their acts.
    return {{"grid", b.grid ? gridJson(*b.grid) : Json::array()},
            {"chosen", optionalJson(b.chosen)},
            {"row", b.row},
            {"column", b.column},
            {"totals", amountsJson(b.totals)},
            {"rowActs", actsJson(b.rowLine.acts)},
            {"rowTotals", amountsJson(b.rowLine.totals)},
            {"columnActs", actsJson(b.columnLine.acts)},
            {"columnTotals", amountsJson(b.columnLine.totals)},
            {"chain", chain}};
}

// `base` is always written, though the reader can do without it.
Json boardJson(const SpinRound& b) {
    return {{"wedges", b.wedges},  {"remaining", b.remaining},         {"multiplier", b.multiplier},   {"spins", b.spins},
            {"landed", optionalJson(b.landed)}, {"totals", amountsJson(b.totals)}, {"base", amountsJson(b.base)}};
}

Json boardJson(const RushRound& b) {
    return {{"remaining", b.remaining}, {"spins", b.spins}, {"multiplier", b.multiplier}, {"sticky", b.sticky},
            {"totals", amountsJson(b.totals)}};
}

Json boardJson(const DuelRound& b) {
    return {{"base", amountsJson(b.base)}, {"draws", b.draws}, {"clean", b.clean},   {"over", b.over},
            {"x", b.x},                    {"won", amountsJson(b.won)}, {"zoneX", b.zoneX}, {"turns", b.turns}};
}

Json boardJson(const SkyRound& b) {
    Json reels = Json::array();
    // Every tall reel is a grid of its own, since their heights may differ.
    for (const auto& tower : b.reels) reels.push_back(gridJson(tower));
    Json hits = Json::array();
    // A hit is a bare pair, reel first and then the index within it; readSkyRound relies on that
    // order.
    for (const auto& h : b.hits) hits.push_back({h[0], h[1]});
    return {{"remaining", b.remaining},        {"spins", b.spins},   {"suit", optionalJson(b.suit)},
            {"reels", reels},                  {"hits", hits},       {"amounts", amountsJson(b.amounts)},
            {"totals", amountsJson(b.totals)}, {"mult", b.mult},     {"won", amountsJson(b.won)},
            {"fired", b.fired}};
}

Json boardJson(const DropRound& b) {
    Json buckets = Json::array();
    // The width may have a fraction, unlike the kind's value, which is read back as a whole
    // number.
    for (const DropBucket& k : b.buckets) buckets.push_back({{"kind", k.kind}, {"width", k.width}, {"value", k.value}});
    return {{"buckets", buckets}, {"balls", b.balls}, {"landed", b.landed}, {"sums", amountsJson(b.sums)}, {"mult", b.mult}};
}

// ---- Reading ----

void readStampedeRound(const Json& v, Run& run, StoredBoards&) {
    // As in the other readers here, the board is built aside and shared into the run on the last
    // line, so a refused field leaves the run without a half-read board.
    Object o(v, "stampedeRound");
    StampedeRound b;
    b.remaining = perReel(o, "remaining", run);
    b.damage = amount(o, "damage");
    b.guard = amount(o, "guard");
    b.coins = amount(o, "coins");
    b.first = o.boolean("first");
    // The run's reels and rows must be read before its boards, as they set the ranges. With 5
    // reels and 3 rows there are 15 cells, and a slot goes from 0 to 14.
    int cells = run.reels * run.rows;
    o.list("locked", [&](const Json& e, const std::string& n) {
        Object c(e, n);
        b.locked.push_back({c.integer("slot", std::nullopt, 0, cells - 1), word(c, "coin", STAMPEDE_COINS, "a coin"), amount(c, "damage"),
                            amount(c, "guard"), amount(c, "pays")});
    }, true);
    b.x = multiplier(o, "x");
    // Stampedes once paid their coins as they landed: one stored then is banked when the run loads.
    b.banked = o.boolean("banked", false);
    run.stampedeRound = share(std::move(b));
}

void readBuffaloRound(const Json& v, Run& run, StoredBoards&) {
    Object o(v, "buffaloRound");
    BuffaloRound b;
    b.step = perReel(o, "step", run);
    b.totals = amounts(o, "totals");
    // 0 is allowed here, where most multipliers start at 1.
    b.extra = multiplier(o, "extra", 0);
    run.buffaloRound = share(std::move(b));
}

void readHuntRound(const Json& v, Run& run, StoredBoards&) {
    Object o(v, "huntRound");
    HuntRound b;
    // A null card is valid and means golden; any other must be one of the four words.
    o.list("deck", [&](const Json& e, const std::string& n) {
        if (e.is_null()) b.deck.emplace_back(std::nullopt);
        else b.deck.emplace_back(word(e, n, HUNT_CARDS, "a card"));
    }, true);
    b.golden = o.ints("golden", 0, MULTIPLIER_MAX);
    // Checked only to be whole and not negative; a pick is not compared with the size of the deck
    // here.
    b.picked = o.ints("picked");
    b.shots = perReel(o, "shots", run);
    b.x0 = multiplier(o, "x0", 0);
    b.values = amounts(o, "values");
    b.totals = amounts(o, "totals");
    b.banked = o.boolean("banked");
    run.huntRound = share(std::move(b));
}

void readBlastRound(const Json& v, Run& run, StoredBoards&) {
    Object o(v, "blastRound");
    const int reels = run.reels, rows = run.rows, cells = reels * rows;
    BlastRound b;
    b.grid = readGrid(o.need("grid"), o.name("grid"));
    // Null or missing leaves `chosen` empty, which below also leaves the two first lines without
    // kind and index.
    if (o.find("chosen")) b.chosen = o.integer("chosen", std::nullopt, 0, cells - 1);
    // -1 is accepted beside the machine's real rows, and the same goes for the column.
    b.row = o.integer("row", std::nullopt, -1, rows - 1);
    b.column = o.integer("column", std::nullopt, -1, reels - 1);
    b.totals = amounts(o, "totals");
    b.rowLine.acts = readActs(o, "rowActs");
    b.rowLine.totals = amounts(o, "rowTotals");
    b.columnLine.acts = readActs(o, "columnActs");
    b.columnLine.totals = amounts(o, "columnTotals");
    // Restores what boardJson left out. It comes after `row` and `column` are read, as the indexes
    // are copied from them.
    if (b.chosen) {
        b.rowLine.kind = "row";
        b.rowLine.index = b.row;
        b.columnLine.kind = "reel";
        b.columnLine.index = b.column;
    }
    // The chain leaves out the two lines first blown. On 5 reels and 3 rows that allows 4 + 2 = 6
    // entries, and a seventh is refused below.
    o.list("chain", [&](const Json& e, const std::string& n) {
        Object l(e, n);
        BlastLine line;
        line.kind = word(l, "kind", BLAST_LINES, "a row or a reel");
        // The kind must be read first because it picks the range: with 5 reels and 3 rows a row's
        // index ends at 2 and a reel's at 4.
        line.index = l.integer("index", std::nullopt, 0, (line.kind == "row" ? rows : reels) - 1);
        // -1 is taken as well as any cell of the machine.
        line.from = l.integer("from", std::nullopt, -1, cells - 1);
        line.acts = readActs(l, "acts");
        line.totals = amounts(l, "totals");
        b.chain.push_back(std::move(line));
    }, true);
    // Every other row and reel blows at most once.
    if (b.chain.size() > static_cast<std::size_t>(reels - 1 + rows - 1)) reject(o.name("chain") + ": more blasts than the machine has lines");
    run.blastRound = share(std::move(b));
}

// The one reader here that uses `stored`, to report what the saved board lacked.
void readSpinRound(const Json& v, Run& run, StoredBoards& stored) {
    Object o(v, "spinRound");
    SpinRound b;
    o.list("wedges", [&](const Json& e, const std::string& n) { b.wedges.push_back(word(e, n, WEDGES, "a wedge")); }, true);
    b.remaining = perReel(o, "remaining", run);
    b.multiplier = multiplier(o, "multiplier");
    b.spins = perReel(o, "spins", run);
    // Any whole number of either sign that fits an int; null or missing leaves it unset.
    if (o.find("landed")) b.landed = o.integer("landed", std::nullopt, -read::INT_MAX_, read::INT_MAX_);
    b.totals = amounts(o, "totals");
    // A board stored without its base is not refused: `base` keeps its default and the flag lets
    // the caller know it was not read.
    if (o.find("base")) b.base = amounts(o, "base");
    else stored.spinWithoutBase = true;
    run.spinRound = share(std::move(b));
}

void readRushRound(const Json& v, Run& run, StoredBoards&) {
    Object o(v, "rushRound");
    RushRound b;
    b.remaining = perReel(o, "remaining", run);
    b.spins = perReel(o, "spins", run);
    b.multiplier = multiplier(o, "multiplier");
    // Only whole and not negative; no upper end is set against the machine.
    b.sticky = o.ints("sticky");
    b.totals = amounts(o, "totals");
    run.rushRound = share(std::move(b));
}

void readDuelRound(const Json& v, Run& run, StoredBoards&) {
    Object o(v, "duelRound");
    DuelRound b;
    b.base = amounts(o, "base");
    b.draws = perReel(o, "draws", run);
    b.clean = perReel(o, "clean", run);
    b.over = o.boolean("over");
    // May be 0, unlike the multipliers of the rush and the wheel.
    b.x = multiplier(o, "x", 0);
    b.won = amounts(o, "won");
    // A fraction from 0 to 1, both included.
    b.zoneX = number(o, "zoneX", 0, 1);
    b.turns = perReel(o, "turns", run);
    run.duelRound = share(std::move(b));
}

void readSkyRound(const Json& v, Run& run, StoredBoards&) {
    Object o(v, "skyRound");
    SkyRound b;
    b.remaining = perReel(o, "remaining", run);
    b.spins = perReel(o, "spins", run);
    // No suit is valid, but a named one must be in the content of the tables in use, so those have
    // to be in place before a run is read.
    if (auto suit = o.optionalText("suit")) {
        if (!tables().content->suits.has(*suit)) reject("unknown suit");
        b.suit = *suit;
    }
    // The tall reels stand as the last spin drew them: none before the first, else one a reel.
    const int lo = std::max(1, run.rows - 2), hi = std::max(lo, 3 * run.rows - 4);
    // With 3 rows a reel may stand 1 to 5 symbols high, with 4 rows 2 to 8. With a single row the
    // formula for `hi` gives -1, so it is raised to `lo` and the height must be 1.
    o.list("reels", [&](const Json& e, const std::string& n) {
        b.reels.push_back(*readGrid(e, n));
        const std::size_t height = b.reels.back().size();
        if (height > static_cast<std::size_t>(hi)) reject(n + ": taller than a reel of the big sky stands");
        if (height < static_cast<std::size_t>(lo)) reject(n + ": shorter than a reel of the big sky stands");
    }, true);
    // Counted once the list is complete: either no reels at all or exactly the machine's number.
    if (!b.reels.empty() && b.reels.size() != static_cast<std::size_t>(run.reels)) reject(o.name("reels") + ": not one for every reel");
    // Read after the reels because each hit is checked against them; while there are none, any hit
    // is refused.
    o.list("hits", [&](const Json& e, const std::string& n) {
        if (!e.is_array() || e.size() != 2) reject(n + ": not a reel and an index");
        int reel = static_cast<int>(read::wholeIn(e[0], n, 0, read::INT_MAX_));
        int index = static_cast<int>(read::wholeIn(e[1], n, 0, read::INT_MAX_));
        // The reel is tested first, so the height is looked up only for a reel that exists. Both
        // numbers are known to be zero or more, so the casts to an unsigned size cannot wrap.
        if (static_cast<std::size_t>(reel) >= b.reels.size() || static_cast<std::size_t>(index) >= b.reels[static_cast<std::size_t>(reel)].size()) {
            reject(n + ": not a symbol of the tall reels");
        }
        b.hits.push_back({reel, index});
    }, true);
    b.amounts = amounts(o, "amounts");
    b.totals = amounts(o, "totals");
    b.mult = multiplier(o, "mult");
    b.won = amounts(o, "won");
    b.fired = o.integer("fired");
    run.skyRound = share(std::move(b));
}

void readDropRound(const Json& v, Run& run, StoredBoards&) {
    Object o(v, "dropRound");
    DropRound b;
    o.list("buckets", [&](const Json& e, const std::string& n) {
        Object k(e, n);
        // A bucket is at most as wide as the whole board; a width of 0 is accepted here, and the
        // widths are not added up.
        b.buckets.push_back({word(k, "kind", BUCKETS, "a bucket"), number(k, "width", 0, RULES.DROP_COLUMNS), amount(k, "value")});
    }, true);
    // Without a bucket no ball can land, and the round could never end.
    if (b.buckets.empty()) reject(o.name("buckets") + ": none");
    // At most one ball for each cell of the machine: 15 with 5 reels and 3 rows.
    b.balls = o.integer("balls", std::nullopt, 0, run.reels * run.rows);
    // Not compared with the number of buckets or of balls here, only held to whole numbers from 0
    // up.
    b.landed = o.ints("landed");
    b.sums = amounts(o, "sums");
    b.mult = multiplier(o, "mult");
    run.dropRound = share(std::move(b));
}

}  // namespace state
