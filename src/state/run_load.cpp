// Loading a stored run: older layouts upgraded, every field read by its type with the defaults of runs
// saved before that field existed, retired symbols, charms and places replaced, and the run refused
// (with the first broken rule's message) when it still cannot be played.
#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <set>
#include <utility>

#include "src/rules/events.h"
#include "src/rules/place_json.h"
#include "src/state/read.h"
#include "src/state/run_parts.h"
#include "src/state/state.h"

namespace state {

using namespace rules;
using read::Object;
using read::reject;

namespace {

// ---- What older versions had ----

// Places that closed: a run standing in one is taken out of it before anything else.
constexpr std::array<const char*, 3> CLOSED_PLACES{"boot-hill", "faro-table", "gunsmith"};

// Places renamed on the trail.
constexpr std::pair<const char*, const char*> RENAMED_PLACES[] = {
    {"tent-revival", "cemetery"},
    {"boot-hill", "strangers-bargain"},
    {"faro-table", "bank"},
    {"gunsmith", "wheelwright"},
};

// Symbols that left the game: the new kind, or "" for one removed outright.
constexpr std::pair<const char*, const char*> RETIRED_SYMBOLS[] = {
    {"turquoise", "diamond"},
    {"saguaro", "prickly-pear"},
    {"mine", ""},
};
// Kept out of RETIRED_SYMBOLS because a plain rename is not enough: readSymbol must also turn its
// stored bonus into a coin value.
constexpr const char* LAST_RITES_GOLD = "last-rites-gold";

// Ids here are dropped quietly wherever a charm is read, in the carried list, the barter drops,
// the swap and the offer. Any other id the content does not know refuses the whole run, so an id
// must be added here when its charm leaves the content.
constexpr std::array<const char*, 8> RETIRED_CHARMS{
    "pocket-watch", "twelve-gauge", "saddlebags", "hair-trigger", "canteen", "lockpick", "undertakers-ledger", "long-rider",
};
// The Twelve Gauge went on as a trophy: an offer of it is still good.
constexpr const char* GAUGE = "twelve-gauge";

// The stop counts of the trail before runs drew their own.
constexpr std::array<int, 7> OLD_FORKS{1, 2, 2, 2, 1, 1, 1};

// Each bonus board, by its field, is kept exactly while its phase is current.
struct Board {
    const char* field;
    Phase phase;
    // The reason given when the field is stored while the run is in another phase.
    const char* message;
    // Puts the parsed board into the run. What only the stored form can tell goes into
    // StoredBoards, which upgradeAndValidate looks at once the whole run has been read.
    void (*read)(const Json&, Run&, StoredBoards&);
};
// Each phase appears once, so a run that stores two of these boards is always refused: at least
// one of them does not match the current phase.
constexpr Board BOARDS[] = {
    {"spinRound", Phase::BuffaloSpin, "Invalid Buffalo Spin wheel", readSpinRound},
    {"blastRound", Phase::BuffaloBlast, "Buffalo Blast requires its board", readBlastRound},
    {"huntRound", Phase::BuffaloHunt, "Buffalo Hunt phase requires its board", readHuntRound},
    {"stampedeRound", Phase::Stampede, "Stampede phase requires its pending round", readStampedeRound},
    {"buffaloRound", Phase::BuffaloJump, "Buffalo Jump phase requires its pending round", readBuffaloRound},
    {"skyRound", Phase::BigSky, "Big Sky phase requires its pending round", readSkyRound},
    {"dropRound", Phase::Drop, "Drop phase requires its pending round", readDropRound},
    {"duelRound", Phase::QuickDraw, "Quick-Draw Duel phase requires its pending round", readDuelRound},
    {"rushRound", Phase::GoldRush, "Gold Rush phase requires its pending round", readRushRound},
};

// Compares text, not pointers, since the string_view on one side makes == look at the characters.
template <class List>
bool listed(const List& list, std::string_view id) {
    return std::find_if(std::begin(list), std::end(list), [&](const char* s) { return id == s; }) != std::end(list);
}

// No value means the id is not in the table, while an empty string means it was removed with no
// successor. Callers must test the two apart. The lookup takes one step only, so a successor that
// is renamed later needs the older entries changed as well.
template <class Pairs>
std::optional<std::string> renamed(const Pairs& pairs, std::string_view id) {
    for (const auto& [from, to] : pairs) {
        if (id == from) return std::string(to);
    }
    return std::nullopt;
}

const content::Content& game() { return *tables().content; }

// ---- Upgrades before validation, on the stored JSON ----

void renamePlace(Json& v, std::string_view from, std::string_view to) {
    // A value that is not a string is left as it is, for the typed readers to judge.
    if (v.is_string() && v.get<std::string>() == from) v = std::string(to);
}

// Works in place on the raw document and touches a field only when it has the expected kind.
// Anything malformed passes through unchanged and is met again by readRun, so this step does not
// need to report errors.
void upgradeLayout(Json& r) {
    // Asking a JSON list or string for a member by name throws, so only an object goes further.
    if (!r.is_object()) return;
    // Out of a place that closed.
    if (r.contains("place") && r["place"].is_string() && listed(CLOSED_PLACES, r["place"].get<std::string>())) {
        // The whole visit is undone together: a phase, offer or swap left over from the closed
        // place would have no place to belong to.
        r["phase"] = "map";
        r["place"] = nullptr;
        // An empty list reads back as an offer with no keys, where null would read as no offer at
        // all.
        r["offer"] = Json::array();
        r["picks"] = 0;
        r["swap"] = nullptr;
    }
    // The tent revival became the cemetery.
    if (r.contains("trail") && r["trail"].is_array()) {
        for (Json& fork : r["trail"]) {
            if (!fork.is_array()) continue;
            for (Json& p : fork) renamePlace(p, "tent-revival", "cemetery");
        }
    }
    if (r.contains("route") && r["route"].is_array()) {
        for (Json& p : r["route"]) renamePlace(p, "tent-revival", "cemetery");
    }
    // This rename cannot be left to the reader: readTrail puts trail and route ids through
    // RENAMED_PLACES, but the current place only through knownPlace, which refuses an id the
    // content lacks.
    if (r.contains("place")) renamePlace(r["place"], "tent-revival", "cemetery");
    // The Twelve Gauge charm is carried on as the trophy.
    if (r.contains("charms") && r["charms"].is_array()) {
        bool gauge = std::any_of(r["charms"].begin(), r["charms"].end(), [](const Json& c) { return c.is_string() && c.get<std::string>() == GAUGE; });
        // A trophy already held wins, and the gauge is then lost. The charm itself stays in the
        // list here and is dropped later by charmList.
        if (gauge && (!r.contains("trophy") || r["trophy"].is_null())) r["trophy"] = GAUGE;
    }
}

// ---- Reading by type ----

int machineCells(const Run& run) { return run.reels * run.rows; }

}  // namespace

// The symbol and grid readers serve the bonus boards too (run_parts.h).
std::optional<SymbolInstance> readSymbol(const Json& v, const std::string& where) {
    // Gives no value for a symbol that was removed outright, and each caller decides what that
    // means: the bag skips it, a grid keeps an empty cell, a pin is dropped. A kind that is simply
    // unknown refuses the run instead.
    Object o(v, where);
    SymbolInstance s;
    s.uid = o.integer("uid", std::nullopt, 1);
    std::string kind = o.text("kind");
    const Json* bonus = o.find("bonus");
    if (kind == LAST_RITES_GOLD) {
        // Last rites' gold carried its coins as a bonus; it is a Gold Nugget of a fixed value now.
        if (!bonus || !bonus->is_number()) reject("unknown symbol");
        // The fixed value is one more than the old bonus, so a bonus of 0 becomes 1 coin and a
        // bonus of 4 becomes 5. The upper limit on the bonus keeps the addition far from
        // overflowing. The bonus is not copied to s.bonus, so it is not held in two fields.
        s.coinValue = static_cast<int>(read::wholeIn(*bonus, o.name("bonus"), 0, 1'000'000)) + 1;
        kind = "gold-nugget";
    } else {
        s.bonus = o.integer("bonus", 0);
        // The successor takes over the uid, bonus, use count and tier: a stored turquoise goes on
        // as a diamond with the same uid. This must come before the table lookup below, which
        // refuses kinds it does not know.
        if (auto to = renamed(RETIRED_SYMBOLS, kind)) {
            if (to->empty()) return std::nullopt;
            kind = *to;
        }
        if (auto coinValue = o.find("coinValue")) s.coinValue = static_cast<int>(read::wholeIn(*coinValue, o.name("coinValue"), 1, read::INT_MAX_));
    }
    const SymbolInfo* info = tables().find(kind);
    if (!info) reject("unknown symbol");
    s.def = info->def;
    s.used = o.integer("used", 0);
    // A stored tier above the highest is lowered rather than refused. If there were four tiers,
    // top would be 3 and a stored 7 would load as 3.
    int top = static_cast<int>(RULES.TIERS.size()) - 1;
    // Legendary symbols are held at tier 0 whatever was stored.
    s.tier = info->legendary ? 0 : std::min(o.integer("tier", 0), top);
    return s;
}

Ref<Grid> readGrid(const Json& v, const std::string& where) {
    // A cell's position is its meaning, so nothing may be skipped: a null and a removed symbol
    // both become an empty cell. A list of diamond, mine, diamond loads as diamond, empty,
    // diamond, with the last still at index 2. The length is not limited here; readTurn checks a
    // play's grid against its own rows.
    if (!v.is_array()) reject(where + ": not a list");
    Grid grid;
    grid.reserve(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i].is_null()) {
            grid.emplace_back();
        } else {
            grid.push_back(readSymbol(v[i], where + "[" + std::to_string(i) + "]"));
        }
    }
    return share(std::move(grid));
}

