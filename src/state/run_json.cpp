// The run's stored form: the record's fields by their own names, without `events` (the run is written
// on every change of the game store, and what the last action did is of no use after a reload).
#include "src/rules/place_json.h"
#include "src/state/state.h"
#include "src/state/run_parts.h"

namespace state {

using namespace rules;

// Zeros are written too, because a missing key is an error on load: totals without `pays` are
// refused as "buffaloRound.totals.pays: missing".
Json amountsJson(const Amounts& a) { return Json{{"shoot", a.shoot}, {"guard", a.guard}, {"pays", a.pays}}; }

namespace {

// `op` is a single char and is turned into a one-letter string, since the JSON library would store
// a bare char as a number.
Json whyJson(const Why& why) {
    auto steps = [](const std::vector<WhyStep>& list) {
        Json out = Json::array();
        for (const WhyStep& s : list) out.push_back({{"id", s.id}, {"op", std::string(1, s.op)}, {"n", s.n}});
        return out;
    };
    return Json{{"shoot", steps(why.shoot)}, {"guard", steps(why.guard)}, {"pays", steps(why.pays)}};
}

Json statsJson(const TurnStats& s) { return Json{{"coins", s.coins}, {"hp", s.hp}, {"bounty", s.bounty}}; }

// JSON keys are strings, so the map {4: 2} becomes {"4": 2}. Handing the map straight to the
// library would give a list of pairs instead. An empty map is stored as an empty object, not as
// null.
Json intMap(const std::map<int, int>& m) {
    Json out = Json::object();
    for (const auto& [k, v] : m) out[std::to_string(k)] = v;
    return out;
}

// A null log is stored as an empty list, so the stored form does not tell it from a log without
// turns.
Json turnsJson(const rules::TurnLog* turns) {
    Json out = Json::array();
    if (turns) {
        for (const TurnRecord& t : *turns) out.push_back(turnJson(t));
    }
    return out;
}

}  // namespace

// Gives callers outside this file the turn list that `turnsJson` builds, with the same treatment
// of null.
Json logJson(const rules::TurnLog* turns) { return turnsJson(turns); }

// The optional sums are tested for being set, not for being non-zero: a reward of 0 is written, an
// unset one leaves no key.
Json fightsJson(const std::vector<FinishedFight>& finished) {
    Json fights = Json::array();
    for (const FinishedFight& f : finished) {
        Json ff{{"outlaw", f.outlaw}, {"turns", turnsJson(f.turns.get())}};
        if (f.reward) ff["reward"] = *f.reward;
        if (f.bounty) ff["bounty"] = *f.bounty;
        if (f.interest) ff["interest"] = *f.interest;
        fights.push_back(std::move(ff));
    }
    return fights;
}

namespace {

// For fields whose key is always there: an unset value is stored as null. The times in `runJson`
// do it the other way and leave the key out.
template <class T>
Json optionalJson(const std::optional<T>& v) {
    return v ? Json(*v) : Json(nullptr);
}

// Wedges are stored by name and in the order of the wheel, so the text does not depend on how a
// `Wedge` is represented in memory.
Json wedgesJson(const std::vector<Wedge>& wedges) {
    Json out = Json::array();
    for (Wedge w : wedges) out.push_back(std::string(wedgeName(w)));
    return out;
}

}  // namespace

// `tier` and `coinValue` are left out when they are 0, which keeps the many plain symbols of bags
// and grids short. A missing key therefore stands for 0, while `bonus` and `used` are written even
// at 0.
Json symbolJson(const SymbolInstance& s) {
    Json out{{"uid", s.uid}, {"kind", std::string(s.kind())}, {"bonus", s.bonus}, {"used", s.used}};
    if (s.tier) out["tier"] = s.tier;
    if (s.coinValue) out["coinValue"] = s.coinValue;
    return out;
}

// An empty cell is written as null and not skipped, because a cell is known by its position alone.
// Symbol, empty, symbol gives three entries; without the null the last symbol would move from slot
// 2 to slot 1.
Json gridJson(const Grid& grid) {
    Json out = Json::array();
    for (const Cell& c : grid) out.push_back(c ? symbolJson(*c) : Json(nullptr));
    return out;
}

// Used for the turns of the current log, for those of finished fights and for the fight's draft,
// so a change to this form affects all three.
Json turnJson(const TurnRecord& t) {
    Json plays = Json::array();
    for (const Play& p : t.plays) {
        Json slots = Json::array();
        for (const SlotValue& v : p.slots) {
            Json slot{{"slot", v.slot}, {"shoot", v.shoot}, {"guard", v.guard}, {"pays", v.pays}, {"hex", v.hex}};
            // The breakdown is optional per slot, and its key appears only when there is one.
            if (v.why) slot["why"] = whyJson(*v.why);
            slots.push_back(std::move(slot));
        }
        // A play without a grid gets an empty list, so the key is there either way.
        Json play{{"grid", p.grid ? gridJson(*p.grid) : Json::array()},
                  {"rows", p.rows},
                  {"path", p.path},
                  {"slots", std::move(slots)},
                  {"extra", amountsJson(p.extra)}};
        if (p.hit) play["hit"] = {{"shot", p.hit->shot}, {"open", p.hit->open}, {"blocked", p.hit->blocked}, {"damage", p.hit->damage}};
        plays.push_back(std::move(play));
    }
    Json bonuses = Json::array();
    for (const BonusWin& b : t.bonuses) bonuses.push_back({{"id", b.id}, {"totals", amountsJson(b.totals)}});
    // Stays null when the turn has no reply, and the key is still written. This differs from `hit`
    // above, whose key is missing when unset.
    Json reply = nullptr;
    if (t.reply) {
        Json did = Json::array();
        for (const Did& d : t.reply->did) did.push_back({{"move", d.move}, {"n", d.n}});
        reply = {{"text", t.reply->text},         {"stole", t.reply->stole},   {"blocked", t.reply->blocked},
                 {"healed", t.reply->healed},     {"reflected", t.reply->reflected}, {"spare", t.reply->spare},
                 {"did", std::move(did)}};
    }
    Json coins = Json::array();
    for (const LedgerEntry& e : t.coins) coins.push_back({{"id", e.id}, {"n", e.n}});
    return Json{{"turn", t.turn},   {"before", statsJson(t.before)}, {"after", statsJson(t.after)}, {"maxHp", t.maxHp},
                {"bonuses", std::move(bonuses)}, {"plays", std::move(plays)}, {"reply", std::move(reply)},
                {"coins", std::move(coins)}};
}

// Stores the fight in progress, including its log and draft. A missing log becomes an empty list,
// a missing draft becomes null.
Json fightJson(const Fight& f) {
    Json pins = Json::array();
    // A pin carries its whole symbol, not just the uid, so it can be restored without looking the
    // symbol up elsewhere.
    for (const Pin& p : f.pins) pins.push_back({{"slot", p.slot}, {"sym", symbolJson(p.sym)}, {"left", p.left}});
    Json combo{{"step", f.combo.step}, {"guard", f.combo.guard}, {"braced", f.combo.braced}};
    // These four parts of the combo are written only when they are non-zero or true, while `step`,
    // `guard` and `braced` are written every time.
    if (f.combo.attack) combo["attack"] = f.combo.attack;
    if (f.combo.coins) combo["coins"] = f.combo.coins;
    if (f.combo.weakness) combo["weakness"] = f.combo.weakness;
    if (f.combo.bonus) combo["bonus"] = true;
    return Json{
        {"outlaw", f.outlaw},       {"hp", f.hp},
        {"maxHp", f.maxHp},         {"fury", f.fury},
        {"turn", f.turn},           {"rage", f.rage},
        {"enraged", f.enraged},     {"dozing", f.dozing},
        {"tax", f.tax},             {"hearts", f.hearts},
        {"blinding", f.blinding},   {"blind", f.blind},
        {"snubbing", f.snubbing},   {"snub", f.snub},
        {"respins", f.respins},     {"freeSpins", f.freeSpins},
        {"primed", f.primed},       {"bountyX", f.bountyX},
        {"spun", f.spun},           {"switches", f.switches},
        {"nudges", f.nudges},       {"nudged", f.nudged},
        {"holds", f.holds},         {"rerolls", f.rerolls},
        {"herded", f.herded},       {"combo", std::move(combo)},
        {"armor", f.armor},         {"rebate", f.rebate},
        {"second", f.second},       {"echo", amountsJson(f.echo)},
        {"broken", f.broken},       {"veins", intMap(f.veins)},
        {"spent", f.spent},         {"buffs", intMap(f.buffs)},
        {"pins", std::move(pins)},  {"playedWilds", f.playedWilds},
        {"wheeled", f.wheeled},     {"turnedAway", f.turnedAway},
        {"gaugeReload", f.gaugeReload}, {"gaugeBlanks", f.gaugeBlanks},
        {"log", turnsJson(f.log.get())}, {"draft", f.draft ? turnJson(*f.draft) : Json(nullptr)},
    };
}

// Builds the whole stored run, and absence takes three forms in it: null for a fight, a wheel or
// an optional like `trophy`; an empty list for a missing bag, charms, grid or trail; and no key at
// all for the times, the flags, the finished fights and the bonus boards. A new field should
// follow whichever form its loader expects.
Json runJson(const Run& run) {
    Json out = Json::object();
    out["seed"] = run.seed;
    out["origin"] = run.origin;
    out["gunslinger"] = run.gunslinger;
    out["phase"] = std::string(rules::phaseName(run.phase));
    out["practice"] = run.practice;
    out["heat"] = run.heat;
    out["trophy"] = optionalJson(run.trophy);
    out["coins"] = run.coins;
    out["bet"] = run.bet;
    out["charge"] = run.charge;
    out["tokens"] = run.tokens;
    Json bag = Json::array();
    if (run.bag) {
        for (const SymbolInstance& s : *run.bag) bag.push_back(symbolJson(s));
    }
    out["bag"] = std::move(bag);
    out["reels"] = run.reels;
    out["rows"] = run.rows;
    out["charms"] = run.charms ? Json(*run.charms) : Json::array();
    out["grid"] = run.grid ? gridJson(*run.grid) : Json::array();
    out["held"] = run.held;
    out["fight"] = run.fight ? fightJson(*run.fight) : Json(nullptr);
    out["beaten"] = run.beaten;
    out["forks"] = run.forks;
    out["trail"] = run.trail ? Json(*run.trail) : Json::array();
    out["route"] = run.route;
    out["place"] = optionalJson(run.place);
    out["offer"] = rules::offerJson(run.offer);
    // The place's own fields (picks, swap, barterDrops, arrival, cuts, gamble) sit beside the others.
    Json place = rules::placeStateJson(run.placeState);
    // The place's keys land at the top level by plain assignment. One that shares its name with a
    // field set above would replace it, and a field set further down would replace the place's, so
    // the names have to stay distinct. `place` is a local, so its values can be moved out.
    for (auto& [key, value] : place.items()) out[key] = std::move(value);
    out["removals"] = run.removals;
    out["burnt"] = run.burnt;
    out["sawn"] = run.sawn;
    out["lastStand"] = run.lastStand;
    if (run.wheel) {
        out["wheel"] = {{"coins", run.wheel->coins},
                        {"price", run.wheel->price},
                        {"wedges", wedgesJson(run.wheel->wedges)},
                        {"lucky", run.wheel->lucky},
                        {"landed", optionalJson(run.wheel->landed)}};
    } else {
        out["wheel"] = nullptr;
    }
    out["spins"] = run.spins;
    out["bestHit"] = run.bestHit;
    if (run.startedAt) out["startedAt"] = *run.startedAt;
    if (run.endedAt) out["endedAt"] = *run.endedAt;
    if (run.playedMs) out["playedMs"] = *run.playedMs;
    // Tests whether a value is set, so a stored false is kept apart from one never given.
    // `cardSeen` and `abandoned` below are written only when true.
    if (run.starred) out["starred"] = *run.starred;
    if (run.cardSeen) out["cardSeen"] = true;
    if (run.abandoned) out["abandoned"] = true;
    out["played"] = run.played;
    out["locked"] = run.locked;
    out["deals"] = {{"blankPct", run.deals.blankPct}, {"spinTax", run.deals.spinTax}, {"haunt", run.deals.haunt},
                    {"income", run.deals.income},     {"rage", run.deals.rage},       {"jams", run.deals.jams}};
    out["omen"] = {{"hardPct", run.omen.hardPct}, {"rage", run.omen.rage}, {"bountyX", run.omen.bountyX}};
    out["nextUid"] = run.nextUid;
    // A run without a list of finished fights gets no key, unlike one whose list is empty, which
    // stores [].
    if (run.fights) out["fights"] = fightsJson(*run.fights);
    if (run.gaugeRound) {
        out["gaugeRound"] = {{"paths", run.gaugeRound->paths}, {"index", run.gaugeRound->index}, {"lull", run.gaugeRound->lull}};
    }
    // The board of the bonus round in progress.
    auto board = [&](const char* field, const auto& b) {
        if (b) out[field] = boardJson(*b);
    };
    // The names must match the keys the loader reads. A new kind of round needs its own line here,
    // or its board is lost whenever the run is stored midway.
    board("spinRound", run.spinRound);
    board("blastRound", run.blastRound);
    board("huntRound", run.huntRound);
    board("buffaloRound", run.buffaloRound);
    board("skyRound", run.skyRound);
    board("duelRound", run.duelRound);
    board("dropRound", run.dropRound);
    board("rushRound", run.rushRound);
    board("stampedeRound", run.stampedeRound);
    return out;
}


}  // namespace state
