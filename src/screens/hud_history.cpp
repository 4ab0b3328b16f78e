// The fight's history in the HUD: the ledger page of the turns played, the stepper's words, and the
// purse, health, bounty and bubble as they stood after the turn viewed.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

#include "src/screens/hud.h"
#include "src/screens/screens.h"

namespace screens::hud {

using engine::Descriptor;
using engine::use;
using engine::Value;
using rules::Phase;

namespace {

// Picks the log to show: without a fight index it is the running fight's own log, otherwise that
// of the finished fight at the index. The pointer is borrowed from the run, so it lasts no longer
// than the run's data does. Null covers each way of having no log: no running fight, no list of
// finished fights, an index out of range, or a fight kept without its turns.
const rules::TurnLog* turnsOf(const rules::Run& run, std::optional<int> fight) {
    if (!fight) return run.fight && run.fight->log ? run.fight->log.get() : nullptr;
    if (!run.fights || *fight < 0 || *fight >= static_cast<int>(run.fights->size())) return nullptr;
    const rules::FinishedFight& f = (*run.fights)[static_cast<std::size_t>(*fight)];
    return f.turns ? f.turns.get() : nullptr;
}

std::string upper(std::string text) {
    // The lambda takes each byte as unsigned char because toupper is undefined for negative
    // values, which a plain char can hold for non-ASCII text. Case is changed byte by byte.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

std::string changeState(int n) { return n > 0 ? "up" : n < 0 ? "down" : "even"; }

// What a move did, in the past tense, and as the history tells it.
struct PastWords {
    // The first text labels the move in the bubble, the second is spoken in the reply's sentence.
    // The last one, "attack", "defend", "heal", "curse" or "rest", chooses the label's look and,
    // for the first move, the bubble's state.
    std::string did, told, kind;
};

// Matches the move's id against the known ones in turn; an id that matches none is told as a doze.
// The whole reply comes along because a steal's wording also depends on how much was blocked,
// which the move's own number doesn't hold.
PastWords pastOf(const rules::Did& d, const rules::Reply& reply) {
    int n = d.n;
    const std::string& m = d.move;
    if (m == "guard") return {fmt::format("GUARDED {}", n), fmt::format("guarded {} of your shots", n), "defend"};
    if (m == "steal") {
        // The move's number is what was really taken, so the attempt is that plus the blocked
        // part: 3 taken with 2 blocked reads "tried to steal 5, your guard stopped 2", while the
        // label stays "STOLE 3". A steal that took nothing falls through to "STEAL BLOCKED".
        if (reply.blocked > 0 && n > 0)
            return {fmt::format("STOLE {}", n), fmt::format("tried to steal {}, your guard stopped {}", n + reply.blocked, reply.blocked), "attack"};
        if (n > 0) return {fmt::format("STOLE {}", n), fmt::format("stole {}", n), "attack"};
        return {"STEAL BLOCKED", "stole nothing", "attack"};
    }
    if (m == "heal") return {fmt::format("HEALED {}", n), fmt::format("healed {}", n), "heal"};
    if (m == "corrupt") return {fmt::format("CURSED ×{}", n), fmt::format("slipped {} {} in your bag", n, n == 1 ? "curse" : "curses"), "curse"};
    if (m == "hearts") return {fmt::format("KISSED ×{}", n), fmt::format("kissed {} {}", n, n == 1 ? "slot" : "slots"), "curse"};
    if (m == "rampage") return {"ENRAGED ×2", "got angrier (next steal ×2)", "attack"};
    if (m == "blind") {
        return {n == 1 ? std::string("BLINDED A REEL") : fmt::format("BLINDED ×{}", n),
                n == 1 ? std::string("blinded a reel of your next spin") : fmt::format("blinded {} reels of your next spin", n), "curse"};
    }
    if (m == "snub") return {"SNUBBED", "snubbed a symbol", "curse"};
    if (m == "enrage") return {fmt::format("ENRAGED +{}", n), fmt::format("steals {} more from now on", n), "attack"};
    if (m == "tax") return {fmt::format("TAXED +{}", n), fmt::format("taxed your next spin +{}", n), "attack"};
    if (m == "open") return {"OPEN", "left their guard down", "rest"};
    if (m == "thorns") return {fmt::format("THORNS −{}", n), fmt::format("took {} from your thorns", n), "attack"};
    return {"DOZED", "dozed", "rest"};
}

// Gives an empty list both for a turn with no reply and for a reply that did nothing. The two are
// told differently, so callers must look at the reply itself before they read an empty list as a
// doze.
std::vector<PastWords> pastMoves(const rules::TurnRecord& t) {
    std::vector<PastWords> out;
    if (!t.reply) return out;
    for (const rules::Did& d : t.reply->did) out.push_back(pastOf(d, *t.reply));
    // The totals are read only when no moves were recorded; adding them to recorded moves would
    // tell the same steal or heal twice. They go through pastOf too, so the wording about a
    // blocked part stays the same.
    if (out.empty()) {
        // An older record without its moves: the steal and heal its reply tells of.
        if (t.reply->stole > 0) out.push_back(pastOf({"steal", t.reply->stole}, *t.reply));
        if (t.reply->healed > 0) out.push_back(pastOf({"heal", t.reply->healed}, *t.reply));
    }
    return out;
}

// A sole label longer than 9 characters breaks onto two lines at its last space.
std::string broken(const std::string& label) {
    if (label.size() <= 9) return label;
    // Cutting at the last space keeps the first line as full as it can be: "BLINDED A REEL"
    // becomes "BLINDED A" over "REEL". The space itself is dropped, and a label without one stays
    // whole.
    std::size_t at = label.rfind(' ');
    if (at == std::string::npos) return label;
    return label.substr(0, at) + "\n" + label.substr(at + 1);
}

// Fills in the move labels and the bubble's state for one turn. A turn without a reply shows DOWN,
// a reply without moves shows DOZED, and otherwise each move gets a label in the order it was
// made.
void bubbleOf(const rules::TurnRecord& t, HistoryParts& out) {
    std::vector<PastWords> moves = pastMoves(t);
    std::string kind;
    if (!t.reply) {
        out.moves.push_back(use("move", engine::record({{"key", "down"}, {"label", "DOWN"}, {"state", "other"}})));
        kind = "down";
    } else if (moves.empty()) {
        out.moves.push_back(use("move", engine::record({{"key", "dozed"}, {"label", "DOZED"}, {"state", "other"}})));
        kind = "rest";
    } else {
        for (std::size_t i = 0; i < moves.size(); ++i) {
            // Labels are broken onto two lines only when a move stands alone; with several moves
            // each keeps to one line.
            std::string label = moves.size() == 1 ? broken(moves[i].did) : moves[i].did;
            // Translates the kind of move into the names the label's look uses: an attack looks
            // like "steal", a defence like "guard". Curses and rests share "other".
            std::string look = moves[i].kind == "attack" ? "steal" : moves[i].kind == "defend" ? "guard" : moves[i].kind == "heal" ? "heal" : "other";
            if (label.find('\n') != std::string::npos) look += " two-lines";
            out.moves.push_back(use("move", engine::record({{"key", fmt::format("did-{}", i)}, {"label", label}, {"state", look}})));
        }
        // The first move sets the mood of the whole bubble, whatever follows it. The list is known
        // not to be empty here, which front() requires.
        kind = moves.front().kind;
    }
    // Three or more moves add "busy", so a steal followed by two other moves gives "attack past
    // busy", and a steal with one other gives "attack past".
    out.bubble = kind + " past" + (moves.size() > 2 ? " busy" : "");
}

// Builds the labelled row that most of the ledger is made of. The state styles the row as a whole
// and the value state just its figure; a row given no tap handler gets one that does nothing.
Descriptor pay(std::string key, std::string label, std::string value, std::string state = {}, std::string note = {},
               std::string valueState = {}, std::function<void()> tap = [] {}) {
    return use("history-pay", engine::record({{"key", key}, {"label", label}, {"note", note}, {"value", value}, {"state", state},
                                              {"valueState", valueState}, {"tap", Value::handler(std::move(tap))}}));
}

std::string ledgerLabel(const std::string& id) {
    static const std::pair<std::string_view, std::string_view> LABELS[] = {
        {"spin", "spin"}, {"line", "line"}, {"bonus", "bonus"}, {"curse", "curses"}, {"stolen", "stolen"},
        {"spare", "spare guard"}, {"charms", "charms"}, {"income", "trail income"}, {"other", "other"},
    };
    // An id missing from the table is returned as it is, so a new kind of ledger entry still shows
    // up under its raw name.
    for (const auto& [from, to] : LABELS)
        if (from == id) return std::string(to);
    return id;
}

// Net loss of health over the turn, so healing counts against it: 20 down to 14 gives 6, and 20 up
// to 23 gives −3.
int damageOf(const rules::TurnRecord& t) { return t.before.hp - t.after.hp; }

std::string bonusTitle(const std::string& id) {
    static const std::pair<std::string_view, std::string_view> TITLES[] = {
        {"stampede", "STAMPEDE"}, {"buffalo-jump", "JUMP"}, {"buffalo-hunt", "HUNT"}, {"buffalo-blast", "BLAST"},
        {"buffalo-spin", "SPIN"}, {"gold-rush", "RUSH"}, {"quick-draw", "SHOWDOWN"}, {"big-sky", "STARGAZE"}, {"drop", "DROP"},
    };
    for (const auto& [from, to] : TITLES)
        if (from == id) return std::string(to);
    // Bonuses outside the table show their id in capitals, hyphens included.
    return upper(id);
}

std::vector<Descriptor> fightRows(state::Controller& c, const rules::TurnLog& turns) {
    std::vector<Descriptor> rows;
    for (std::size_t i = 0; i < turns.size(); ++i) {
        const rules::TurnRecord& t = turns[i];
        int change = t.after.coins - t.before.coins, damage = damageOf(t);
        // A net heal is written with a plus and no damage as a dash: a difference of 6 reads "6",
        // −3 reads "+3". The row's state below follows the same three cases.
        std::string dmg = damage > 0 ? fmt::format("{}", damage) : damage < 0 ? fmt::format("+{}", -damage) : "—";
        // The tap hands over the position in the log, counted from zero, while the row's key and
        // text use the turn number stored in the record. Keep the two apart. The handler copies
        // the position but holds the controller by reference, so the controller must outlive the
        // row.
        int turn = static_cast<int>(i);
        rows.push_back(use("history-row", engine::record({{"key", fmt::format("turn-{}", t.turn)},
                                                          {"turn", fmt::format("{}", t.turn)},
                                                          {"coins", signedCoins(change)},
                                                          {"coinState", changeState(change)},
                                                          {"damage", dmg},
                                                          {"dmgState", damage > 0 ? "" : damage < 0 ? "up" : "even"},
                                                          {"pic", damage > 0 ? "symbol-six-shooter" : ""},
                                                          {"bonusPic", t.bonuses.empty() ? "" : "ui-bison-iris"},
                                                          {"picFit", fitted("symbol", 16)},
                                                          {"bonusFit", fitted("ui-bison-iris", 20)},
                                                          {"state", ""},
                                                          {"tap", Value::handler([&c, turn] { c.showTurn(turn); })}})));
    }
    return rows;
}

// Lists one turn from top to bottom: coin entries, the shot and guard, bonuses, the separate lines
// if there were several, and how a lost run ended. The index must lie within the log; historyParts
// checks that before calling.
std::vector<Descriptor> turnRows(state::Controller& c, const rules::Run& run, const rules::TurnLog& turns, int index,
                                 const state::HistoryView& h, bool lastOfLostRun) {
    const rules::TurnRecord& t = turns[static_cast<std::size_t>(index)];
    std::vector<Descriptor> rows;
    for (std::size_t i = 0; i < t.coins.size(); ++i) {
        const rules::LedgerEntry& e = t.coins[i];
        // The entry's position goes into the key, so two entries with the same id still get
        // different keys.
        rows.push_back(pay(fmt::format("coins-{}", i), upper(ledgerLabel(e.id)), signedCoins(e.n), "", "", changeState(e.n)));
    }
    if (t.coins.empty()) rows.push_back(pay("coins", "COINS", "±0", "", "", "even"));
    // Sums over all lines of the turn, taking both what the slots gave and what each line gave on
    // top of them.
    int shots = 0, guard = 0;
    for (const rules::Play& p : t.plays) {
        for (const rules::SlotValue& s : p.slots) shots += s.shoot, guard += s.guard;
        shots += p.extra.shoot, guard += p.extra.guard;
    }
    const rules::Play* shot = nullptr;
    // When several lines carry a hit, the last one supplies the damage and blocked rows.
    for (const rules::Play& p : t.plays)
        if (p.hit) shot = &p;
    if (shot) {
        const rules::Hit& hit = *shot->hit;
        rows.push_back(pay("damage", "DAMAGE", hit.damage > 0 ? fmt::format("{}", hit.damage) : "—"));
        if (t.plays.size() == 1 && hit.open && hit.damage > 0) {
            bool healed = t.reply && t.reply->healed > 0;
            // Works back from the boosted damage to the part the open state added. If the
            // percentage were 50, damage of 16 divided by 1.5 is 10.67, cut to 10, which leaves an
            // extra of 6. The fraction is cut from the base, so base and extra always add up to
            // the damage shown.
            int extra = hit.damage - static_cast<int>(hit.damage / (1 + rules::RULES.OPEN_PCT / 100.0));
            rows.push_back(pay("open", healed ? "THEY TENDED" : "THEY DOZED", fmt::format("+{}", extra)));
        }
        if (hit.blocked > 0) rows.push_back(pay("blocked", "THEIR GUARD", fmt::format("−{}", hit.blocked)));
    } else if (shots > 0) {
        // Without a hit there is no damage to report, so the summed shots are shown instead.
        rows.push_back(pay("shot", "SHOT", fmt::format("{}", shots)));
    }
    if (guard > 0) rows.push_back(pay("guard", "GUARD", fmt::format("{}", guard)));
    for (std::size_t i = 0; i < t.bonuses.size(); ++i) {
        const rules::BonusWin& b = t.bonuses[i];
        // Only totals above zero make it into the note, joined as in "Shot 4 · Coins 2". A bonus
        // that gave none of the three says "nothing".
        std::vector<std::string> parts;
        if (b.totals.shoot > 0) parts.push_back(fmt::format("Shot {}", b.totals.shoot));
        if (b.totals.guard > 0) parts.push_back(fmt::format("Guard {}", b.totals.guard));
        if (b.totals.pays > 0) parts.push_back(fmt::format("Coins {}", b.totals.pays));
        std::string note;
        for (const std::string& p : parts) note += (note.empty() ? "" : " · ") + p;
        rows.push_back(pay(fmt::format("bonus-{}", i), bonusTitle(b.id), "", "", note.empty() ? "nothing" : note));
    }
    // A turn with one line needs no list of lines, since the rows above already cover it.
    if (t.plays.size() > 1) {
        for (std::size_t i = 0; i < t.plays.size(); ++i) {
            const rules::Play& p = t.plays[i];
            int coins = p.extra.pays, s = p.extra.shoot, g = p.extra.guard;
            for (const rules::SlotValue& v : p.slots) coins += v.pays, s += v.shoot, g += v.guard;
            // One figure stands for the line: coins if they don't come to zero, else shots, else
            // guard, else a dash. A line with 3 coins and 7 shots shows "+3". Coloring by gain or
            // loss applies to coins alone.
            std::string value = coins != 0 ? signedCoins(coins) : s > 0 ? fmt::format("{}", s) : g > 0 ? fmt::format("{}", g) : "—";
            int play = static_cast<int>(i);
            rows.push_back(use("history-line", engine::record({{"key", fmt::format("line-{}", i)},
                                                               {"label", fmt::format("LINE {}", i + 1)},
                                                               {"value", value},
                                                               {"valueState", coins != 0 ? changeState(coins) : ""},
                                                               {"state", h.play == play ? "viewed" : ""},
                                                               {"tap", Value::handler([&c, play] { c.showPlay(play); })}})));
        }
    }
    if (lastOfLostRun) {
        if (run.abandoned) {
            rows.push_back(pay("end", "GAVE UP", ""));
        } else {
            // Cost and tax come from the run as it stands now, not from the record, so this only
            // fits the last turn of the fight that lost the run. With no bets on offer the cost is
            // worked out for a bet of 1.
            int cost = rules::spinCost(run, rules::bets(run).empty() ? 1 : rules::bets(run).front(), true);
            int tax = run.fight ? run.fight->tax : 0;
            std::string note = tax > 0 ? fmt::format("Needed {} to spin ({} tax), had {}.", cost, tax, t.after.coins)
                                       : fmt::format("Needed {} to spin, had {}.", cost, t.after.coins);
            rows.push_back(pay("end", "BUSTED", "", "", note));
        }
    }
    return rows;
}

// ---- A slot's reasoning ----

constexpr std::pair<std::string_view, std::string_view> STEP_WORDS[] = {
    {"base", "base"}, {"grown", "grown"}, {"suit", "suit boost"}, {"primed", "primed"}, {"haunt", "haunted"},
    {"saw", "sawn"}, {"wagon", "wagon"}, {"posse", "posse"}, {"vein", "vein"}, {"kin", "kin"}, {"sharpen", "sharpened"},
    {"edge", "edge"}, {"partners", "partners"}, {"tier", "upgraded"}, {"buff", "buff"}, {"chain", "chain"},
    {"lucky", "lucky"}, {"boost", "boost"}, {"eagle", "eagle"}, {"rally", "rally"}, {"pickaxe", "pickaxe"},
    {"multiplier", "multiplier"}, {"center", "center"}, {"bullet", "silver bullet"}, {"fuse", "short fuse"},
    {"flush", "flush"}, {"cascade", "cascade"}, {"charms", "charms"}, {"mirror", "mirror"}, {"bet", "bet"},
    {"spice", "spice"}, {"lode", "mother lode"}, {"bullion", "bullion"}, {"midas", "midas"}, {"mimic", "mimic"},
    {"idol", "idol"}, {"lawful", "lawful"}, {"fragile", "glass"}, {"star", "star"}, {"gore", "gore"},
    {"rearguard", "rearguard"}, {"guard-cut", "guard cut"}, {"back", "mirror back"}, {"again", "again"}, {"volley", "volley"},
};

std::string stepWord(const std::string& id) {
    // An unlisted step id is told by the id itself, so the reasoning leaves no gap.
    for (const auto& [from, to] : STEP_WORDS)
        if (from == id) return std::string(to);
    return id;
}

}  // namespace

// Turns the steps into one line of text, in order. A base of 4, a multiplier of 2 and then a lucky
// 3 read "base 4 · ×2 multiplier · +3 lucky". No steps give an empty string.
std::string reasoning(const std::vector<rules::WhyStep>& steps) {
    std::vector<std::string> parts;
    for (const rules::WhyStep& step : steps) {
        // Skipping happens before the test for a first part, so a rounding step can't use up the
        // place of the opening "<word> <n>".
        if (step.id == "round") continue;
        // The magnitude is kept apart from the sign so that a later negative change can be written
        // with the typographic minus. The other forms print the number with its own sign.
        std::string word = stepWord(step.id), n = Value(std::abs(step.n)).text();
        if (step.op == 'x') parts.push_back(fmt::format("×{} {}", Value(step.n).text(), word));
        else if (step.op == '=') parts.push_back(fmt::format("→ {} {}", Value(step.n).text(), word));
        else if (parts.empty()) parts.push_back(fmt::format("{} {}", word, Value(step.n).text()));
        else parts.push_back(fmt::format("{}{} {}", step.n < 0 ? "−" : "+", n, word));
    }
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : " · ") + p;
    return out;
}

namespace {

// The detail of one slot of the line viewed: its name, then what it shot, guarded and paid, and why.
std::vector<Descriptor> slotRows(state::Controller& c, const rules::Play& play, int cell) {
    const rules::SlotValue* slot = nullptr;
    for (const rules::SlotValue& s : play.slots)
        if (s.slot == cell) slot = &s;
    // An empty list tells historyParts that the line holds no such slot, and it then shows the
    // turn's usual rows.
    if (!slot) return {};
    // The plain word stays when the line kept no grid, the cell lies outside it, or the cell has
    // no symbol to name. Any tier above zero adds a single plus sign.
    std::string name = "SLOT";
    if (play.grid && cell >= 0 && cell < static_cast<int>(play.grid->size())) {
        const rules::Cell& sym = (*play.grid)[static_cast<std::size_t>(cell)];
        if (sym && sym->def) name = upper(sym->def->name) + (sym->tier > 0 ? "+" : "");
    }
    std::vector<Descriptor> rows;
    rows.push_back(pay("slot-head", name, "×", "head", "", "", [&c] { c.clearSelection(); }));
    struct Stat {
        const char* key;
        const char* label;
        int n;
        const std::vector<rules::WhyStep>* why;
    };
    // The steps are borrowed from the play and may be null where no reasoning was recorded; the
    // figure is then shown without a note.
    const Stat stats[] = {
        {"slot-shot", "SHOT", slot->shoot, slot->why ? &slot->why->shoot : nullptr},
        {"slot-guard", "GUARD", slot->guard, slot->why ? &slot->why->guard : nullptr},
        {"slot-coins", "COINS", slot->pays, slot->why ? &slot->why->pays : nullptr},
    };
    for (const Stat& s : stats) {
        // Zero figures are left out, so a slot that only guarded shows the guard row alone.
        if (s.n == 0) continue;
        rows.push_back(pay(s.key, s.label, fmt::format("{}", s.n), "", s.why ? reasoning(*s.why) : ""));
    }
    // The curse is held as a positive amount and shown as a loss: 2 reads "−2".
    if (slot->hex > 0) rows.push_back(pay("slot-curse", "CURSE", fmt::format("−{}", slot->hex), "", "a curse in your line", "down"));
    return rows;
}

// The reply told in a sentence, capitalised, with a full stop.
std::string toldOf(const rules::TurnRecord& t) {
    // A missing reply means the outlaw fell that turn, matching the DOWN label in the bubble.
    if (!t.reply) return "Went down.";
    std::string text;
    std::vector<PastWords> moves = pastMoves(t);
    for (const PastWords& m : moves) text += (text.empty() ? "" : " · ") + m.told;
    // Besides naming the doze, this guarantees a first character for the capitalising step. A
    // steal of 3 with nothing blocked and a heal of 2 end up as "Stole 3 · healed 2."
    if (text.empty()) text = "dozed";
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text + ".";
}

}  // namespace

// Finds the log, settles the big button's words, then fills in the parts either for the whole
// fight or for one turn, and last wraps the collected heads, rows and foot into the page. The
// rows' handlers keep a reference to the controller in the context.
std::optional<HistoryParts> historyParts(const Context& cx, const rules::Run& run, const state::HistoryView& h,
                                         const state::ViewState& view) {
    const rules::TurnLog* turns = turnsOf(run, h.fight);
    // Must come before front() and back() below, which are undefined on an empty log.
    if (!turns || turns->empty()) return std::nullopt;
    // The turn index matters only when a single turn is viewed; in the view of the whole fight it
    // is ignored and may hold anything.
    if (!h.all && (h.turn < 0 || h.turn >= static_cast<int>(turns->size()))) return std::nullopt;
    state::Controller& c = cx.controller;
    const rules::TurnRecord& first = turns->front();
    const rules::TurnRecord& last = turns->back();
    bool over = run.phase == Phase::Lost || run.phase == Phase::Won;
    HistoryParts out;
    out.maxHp = last.maxHp;
    // The order decides: a review leads to the map even when the run is over, and a run that is
    // over leads to the results whether a past fight or the last one is viewed.
    if (view.review) out.bigSub = "TO THE MAP";
    else if (over) out.bigSub = "TO THE RESULTS";
    else if (!h.fight) out.bigSub = "TO THE FIGHT";
    else out.bigSub = "TO THE MAP";

    std::vector<Descriptor> heads, rows, foot;
    std::string at;
    if (h.all) {
        out.stepLabel = "THE FIGHT";
        if (h.fight) out.stepCaption = "BROUGHT DOWN";
        else if (run.phase == Phase::Lost) out.stepCaption = run.abandoned ? "GAVE UP" : "BUSTED";
        else out.stepCaption = "IN PROGRESS";
        // Measured from the purse before the first turn to the purse after the last, so 10 at the
        // start and 17 at the end give 7, shown as "▲7".
        int net = last.after.coins - first.before.coins;
        out.coins = fmt::format("{}", first.before.coins + net);
        out.delta = arrowed(net);
        out.deltaState = changeState(net);
        // Both figures get the closing health, so the view of the whole fight shows no step
        // between before and after.
        out.hp = out.hpBefore = last.after.hp;
        // Indexing needs no new check: turnsOf found a log for this index, which proves that the
        // list exists and the index is in range.
        const rules::FinishedFight* done = h.fight ? &(*run.fights)[static_cast<std::size_t>(*h.fight)] : nullptr;
        // The bounty paid is known only from the finished fight's record. Without it, the bounty
        // left after the last turn is shown, or NO BOUNTY at zero.
        if (done && done->bounty) {
            out.bounty = fmt::format("PAID {}", *done->bounty);
            out.bountyState = "paid";
        } else {
            out.bounty = last.after.bounty > 0 ? fmt::format("BOUNTY {}", last.after.bounty) : "NO BOUNTY";
            out.bountyState = last.after.bounty > 0 ? "" : "none";
        }
        bubbleOf(last, out);
        for (const char* label : {"TURN", "COINS", "DMG"})
            heads.push_back(use("history-head", engine::record({{"key", label}, {"label", label}, {"state", ""}})));
        rows = fightRows(c, *turns);
        if (done) {
            std::vector<std::string> parts;
            // A payment that was not recorded is left out of the note and counts as zero in the
            // sum. Reward 10 and bounty 5 without interest give "+15" with the note "reward 10 ·
            // bounty 5".
            if (done->reward) parts.push_back(fmt::format("reward {}", *done->reward));
            if (done->bounty) parts.push_back(fmt::format("bounty {}", *done->bounty));
            if (done->interest) parts.push_back(fmt::format("interest {}", *done->interest));
            int paid = done->reward.value_or(0) + done->bounty.value_or(0) + done->interest.value_or(0);
            std::string note;
            for (const std::string& p : parts) note += (note.empty() ? "" : " · ") + p;
            if (paid > 0) foot.push_back(pay("paid", "PAID", signedCoins(paid), "", note, "up"));
        }
        // Net damage over the whole fight, with health healed along the way taken off. It follows
        // the coins in the total, as in "+7 · 20".
        int damage = first.before.hp - last.after.hp;
        foot.push_back(pay("net", "NET", fmt::format("{} · {}", signedCoins(net), damage), "total", "", changeState(net)));
        at = "all";
    } else {
        const rules::TurnRecord& t = (*turns)[static_cast<std::size_t>(h.turn)];
        out.stepLabel = fmt::format("TURN {} / {}", h.turn + 1, turns->size());
        int change = t.after.coins - t.before.coins;
        out.coins = fmt::format("{}", t.after.coins);
        out.delta = arrowed(change);
        out.deltaState = changeState(change);
        out.hp = t.after.hp;
        out.hpBefore = t.before.hp;
        // Replaces the maximum taken from the last turn with the one recorded for this turn, so
        // that it belongs with the health shown.
        out.maxHp = t.maxHp;
        out.bounty = t.after.bounty > 0 ? fmt::format("BOUNTY {}", t.after.bounty) : "NO BOUNTY";
        out.bountyState = t.after.bounty > 0 ? "" : "none";
        bubbleOf(t, out);
        // True only for the final turn of the running fight in a lost run. A finished fight has an
        // index and so never gets the closing row about how the run ended.
        bool lastOfLost = !h.fight && run.phase == Phase::Lost && h.turn + 1 == static_cast<int>(turns->size());
        // A line index outside the turn's plays means that no line is viewed, and a picked slot is
        // then ignored.
        const rules::Play* viewed = h.play >= 0 && h.play < static_cast<int>(t.plays.size()) ? &t.plays[static_cast<std::size_t>(h.play)] : nullptr;
        std::vector<Descriptor> detail;
        // The pick is text such as "slot:7"; the prefix takes up five characters, so the number is
        // read from the sixth on and gives cell 7.
        if (viewed && view.pick && view.pick->rfind("slot:", 0) == 0) detail = slotRows(c, *viewed, std::atoi(view.pick->c_str() + 5));
        if (!detail.empty()) {
            rows = std::move(detail);
        } else if (view.pick == "reply") {
            const content::OutlawDef& o = rules::outlawOf(run);
            rows.push_back(pay("reply-head", upper(o.name), "×", "head", "", "", [&c] { c.clearSelection(); }));
            rows.push_back(pay("reply", "", "", "sentence", toldOf(t)));
        } else {
            rows = turnRows(c, run, *turns, h.turn, h, lastOfLost);
        }
        foot.push_back(pay("net", "NET", signedCoins(change), "total", "", changeState(change)));
        at = fmt::format("turn-{}", h.turn);
    }
    // Column heads are filled only for the whole fight, so the flag tells the page whether to draw
    // them. The position is "all" or the turn's index counted from zero, as in "turn-0".
    out.page = use("history-page", engine::record({{"key", "ledger"}, {"heads", !heads.empty()}, {"at", at}}),
                   {{"heads", heads}, {"rows", rows}, {"foot", foot}});
    return out;
}

}  // namespace screens::hud
