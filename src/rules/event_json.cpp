/*
 * Turns the fields of one event into JSON through a family of overloads, one for each kind of
 * fields. The entry point at the end visits the variant in the event and calls the overload for
 * what it holds, while small helpers shape the amounts, cells, grids and bonus pieces that several
 * events share. The event's type is left out, so a caller that needs it must write it beside the
 * fields, as the digest does. Nothing here keeps state. The keys and values become part of the
 * digest's text, so renaming a key changes the digests of runs holding such an event.
 */
#include "src/rules/event_json.h"

namespace rules {

namespace {

using Json = nlohmann::json;

// The library makes an object of a braced list when every element is a pair led by a string. One
// element of another shape would turn the whole list into an array, which holds for all the lists
// below.
Json amounts(const Amounts& a) { return {{"shoot", a.shoot}, {"guard", a.guard}, {"pays", a.pays}}; }

Json cell(const Cell& c) {
    // An empty cell becomes null and still takes its place in the grid, so a position in the array
    // remains the slot number.
    if (!c) return nullptr;
    return {{"uid", c->uid}, {"kind", std::string(c->kind())}, {"tier", c->tier}};
}
Json grid(const Grid& g) {
    // Begun as an array on purpose: a default value is null, and an empty grid would then be
    // written as null instead of [].
    Json out = Json::array();
    for (const Cell& c : g) out.push_back(cell(c));
    return out;
}
// A grid told by its cells' kinds alone (null for an empty cell).
Json kinds(const Grid& g) {
    Json out = Json::array();
    // Both branches are wrapped in Json because the conditional needs one common type, and a
    // string and a null pointer have none that fits.
    for (const Cell& c : g) out.push_back(c ? Json(std::string(c->kind())) : Json(nullptr));
    return out;
}
template <class T>
Json orNull(const std::optional<T>& v) {
    // For values whose key stays in the object when they are unset, unlike the flags further down,
    // whose key is left out.
    return v ? Json(*v) : Json(nullptr);
}

Json coin(const StampedeCoin& c) {
    return {{"slot", c.slot}, {"coin", c.coin}, {"damage", c.damage}, {"guard", c.guard}, {"pays", c.pays}};
}
Json coins(const std::vector<StampedeCoin>& cs) {
    Json out = Json::array();
    for (const StampedeCoin& c : cs) out.push_back(coin(c));
    return out;
}

// Shared by the chained lines and by the round's own row and column, so an act looks the same in
// all three places.
Json blastActs(const BlastLine& l) {
    Json acts = Json::array();
    for (const BlastAct& a : l.acts) acts.push_back({{"slot", a.slot}, {"uid", a.uid}, {"kind", a.kind}, {"amounts", amounts(a.amounts)}});
    return acts;
}
Json blastLine(const BlastLine& l) {
    return {{"kind", l.kind}, {"index", l.index}, {"from", l.from}, {"acts", blastActs(l)}, {"totals", amounts(l.totals)}};
}
Json blastRound(const BlastRound& b) {
    Json chain = Json::array();
    for (const BlastLine& l : b.chain) chain.push_back(blastLine(l));
    // A missing grid is written as an empty array, while a missing choice is null. The row and
    // column give their acts alone; lines of the chain come with kind, index, origin and totals as
    // well.
    return {{"grid", b.grid ? grid(*b.grid) : Json::array()},
            {"chosen", orNull(b.chosen)},
            {"row", b.row},
            {"column", b.column},
            {"totals", amounts(b.totals)},
            {"rowActs", blastActs(b.rowLine)},
            {"columnActs", blastActs(b.columnLine)},
            {"chain", chain}};
}

// An explicit empty object, so that an event without fields reads {} and not null.
Json json(const NoFields&) { return Json::object(); }
Json json(const SpunFields& f) { return {{"coins", f.coins}, {"hp", f.hp}, {"cost", f.cost}, {"respin", f.respin}}; }
Json json(const PinnedFields& f) {
    Json out{{"slots", f.slots}};
    // Written only when true, so a reader must take a missing key as false. The reprieve, lone and
    // spooked flags below work the same way.
    if (f.walked) out["walked"] = true;
    return out;
}
Json json(const SlotsFields& f) { return {{"slots", f.slots}}; }
Json json(const ReelFields& f) { return {{"reel", f.reel}}; }
Json json(const SlotFields& f) { return {{"slot", f.slot}}; }
Json json(const CoinsFields& f) { return {{"coins", f.coins}}; }
Json json(const ScrappedFields& f) { return {{"slots", f.slots}, {"coins", f.coins}}; }
Json json(const SnubbedFields& f) { return {{"kind", f.kind}, {"slots", f.slots}}; }
Json json(const LastRitesFields& f) {
    // Both boards are told by kinds alone, so uid and tier cannot be read from this event, unlike
    // the grids of the bonus rounds.
    return {{"outcome", f.outcome}, {"before", kinds(f.before)}, {"after", kinds(f.after)}, {"targets", f.targets}};
}
Json json(const FiredFields& f) { return {{"coins", f.coins}, {"hp", f.hp}, {"path", f.path}}; }
Json json(const BonusBlockFields& f) { return {{"guard", f.guard}, {"attack", f.attack}, {"coins", f.coins}}; }
Json json(const BloomedFields& f) { return {{"from", f.from}, {"slots", f.slots}, {"n", f.n}}; }
Json json(const GuardFields& f) { return {{"guard", f.guard}}; }
// An act is an event's fields in itself. All its flags are written, set or not, so a reader need
// not allow for missing keys here.
Json json(const Act& a) {
    return {{"slot", a.slot},   {"uid", a.uid},       {"kind", std::string(a.kind)}, {"amounts", amounts(a.amounts)},
            {"chain", a.chain}, {"mult", a.mult},     {"lucky", a.lucky},            {"hex", a.hex},
            {"next", a.next},   {"respin", a.respin}, {"grows", a.grows},            {"burnt", a.burnt},
            {"broke", a.broke}, {"back", a.back},     {"gored", a.gored}};
}
Json json(const GoreFields& f) { return {{"slot", f.slot}, {"damage", f.damage}}; }
Json json(const JackpotFields& f) { return {{"kind", f.kind}, {"damage", f.damage}}; }
Json json(const HitFields& f) { return {{"damage", f.damage}, {"blocked", f.blocked}, {"open", f.open}}; }
Json json(const VolleyFields& f) {
    Json shots = Json::array();
    for (const VolleyShot& s : f.shots) {
        Json shot{{"slot", s.slot}, {"from", s.from}, {"damage", s.damage}, {"blocked", s.blocked}};
        // The key depends on whether the value is set, not on what it is: a shot without one has
        // no "lucky" at all.
        if (s.lucky) shot["lucky"] = *s.lucky;
        shots.push_back(std::move(shot));
    }
    return {{"shots", shots}};
}
Json json(const ChargedFields& f) { return {{"charge", f.charge}}; }
Json json(const TumbledFields& f) { return {{"step", f.step}, {"x", f.x}}; }
// The outlaw's turn is written in full even where nothing was stolen, healed or blinded; those
// amounts and lists then show their plain values.
Json json(const OutlawFields& f) {
    return {{"text", f.text},         {"tag", f.tag},       {"turn", f.turn},           {"fury", f.fury},
            {"stole", f.stole},       {"blocked", f.blocked}, {"healed", f.healed},     {"corrupted", f.corrupted},
            {"hearts", f.hearts},     {"blind", f.blind},   {"snub", f.snub},           {"snubAt", f.snubAt},
            {"enraged", f.enraged},   {"enrage", f.enrage}, {"tax", f.tax},             {"reflected", f.reflected}};
}
Json json(const DefeatedFields& f) { return {{"outlaw", f.outlaw}, {"reward", f.reward}, {"bounty", f.bounty}}; }
Json json(const BustedFields& f) {
    // Must start as an object: without a reprieve nothing is added, and the result would otherwise
    // be null.
    Json out = Json::object();
    if (f.reprieve) out["reprieve"] = true;
    return out;
}
Json json(const CoinsHpFields& f) { return {{"coins", f.coins}, {"hp", f.hp}}; }
Json json(const RoundEndFields& f) { return {{"coins", f.coins}, {"hp", f.hp}, {"totals", amounts(f.totals)}}; }
Json json(const TotalsFields& f) { return {{"totals", amounts(f.totals)}}; }
Json json(const StampedeSpinFields& f) {
    // The coins that landed and those already locked are separate lists, both in the order they
    // are held, with the same five keys per coin.
    return {{"coins", f.coins},         {"hp", f.hp},         {"landed", coins(f.landed)},      {"locked", coins(f.locked)},
            {"spurs", f.spurs},         {"remaining", f.remaining}, {"multiplier", f.multiplier}, {"first", f.first}};
}
Json json(const StampedeFinishFields& f) {
    return {{"damage", f.damage}, {"guard", f.guard}, {"coins", f.coins}, {"multiplier", f.multiplier}};
}
Json json(const BuffaloStartFields& f) { return {{"coins", f.coins}, {"hp", f.hp}, {"grid", grid(f.grid)}}; }
// Carries the board twice, as "grid" and as "after", both with uids, so a reader can match symbols
// between the two.
Json json(const BuffaloWaveFields& f) {
    Json awards = Json::array();
    for (const BuffaloAward& a : f.awards) {
        Json award{{"slots", a.slots}, {"suit", a.suit}, {"totals", amounts(a.totals)}};
        if (a.lone) award["lone"] = true;
        awards.push_back(std::move(award));
    }
    return {{"grid", grid(f.grid)},   {"after", grid(f.after)}, {"groups", f.groups}, {"cleared", f.cleared},
            {"awards", awards},       {"step", f.step},         {"x", f.x},           {"totals", amounts(f.totals)},
            {"extra", f.extra},       {"left", f.left}};
}
Json json(const HuntShotFields& f) {
    // The action is null when the shot has none, while the value beside it is written all the
    // same.
    return {{"slot", f.slot},           {"action", orNull(f.action)},     {"value", f.value},
            {"totals", amounts(f.totals)}, {"remaining", f.remaining}, {"multiplier", f.multiplier}};
}
Json json(const HuntEndFields& f) {
    Json deck = Json::array();
    // A card without a value is written as null instead of being skipped, so the cards after it
    // keep their positions in the deck.
    for (const auto& card : f.deck) deck.push_back(orNull(card));
    Json out{{"totals", amounts(f.totals)}, {"deck", deck},         {"picked", f.picked},
             {"values", amounts(f.values)}, {"golden", f.golden},   {"multiplier", f.multiplier},
             {"baseTotals", amounts(f.baseTotals)}};
    if (f.spooked) out["spooked"] = true;
    return out;
}
Json json(const BlastFields& f) {
    // The two optional parts differ: "round" is present and may be null, whereas "totals" is
    // missing altogether when there are none.
    Json out{{"round", f.round ? blastRound(*f.round) : Json(nullptr)}};
    if (f.totals) out["totals"] = amounts(*f.totals);
    return out;
}
Json json(const RushSpinFields& f) {
    // Both the spin's own amounts and the running "totals" field are written, so a reader need not
    // add up earlier events.
    return {{"grid", grid(f.grid)},         {"line", f.line},           {"amounts", amounts(f.amounts)},
            {"totals", amounts(f.totals)},  {"multiplier", f.multiplier}, {"stuck", f.stuck},
            {"sticky", f.sticky},           {"remaining", f.remaining}, {"spins", f.spins}};
}
Json json(const DuelDrawFields& f) {
    // A draw without a hit gives null here, which keeps it apart from a hit whose value is zero or
    // false.
    return {{"clean", f.clean}, {"draws", f.draws}, {"hit", orNull(f.hit)}, {"multiplier", f.multiplier}, {"totals", amounts(f.totals)}};
}
Json json(const DropBallFields& f) {
    return {{"bucket", f.bucket}, {"kind", f.kind},        {"value", f.value},
            {"paid", f.paid},     {"multiplier", f.multiplier}, {"totals", amounts(f.totals)}};
}
Json json(const OpenedFields& f) { return {{"pack", f.pack}}; }
Json json(const DraftedFields& f) { return {{"id", f.id}}; }
Json json(const TookFields& f) { return {{"what", f.what}, {"id", f.id}}; }
Json json(const MergedFields& f) { return {{"kind", f.kind}, {"tier", f.tier}}; }
Json json(const GrewFields& f) { return {{"reels", f.reels}, {"rows", f.rows}}; }
Json json(const ForgedFields& f) { return {{"kind", f.kind}, {"to", f.to}, {"tier", f.tier}}; }
Json json(const TransmutedFields& f) { return {{"kind", f.kind}, {"to", f.to}}; }
Json json(const GambleFields& f) { return {{"won", f.won}, {"coins", f.coins}}; }
Json json(const WheelSpunFields& f) { return {{"landed", f.landed}, {"won", f.won}}; }
Json json(const WheeledFields& f) { return {{"won", f.won}}; }

}  // namespace

nlohmann::json eventFieldsJson(const RunEvent& event) {
    // The overload is picked at compile time for each type the variant can hold, so a new kind of
    // fields without its own json function stops the build instead of being lost at run time.
    return std::visit([](const auto& fields) { return json(fields); }, event.fields);
}

}  // namespace rules
