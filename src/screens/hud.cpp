// The fight HUD's controller: the purse, the wanted poster, the wood strip, the mounts, the bottom row
// and the help card, built from the run and the view state at every drawing pass. It reads the rules'
// own previews and changes nothing itself: every tap calls a controller operation, chosen from the
// stores as they stand when the tap comes, so a tap on a stale frame never starts the wrong action.
#include "src/screens/hud.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "src/rules/events.h"
#include "src/screens/menus_parts.h"
#include "src/screens/screens.h"

namespace screens {

using engine::Descriptor;
using engine::use;
using engine::Value;
using rules::Phase;

namespace hud {

namespace {

// What the HUD keeps between drawing passes.
struct Kept {
    // The forecast of the whole line being picked, kept while that line fires.
    struct Forecast {
        std::vector<std::string> notes;
        std::vector<Descriptor> moves;
        std::string tag;
        bool kills = false;
    };
    std::optional<Forecast> forecast;
    // The run's spin count when the last-spin sign last stood. showsLastSpin looks for this number
    // plus one, so the start value of -2 gives -1, which a count that starts at 0 doesn't reach.
    int lastSpinAt = -2;
    // A bonus's running totals as last drawn, and what its last step added to each lane.
    std::optional<state::BonusTally> bonusSeen;
    // Attack, block and coins, in that order; yields reads them by index.
    std::array<int, 3> bonusGain{};
    // The first figure of the hit tally now on show. While the tally still equals it the strip has
    // the "entry" class; hudScreen resets it as soon as no tally is shown.
    std::optional<int> tallyFirst;
    // The last cheer the view gave during this tally. It is held here so that the word stays up in
    // passes where the view no longer carries one, and it is cleared together with the tally.
    std::string cheer;
};

// One object for the whole program, made at the first call. The drawing helpers write to it while
// they build a pass, so the result of a pass depends on the passes before it.
Kept& kept() {
    static Kept k;
    return k;
}

}  // namespace

// Puts back a fresh Kept, which also sets lastSpinAt to -2 again. Without this a new run could
// pick up the old run's forecast, cheer or last-spin mark.
void forgetBetweenDraws() { kept() = Kept{}; }

// The minus is the typographic sign and not a hyphen, so the number is negated before it is
// printed: -12 gives "−12". Zero has its own form because neither sign fits it.
std::string signedCoins(int n) {
    if (n == 0) return "±0";
    return n > 0 ? fmt::format("+{}", n) : fmt::format("−{}", -n);
}

// The triangle carries the sign, so the figure is printed without one: -5 gives "▼5".
std::string arrowed(int n) {
    if (n == 0) return "±0";
    return n > 0 ? fmt::format("▲{}", n) : fmt::format("▼{}", -n);
}

// Scales a picture from its own size to px. Names that aren't listed count as 96, which is why
// callers can pass a plain word such as "charm" or "trophy". Example: "ui-coin" at 28 gives 28 /
// 48 = 0.583, and "charm" at 36 gives 36 / 96 = 0.375.
std::string fitted(std::string_view picture, double px) {
    double own = 96;
    if (picture == "ui-shield" || picture == "ui-coin") own = 48;
    else if (picture == "ui-bison-iris") own = 128;
    return fmt::format("image-scale: {:.3f}", px / own);
}

namespace {

// Empty parts are skipped before the separator is added, so a missing note leaves no doubled or
// dangling separator.
std::string joined(const std::vector<std::string>& parts, std::string_view by) {
    std::string out;
    for (const std::string& p : parts) {
        if (p.empty()) continue;
        if (!out.empty()) out += by;
        out += p;
    }
    return out;
}

// Builds a class list from the names whose condition holds, in the order given. The names are
// copied into strings here, so a pointer passed in needs to live only as long as the call.
std::string classes(std::initializer_list<std::pair<const char*, bool>> list) {
    std::vector<std::string> on;
    for (const auto& [name, when] : list)
        if (when) on.emplace_back(name);
    return joined(on, " ");
}

double clamp01(double x) { return std::clamp(x, 0.0, 1.0); }

// ---- The bonus rounds' words ----

struct BonusWords {
    // The id is matched against the phase's name. step names what a gain came from in the strip's
    // notes, and one and many are the units of the remaining count; an empty one means that the
    // round shows no count.
    std::string_view id, title, step, prompt, rail, one, many;
    // False makes automatic() hold, which turns the big button into the round's speed button.
    bool interactive;
};
// Each id has to equal what rules::phaseName gives for that phase. A bonus phase without a row
// leaves Facts::bonus null, and the HUD would then draw it as if no bonus were running.
constexpr BonusWords BONUS_WORDS[] = {
    {"stampede", "STAMPEDE", "SPIN", "", "STAMPEDE", "SPIN", "SPINS", false},
    {"buffalo-jump", "JUMP", "WAVE", "", "JUMP", "CASCADE", "CASCADES", false},
    {"buffalo-hunt", "HUNT", "SHOT", "TAP A BUFFALO", "SHOOT OR BANK", "SHOT", "SHOTS", true},
    {"buffalo-blast", "BLAST", "BLAST", "", "BLAST", "", "", true},
    {"buffalo-spin", "SPIN", "SPIN", "TAP THE WHEEL", "SPIN", "SPIN", "SPINS", true},
    {"gold-rush", "RUSH", "SPIN", "", "RUSH", "FREE SPIN", "FREE SPINS", false},
    {"quick-draw", "SHOWDOWN", "DRAW", "TAP IN THE ZONE", "SHOWDOWN", "DRAW", "DRAWS", true},
    {"big-sky", "STARGAZE", "SPIN", "GOOD LUCK", "STARGAZE", "SPIN", "SPINS", true},
    {"drop", "DROP", "BALL", "TAP TO DROP", "DROP", "BALL", "BALLS", true},
};

// The pointer goes into the constant table, so it stays valid for the life of the program; null
// means that there is no such round.
const BonusWords* bonusWords(std::string_view id) {
    for (const BonusWords& b : BONUS_WORDS)
        if (b.id == id) return &b;
    return nullptr;
}

// ---- What the HUD reads from both stores ----

struct Facts {
    // The first four members are references, so a Facts is good for one drawing pass or one tap. A
    // handler that runs later must not capture it; the handlers here capture the controller or
    // copies of strings.
    const Context& cx;
    const rules::Run& run;
    const rules::Fight& fight;
    const state::ViewState& v;
    Phase phase;
    // whole means that the line covers every reel, is legal and has both previews; code that reads
    // preview or outcome must check it, or dud, first. firedReveal and tumbled describe the events
    // being revealed, not the phase.
    bool revealing, spinning, picking, whole = false, dud = false, firedReveal = false, tumbled = false;
    bool wheelReveal = false, wheelWon = false, downReveal = false;
    const BonusWords* bonus = nullptr;  // the bonus round running, if any
    // Filled for a complete, legal line while picking, and empty otherwise.
    std::optional<rules::LinePreview> preview{};
    std::optional<rules::Outcome> outcome{};
    rules::Intent intent{};
    content::Move move{};
    rules::Rig rig{};
    // coins and hp are the figures to draw. During a reveal they can differ from the run's own, so
    // a rule about what the player can pay should read the run.
    int cost = 0, coins = 0, hp = 0, maxHp = 1;
    bool tallyUp = false;
    bool rites = false;  // Last Rites playing out
    std::string ritesStage{}, ritesMode{};
    int ritesCurrent = 0, ritesTotal = 0;
    // Set when some symbol on the grid carries a coin value. While picking, this switches the rail
    // and the big button to the wording for a line of gold.
    bool goldGrid = false;
};

// The combo's attack, less the part that the view still lists as unbanked. With 7 in the combo and
// 3 unbanked it gives 4; the floor keeps a negative number off the strip.
int bankedShots(const Facts& f) {
    int shots = f.fight.combo.attack - (f.v.unbanked ? f.v.unbanked->shoot : 0);
    return std::max(0, shots);
}
int bankedGuard(const Facts& f) { return std::max(0, f.fight.combo.guard - (f.v.unbanked ? f.v.unbanked->guard : 0)); }
// Unlike shots and guard this has no floor, so a negative coin total stays negative and the strip
// shows it with a down arrow.
int bankedCoins(const Facts& f) { return f.fight.combo.coins - (f.v.unbanked ? f.v.unbanked->pays : 0); }

// Gathers everything the drawing helpers and bigTap need, so that both judge the state by the same
// tests. The run must have a fight, because it is dereferenced straight away.
Facts factsOf(const Context& cx, const rules::Run& run, const state::ViewState& v) {
    // The values fill the struct by position, from cx to picking. A member added before picking,
    // or a changed order, has to be matched here.
    Facts f{cx, run, *run.fight, v, run.phase, v.revealing, v.spinning, run.phase == Phase::Line && !v.revealing};
    f.bonus = rules::bonusPhase(run.phase) ? bonusWords(rules::phaseName(run.phase)) : nullptr;
    f.cost = rules::spinCost(run);
    f.rig = rules::rig(run);
    f.move = rules::currentMove(run);
    f.intent = rules::intent(run);
    // Never below 1, as the health bar divides by it.
    f.maxHp = std::max(1, f.fight.maxHp);
    f.coins = run.coins;
    f.hp = f.fight.hp;
    if (f.revealing && run.events && !run.events->empty()) {
        const rules::RunEvent& first = run.events->front();
        using rules::EventType;
        // The coins and health at the start are read from the first event, and only from these
        // types. For a reveal that opens with something else the run's own figures stand.
        bool carries = first.type == EventType::Spun || first.type == EventType::Fired || first.type == EventType::StampedeSpin ||
                       first.type == EventType::BuffaloStart || first.type == EventType::HuntStart ||
                       first.type == EventType::BlastStart || first.type == EventType::SpinStart ||
                       first.type == EventType::RushStart || first.type == EventType::DuelStart ||
                       first.type == EventType::SkyStart || first.type == EventType::DropStart;
        std::optional<rules::CoinsHp> before = carries ? rules::coinsAndHp(first) : std::nullopt;
        if (before) {
            // While the reveal plays, the purse counts up from the event's figure by what the
            // tally has so far: 40 coins and a tally of 6 show 46. The clamp keeps the sum within
            // what a purse may hold.
            f.coins = std::clamp(before->coins + v.tally.coins, 0, rules::RULES.MAX_COINS);
            // The tally is added, so the health drops when tally.hp is negative; it isn't drawn
            // below 0.
            f.hp = std::max(0, before->hp + v.tally.hp);
        }
        // These flags look through the whole list and not just the first event, since a firing can
        // bring a tumble or a defeat later in the same list.
        for (const rules::RunEvent& e : *run.events) {
            f.firedReveal = f.firedReveal || e.type == EventType::Fired;
            f.tumbled = f.tumbled || e.type == EventType::Tumbled;
            f.downReveal = f.downReveal || e.type == EventType::Defeated;
            if (e.type == EventType::WheelSpun || e.type == EventType::Wheeled) f.wheelReveal = true;
        }
        // The wheel's outcome is read from the phase: any phase but Lost after a wheel event
        // counts as won.
        f.wheelWon = f.wheelReveal && run.phase != Phase::Lost;
    }
    // The previews are asked for only after the length and the legality have been checked, in that
    // order. An unfinished or illegal line leaves whole false.
    if (f.picking && static_cast<int>(v.line.size()) == run.reels && rules::lineLegal(run, v.line)) {
        f.preview = rules::previewLine(run, v.line);
        f.outcome = rules::previewOutcome(run, v.line);
        f.whole = f.preview && f.outcome;
    }
    if (f.whole) {
        const rules::LinePreview& p = *f.preview;
        // A dud changes nothing: no shots, pay, charge, hex or weakness, nothing banked in the
        // combo and no cascade. Guard saves a line only when the outcome has a steal for it to
        // meet, so guard 4 against a steal of 0 is still a dud.
        f.dud = p.totals.shoot == 0 && p.totals.pays == 0 && !p.charges && p.hex == 0 && p.weakness == 0 &&
                f.fight.combo.attack == 0 && f.fight.combo.coins == 0 && !f.outcome->cascades &&
                !(p.totals.guard > 0 && f.outcome->steal > 0);
    }
    f.tallyUp = v.hitTally.has_value();
    if (v.lastRites && v.revealing) {
        // The rites report "<stage> <mode> <current> <total>".
        f.rites = true;
        std::vector<std::string> words;
        std::string word;
        // The space added at the end closes the last word, which the loop would otherwise drop.
        // "settle shots 2 3" gives the stage "settle", the mode "shots", and 2 of 3.
        for (char c : *v.lastRites + " ") {
            if (c != ' ') word += c;
            else if (!word.empty()) words.push_back(std::exchange(word, {}));
        }
        // A shorter report leaves the later fields at their defaults, empty text and 0.
        if (!words.empty()) f.ritesStage = words[0];
        if (words.size() > 1) f.ritesMode = words[1];
        if (words.size() > 2) f.ritesCurrent = std::atoi(words[2].c_str());
        if (words.size() > 3) f.ritesTotal = std::atoi(words[3].c_str());
    }
    if (run.grid) {
        // An empty cell is skipped before its coin value is read.
        for (const rules::Cell& c : *run.grid) f.goldGrid = f.goldGrid || (c && c->coinValue > 0);
    }
    return f;
}

bool hasMove(const Facts& f, std::string_view kind) {
    return std::any_of(f.intent.moves.begin(), f.intent.moves.end(), [&](const rules::IntentChip& c) { return c.kind == kind; });
}
// Gives the amount of the first move of that kind, without adding up several; 0 when there is
// none.
int moveAmount(const Facts& f, std::string_view kind) {
    for (const rules::IntentChip& c : f.intent.moves)
        if (c.kind == kind) return c.amount;
    return 0;
}

// True when the purse pays for this spin but not for a second one: at a cost of 5 that is 5 to 9
// coins. A free spin doesn't count.
bool lastSpinStands(const Facts& f) {
    if (f.revealing || f.bonus || f.phase != Phase::Spin) return false;
    return f.cost > 0 && f.coins >= f.cost && f.coins < 2 * f.cost;
}

// Besides answering, this records the spin count when the sign stands, so a later pass can
// recognise the spin that followed it.
bool showsLastSpin(const Facts& f) {
    Kept& k = kept();
    if (lastSpinStands(f)) {
        k.lastSpinAt = f.run.spins;
        return true;
    }
    // Carries the sign into the spin itself. If it stood at 7 spins, it stays while the count is 8
    // and the reels turn or reveal, and goes once the reveal is of a fired line.
    bool thatSpin = f.run.spins == k.lastSpinAt + 1 && (f.spinning || f.revealing) && !(f.revealing && f.firedReveal);
    return thatSpin && !f.bonus && !f.tallyUp;
}

// What the line does to the purse, not counting what a kill pays: the preview's coins after a kill
// are those before the reward and bounty come in, so they need nothing taken off.
int purseChange(const Facts& f) { return f.outcome->coinsAfter - f.coins; }

// The forecast's notes for the rail: the line kills, cascades, weakens, fills the meter.
std::vector<std::string> forecastNotes(const Facts& f) {
    // Without a whole line there is no preview to read, and the reads below would hit empty
    // optionals.
    if (!f.whole) return {};
    std::vector<std::string> notes;
    if (f.outcome->kills) notes.emplace_back("DOWN!");
    if (f.outcome->cascades) notes.emplace_back("CASCADE! THEY WAIT");
    // Capped at 100 before rounding. Anything under 0.5 rounds to 0 and gives no note.
    int weak = static_cast<int>(std::lround(std::min(100.0, f.preview->weakness)));
    if (weak > 0) notes.push_back(fmt::format("WEAKNESS {}%", weak));
    if (f.preview->charges && f.preview->charge >= rules::chargeMax(f.run)) notes.emplace_back("CHARGE FULL: THE HERD RUNS NEXT");
    return notes;
}

std::vector<Descriptor> moveChips(const Facts& f) {
    std::vector<Descriptor> out;
    for (const rules::IntentChip& c : f.intent.moves) {
        // An "open" move gets no chip, because hudScreen passes it to the page as a flag of its
        // own.
        if (c.kind == "open") continue;
        // Steal, guard and heal have their own class; every other kind shares "other".
        std::string kind = c.kind == "steal" || c.kind == "guard" || c.kind == "heal" ? c.kind : "other";
        // The position in the key keeps two moves of the same kind apart, as in "steal-0" and
        // "steal-1".
        out.push_back(use("move", engine::record({{"key", fmt::format("{}-{}", c.kind, out.size())},
                                                   {"label", c.label},
                                                   {"state", classes({{kind.c_str(), true}, {"long", c.label.size() > 8}})}})));
    }
    return out;
}

// The round's opening (its title called, the board being set up) plays while its start event reveals.
bool bonusIntro(const Facts& f) {
    if (!f.bonus || !f.revealing || !f.run.events || f.run.events->empty()) return false;
    using rules::EventType;
    EventType t = f.run.events->front().type;
    return t == EventType::BuffaloStart || t == EventType::HuntStart || t == EventType::BlastStart ||
           t == EventType::SpinStart || t == EventType::RushStart || t == EventType::DuelStart || t == EventType::SkyStart ||
           t == EventType::DropStart;
}

// The Blast's words away from its ready and reveal stages: the dynamite arriving, or its fuse burning
// once a stick is locked (the button's label, then its sub line and the rail).
struct BlastWords {
    std::string_view label, sub;
};
std::optional<BlastWords> blastWords(const Facts& f) {
    // Empty while a stage or the result is showing, so callers fall through to their own words for
    // those.
    if (!f.bonus || f.bonus->id != "buffalo-blast" || f.v.blastStage != state::PickStage::None || f.v.bonusResult) return std::nullopt;
    // The stick counts as locked only in a reveal that isn't the round's opening; otherwise the
    // words are those for the dynamite arriving.
    bool locked = f.run.blastRound && f.run.blastRound->chosen && f.revealing && !bonusIntro(f);
    if (locked) return BlastWords{"FUSE", "STAND BACK"};
    return BlastWords{"GET READY", "DYNAMITE INCOMING"};
}

// ---- The rail ----

std::string ritesRail(const Facts& f) {
    // The stage is tested before the mode, as the roll and the failed prayer read the same in each
    // mode. A "settle" that doesn't lead to the bonus falls through to the mode's line.
    if (f.ritesStage == "roll") return fmt::format("LAST RITES · A {}% PRAYER", rules::RULES.LAST_RITES_TRIGGER_PCT);
    if (f.ritesStage == "snuffed") return "NOT THIS TIME";
    if (f.ritesStage == "settle" && f.phase == Phase::Bonus) return "BUFFALO BONUS NEXT";
    if (f.ritesMode == "gold") return "ONE LINE OF GOLD PAYS";
    if (f.ritesMode == "shots") return "×2 WILDS ON THE BLANKS";
    return "COPIES DOWN EACH REEL";
}

// Works out the next reel, counted from 1, from the slots picked so far; the line must not be
// empty. A slot number divided by the rows gives its reel from 0.
int nextReel(const Facts& f) {
    const rules::Path& line = f.v.line;
    int rows = std::max(1, f.run.rows);
    int last = line.back() / rows;
    int dir = 1;
    // Two picks set the direction. With one pick the line goes right, or left from the last reel.
    // With 3 rows and 3 reels, slots 0 and 4 lie on reels 0 and 1, so the answer is 1 + 1 + 1 = 3;
    // slot 7 alone lies on reel 2, and gives 2 - 1 + 1 = 2.
    if (line.size() >= 2) dir = last < line[line.size() - 2] / rows ? -1 : 1;
    else if (last == f.run.reels - 1) dir = -1;
    return last + dir + 1;
}

// The tests run from the most pressing advice to the least, and the first that fits is the one
// shown. Moving one changes what the player is told when several hold at once.
std::string advice(const Facts& f) {
    const rules::Fight& fight = f.fight;
    const rules::Mods& mods = rules::mods(f.run);
    bool cascade = fight.combo.step > 0;
    if (f.revealing) return {};
    if (f.picking) {
        if (f.v.arming) return "TAP A SLOT FOR YOUR WILD CARD";
        if (f.v.line.empty() && f.run.lastStand) return fmt::format("LAST STAND: ×{}, IT MUST KILL", mods.deadSwitch);
        if (f.v.line.empty() && fight.second && mods.clockwork) return "CLOCKWORK: YOUR SECOND LINE";
        // A whole line is described by the forecast and the button instead.
        if (f.whole) return {};
        // The line is full but not whole, so the rules refused it; this names the condition it has
        // to meet, when there is one to name.
        if (static_cast<int>(f.v.line.size()) == f.run.reels) {
            if (!fight.hearts.empty()) return "KISSED: THROUGH EVERY KISS";
            if (mods.straight) return "LONG RIDER: STRAIGHT LINES ONLY";
            return {};
        }
        if (f.v.line.empty()) {
            if (!fight.hearts.empty()) return "KISSED: YOUR LINE MUST PASS EVERY KISS";
            if (fight.combo.bonus && fight.combo.guard > 0 && !cascade)
                return fmt::format("BONUS BLOCK +{}: PICK A LINE", fight.combo.guard);
            if (cascade) {
                // The step is at least 1 here, so the index can't go below 0. Step 1 reads entry
                // 0, and from step 3 on entry 2 is used.
                double x = rules::RULES.CASCADE_X[static_cast<std::size_t>(std::min(fight.combo.step, 3) - 1)];
                return fmt::format("CASCADE! FIRE AGAIN ×{}", x);
            }
            if (fight.nudges > 0) return fmt::format("{} NUDGE{}: TAP UNDER A REEL", fight.nudges, fight.nudges == 1 ? "" : "S");
            if (fight.rerolls > 0) return fmt::format("{} REROLL{}: TAP UNDER A REEL", fight.rerolls, fight.rerolls == 1 ? "" : "S");
            return {};
        }
        return fmt::format("NOW A SYMBOL ON REEL {}", nextReel(f));
    }
    // Outside picking, the standing effects are listed together instead of one being chosen.
    std::vector<std::string> notes;
    if (rules::charged(f.run)) notes.emplace_back("FULL CHARGE: THE HERD RUNS");
    if (fight.armor > 0) notes.push_back(fmt::format("ARMOR {}", fight.armor));
    // Held reels are offered only when the grid has at least one symbol, since on a blank grid
    // there is nothing to hold.
    bool symbols = f.run.grid && std::any_of(f.run.grid->begin(), f.run.grid->end(), [](const rules::Cell& c) { return c.has_value(); });
    if (fight.holds > 0 && symbols) notes.push_back(fmt::format("HOLD {} REEL{}", fight.holds, fight.holds == 1 ? "" : "S"));
    if (fight.primed > 0) notes.push_back(fmt::format("NEXT LINE +{}", fight.primed));
    if (!fight.hearts.empty()) notes.push_back(fmt::format("KISSED ×{}", fight.hearts.size()));
    if (fight.freeSpins > 0) notes.push_back(fmt::format("{} FREE", fight.freeSpins));
    return joined(notes, " · ");
}

struct Rail {
    std::string text;
    // Picks the "ready" look over the "hint" look; hudScreen ignores it when a past turn is open.
    bool ready = false;
};

// Goes from the states that take over the whole HUD down to general advice, and the first match is
// shown. The rites come before the bonus, and the bonus before anything about a line.
Rail rail(const Facts& f) {
    if (f.rites) return {ritesRail(f), true};
    if (f.picking && f.goldGrid && !f.whole) return {"CHOOSE A LINE", true};
    if (f.bonus) {
        if (f.bonus->id == "buffalo-blast" && f.v.blastStage == state::PickStage::Reveal) return {"BONUS COMPLETE · INSPECT THE REELS", true};
        if (f.v.bonusResult) return {"BONUS COMPLETE", true};
        if (std::optional<BlastWords> w = blastWords(f)) return {std::string(w->sub), true};
        return {std::string(f.bonus->rail), true};
    }
    // The block is mentioned only before the first cascade step, and it takes the place of the
    // line's forecast.
    if (f.whole && f.fight.combo.bonus && f.fight.combo.guard > 0 && f.fight.combo.step == 0)
        return {fmt::format("BONUS BLOCK +{}: THIS LINE", f.fight.combo.guard), true};
    std::vector<std::string> notes = forecastNotes(f);
    // Once the line fires it is no longer being picked, so forecastNotes has nothing to give and
    // the kept notes are used.
    if (f.revealing && f.firedReveal && kept().forecast) notes = kept().forecast->notes;
    if (!notes.empty()) return {joined(notes, " · "), true};
    std::string said = advice(f);
    // Shown when there is nothing else to say and the foe's current move is open, with no steal,
    // guard or heal.
    if (said.empty() && !f.whole && !f.revealing && (f.phase == Phase::Spin || f.phase == Phase::Line) && f.move.steal == 0 &&
        f.move.guard == 0 && f.move.heal == 0 && f.move.open)
        return {"THEY'RE DOZING: FREE SHOTS", true};
    // While picking, advice is an instruction and gets the ready look; between spins the same rail
    // holds quiet hints.
    return {said, f.picking && !said.empty()};
}

// ---- The big button ----

struct Big {
    // look is the list of classes that sets the button's style; an empty one is the plain button.
    std::string label, sub, look;
};

std::string priceWords(const Facts& f) {
    if (f.cost <= 0) return "ON THE HOUSE";
    std::string out = fmt::format("{} COINS", f.cost);
    std::vector<int> bets = rules::bets(f.run);
    int base = bets.empty() ? 1 : bets.front();
    // The bet is named only above the lowest one. A cost of 10 at bet 2, with 1 the lowest, gives
    // "10 COINS · BET ×2".
    if (f.run.bet > base) out += fmt::format(" · BET ×{}", f.run.bet);
    return out;
}

// The dud test comes first, as a dud is also whole and would otherwise read "PULL THE TRIGGER".
// After the two early returns the outcome is known to be there.
std::string pickingSub(const Facts& f) {
    if (f.dud) return f.preview->totals.guard > 0 ? "NOTHING TO BLOCK" : "IT DOES NOTHING";
    if (!f.whole) return "PICK A LINE";
    int damage = f.outcome->damage;
    if (f.outcome->kills) return fmt::format("HIT {} · DOWN!", damage);
    int change = purseChange(f);
    // No damage and no change to the purse, yet not a dud: the line does something that these two
    // figures can't show, such as charge or weakness.
    if (damage == 0 && change == 0) return "PULL THE TRIGGER";
    std::vector<std::string> parts;
    if (damage != 0) parts.push_back(fmt::format("HIT {}", damage));
    if (change != 0) parts.push_back(fmt::format("{} COINS", signedCoins(change)));
    return joined(parts, " · ");
}

std::string ritesLabel(const Facts& f) {
    if (f.ritesStage == "roll" || f.ritesStage == "snuffed" || f.ritesStage == "intro") return "LAST RITES";
    // The phase tells the two endings apart: Bonus means that the prayer led to the herd, and
    // anything else that play goes on at the grid.
    if (f.ritesStage == "settle") return f.phase == Phase::Bonus ? "HERD CALL" : "SAVED!";
    if (f.ritesMode == "shots") return "WILD SHOTS";
    if (f.ritesMode == "gold") return "GOLD RUSH";
    return "VULTURES";
}

std::string ritesSub(const Facts& f) {
    if (f.ritesStage == "roll") return "A PRAYER…";
    if (f.ritesStage == "snuffed") return "NO ANSWER";
    if (f.ritesStage == "intro") return "ANSWERED!";
    if (f.ritesStage == "settle") return f.phase == Phase::Bonus ? "BONUS STARTING" : "CHOOSE A LINE";
    if (f.ritesMode == "shots") return fmt::format("{} OF {} · ×2 WILDS", f.ritesCurrent, f.ritesTotal);
    if (f.ritesMode == "gold") return "COUNTING THE GOLD";
    return fmt::format("{} OF {} REELS", f.ritesCurrent, f.ritesTotal);
}

std::optional<rules::BonusProgress> progressOf(const Facts& f) { return rules::bonusProgress(f.run); }

bool automatic(const Facts& f) { return f.bonus && !f.bonus->interactive; }
// Both the stage and the loaded flag are needed, so the offer to bank doesn't come up before the
// next shot can be taken.
bool huntReady(const Facts& f) {
    return f.bonus && f.bonus->id == "buffalo-hunt" && f.v.huntStage == state::PickStage::Ready && f.v.huntLoaded;
}
bool blastReady(const Facts& f) {
    return f.bonus && f.bonus->id == "buffalo-blast" && f.v.blastStage == state::PickStage::Ready;
}
// The Blast and the Hunt keep their revealed picks on show until a tap ends the stage; both share
// the "CONTINUE" button for it.
bool pickRevealStage(const Facts& f) {
    return f.bonus && ((f.bonus->id == "buffalo-blast" && f.v.blastStage == state::PickStage::Reveal) ||
                       (f.bonus->id == "buffalo-hunt" && f.v.huntStage == state::PickStage::Reveal));
}
bool skyReady(const Facts& f) { return f.phase == Phase::BigSky && f.v.skyReady; }

std::string bonusCount(const Facts& f) {
    std::optional<rules::BonusProgress> p = progressOf(f);
    if (!p) return {};
    if (f.bonus->id == "buffalo-jump") return fmt::format("×{:.2f}", p->multiplier);
    return fmt::format("{}", p->remaining);
}

std::string bonusUnit(const Facts& f) {
    std::optional<rules::BonusProgress> p = progressOf(f);
    if (!p || f.bonus->one.empty()) return {};
    return fmt::format("{} LEFT", p->remaining == 1 ? f.bonus->one : f.bonus->many);
}

// Label, sub line, look and tap are four separate chains that must agree on their order. A state
// added to one needs its place in the others, or the button will say one thing and do another.
std::string bigLabel(const Facts& f) {
    if (f.rites) return ritesLabel(f);
    // Comes before the spinning test, so that when both hold the button offers the spin instead of
    // the slam. bigTap tests them in the same order.
    if (skyReady(f)) return "SPIN";
    if (f.spinning) return "SLAM!";
    if (f.fight.gaugeReload && f.phase == Phase::Spin) return "RELOAD";
    if (f.bonus && f.bonus->id == "buffalo-blast") {
        if (f.v.blastStage == state::PickStage::Reveal || f.v.bonusResult) return "CONTINUE";
        if (std::optional<BlastWords> w = blastWords(f)) return std::string(w->label);
        return "STOP";
    }
    if (pickRevealStage(f) || (f.bonus && f.v.bonusResult)) return "CONTINUE";
    if (automatic(f)) return f.v.bonusFast ? "×4" : "FAST";
    if (huntReady(f)) return "BANK IT";
    if (f.bonus) return !f.bonus->prompt.empty() ? std::string(f.bonus->prompt) : bonusCount(f);
    if (f.phase == Phase::Bonus) return "BONUS!";
    // A won wheel gives a free spin, so the button already reads as a spin while the reveal runs.
    if (f.wheelReveal && f.wheelWon && f.revealing) return "SPIN";
    if (f.revealing) return "GOOD LUCK";
    if (f.picking) return "FIRE";
    return "SPIN";
}

std::string bigSub(const Facts& f) {
    if (f.rites) return ritesSub(f);
    if (skyReady(f)) return {};
    // With gold on the grid only the chosen line pays, so these words replace the usual sums of
    // damage and coins.
    if (f.picking && f.goldGrid) return f.whole ? "ONLY THIS LINE PAYS" : "PICK A LINE";
    if (f.spinning) return "STOP THE REELS";
    if (f.fight.gaugeReload && f.phase == Phase::Spin) return fmt::format("REELS GO BLANK · {} COINS", f.cost);
    if (pickRevealStage(f)) return "TAKE YOUR TIME";
    if (std::optional<BlastWords> w = blastWords(f)) return std::string(w->sub);
    if (blastReady(f)) return "LOCK THE DYNAMITE";
    if (f.bonus && f.v.bonusResult) {
        if (f.bonus->id == "buffalo-hunt") {
            // A missing tally counts as one with nothing in it, which gives the words for an empty
            // hunt.
            const state::BonusTally& t = f.v.bonusTally.value_or(state::BonusTally{});
            return t.attack + t.block + t.coins > 0 ? "REWARDS BANKED" : "BACK TO THE REELS";
        }
        // The round can bring the foe down, and then no line is left to pick.
        return f.fight.hp <= 0 ? "CLAIM YOUR BOUNTY" : "PICK YOUR LINE";
    }
    if (automatic(f)) return "SPEED IT UP";
    if (huntReady(f)) {
        std::optional<rules::BonusProgress> p = progressOf(f);
        // Without progress to read, the count falls back to 0 and the plural.
        int left = p ? p->remaining : 0;
        return fmt::format("OR SHOOT · {} {}", left, left == 1 ? "SHOT LEFT" : "SHOTS LEFT");
    }
    if (f.bonus) return f.bonus->prompt.empty() ? bonusUnit(f) : std::string();
    if (f.phase == Phase::Bonus) return "YOUR BONUS IS NEXT";
    if (f.wheelReveal && f.wheelWon && f.revealing) return "ON THE HOUSE";
    if (f.revealing) return {};
    if (f.picking) return pickingSub(f);
    return priceWords(f);
}

// "gone" and the various "off" looks match the states where a tap does nothing or has little to
// do, except "off waiting", where the line just isn't finished. The rites and the gold grid come
// first because they restyle the ordinary states below.
std::string bigLook(const Facts& f) {
    if (f.rites) return "off rites";
    if (skyReady(f)) return "bonus";
    if (f.picking && f.goldGrid) return f.whole ? "fire rites-ready" : "off waiting rites-ready";
    if (f.spinning) return "slam";
    if (blastReady(f)) return "bonus";
    // Has to stand above the line that takes the button away for three of the rounds, or their
    // result could not be closed with it.
    if ((f.bonus && f.v.bonusResult) || pickRevealStage(f)) return "receipt";
    if (automatic(f)) return "bonus";
    // In these rounds bigTap does nothing until the result is up, so there is no button to show.
    if (f.bonus && (f.bonus->id == "drop" || f.bonus->id == "quick-draw" || f.bonus->id == "buffalo-spin")) return "gone";
    if (f.bonus && !f.bonus->prompt.empty()) return "off rolling prompt";
    if (f.bonus || f.phase == Phase::Bonus) return "off bonus";
    // Tested before the phase, so that a wheel reveal decides the look by its outcome.
    if (f.revealing && f.wheelReveal) return f.wheelWon ? "" : "gone";
    if (f.phase == Phase::Wheel || f.phase == Phase::Lost) return "gone";
    if (f.revealing) return "off rolling";
    if (f.picking) return f.dud ? "dud" : f.whole ? "fire" : "off waiting";
    // An open panel dims the button when nothing above applies.
    return f.v.panel == state::Panel::None ? "" : "off";
}

// The big button's tap, chosen from the stores as they stand at the tap.
void bigTap(const Context& cx) {
    state::Controller& c = cx.controller;
    const rules::Run& run = *c.game().run;
    const state::ViewState& v = c.view();
    // While a past turn is open the button reads "BACK", so closing the history comes before any
    // action of the fight.
    if (v.history) {
        c.closeHistory();
        return;
    }
    // The facts are worked out afresh from the stores; nothing from the pass that drew the button
    // is reused.
    Facts f = factsOf(cx, run, v);
    if (skyReady(f)) return c.skyGo();
    if (f.spinning) return c.hurrySpin();
    if (blastReady(f)) return c.confirmBlast();
    if (f.bonus && f.bonus->id == "buffalo-blast" && v.blastStage == state::PickStage::Reveal) return c.endBlastReveal();
    if (f.bonus && f.bonus->id == "buffalo-hunt" && v.huntStage == state::PickStage::Reveal) return c.endHuntReveal();
    if (automatic(f) && !v.bonusResult) return c.hurryBonus();
    if (huntReady(f)) return c.huntBankView();
    // Rounds with no action of their own on this button end here, as does the wait before a bonus.
    // Without this the tap could go on to the ordinary actions below.
    if ((f.bonus && !v.bonusResult) || f.phase == Phase::Bonus) return;
    if (f.bonus && v.bonusResult) return c.closeBonusResult();
    if (f.revealing) return;
    // The call is made with an unfinished line too; this function doesn't judge the line.
    if (f.phase == Phase::Line) return c.fireView();
    if (f.phase == Phase::Spin) return c.spinView();
}

// ---- The poster ----

struct Bar {
    std::string figure, state, guardLook;
    // Spans along the bar as shares of the full health, from 0 to 1. A span whose two ends are
    // equal is empty, so the zeros mean that nothing is drawn.
    double fill = 0, guardFrom = 0, guardTo = 0, givingFrom = 0, givingTo = 0, ghostFrom = 0, ghostTo = 0, footFrom = 0, footTo = 0;
};

// Here h is the health now, a the health after the hit, g the foe's guard and c the part of that
// guard the shots use up. At 50 of 100 health, with 12 banked shots against guard 5 and no line
// yet, a is 43 and c is 5.
Bar healthBar(const Facts& f) {
    int h = f.hp, max = f.maxHp;
    bool unbanked = f.v.unbanked.has_value();
    // In a reveal the banked shots count only while the view keeps an unbanked share; otherwise
    // they would be taken off a second time.
    int banked = (!f.revealing || unbanked) ? bankedShots(f) : 0;
    double weakness = f.whole ? std::clamp(f.preview->weakness, 0.0, 100.0) : 0;
    // Weakness cuts the guard and the result is rounded down: guard 10 at 25% gives 7. In a reveal
    // the guard comes from the tally, and is 0 until the tally has one.
    int g = f.revealing ? f.v.tally.enemyGuard.value_or(0)
                        : (f.whole ? static_cast<int>(std::floor(f.move.guard * (1 - weakness / 100))) : f.move.guard);
    int a = h;
    // With a whole line the rules' own outcome is used. The plain subtraction below is only for
    // shots banked before a line is complete.
    if (f.whole) a = f.outcome->hpAfter;
    else if (!f.bonus && banked > 0) a = std::max(0, h - std::max(0, banked - g));
    int c = 0;
    if (f.revealing) c = unbanked ? std::min(g, banked) : 0;
    else if (f.whole) c = std::min(g, f.outcome->blocked);
    else if (f.bonus) c = 0;
    else c = std::min(g, banked);
    Bar b;
    // One figure when nothing would change, otherwise both, such as "50 → 43".
    b.figure = a == h ? fmt::format("{} / {}", h, max) : fmt::format("{} → {}", h, a);
    double share = static_cast<double>(h) / max;
    // The limits belong to the lower band: exactly half is "mid" and exactly a quarter is "low".
    b.state = share > 0.5 ? "high" : share > 0.25 ? "mid" : "low";
    // The clamp matters when the guard is larger than the health left, since h - g is then
    // negative.
    auto at = [&](int x) { return clamp01(static_cast<double>(x) / max); };
    // The fill stops at the health after the hit, and the ghost covers what would be lost, 43 to
    // 50 in the example above.
    b.fill = at(a);
    b.ghostFrom = at(a), b.ghostTo = at(h);
    // The guard lies at the top end of the health, and its used part is cut off and drawn as the
    // giving span. With h 50, g 5 and c 3 the guard keeps 45 to 47, and 47 to 50 gives way.
    if (g > 0) b.guardFrom = at(h - g), b.guardTo = at(h - c);
    b.guardLook = f.whole || f.revealing ? "" : "tentative";
    if (c > 0) {
        b.givingFrom = at(h - c), b.givingTo = at(h);
        if (a < h) b.footFrom = b.givingFrom, b.footTo = b.givingTo;
    }
    return b;
}

std::string outlawPicture(const rules::Run& run) {
    const content::OutlawDef& o = rules::outlawOf(run);
    return "outlaw-" + o.id;
}

// ---- The strip ----

Descriptor yieldBox(std::string mark, std::string pic, int count, bool coins, bool tentative, bool hidden, std::string note = {}) {
    // A coin count of zero prints "0" here, where arrowed would give "±0". Shots and guard have no
    // arrow.
    std::string text = coins ? (count == 0 ? "0" : arrowed(count)) : fmt::format("{}", count);
    return use("yield", engine::record({{"key", mark},
                                        {"mark", mark},
                                        {"pic", pic},
                                        {"fit", fitted(pic, 28)},
                                        {"count", text},
                                        {"note", note},
                                        {"state", classes({{"zero", count == 0}, {"loss", count < 0}, {"tentative", tentative},
                                                           {"counting", hidden}})}}));
}

// What the bonus's last step added to its shots, guard and coins: the change since the totals last
// changed, kept until they change again. A bonus just begun has added nothing yet.
std::array<int, 3> bonusGain(const state::BonusTally& now) {
    Kept& k = kept();
    // hudScreen clears bonusSeen when no round is running, so the first pass of the next round
    // lands here and starts its gains at zero.
    if (!k.bonusSeen) k.bonusGain = {};
    else if (*k.bonusSeen != now)
        k.bonusGain = {now.attack - k.bonusSeen->attack, now.block - k.bonusSeen->block, now.coins - k.bonusSeen->coins};
    // Stored after the comparison; stored earlier, the totals would equal themselves and no gain
    // would ever show. With attack going from 4 to 7 the gain becomes 3, and it stays 3 in the
    // passes that follow until the totals move again.
    k.bonusSeen = now;
    return k.bonusGain;
}

std::vector<Descriptor> yields(const Facts& f, bool hidden) {
    std::vector<Descriptor> out;
    if (f.bonus) {
        // These two rounds leave the strip empty.
        if (f.bonus->id == "buffalo-hunt" || f.bonus->id == "buffalo-blast") return out;
        const state::BonusTally& t = f.v.bonusTally.value_or(state::BonusTally{});
        std::array<int, 3> gain = bonusGain(t);
        // Once the result is up the note reads "LAST" instead of naming the step, such as "+3
        // LAST".
        std::string step = f.v.bonusResult ? "LAST" : std::string(f.bonus->step);
        auto note = [&](int n) { return n > 0 ? fmt::format("+{} {}", n, step) : std::string(); };
        out.push_back(yieldBox("ledger-attack", "symbol-six-shooter", t.attack, false, false, false, note(gain[0])));
        // The total is capped for display, while the note shows the gain without the cap.
        out.push_back(yieldBox("ledger-block", "ui-shield", std::min(t.block, rules::RULES.GUARD_MAX), false, false, false, note(gain[1])));
        out.push_back(yieldBox("ledger-coins", "ui-coin", t.coins, true, false, false, note(gain[2])));
        return out;
    }
    int shots = bankedShots(f), guard = bankedGuard(f), coins = bankedCoins(f);
    if (f.whole) {
        shots += f.preview->totals.shoot;
        guard += f.preview->totals.guard;
        // The hex is taken off the line's pay here, so a line can bring the coin figure down.
        coins += f.preview->totals.pays - f.preview->hex;
    } else if (f.revealing) {
        shots += f.v.tally.shots.value_or(0);
    }
    // With neither a whole line nor a reveal, the figures are just what is banked so far, and they
    // are drawn as provisional.
    bool tentative = !f.whole && !f.revealing;
    out.push_back(yieldBox("yield-shot", "symbol-six-shooter", shots, false, tentative, hidden));
    out.push_back(yieldBox("yield-guard", "ui-shield", std::min(guard, rules::RULES.GUARD_MAX), false, tentative, hidden));
    out.push_back(yieldBox("yield-coin", "ui-coin", coins, true, tentative, hidden));
    return out;
}

// ---- The right column ----

Descriptor sideButton(std::string key, std::string figure, std::string word, std::string state, std::function<void()> tap) {
    return use("side", engine::record({{"key", key}, {"figure", figure}, {"word", word}, {"state", state}, {"tap", Value::handler(tap)}}));
}

// Fills the column from the run's rig and reports through pair whether the respin charge shares it
// with a rig button. The handlers capture the controller by reference, so it must outlive the
// page.
std::vector<Descriptor> rightColumn(const Facts& f, bool& pair) {
    std::vector<Descriptor> out;
    state::Controller& c = f.cx.controller;
    bool gauge = f.rig.gauge, wilds = f.rig.wilds > 0;
    if (gauge) {
        bool reloading = f.fight.gaugeReload || !f.fight.gaugeBlanks.empty();
        // This only fades the button. The tap is still passed on to the controller in the other
        // states.
        bool ready = (f.phase == Phase::Spin || f.phase == Phase::Line) && !f.revealing && f.v.panel == state::Panel::None;
        out.push_back(sideButton("gauge", "12", reloading ? "RELOAD" : "FIRE ALL", ready ? "" : "faded", [&c] { c.fireGaugeView(); }));
    }
    if (wilds) {
        bool can = f.picking && f.run.tokens > 0;
        out.push_back(sideButton("wild", fmt::format("×{}", f.run.tokens), "WILD CARD", classes({{"armed", f.v.arming}, {"faded", !can}}),
                                 [&c] { c.toggleArming(); }));
    }
    bool respins = f.fight.respins > 0;
    // Without respins, a gauge or a wild card takes the place of the bet button; respins bring
    // this part back beside them.
    if ((!gauge && !wilds) || respins) {
        std::vector<int> bets = rules::bets(f.run);
        if (f.phase == Phase::Spin && bets.size() > 1 && !f.revealing) {
            // -1 stands for no limit on switches and leaves the count out of the word. With 2
            // switches allowed and 2 used it is 0, giving "BET · 0", faded.
            int left = f.rig.betSwitches > 0 ? std::max(0, f.rig.betSwitches - f.fight.switches) : -1;
            std::string word = left >= 0 ? fmt::format("BET · {}", left) : "BET";
            out.push_back(sideButton("bet", fmt::format("×{}", f.run.bet), word,
                                     classes({{"hot", f.run.bet == 2}, {"hotter", f.run.bet >= 3}, {"faded", left == 0}}),
                                     [&c] { c.cycleBet(); }));
        } else {
            int cost = f.cost;
            // Asks the run's own purse and not the drawn figure.
            bool can = f.picking && f.run.coins >= cost;
            // The button is kept in the column with a "hidden" class, both when there are no
            // respins and once a cascade has started.
            bool hidden = !respins || f.fight.combo.step > 0;
            out.push_back(sideButton("respin", fmt::format("{}", f.fight.respins), cost > 0 ? fmt::format("RESPIN {}", cost) : "RESPIN",
                                     classes({{"faded", !can}, {"hidden", hidden}}), [&c] { c.respinView(); }));
        }
    }
    pair = (gauge || wilds) && respins;
    return out;
}

// ---- The mounts ----

std::string boxStyle(double x, double y, double w, double h) {
    return fmt::format("left: {:.1f}px; top: {:.1f}px; width: {:.1f}px; height: {:.1f}px", x, y, w, h);
}

std::vector<Descriptor> mounts(const Facts& f) {
    state::Controller& c = f.cx.controller;
    const engine::ViewportInfo& port = engine::currentViewport();
    // The left edge of the centred design width, plus 6. A window 200 wider than the design gives
    // 106; a narrower one is held at 6.
    double column = std::max(0.0, static_cast<double>(port.width - engine::DESIGN_WIDTH) / 2) + 6;
    // Where the machine says its mounts hang; before it reports, where a 3 by 3 cabinet puts them.
    double bagX = column - 23, bagY = 513.5, charmsX = column + 57.5, charmsY = 513.5, trophyX = column + 303.5, trophyY = 517.5;
    if (f.v.machineAt) {
        const auto& m = *f.v.machineAt;
        // They hang over the cabinet's foot, or under it when the reel tabs stand there.
        rules::Rig rig = rules::rig(f.run);
        bool tabs = rig.holds > 0 || rig.nudges > 0 || rig.rerolls > 0;
        // With m[1] at 100 and m[3] at 400 this is 498 when the tabs are there and 470 when they
        // aren't.
        double bottom = m[1] + m[3] - (tabs ? 2 : 30);
        bagX = m[0] - 8, bagY = bottom;
        // 113 is half of the row's width of 226, which centres the charms under the machine; the
        // two numbers have to change together.
        charmsX = m[0] + m[2] / 2 - 113, charmsY = bottom;
        trophyX = m[0] + m[2] - 41, trophyY = bottom + 4;
    }
    std::vector<Descriptor> out;
    out.push_back(use("bag-mount", engine::record({{"key", "bag"},
                                                   {"box", boxStyle(bagX, bagY, 67, 52.5)},
                                                   {"count", fmt::format("{}", f.run.bag ? f.run.bag->size() : 0)},
                                                   {"state", ""},
                                                   {"tap", Value::handler([&c] { c.openBag(); })}})));
    std::vector<Descriptor> hung;
    // A named empty list, so the reference below can bind to it when the run has no charms.
    const std::vector<std::string> none;
    const std::vector<std::string>& charms = f.run.charms ? *f.run.charms : none;
    const content::Content& content = f.cx.content;
    for (const std::string& id : charms) {
        const content::CharmDef* def = content.charms.find(id);
        std::string key = "charm:" + id;
        double angle = 0;
        // A charm with no entry in the view's sway hangs straight.
        if (auto it = f.v.sway.find(id); it != f.v.sway.end()) angle = it->second.angle;
        // Turning a charm about its own centre and then shifting it makes it swing from a point 23
        // px above that centre. At 0.1 radians it turns by 5.73 degrees and moves by -2.30 and
        // -0.11 px; at rest all three are 0.
        std::string swing = fmt::format("rotate: {:.2f}deg; translate: {:.2f}px {:.2f}px", angle * 180 / 3.14159265358979,
                                        -23 * std::sin(angle), 23 * (std::cos(angle) - 1));
        hung.push_back(use("charm-hang", engine::record({{"key", id},
                                                         {"swing", swing},
                                                         {"pic", def ? def->picture : "charm-" + id},
                                                         {"fit", fitted("charm", 36)},
                                                         {"state", f.v.pick == key ? "picked" : ""},
                                                         {"tap", Value::handler([&c, id, key] {
                                                              // The handler holds its own copies of id and key,
                                                              // because it runs long after this loop has ended.
                                                              c.jingle(id, 1);
                                                              c.togglePick(key);
                                                          })},
                                                         {"hover", Value::handler(engine::Handler([&c, key](const Value& on) {
                                                              c.peek(key, on.truthy());
                                                          }))}})));
    }
    // Fills the row with empty sockets up to the run's limit. If the run holds that many charms or
    // more, none are added.
    for (int i = static_cast<int>(charms.size()); i < rules::maxCharms(f.run); ++i)
        hung.push_back(use("charm-socket", engine::record({{"key", fmt::format("socket-{}", i)}})));
    out.push_back(use("charm-row", engine::record({{"key", "charms"}, {"box", boxStyle(charmsX, charmsY, 226, 52.5)}, {"state", ""}}),
                      {{"charms", hung}}));
    std::string trophyPic;
    std::string trophyKey;
    if (f.run.trophy) {
        const content::TrophyDef* t = content.trophies.find(*f.run.trophy);
        trophyPic = t ? t->pic : "trophy-" + *f.run.trophy;
        // Trophies share the "charm:" prefix, so the help and flavour lookups search the charms
        // first and then the trophies. An id used by both would show the charm's text.
        trophyKey = "charm:" + *f.run.trophy;
    }
    out.push_back(use("trophy-mount", engine::record({{"key", "trophy"},
                                                      {"box", boxStyle(trophyX, trophyY, 49, 38.5)},
                                                      {"state", ""},
                                                      {"pic", trophyPic},
                                                      {"fit", fitted("trophy", 28)},
                                                      {"chip", f.v.pick && *f.v.pick == trophyKey ? "picked" : ""},
                                                      {"tap", Value::handler([&c, trophyKey] {
                                                           // The mount is drawn without a trophy too, and its
                                                           // empty key must not be picked as a subject.
                                                           if (!trophyKey.empty()) c.togglePick(trophyKey);
                                                       })},
                                                      {"hover", Value::handler(engine::Handler([&c, trophyKey](const Value& on) {
                                                           if (!trophyKey.empty()) c.peek(trophyKey, on.truthy());
                                                       }))}})));
    return out;
}

// ---- The help card ----

struct Help {
    std::string name, tag, text;
};

Help fromCollectible(menus::Help h) { return Help{std::move(h.name), std::move(h.tag), std::move(h.text)}; }

// The content's symbol of a "symbol:<kind>:<tier>" subject (as the machine peeks a cell), and its tier.
std::pair<const content::SymbolDef*, int> peekedSymbol(const content::Content& content, const std::string& subject) {
    if (subject.rfind("symbol:", 0) != 0) return {nullptr, 0};
    std::string rest = subject.substr(7);
    // The last colon splits off the tier: "symbol:x:1" gives kind "x" and tier 1. With no colon
    // the whole rest is the kind and the tier is 0.
    std::size_t colon = rest.rfind(':');
    int tier = colon == std::string::npos ? 0 : std::atoi(rest.c_str() + colon + 1);
    return {content.symbols.find(rest.substr(0, colon)), tier};
}

// The flavour line under a collectible's or a symbol's help.
std::string flavorOf(const content::Content& content, const std::string& subject) {
    // A "charm:" id found in neither table falls through to the symbol lookup, which turns it down
    // by its prefix, and so ends as an empty string.
    if (subject.rfind("charm:", 0) == 0) {
        if (const content::CharmDef* c = content.charms.find(subject.substr(6))) return c->flavor;
        if (const content::TrophyDef* t = content.trophies.find(subject.substr(6))) return t->flavor;
    }
    if (const content::SymbolDef* sym = peekedSymbol(content, subject).first) return sym->flavor;
    return {};
}

// Turns a subject string into the words of its card. An empty result means that the subject isn't
// known or no longer exists, and helpCard then draws nothing.
std::optional<Help> helpFor(const Facts& f, const std::string& subject) {
    const rules::Run& run = f.run;
    auto moveHelp = [&](const rules::IntentChip& c) { return c.help; };
    if (subject == "move:all") {
        std::vector<std::string> texts;
        for (const rules::IntentChip& c : f.intent.moves)
            if (c.kind != "open") texts.push_back(moveHelp(c));
        return Help{"THEIR NEXT MOVE", "WHAT THEY MEAN TO DO NEXT", joined(texts, "\n\n")};
    }
    if (subject.rfind("move:", 0) == 0) {
        std::size_t i = static_cast<std::size_t>(std::atoi(subject.c_str() + 5));
        // The index is unsigned, so a negative number in the subject turns into a huge one and is
        // refused here as well.
        if (i >= f.intent.moves.size()) return std::nullopt;
        return Help{f.intent.moves[i].label, "WHAT THEY MEAN TO DO NEXT", f.intent.moves[i].help};
    }
    if (subject.rfind("charm:", 0) == 0) {
        std::string id = subject.substr(6);
        if (const content::CharmDef* c = f.cx.content.charms.find(id)) return fromCollectible(menus::charmHelp(f.cx.content, *c));
        if (const content::TrophyDef* t = f.cx.content.trophies.find(id)) return fromCollectible(menus::trophyHelp(f.cx.content, *t));
        return std::nullopt;
    }
    // The name gets a "+" for any tier above 0; the tag and the description are asked for with the
    // tier itself.
    if (auto [sym, tier] = peekedSymbol(f.cx.content, subject); sym)
        return Help{menus::upper(sym->name) + (tier > 0 ? "+" : ""), f.cx.content.symbolTagLine(*sym, tier),
                    f.cx.content.symbolDescription(*sym, tier)};
    if (subject == "hud:coins") {
        std::string first = f.cost > 0 ? fmt::format("Each spin costs {}.", f.cost) : "This spin is on the house.";
        return Help{fmt::format("{} COINS", f.coins), "YOUR PURSE",
                    first + " Coins in your line pay into it, and the outlaw steals from it. Can't pay for a spin and you're busted."};
    }
    if (subject == "hud:hp") {
        int reward = rules::reward(run);
        // The sentence is left open, because the reward may be added to it; the full stop is put
        // on at the end.
        std::string text = "Your shots take it down, less what their guard blocks. At 0 they fall";
        if (reward > 0) text += fmt::format(" and pay you {} coins", reward);
        return Help{fmt::format("{} / {} HEALTH", f.hp, f.maxHp), "THEIR HEALTH", text + "."};
    }
    if (subject == "hud:bounty") {
        int bounty = rules::bountyNow(run);
        // The length of the percentage table is also the last spin on which a bounty can be paid,
        // so both texts follow the table.
        std::size_t steps = rules::RULES.BOUNTY_BY_SPIN_PCT.size();
        if (bounty <= 0)
            return Help{"NO BOUNTY", "FOR A QUICK KILL", fmt::format("Too slow: it's gone after spin {}. Bring the next one down quicker.", steps)};
        std::string keep = rules::mods(run).fullBounty ? "Yours never shrinks."
                                                       : fmt::format("It shrinks with every spin, and is gone after spin {}.", steps);
        return Help{fmt::format("BOUNTY {}", bounty), "FOR A QUICK KILL",
                    fmt::format("Bring them down now and it pays {} coins on top of their reward. ", bounty) + keep};
    }
    if (subject == "hud:outlaw") {
        const content::OutlawDef& o = rules::outlawOf(run);
        std::string alias = o.alias;
        // The character goes through unsigned char because toupper is undefined for negative
        // values other than EOF, which a plain char can hold.
        std::transform(alias.begin(), alias.end(), alias.begin(), [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
        return Help{alias, o.name, o.fights};
    }
    if (subject == "hud:open") {
        return Help{"×1.5 DAMAGE", "THEY'RE OPEN",
                    fmt::format("Their guard is down: your shots do {}% more this turn.", rules::RULES.OPEN_PCT)};
    }
    if (subject == "hud:rage") {
        int n = f.fight.rage;
        return Help{fmt::format("RAGE +{}", n), "THEIR STEALS", fmt::format("Every steal takes {} more coins, for the rest of this fight.", n)};
    }
    return std::nullopt;
}

std::vector<Descriptor> helpCard(const Facts& f) {
    if (f.v.panel != state::Panel::None || f.phase == Phase::Lost || f.phase == Phase::Won || f.revealing) return {};
    // What the pointer rests on wins over what was picked by a tap; the pick shows again once the
    // peek ends.
    std::optional<std::string> subject = f.v.peek ? f.v.peek : f.v.pick;
    if (!subject) return {};
    std::optional<Help> help = helpFor(f, *subject);
    if (!help) return {};
    // Suit and rarity words are painted in their colours.
    const content::Content& content = f.cx.content;
    // The subject is the key, so moving to another subject makes another card.
    return {use("hud-help", engine::record({{"key", *subject},
                                            {"name", help->name},
                                            {"tag", menus::painted(content, help->tag)},
                                            {"text", menus::painted(content, help->text)},
                                            {"flavor", flavorOf(content, *subject)}}))};
}

// ---- The bonus result card ----

std::vector<Descriptor> resultCard(const Facts& f) {
    if (!f.v.bonusResult || !f.bonus) return {};
    const state::BonusTally& t = f.v.bonusTally.value_or(state::BonusTally{});
    bool hunt = f.bonus->id == "buffalo-hunt";
    // The sum is compared with 0, to choose the words for a hunt that brought nothing.
    bool nothing = t.attack + t.block + t.coins == 0;
    std::vector<Descriptor> rows;
    auto row = [&](std::string mark, std::string label, std::string pic, int n) {
        // The Hunt leaves out rewards it didn't bring, while the other rounds keep the row and
        // show "+0" in the "zero" state.
        if (hunt && n <= 0) return;
        rows.push_back(use("bonus-reward", engine::record({{"key", mark}, {"mark", mark}, {"label", label}, {"pic", pic}, {"fit", fitted(pic, 24)},
                                                           {"value", fmt::format("+{}", n)}, {"state", n == 0 ? "zero" : ""}})));
    };
    row("bonus-attack", "ATTACK BANKED", "symbol-six-shooter", t.attack);
    row("bonus-coins", "COINS BANKED", "ui-coin", t.coins);
    // With the foe already down there is no fight left to carry the block into, so the label
    // doesn't say that it was banked.
    row("bonus-block", f.fight.hp <= 0 ? "BLOCK ROLLED" : "BLOCK BANKED", "ui-shield", t.block);
    return {use("bonus-result", engine::record({{"key", "result"},
                                                {"kicker", hunt && nothing ? "HUNT COMPLETE" : "BONUS COMPLETE"},
                                                {"title", std::string(f.bonus->title)},
                                                {"none", hunt && nothing ? "No rewards this hunt." : ""},
                                                {"hand", hunt ? "TAP TO RETURN TO THE REELS" : "TAP ANYWHERE · BANKS IN 5 SECONDS"}}),
                {{"rewards", rows}})};
}

// ---- When the HUD shows ----

bool hudShows(const rules::Run& run, const state::ViewState& v) {
    // The fight test also protects factsOf, which dereferences the fight without looking.
    if (v.screen != state::Screen::Run || !run.fight) return false;
    if (v.review && !v.history) return false;
    // An open history or a running reveal keeps the HUD up whatever the phase, so a reveal that
    // ends in a win still plays out before the HUD leaves.
    if (v.history || v.revealing) return true;
    switch (run.phase) {
        case Phase::Spin: case Phase::Line: case Phase::Bonus: case Phase::Wheel: case Phase::Lost: return true;
        default: return rules::bonusPhase(run.phase);
    }
}

// Asked twice, when the cog is drawn and again when it is tapped, since the state can change in
// between.
bool settingsMayOpen(const rules::Run& run, const state::ViewState& v) {
    return v.panel == state::Panel::None && !v.unboxing && run.phase != Phase::Lost && run.phase != Phase::Won &&
           run.phase != Phase::Wheel;
}

// Calls its `done` once `seconds` have passed on the frame clock: the history's closing animation
// tells the controller when it has played out.
class Timer : public engine::Element {
public:
    // A time of 0 or less makes a timer that never calls done.
    Timer(double seconds, Value done) : left_(seconds), done_(std::move(done)) {}
    bool tick(double dt) override {
        // Once the time has run out the tick stops here, which is what limits done to a single
        // call.
        if (left_ <= 0) return false;
        left_ -= dt;
        // The time is already used up when done runs, so moving() is false for anything that done
        // sets off.
        if (left_ <= 0) done_.call();
        return false;
    }
    bool moving() const override { return left_ > 0; }

private:
    double left_;
    Value done_;
};

// The constant exists for its initialiser, which registers the element when the program's static
// objects are set up.
const bool TIMER_DEFINED = [] {
    engine::defineElement("hud-timer", [](engine::ElementInput& in, engine::Element* previous) -> std::unique_ptr<engine::Element> {
        // A rebuild (a new box or attributes) keeps the time already run.
        if (auto* running = dynamic_cast<Timer*>(previous)) return std::make_unique<Timer>(*running);
        // Both properties may be left out: no time gives a timer that never fires, and no callback
        // gives it an empty value to hold.
        const Value* seconds = in.props.find("seconds");
        const Value* done = in.props.find("done");
        return std::make_unique<Timer>(seconds ? seconds->number() : 0, done ? *done : Value());
    });
    return true;
}();

}  // namespace
}  // namespace hud

// Builds the whole page in one go: the facts first, then each part from them, then the past turn's
// figures over the live ones, and last the record with its handlers. The overlay must come after
// the live values and before the record is filled, or the two turns would be mixed.
std::optional<Descriptor> hudScreen(const Context& cx, const state::GameState& game, const state::ViewState& v) {
    using namespace hud;
    if (!game.run || !hudShows(*game.run, v)) return std::nullopt;
    const rules::Run& run = *game.run;
    Facts f = factsOf(cx, run, v);
    Kept& k = kept();
    state::Controller& c = cx.controller;

    // The forecast of a whole line is kept as it stood, to show while the line fires.
    if (f.whole) k.forecast = Kept::Forecast{forecastNotes(f), moveChips(f), f.intent.tag, f.outcome->kills};
    else if (!f.revealing) k.forecast.reset();
    // Makes the next round start its gains afresh; see bonusGain.
    if (!f.bonus) k.bonusSeen.reset();

    std::optional<HistoryParts> past;
    if (v.history) past = historyParts(cx, run, *v.history, v);

    // With a past turn open showsLastSpin isn't called, so its mark isn't moved from there.
    bool lastSpin = !past && showsLastSpin(f);
    // During a reveal the tally's bounty is taken off as it is counted out, so the poster's figure
    // falls while the purse's rises.
    int bounty = rules::bountyNow(run) - (f.revealing ? v.tally.bounty.value_or(0) : 0);
    bool claimed = f.whole && f.outcome->kills && bounty > 0;
    Bar bar = healthBar(f);

    // Purse
    std::string delta, deltaState;
    if (f.whole) {
        int change = purseChange(f);
        delta = arrowed(change);
        deltaState = change > 0 ? "up" : change < 0 ? "down" : "even";
    } else if (f.picking && !f.bonus && moveAmount(f, "steal") > 0) {
        delta = arrowed(-moveAmount(f, "steal"));
        deltaState = "down tentative";
    }
    int coinsShown = f.coins;
    // Whole-number division, so the limit is three spins: at a cost of 5, 14 coins give 2 and
    // warn, while 15 give 3 and don't. The cost is tested first, which also keeps a free spin from
    // dividing by zero.
    bool danger = !f.revealing && (f.phase == Phase::Spin || f.phase == Phase::Line) && f.cost > 0 && f.coins / f.cost <= 2;
    // In a reveal the shield follows the tally, which may have no guard yet; otherwise it is the
    // banked guard plus the armor.
    int guard = std::min(rules::RULES.GUARD_MAX, f.revealing ? v.tally.guard.value_or(0) : f.fight.combo.guard + f.fight.armor);
    bool guardTentative = !(f.whole || f.revealing || f.fight.combo.guard > 0 || f.fight.armor > 0);

    // The poster
    double weak = f.fight.combo.weakness + (f.whole ? f.preview->weakness : 0);
    int weakPct = static_cast<int>(std::lround(std::min(100.0, weak)));
    bool doomed = f.whole && f.outcome->kills;
    std::vector<Descriptor> moves;
    std::string bubble = f.intent.tag;
    if (!f.bonus) {
        moves = moveChips(f);
        // The line has fired and the run's intent may already be the next one, so the chips and
        // the bubble come from the forecast kept before firing.
        if (f.revealing && f.firedReveal && k.forecast) {
            moves = k.forecast->moves;
            bubble = k.forecast->tag + " acting";
        } else if (f.revealing && f.firedReveal) {
            bubble += " acting";
        } else if (f.revealing) {
            bubble += " quiet";
        }
        // A tumble means that the foe doesn't act this time, so this replaces whatever chips were
        // chosen above.
        if (f.revealing && f.firedReveal && f.tumbled)
            moves = {use("move", engine::record({{"key", "wait"}, {"label", "THEY WAIT"}, {"state", "other"}}))};
        if (v.speaking) bubble += " hushed";
    }
    std::string counter;
    // The count shows once the round's board and its plaques are up, not while its opening plays.
    if (f.bonus && !bonusIntro(f)) {
        if (std::optional<rules::BonusProgress> p = progressOf(f); p && !f.bonus->one.empty()) {
            counter = fmt::format("{} {} LEFT", p->remaining, p->remaining == 1 ? f.bonus->one : f.bonus->many);
            // A multiplier of 1 is left out, as it changes nothing.
            if (p->multiplier > 1) counter += fmt::format(" · ×{:.2f}", p->multiplier);
        }
    }
    int logged = f.fight.log ? static_cast<int>(f.fight.log->size()) : 0;
    // In a reveal the turn is taken to be in the log already, so the length is its number; at
    // other times the turn being played comes after the log. A log of 3 gives "TURN 3" in a reveal
    // and "TURN 4" otherwise.
    int turnNo = f.revealing ? std::max(1, logged) : logged + 1;
    bool historyMay = logged > 0 && (f.phase == Phase::Spin || f.phase == Phase::Line) && !f.revealing;

    // The strip
    bool tallyShown = f.tallyUp && !past;
    std::string tallyText, tallyState;
    if (tallyShown) {
        // Kept from the tally's first pass, so "entry" drops off as soon as the figure moves.
        if (!k.tallyFirst) k.tallyFirst = *v.hitTally;
        if (v.hitCheer) k.cheer = *v.hitCheer;
        tallyText = fmt::format("{}", *v.hitTally);
        tallyState = classes({{"entry", *k.tallyFirst == *v.hitTally}, {"cheering", !k.cheer.empty()}});
    } else {
        // Without this reset the next tally would be compared with the old first figure and would
        // carry the old cheer.
        k.tallyFirst.reset();
        k.cheer.clear();
    }
    // The boxes get the "counting" class while the tally stands in front of them, under the
    // last-spin sign and while a defeat is revealed. In a bonus round yields doesn't use this.
    bool yieldsHidden = (f.tallyUp && !v.hitTallyOut) || lastSpin || (f.revealing && f.downReveal);
    // A hit the crowd cheers, and a bust, shake the coin side and the strip along with the cabinet; each
    // new one starts the shake again.
    bool busted = run.phase == Phase::Lost;
    bool quake = f.revealing && !past && (v.hitCheer.has_value() || busted);
    std::string quakeKey = quake ? fmt::format("{}{}", v.tally.hits, busted ? " bust" : "") : std::string();
    std::string strip = classes({{"tallying", tallyShown}, {"leaving", tallyShown && v.hitTallyOut}, {"quake", quake}});

    Rail r = rail(f);
    Big big{bigLabel(f), bigSub(f), bigLook(f)};
    bool pair = false;
    std::vector<Descriptor> right = rightColumn(f, pair);

    const engine::ViewportInfo& port = engine::currentViewport();
    std::string frame = classes({{"short", port.height < 640}, {"history", past.has_value()},
                                 {"leaving", past && v.history->leaving}});

    std::string coinsText = fmt::format("{}", coinsShown);
    std::string bountyText = bounty > 0 ? fmt::format("BOUNTY {}", bounty) : "NO BOUNTY";
    std::string bountyState = classes({{"claimed", claimed}, {"none", bounty <= 0}});
    std::string hpText = bar.figure;
    std::string stepLabel, stepCaption;
    std::vector<Descriptor> page;
    if (past) {
        coinsText = past->coins;
        delta = past->delta;
        deltaState = past->deltaState;
        moves = past->moves;
        bubble = past->bubble;
        bountyText = past->bounty;
        bountyState = past->bountyState;
        int max = std::max(1, past->maxHp);
        hpText = fmt::format("{} / {}", past->hp, max);
        // A fresh bar clears the guard, giving and foot spans of the live fight, which the past
        // turn has no figures for.
        bar = Bar{};
        double share = static_cast<double>(past->hp) / max;
        bar.state = share > 0.5 ? "high" : share > 0.25 ? "mid" : "low";
        bar.fill = clamp01(static_cast<double>(past->hp) / max);
        bar.ghostFrom = bar.fill;
        // The ghost reaches back to the health before that turn. With 30 left of 60 and 42 before,
        // the fill is 0.5 and the ghost runs to 0.7. If the foe healed, the larger value is the
        // health after, and the ghost is empty.
        bar.ghostTo = clamp01(static_cast<double>(std::max(past->hp, past->hpBefore)) / max);
        stepLabel = past->stepLabel;
        stepCaption = past->stepCaption;
        page.push_back(past->page);
        big = Big{"BACK", past->bigSub, "back"};
        r = Rail{"", false};
        // The column's buttons act on the live fight, so they go while a past turn is on show.
        right.clear();
        danger = false;
        lastSpin = false;
    }
    // Measured after the past turn's text is in place, so the size class fits the figure that is
    // really drawn.
    std::string purse = classes({{"wide", coinsText.size() == 3}, {"long", coinsText.size() >= 4}, {"danger", danger}});

    auto tap = [](std::function<void()> fn) { return Value::handler(std::move(fn)); };
    auto hover = [&c](std::string key) {
        return Value::handler(engine::Handler([&c, key](const Value& on) {
            // The view is read when the pointer moves and not when the page is built, so a hover
            // on an older frame can't open help during a reveal.
            const state::ViewState& now = c.view();
            if (!now.revealing && !now.history) c.peek(key, on.truthy());
        }));
    };
    auto pick = [&c](std::string key) {
        return Value::handler([&c, key] {
            const state::ViewState& now = c.view();
            if (!now.revealing && !now.history) c.togglePick(key);
        });
    };
    // The big button's handler keeps this pointer and not a copy, so the context must outlive
    // every page built from it.
    const Context* context = &cx;
    engine::Fields b = {
        {"frame", frame},
        {"foe", ""},
        {"mug", classes({{"hit", v.tally.hits > 0 && f.revealing}, {"low", f.hp * 4 <= f.maxHp}, {"doomed", doomed}, {"fury", f.fight.fury}})},
        {"hits", f.revealing ? v.tally.hits : 0},
        {"mugTap", pick("hud:outlaw")},
        {"mugHover", hover("hud:outlaw")},
        {"mugPic", outlawPicture(run)},
        {"mugFit", fitted("outlaw", 58)},
        {"weak", weakPct > 0 && !past ? fmt::format("−{}%", weakPct) : std::string()},
        {"open", !past && hasMove(f, "open") && !f.bonus},
        {"openTap", pick("hud:open")},
        {"openHover", hover("hud:open")},
        {"bountyState", bountyState},
        {"bountyTap", pick("hud:bounty")},
        {"bountyHover", hover("hud:bounty")},
        {"bounty", bountyText},
        {"name", rules::outlawOf(run).name},
        {"rage", f.fight.rage > 0 && !past ? fmt::format("RAGE +{}", f.fight.rage) : std::string()},
        {"rageTap", pick("hud:rage")},
        {"rageHover", hover("hud:rage")},
        {"turnState", historyMay ? "" : "unavailable"},
        {"turnTap", tap([&c] { c.openHistory(std::nullopt, false); })},
        {"turn", fmt::format("TURN {}", turnNo)},
        {"hpTap", pick("hud:hp")},
        {"hpHover", hover("hud:hp")},
        {"barState", bar.state},
        {"fill", bar.fill},
        {"guardLook", bar.guardLook},
        {"guardFrom", bar.guardFrom},
        {"guardTo", bar.guardTo},
        {"givingFrom", bar.givingFrom},
        {"givingTo", bar.givingTo},
        {"ghostFrom", bar.ghostFrom},
        {"ghostTo", bar.ghostTo},
        {"footFrom", bar.footFrom},
        {"footTo", bar.footTo},
        {"hp", hpText},
        {"bookTap", tap([&c] { c.openHistory(std::nullopt, false); })},
        {"bubble", bubble},
        {"bubbleTap", tap([&c] {
             const state::ViewState& now = c.view();
             // In the history the bubble belongs to the past turn, so it picks "reply" instead of
             // the live moves.
             if (now.history) c.togglePick("reply");
             else if (!now.revealing) c.togglePick("move:all");
         })},
        {"bubbleHover", hover("move:all")},
        {"counter", counter},
        {"strip", strip},
        {"coinbox", quake ? "quake" : ""},
        {"quake", quakeKey},
        {"yields", !past},
        {"stepper", past.has_value()},
        {"stepBack", tap([&c] { c.stepHistory(-1); })},
        {"stepOn", tap([&c] { c.stepHistory(1); })},
        {"stepCaption", stepCaption},
        {"stepLabel", stepLabel},
        {"tally", tallyText},
        {"tallyState", tallyState},
        {"cheer", tallyShown ? k.cheer : std::string()},
        {"lastSpin", lastSpin},
        {"purse", purse},
        {"purseTap", pick("hud:coins")},
        {"purseHover", hover("hud:coins")},
        {"coins", coinsText},
        {"shield", classes({{"tentative", guardTentative}, {"cracked", f.revealing && v.tally.guardHit.value_or(0) > 0}})},
        {"shieldShown", guard > 0 && !past},
        {"shieldCount", fmt::format("{}", guard)},
        {"deltaState", deltaState},
        {"delta", delta},
        {"page", past.has_value()},
        {"railState", past ? "quiet" : r.ready ? "ready" : "hint"},
        {"rail", r.text},
        {"cogState", settingsMayOpen(run, v) ? "" : "off"},
        {"cogTap", tap([&c] {
             if (settingsMayOpen(*c.game().run, c.view())) c.openSettings();
         })},
        {"big", big.look},
        {"bigSize", big.label.size() > 7 ? "long" : ""},
        {"bigTap", tap([context] { bigTap(*context); })},
        {"bigLabel", big.label},
        {"bigSub", big.sub},
        {"right", pair ? "pair" : ""},
        {"catcher", v.bonusResult && f.bonus},
        {"catcherTap", tap([&c] { c.closeBonusResult(); })},
        {"closing", past && v.history->leaving},
        {"closed", tap([&c] { c.historyClosed(); })},
    };
    // In most bonus rounds this call also brings the kept totals up to date, so opening the
    // history leaves them as they were.
    std::vector<Descriptor> strips = past ? std::vector<Descriptor>{} : yields(f, yieldsHidden);
    // The mounts are drawn for a past turn as well, with the charms and the trophy that the run
    // has now.
    return use("hud", Value::record(std::move(b)),
               {{"moves", moves},
                {"yields", strips},
                {"page", page},
                {"right", right},
                {"mounts", mounts(f)},
                {"help", past ? std::vector<Descriptor>{} : helpCard(f)},
                {"result", resultCard(f)}});
}

}  // namespace screens