namespace {

// An absent field gives the defaults of Amounts. The lower bound is -INT_MAX_ and not INT_MIN, so
// a negative amount can be negated without leaving the int range.
Amounts readAmounts(const Object& parent, const char* field) {
    Amounts a;
    const Json* f = parent.find(field);
    if (!f) return a;
    Object o(*f, parent.name(field));
    a.shoot = o.integer("shoot", 0, -read::INT_MAX_);
    a.guard = o.integer("guard", 0, -read::INT_MAX_);
    a.pays = o.integer("pays", 0, -read::INT_MAX_);
    return a;
}

// Of the three figures only hp is given a negative lower bound.
TurnStats readStats(const Object& parent, const char* field) {
    TurnStats s;
    const Json* f = parent.find(field);
    if (!f) return s;
    Object o(*f, parent.name(field));
    s.coins = o.integer("coins", 0);
    s.hp = o.integer("hp", 0, -read::INT_MAX_);
    s.bounty = o.integer("bounty", 0);
    return s;
}

std::vector<WhyStep> readSteps(const Object& why, const char* field) {
    std::vector<WhyStep> steps;
    why.list(field, [&](const Json& e, const std::string& n) {
        Object o(e, n);
        WhyStep s;
        s.id = o.text("id");
        std::string op = o.text("op", "+");
        // After this test op is exactly one character, which is why taking op[0] on the next line
        // loses nothing. A step stored without an op counts as "+".
        if (op != "+" && op != "x" && op != "=") reject(n + ".op: not a step");
        s.op = op[0];
        // Kept as a double, so a step may hold a fraction, unlike the whole numbers read elsewhere
        // in a turn.
        const Json& num = o.need("n");
        if (!num.is_number()) reject(n + ".n: not a number");
        s.n = num.get<double>();
        steps.push_back(std::move(s));
    });
    return steps;
}

// A turn record, read leniently: its numbers are history, shown on the end screen and replayed.
TurnRecord readTurn(const Json& v, const std::string& where) {
    // Serves both the finished turns of a log and the draft of the current fight, so a change of
    // layout here affects both.
    Object o(v, where);
    TurnRecord t;
    t.turn = o.integer("turn", 0);
    t.before = readStats(o, "before");
    t.after = readStats(o, "after");
    t.maxHp = o.integer("maxHp", 0);
    o.list("bonuses", [&](const Json& e, const std::string& n) {
        Object b(e, n);
        t.bonuses.push_back({b.text("id"), readAmounts(b, "totals")});
    });
    o.list("plays", [&](const Json& e, const std::string& n) {
        Object p(e, n);
        Play play;
        // A play without a grid still gets an empty shared one, because the size check further
        // down reads through play.grid without testing it.
        play.grid = p.find("grid") ? readGrid(*p.find("grid"), p.name("grid")) : share(Grid{});
        play.rows = p.integer("rows", 0, 0, RULES.MAX_ROWS);
        // The upper end of the path is not limited here, as it depends on this play's own grid,
        // which may be smaller than the machine is now. The check after the slots does it.
        play.path = p.ints("path");
        p.list("slots", [&](const Json& se, const std::string& sn) {
            Object s(se, sn);
            SlotValue sv;
            sv.slot = s.integer("slot", 0);
            sv.shoot = s.integer("shoot", 0, -read::INT_MAX_);
            sv.guard = s.integer("guard", 0, -read::INT_MAX_);
            sv.pays = s.integer("pays", 0, -read::INT_MAX_);
            sv.hex = s.integer("hex", 0, -read::INT_MAX_);
            if (const Json* why = s.find("why")) {
                Object w(*why, s.name("why"));
                sv.why = Why{readSteps(w, "shoot"), readSteps(w, "guard"), readSteps(w, "pays")};
            }
            play.slots.push_back(std::move(sv));
        });
        play.extra = readAmounts(p, "extra");
        // The end screen replays a turn's lines on their grids: every cell named must be on it.
        auto cells = static_cast<int>(play.grid->size());
        // A grid must divide evenly into its rows: 15 cells fit 3 rows, but 4 rows leave 3 over
        // and are refused. Testing rows > 0 first keeps the remainder from dividing by zero. With
        // no cells stored there is nothing to match, so any path and slots pass. On 15 cells,
        // index 14 fits and 15 does not.
        bool fits = cells == 0 || (play.rows > 0 && cells % play.rows == 0);
        for (int c : play.path) fits = fits && (cells == 0 || c < cells);
        for (const SlotValue& v : play.slots) fits = fits && (cells == 0 || v.slot < cells);
        if (!fits) reject(n + ": a line that does not fit its grid");
        // Left unset when absent, so a play without a hit stays distinct from one whose hit did 0
        // damage.
        if (const Json* hit = p.find("hit")) {
            Object h(*hit, p.name("hit"));
            play.hit = Hit{h.integer("shot", 0, -read::INT_MAX_), h.boolean("open", false), h.integer("blocked", 0, -read::INT_MAX_),
                           h.integer("damage", 0, -read::INT_MAX_)};
        }
        t.plays.push_back(std::move(play));
    });
    if (const Json* reply = o.find("reply")) {
        Object r(*reply, o.name("reply"));
        Reply rep;
        rep.text = r.text("text", "");
        rep.stole = r.integer("stole", 0, -read::INT_MAX_);
        rep.blocked = r.integer("blocked", 0, -read::INT_MAX_);
        rep.healed = r.integer("healed", 0, -read::INT_MAX_);
        rep.reflected = r.integer("reflected", 0, -read::INT_MAX_);
        rep.spare = r.integer("spare", 0, -read::INT_MAX_);
        r.list("did", [&](const Json& e, const std::string& n) {
            Object d(e, n);
            rep.did.push_back({d.text("move"), d.integer("n", 0, -read::INT_MAX_)});
        });
        t.reply = std::move(rep);
    }
    o.list("coins", [&](const Json& e, const std::string& n) {
        Object c(e, n);
        t.coins.push_back({c.text("id"), c.integer("n", 0, -read::INT_MAX_)});
    });
    return t;
}

// One turn that readTurn refuses stops the loading of the whole run; bad turns are not skipped.
Ref<rules::TurnLog> readTurns(const Object& o, const char* field) {
    rules::TurnLog turns;
    o.list(field, [&](const Json& e, const std::string& n) { turns.push_back(readTurn(e, n)); });
    return share(std::move(turns));
}

// JSON keys are text, so each uid is parsed back from its key. An absent field gives an empty map,
// while a field of another kind refuses the run.
std::map<int, int> readUidMap(const Object& o, const char* field) {
    std::map<int, int> out;
    const Json* f = o.find(field);
    if (!f) return out;
    if (!f->is_object()) reject(o.name(field) + ": not a map");
    for (const auto& [key, value] : f->items()) {
        int uid = 0;
        try {
            std::size_t used = 0;
            long long k = std::stoll(key, &used);
            // stoll stops quietly at the first character that is not a digit: for "12abc" it
            // returns 12 with used at 2, and comparing that with the key's length of 5 catches it.
            // The exception thrown here lands in the handler below, together with those stoll
            // throws for text without a number or a number too large, so every bad key gives the
            // same message.
            if (used != key.size() || k < 1 || k > read::INT_MAX_) throw std::invalid_argument(key);
            uid = static_cast<int>(k);
        } catch (const std::exception&) {
            reject(o.name(field) + ": a key that is not a uid");
        }
        // Read outside the try block, so a bad value is reported under its own key and not as a
        // bad uid. Keys such as "7" and "07" name the same uid, and the later one replaces the
        // earlier.
        out[uid] = static_cast<int>(read::wholeIn(value, o.name(field) + "." + key, -read::INT_MAX_, read::INT_MAX_));
    }
    return out;
}

// A snubbed kind that is no longer a symbol is forgotten.
std::string snubbed(const Object& o, const char* field) {
    // Unlike readSymbol, this neither refuses an unknown kind nor follows a retired one to its
    // successor: it gives an empty string, the same as when the field is absent.
    std::string kind = o.text(field, "");
    return kind.empty() || tables().find(kind) ? kind : std::string();
}

// Needs run.reels and run.rows already set, since they bound the cell and reel indexes below. The
// starting health is only reported as missing through maxHpMissing; upgradeAndValidate fills it
// in.
Fight readFight(const Json& v, const Run& run, bool& maxHpMissing) {
    Object o(v, "fight");
    Fight f;
    int outlaws = static_cast<int>(game().outlaws.size());
    // -1 is a legal value and stands for a target instead of an outlaw, as outlawHealth shows.
    // With 8 outlaws the range is -1 to 7. With none listed the upper end stays at 0, so the range
    // never ends below 0.
    f.outlaw = o.integer("outlaw", std::nullopt, -1, std::max(0, outlaws - 1));
    f.hp = o.integer("hp", std::nullopt, -read::INT_MAX_);
    // Noted before the read, because afterwards an absent field and a stored 0 look the same.
    maxHpMissing = !o.find("maxHp");
    f.maxHp = o.integer("maxHp", 0);
    f.fury = o.boolean("fury", false);
    f.turn = o.integer("turn");
    f.rage = o.integer("rage");
    f.enraged = o.integer("enraged", 0);
    f.dozing = o.integer("dozing", 0);
    f.tax = o.integer("tax");
    int cells = machineCells(run);
    f.hearts = o.ints("hearts", 0, cells - 1);
    f.blinding = o.integer("blinding", 0);
    f.blind = o.ints("blind", 0, run.reels - 1);
    f.snubbing = snubbed(o, "snubbing");
    f.snub = snubbed(o, "snub");
    f.respins = o.integer("respins");
    f.freeSpins = o.integer("freeSpins");
    f.primed = o.integer("primed");
    f.bountyX = o.integer("bountyX", 1);
    f.spun = o.integer("spun", 0);
    f.switches = o.integer("switches", 0);
    f.nudges = o.integer("nudges", 0);
    f.nudged = o.ints("nudged", 0, run.reels - 1);
    f.holds = o.integer("holds", 0);
    f.rerolls = o.integer("rerolls", 0);
    f.herded = o.boolean("herded", false);
    if (const Json* combo = o.find("combo")) {
        Object c(*combo, o.name("combo"));
        f.combo.step = c.integer("step", 0);
        f.combo.guard = c.integer("guard", 0);
        f.combo.braced = c.integer("braced", 0);
        f.combo.attack = c.integer("attack", 0);
        f.combo.coins = c.integer("coins", 0);
        f.combo.weakness = c.integer("weakness", 0);
        f.combo.bonus = c.boolean("bonus", false);
    }
    f.armor = o.integer("armor", 0);
    f.rebate = o.integer("rebate", 0);
    f.second = o.boolean("second", false);
    f.echo = readAmounts(o, "echo");
    f.broken = o.ints("broken", 1);
    f.veins = readUidMap(o, "veins");
    f.spent = o.ints("spent", 1);
    f.buffs = readUidMap(o, "buffs");
    o.list("pins", [&](const Json& e, const std::string& n) {
        Object p(e, n);
        Pin pin;
        pin.slot = p.integer("slot", std::nullopt, 0, cells - 1);
        // The rest of the pin is read even when its symbol was removed, so a malformed pin is
        // still refused. A pin without a symbol has nothing to hold in its slot and is left out
        // entirely.
        auto sym = readSymbol(p.need("sym"), p.name("sym"));
        pin.left = p.integer("left", 0);
        if (sym) {
            pin.sym = *sym;
            f.pins.push_back(std::move(pin));
        }
    });
    f.playedWilds = o.ints("playedWilds", 1);
    f.wheeled = o.boolean("wheeled", false);
    f.turnedAway = o.boolean("turnedAway", false);
    f.gaugeReload = o.boolean("gaugeReload", false);
    f.gaugeBlanks = o.ints("gaugeBlanks", 0, run.reels - 1);
    f.log = readTurns(o, "log");
    if (const Json* draft = o.find("draft")) f.draft = share(readTurn(*draft, o.name("draft")));
    return f;
}

// Hands the id back so that a check and an assignment fit in one expression.
std::string knownPlace(std::string id) {
    if (!game().places.has(id)) reject("unknown place");
    return id;
}

// Renames first and checks second, so it is the successor that must exist: "faro-table" passes
// when the content has "bank".
std::string renamedPlace(std::string id) {
    if (auto to = renamed(RENAMED_PLACES, id)) id = *to;
    return knownPlace(std::move(id));
}

void readTrail(const Object& o, Run& run) {
    std::vector<std::vector<std::string>> trail;
    o.list("trail", [&](const Json& fork, const std::string& n) {
        if (!fork.is_array()) reject(n + ": not a list");
        std::vector<std::string> places;
        for (const Json& p : fork) {
            if (!p.is_string()) reject(n + ": a place that is not a string");
            // Renaming comes before the search for doubles because it can create them: a fork of
            // "bank" and "faro-table" becomes "bank" twice, and the second then turns into the
            // trading post.
            std::string id = renamedPlace(p.get<std::string>());
            // Old trails could deal one place twice in a fork: the second is the trading post.
            if (std::find(places.begin(), places.end(), id) != places.end()) id = "trading-post";
            places.push_back(std::move(id));
        }
        trail.push_back(std::move(places));
    });
    run.trail = share(std::move(trail));
    for (const std::string& p : o.texts("route")) run.route.push_back(renamedPlace(p));
    // Checked without the rename table, since upgradeLayout has already moved the run out of
    // closed places and renamed the current one.
    if (auto place = o.optionalText("place")) run.place = knownPlace(*place);
}

std::string knownCharm(const std::string& id) {
    if (!game().charms.has(id)) reject("unknown charm");
    return id;
}

// Charms carried (or dropped by a barter): retired ones are gone.
std::vector<std::string> charmList(const Object& o, const char* field) {
    std::vector<std::string> out;
    for (const std::string& id : o.texts(field)) {
        // Must come before knownCharm, which would refuse the run over a charm that was merely
        // retired. Order and repeated ids are kept.
        if (listed(RETIRED_CHARMS, id)) continue;
        out.push_back(knownCharm(id));
    }
    return out;
}

// The trail's offer: "<symbol>:<tier>" keys, charm and trophy ids. Keys follow a retired symbol to its
// successor; those naming a removed symbol or a retired charm are dropped. An offer of another shape
// held nothing the rider could take: it reads as an empty offer, and entries that are no key are dropped.
std::optional<Offer> readOffer(const Object& o) {
    // Keeps two cases apart: absent or null means no offer is open, while an offer with no keys is
    // open and holds nothing.
    const Json* f = o.find("offer");
    if (!f || f->is_null()) return std::nullopt;
    Offer offer;
    if (!f->is_array()) {
        read::kept(*f, "offer");
        return offer;
    }
    std::vector<std::string>& out = offer.keys;
    for (const Json& e : *f) {
        if (!e.is_string()) {
            read::kept(e, "offer");
            continue;
        }
        std::string key = e.get<std::string>();
        // Splits at the last colon, so "turquoise:2" gives the kind "turquoise" and the tail ":2",
        // and comes out as "diamond:2". The tail is copied as it stands; only the kind is checked.
        auto colon = key.rfind(':');
        if (colon != std::string::npos) {
            std::string kind = key.substr(0, colon);
            if (auto to = renamed(RETIRED_SYMBOLS, kind)) {
                if (to->empty()) continue;
                kind = *to;
            } else if (kind == LAST_RITES_GOLD) {
                kind = "gold-nugget";
            }
            if (!tables().find(kind)) reject("unknown symbol");
            out.push_back(kind + key.substr(colon));
        } else {
            // The gauge is listed among the retired charms, so without this exception an offer of
            // the trophy would be dropped. It still has to pass the charm or trophy check below.
            if (key != GAUGE && listed(RETIRED_CHARMS, key)) continue;
            // The Wheelwright offers to grow the machine itself.
            if (key == "row" || key == "reel") {
                // These two keys are neither charms nor trophies, so they have to be taken before
                // the content check, which would refuse the run over them.
                out.push_back(key);
                continue;
            }
            if (!game().charms.has(key) && !game().trophies.has(key)) reject("unknown charm or trophy");
            out.push_back(key);
        }
    }
    return offer;
}

// A count the place's fields keep: a whole number, held to the int range; anything else is 0.
int placeCount(const Json& v) {
    if (!v.is_number_integer()) return 0;
    // Numbers held as unsigned are handled first: above the signed 64-bit range they would turn
    // negative if read as signed. A stored 5000000000 becomes 2147483647 here.
    if (v.is_number_unsigned()) return static_cast<int>(std::min<std::uint64_t>(v.get<std::uint64_t>(), INT32_MAX));
    // Clamps both ends while the value is still 64 bits wide, as narrowing first would already
    // have changed it. A stored -5000000000 becomes -2147483648.
    return static_cast<int>(std::clamp<std::int64_t>(v.get<std::int64_t>(), INT32_MIN, INT32_MAX));
}

// The arrival ledger's figures; a figure missing or of another kind reads as 0 (the ledger only tells
// the story of arriving).
ArrivalLedger readLedger(const Json& v) {
    ArrivalLedger l;
    if (!v.is_object()) return l;
    // Writes only when the name is present, so an absent figure keeps the ledger's own initial
    // value.
    auto figure = [&](const char* name, int& to) {
        auto it = v.find(name);
        if (it != v.end()) to = placeCount(*it);
    };
    figure("coins", l.coins);
    figure("spin", l.spin);
    figure("health", l.health);
    figure("bounty", l.bounty);
    figure("steal", l.steal);
    figure("jams", l.jams);
    figure("income", l.income);
    figure("bag", l.bag);
    return l;
}

std::optional<Arrival> readArrival(const Json& v) {
    if (!v.is_object()) return std::nullopt;
    Arrival a;
    if (auto it = v.find("before"); it != v.end()) a.before = readLedger(*it);
    if (auto it = v.find("after"); it != v.end()) a.after = readLedger(*it);
    if (auto it = v.find("added"); it != v.end() && it->is_array()) {
        for (const Json& e : *it) {
            // A bad entry is skipped alone and the others stay. The kind is not looked up among
            // the symbols, so a retired one stays in the story as it was written.
            if (!e.is_object() || !e.contains("kind") || !e["kind"].is_string()) continue;
            a.added.push_back({e["kind"].get<std::string>(), e.contains("count") ? placeCount(e["count"]) : 0});
        }
    }
    return a;
}

// The place's own fields, kept beside the run's. A swap, gamble or burial count of another kind than
// the game writes meant none; an arrival of another shape is dropped.
PlaceState readPlaceState(const Object& o) {
    // Strict and lenient reading meet here: an unknown charm in the swap or the barter drops
    // refuses the run, while a swap, count, gamble or arrival of the wrong kind is only ignored.
    PlaceState state;
    state.picks = o.integer("picks", 0);
    if (const Json* s = o.find("swap")) {
        read::kept(*s, "swap");
        if (s->is_string()) {
            std::string id = s->get<std::string>();
            // A swap for a retired charm is left unset, as if none had been chosen.
            if (!listed(RETIRED_CHARMS, id)) state.swap = knownCharm(id);
        }
    }
    // Assigned only when the field is stored, so an absent list leaves the state's initial value
    // and a stored empty list is still set.
    if (o.has("barterDrops")) state.barterDrops = charmList(o, "barterDrops");
    if (o.has("arrival")) state.arrival = readArrival(read::kept(o.json()["arrival"], "arrival"));
    if (o.has("cuts")) state.cuts = placeCount(read::kept(o.json()["cuts"], "cuts"));
    if (const Json* g = o.find("gamble"); g && read::kept(*g, "gamble").is_string()) state.gamble = g->get<std::string>();
    return state;
}

// The order of reading matters: the trophy comes before the charge it can raise, reels and rows
// before everything bounded by the machine's size, and the phase before the boards tied to it. The
// two flags and StoredBoards report what was absent, so that the caller can repair it after the
// whole run is known.
Run readRun(const Json& v, bool& forksMissing, bool& maxHpMissing, StoredBoards& boards) {
    Object o(v, "");
    const content::Content& c = game();
    Run run;
    run.seed = static_cast<std::int32_t>(o.integer("seed", std::nullopt, INT32_MIN, INT32_MAX));
    run.origin = o.integer("origin", 0, INT32_MIN, INT32_MAX);
    run.gunslinger = o.text("gunslinger", "cowboy");
    // The id is checked only when the content lists gunslingers at all.
    if (!c.gunslingers.empty() && !c.gunslingers.has(run.gunslinger)) reject("unknown gunslinger");
    auto phase = phaseNamed(o.text("phase"));
    if (!phase) reject("unknown phase");
    run.phase = *phase;
    run.practice = o.boolean("practice", false);
    // A heat above the highest level is lowered to it, not refused.
    run.heat = std::min(o.integer("heat", 0), heatLevels());
    if (auto trophy = o.optionalText("trophy")) {
        if (!c.trophies.has(*trophy)) reject("unknown trophy");
        run.trophy = *trophy;
    }
    run.coins = o.integer("coins");
    run.bet = o.integer("bet", 1, 1, 9);
    // The trophy can raise the limit, so the larger of the general maximum and the one from its
    // rig applies. Reading the charge before the trophy would refuse a charge that the trophy
    // allows.
    run.charge = o.integer("charge", 0, 0, std::max(RULES.CHARGE_MAX, foldRig(run.trophy).chargeMax));
    run.tokens = o.integer("tokens", 0);
    run.reels = o.integer("reels", std::nullopt, RULES.START_REELS, RULES.MAX_REELS);
    run.rows = o.integer("rows", std::nullopt, RULES.START_ROWS, RULES.MAX_ROWS);
    Bag bag;
    o.list("bag", [&](const Json& e, const std::string& n) {
        // Removed symbols simply leave the bag. A bag that held nothing but those ends up empty
        // and is refused below.
        if (auto s = readSymbol(e, n)) bag.push_back(*s);
    }, true);
    if (bag.empty()) reject("an empty bag");
    run.bag = share(std::move(bag));
    run.charms = share(charmList(o, "charms"));
    run.grid = readGrid(o.need("grid"), "grid");
    run.held = o.ints("held", 0, run.reels - 1);
    // The upper end is the count itself and not the last index: with 8 outlaws, 8 means that all
    // of them are beaten.
    run.beaten = o.integer("beaten", std::nullopt, 0, static_cast<std::int64_t>(c.outlaws.size()));
    // Without this flag a run that never stored its stop counts would look like one that stored an
    // empty list, and only the first may be given the old counts.
    forksMissing = !o.find("forks");
    run.forks = o.ints("forks");
    readTrail(o, run);
    run.offer = readOffer(o);
    run.placeState = readPlaceState(o);
    run.removals = o.integer("removals", 0);
    run.burnt = o.integer("burnt", 0);
    run.sawn = o.integer("sawn", 0);
    run.lastStand = o.boolean("lastStand", false);
    if (const Json* wheel = o.find("wheel")) {
        Object w(*wheel, "wheel");
        Wheel wh;
        wh.coins = w.integer("coins", 0);
        wh.price = w.integer("price", 0);
        std::vector<std::optional<Wedge>> told;
        w.list("wedges", [&](const Json& e, const std::string& n) {
            // An entry with an unknown name is kept as a gap instead of being skipped, so the
            // indexes in "lucky" and "landed" still point at the right wedges.
            told.push_back(read::kept(e, n).is_string() ? wedgeNamed(e.get<std::string>()) : std::nullopt);
        });
        if (told.size() > static_cast<std::size_t>(RULES.WHEEL_MAX_WEDGES)) reject("wheel: too many wedges");
        int wedges = static_cast<int>(told.size());
        // With no wedges the upper bound would be -1, so it is held at 0.
        wh.lucky = w.ints("lucky", 0, std::max(0, wedges - 1));
        // A wedge that tells no story tells its luck.
        for (int i = 0; i < wedges; ++i) {
            // The luck only decides for wedges without a usable name. With the first wedge
            // unnamed, the second named and lucky holding 0, the first becomes Saved and the
            // second keeps its name; without that 0 the first would be Busted.
            bool lucky = std::find(wh.lucky.begin(), wh.lucky.end(), i) != wh.lucky.end();
            wh.wedges.push_back(told[static_cast<std::size_t>(i)].value_or(lucky ? Wedge::Saved : Wedge::Busted));
        }
        if (w.find("landed")) wh.landed = w.integer("landed", std::nullopt, 0, std::max(0, wedges - 1));
        run.wheel = share(std::move(wh));
    }
    run.spins = o.integer("spins");
    run.bestHit = o.integer("bestHit");
    run.startedAt = o.optionalWhole("startedAt");
    run.endedAt = o.optionalWhole("endedAt");
    run.playedMs = o.optionalWhole("playedMs");
    // An absent list leaves run.starred unset, which differs from a stored empty one.
    if (o.find("starred")) {
        std::vector<std::string> starred;
        for (const std::string& id : o.texts("starred")) {
            if (!c.charms.has(id) && !c.trophies.has(id)) reject("unknown charm or trophy");
            starred.push_back(id);
        }
        run.starred = std::move(starred);
    }
    run.cardSeen = o.boolean("cardSeen", false);
    run.abandoned = o.boolean("abandoned", false);
    if (const Json* played = o.find("played")) {
        if (!played->is_object()) reject("played: not a map");
        for (const auto& [suit, n] : played->items()) run.played[suit] = static_cast<int>(read::wholeIn(n, "played." + suit, 0, read::INT_MAX_));
    }
    for (const std::string& id : o.texts("locked")) {
        if (!c.trophies.has(id)) reject("unknown trophy");
        run.locked.push_back(id);
    }
    if (const Json* deals = o.find("deals")) {
        Object d(*deals, "deals");
        // Filled by position, so these reads must stay in the order in which the struct declares
        // its members. The omen below depends on its order in the same way.
        run.deals = {d.integer("blankPct", 0), d.integer("spinTax", 0), d.integer("haunt", 0),
                     d.integer("income", 0),   d.integer("rage", 0),    d.integer("jams", 0)};
    }
    if (const Json* omen = o.find("omen")) {
        Object m(*omen, "omen");
        run.omen = {m.integer("hardPct", 0, -100), m.integer("rage", 0), m.integer("bountyX", 1)};
    }
    run.nextUid = o.integer("nextUid", std::nullopt, 1);
    // Comes after reels and rows, which readFight takes from the run as bounds.
    run.fight = share(readFight(o.need("fight"), run, maxHpMissing));
    std::vector<FinishedFight> fights;
    o.list("fights", [&](const Json& e, const std::string& n) {
        Object f(e, n);
        FinishedFight ff;
        ff.outlaw = f.integer("outlaw", std::nullopt, -1, std::max<std::int64_t>(0, static_cast<std::int64_t>(c.outlaws.size()) - 1));
        ff.turns = readTurns(f, "turns");
        // These three stay unset when absent, so a fight stored without them is not mistaken for
        // one that brought 0.
        if (f.find("reward")) ff.reward = f.integer("reward", std::nullopt, -read::INT_MAX_);
        if (f.find("bounty")) ff.bounty = f.integer("bounty", std::nullopt, -read::INT_MAX_);
        if (f.find("interest")) ff.interest = f.integer("interest", std::nullopt, -read::INT_MAX_);
        fights.push_back(std::move(ff));
    });
    run.fights = share(std::move(fights));
    // Not one of the BOARDS, so it is read here whatever the phase is.
    if (const Json* gauge = o.find("gaugeRound")) {
        Object g(*gauge, "gaugeRound");
        GaugeRound round;
        int cells = machineCells(run);
        g.list("paths", [&](const Json& e, const std::string& n) {
            if (!e.is_array()) reject(n + ": not a list");
            Path path;
            // A cell outside the machine refuses the run; the message names the path, not the cell
            // within it.
            for (const Json& cell : e) path.push_back(static_cast<int>(read::wholeIn(cell, n, 0, cells - 1)));
            round.paths.push_back(std::move(path));
        });
        round.index = g.integer("index", 0);
        round.lull = g.integer("lull", 0, 0, 2);
        run.gaugeRound = std::move(round);
    }
    // The boards of the bonus rounds: one kept outside its phase breaks the run.
    for (const Board& b : BOARDS) {
        const Json* board = o.find(b.field);
        if (!board) continue;
        // Tested before the board is parsed, so a board out of its phase gives this message even
        // when its contents are malformed too.
        if (run.phase != b.phase) reject(b.message);
        b.read(*board, run, boards);
    }
    return run;
}

// A negative index stands for a target: the first target's health is used, or 1 when the content
// has no targets.
int outlawHealth(int outlaw) {
    const content::Content& c = game();
    if (outlaw < 0) return c.targets.empty() ? 1 : c.targets.front().health;
    return c.outlawAt(outlaw).health;
}

// Takes its own copy because upgradeLayout edits the document. The repairs after readRun fill in
// what needs the whole run, such as the seed, the bag or the outlaw. checkRun comes last, so that
// it judges the run as it will be played and not as it was stored.
LoadedRun upgradeAndValidate(Json stored) {
    upgradeLayout(stored);
    bool forksMissing = false, maxHpMissing = false;
    StoredBoards boards;
    Run run = readRun(stored, forksMissing, maxHpMissing, boards);
    // Runs from before the stop counts were drawn used the old fixed ones.
    if (forksMissing) run.forks.assign(OLD_FORKS.begin(), OLD_FORKS.end());
    // The old counts add up to 1 + 2 + 2 + 2 + 1 + 1 + 1 = 10 stops. A trail stored without its
    // last gap then has 9, and 9 plus the last count of 1 makes 10, so it is completed below. An
    // old trail of 8 is not, and is refused as too short.
    std::size_t stops = std::accumulate(run.forks.begin(), run.forks.end(), std::size_t{0},
                                        [](std::size_t a, int n) { return a + static_cast<std::size_t>(n); });
    // Runs from before the last gap had forks lack its stops: they are laid now as the run's seed would
    // lay the whole trail, leaving the stored seed as it is.
    if (forksMissing && !run.forks.empty() && run.trail->size() + static_cast<std::size_t>(run.forks.back()) == stops &&
        run.trail->size() < stops) {
        // The whole trail is laid again from the seed, but only the stops beyond the stored ones
        // are taken from it, so no place the rider has already seen changes.
        std::vector<std::vector<std::string>> laid = layTrailFrom(run.seed, run.forks);
        std::vector<std::vector<std::string>> trail = *run.trail;
        for (std::size_t i = trail.size(); i < laid.size(); ++i) trail.push_back(laid[i]);
        run.trail = share(std::move(trail));
    }
    // A stampede stored before rounds banked at their end had paid its coins into the run already: they
    // leave the run's coins now, to be paid once when the round banks.
    if (run.stampedeRound && !run.stampedeRound->banked) {
        // The repairs of shared parts copy the value, change the copy and share it anew, leaving
        // the value behind the old reference untouched.
        StampedeRound b = *run.stampedeRound;
        // Held at 0 in case some of the coins were already spent: a run with 30 coins and a round
        // of 50 goes to 0, not to -20.
        run.coins = std::max(0, run.coins - b.coins);
        // Marks the coins as taken out, so that storing and loading the run again does not
        // subtract them twice.
        b.banked = true;
        run.stampedeRound = share(std::move(b));
    }
    // A wheel stored before it kept the bag's worth pays the worth of the bag as it stands.
    if (boards.spinWithoutBase) {
        SpinRound b = *run.spinRound;
        // Can only be worked out now, as it takes the run with its bag already read and its
        // retired symbols replaced.
        b.base = bagWorth(run);
        run.spinRound = share(std::move(b));
    }
    // Every stop needs its fork.
    if (run.trail->size() < stops) reject("a trail shorter than its forks");
    // Runs from before the outlaw's starting health was kept start from its base health.
    if (maxHpMissing) {
        Fight f = *run.fight;
        // Only the starting health is filled in; the current hp stays as stored.
        f.maxHp = outlawHealth(f.outlaw);
        run.fight = share(std::move(f));
    }
    // Events are not read from the document, so a loaded run begins with an empty list.
    run.events = share(Events{});
    if (auto problem = checkRun(run)) reject(*problem);
    // An empty message marks success. On failure it is the other way round: loadRun gives no run
    // and a message.
    return {share(std::move(run)), {}};
}

}  // namespace

LoadedRun loadRun(const Json& stored) {
    // Comes before the copy and the readers, which go down the document level by level and would
    // use more stack with each one.
    if (!read::shallow(stored, read::MAX_DOCUMENT_NESTING)) return {nullptr, "a run nested too deep"};
    try {
        // The stored document is copied on this call, so the caller's own stays as it was.
        return upgradeAndValidate(stored);
    } catch (const read::Rejected& e) {
        // Covers the refusals made by the readers and by checkRun, whose text is passed on as it
        // is.
        return {nullptr, e.what()};
    } catch (const nlohmann::json::exception& e) {
        // Covers errors raised by the JSON library itself, such as reading a value as the wrong
        // type, and marks them with a prefix.
        return {nullptr, std::string("unreadable run: ") + e.what()};
    }
}

LoadedRun loadRunText(std::string_view text) {
    // The last argument turns exceptions off, so malformed text comes back as a discarded value,
    // which is tested next, and nothing is thrown outside the try block of loadRun.
    Json parsed = Json::parse(text.begin(), text.end(), nullptr, false);
    if (parsed.is_discarded()) return {nullptr, "not JSON"};
    return loadRun(parsed);
}

}  // namespace state
