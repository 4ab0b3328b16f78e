/*
 * Turns the events of one bonus-round reveal into a flat list of timed steps, and holds the look
 * tables and small calculations that go with the rounds. bonusSteps drives it: an optional intro,
 * then each event in order, then a finale if a round ended, then a closing End step. The Steps
 * class carries the shared state, a clock that steps are stamped with and an output list, so the
 * order of its add and wait calls is the timeline itself. The remaining functions are separate
 * from that clock and answer questions about the duel, blast, wheel and drop from a run and a few
 * numbers.
 */
#include "src/view/bonus_steps.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "decl/css/css.h"
#include "src/rules/events.h"
#include "src/view/wheel_scene_plan.h"

namespace view {

using rules::EventType;
using K = BonusStepKind;

namespace {

// The hunt's herd: enter, run across, tease and settle.
constexpr double HUNT_RUN_S = 0.12 + 2.33 + 0.4 + 0.3;
// HUNT_FLY_S and HUNT_BANK_S both count from the moment the card shows, so huntShot waits 0.56 s
// before the flight and then only the difference, 0.6 s, before the shot is over.
constexpr double HUNT_FLY_S = 0.56, HUNT_BANK_S = 1.16, HUNT_TURN_ROW_S = 0.04;
constexpr double BLAST_ROW_S = 0.08, BLAST_DROP_S = 0.35, BLAST_HOP_AFTER_S = 0.8;
constexpr double BLAST_FUSE_S = 1.15, BLAST_BURST_GAP_S = 0.22, BLAST_CHARGE_S = 2.2, BLAST_AFTER_S = 0.6;
constexpr double JUMP_SETUP_S = 0.6, JUMP_LIGHT_S = 0.65, JUMP_RISE_S = 0.65;
constexpr double RUSH_STICK_S = 0.7, RUSH_WIN_S = 0.75, RUSH_SLAM_HOLD_S = 0.5;
constexpr double CALL_S = 0.9, FINALE_TAIL_S = 0.25, SETTLE_S = 0.3;
// The twelfth root of 2: twelve of these steps multiply up to 2, one octave.
constexpr double SEMITONE = 1.0594630943592953;

// Turns a musical interval into a rate factor for a step: 0 gives 1, 12 gives about 2 and negative
// values slow down.
double semitones(double n) { return std::pow(SEMITONE, n); }

// A round's grid as the board shows it: each symbol's uid, kind and tier.
rules::Grid gridOf(const rules::Grid& told) {
    // Copies uid, def and tier alone; whatever else a told symbol carries stays at its default
    // here. Empty cells are kept as empty entries, so a cell's index means the same place in both
    // grids.
    rules::Grid g;
    for (const rules::Cell& c : told) {
        if (c) {
            rules::SymbolInstance s;
            s.uid = c->uid;
            s.def = c->def;
            s.tier = c->tier;
            g.emplace_back(s);
        } else {
            g.emplace_back(std::nullopt);
        }
    }
    return g;
}

// Amounts of zero are left out, so 5 attack, 0 block and 2 coins read "+5 ATTACK  +2 COINS". The
// text is empty when all three are zero, and callers test for that to skip the text or to show
// their own wording.
std::string amountText(const rules::Amounts& a) {
    std::vector<std::string> parts;
    if (a.shoot) parts.push_back(fmt::format("+{} ATTACK", a.shoot));
    if (a.guard) parts.push_back(fmt::format("+{} BLOCK", a.guard));
    if (a.pays) parts.push_back(fmt::format("+{} COINS", a.pays));
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : "  ") + p;
    return out;
}

// Finds the first table entry with the run's gunslinger, or null when there is none; intro then
// keeps the plain "BONUS" title.
const rules::BonusInfo* infoOfRun(const rules::Run& run) {
    for (const rules::BonusInfo& b : rules::bonusTable()) {
        if (b.gunslinger == run.gunslinger) return &b;
    }
    return nullptr;
}

// The steps of one reveal, laid end to end on its clock.
class Steps {
public:
    // Both arguments are held by reference, so the run and the timings must outlive this object.
    Steps(const rules::Run& run, const BonusTimings& t) : run_(run), t_(t) {}

    // Stamps the step with the current clock but does not advance it, so steps added with no wait
    // between them happen at the same moment. Fields without a parameter here (row, grid, box) are
    // set on out_.back() straight after the call, before anything else is added.
    void add(K kind, std::string text = {}, std::string sound = {}, std::vector<int> cells = {}, double rate = 1) {
        BonusStep s;
        s.at = now_;
        s.kind = kind;
        s.text = std::move(text);
        s.sound = std::move(sound);
        s.cells = std::move(cells);
        s.rate = rate;
        out_.push_back(std::move(s));
    }
    // Moves the clock forward without adding a step, so the pause shows up in the time of whatever
    // is added next.
    void wait(double s) { now_ += s; }

    // A reward on its way to the tally: one flight per box it fills.
    void fly(std::string text, std::string box, std::vector<int> from) {
        // The source cells travel in the step's cells, and the target box is filled in on the step
        // just added.
        add(K::Fly, std::move(text), {}, std::move(from));
        out_.back().box = std::move(box);
    }
    // One award can fill several boxes: 3 attack and 2 coins give two flights that leave the same
    // cells at the same moment. Zero amounts send nothing.
    void fly(const rules::Amounts& a, const std::vector<int>& from) {
        if (a.shoot) fly(fmt::format("+{}", a.shoot), "attack", from);
        if (a.guard) fly(fmt::format("+{}", a.guard), "block", from);
        if (a.pays) fly(fmt::format("+{}", a.pays), "coins", from);
    }

    void intro(const rules::RunEvent& first) {
        add(K::Dark, {}, "bonus-whip");
        // Each wait is the length of the part just added, so the title comes up when the whip is
        // over and the dark lifts after the voice and its tail.
        wait(t_.whipS);
        std::string title = "BONUS";
        if (const rules::BonusInfo* info = infoOfRun(run_)) title = std::string(info->title);
        if (first.type == EventType::PracticeBonus) title = "BONUS";
        add(K::Title, title + "!", "bonus-fanfare");
        wait(t_.voiceS + t_.voiceTailS);
        add(K::Lift);
        wait(t_.darkOutS);
    }

    void event(const rules::RunEvent& e) {
        switch (e.type) {
            case EventType::StampedeSpin: stampedeSpin(e.as<rules::StampedeSpinFields>()); return;
            case EventType::StampedeFinish:
                // A multiplier of 1 changes nothing, so it gets no call and takes no time.
                if (e.as<rules::StampedeFinishFields>().multiplier > 1) {
                    add(K::Call, fmt::format("STAMPEDE ×{}!", e.as<rules::StampedeFinishFields>().multiplier), "bonus-mult");
                    wait(CALL_S);
                }
                return;
            case EventType::BuffaloStart: buffaloStart(e.as<rules::BuffaloStartFields>()); return;
            case EventType::BuffaloWave: buffaloWave(e.as<rules::BuffaloWaveFields>()); return;
            case EventType::HuntStart:
                add(K::Heads, {}, "hunt-running");
                wait(HUNT_RUN_S);
                add(K::Ready);
                return;
            case EventType::HuntShot: huntShot(e.as<rules::HuntShotFields>()); return;
            case EventType::HuntEnd: huntEnd(e.as<rules::HuntEndFields>()); return;
            case EventType::BlastStart:
                for (int row = 0; row < run_.rows; ++row) {
                    add(K::Boulders, {}, row == 0 ? "slab" : "", {}, semitones(2 * row));
                    out_.back().row = row;
                    wait(BLAST_ROW_S);
                }
                wait(BLAST_DROP_S + BLAST_HOP_AFTER_S);
                add(K::Ready);
                return;
            case EventType::BlastChoice: blastChoice(); return;
            case EventType::BlastEnd:
                for (int row = 0; row < run_.rows; ++row) {
                    // Rows turn one after another, each a semitone above the last, so four rows
                    // run at rates of about 1, 1.06, 1.12 and 1.19.
                    add(K::Turn, {}, "card-turn", {}, semitones(row));
                    out_.back().row = row;
                    wait(BLAST_ROW_S);
                }
                return;
            case EventType::SpinStart:
                add(K::Roll, {}, BonusWheelLook::shipped().fallSound);
                wait(t_.wheel.fallS);
                return;
            case EventType::RushStart:
                add(K::Pass, {}, "rush-whoosh-1", {0});
                now_ = std::max(now_, t_.rushPass2AtS);
                add(K::Pass, {}, "rush-whoosh-2", {1});
                now_ = std::max(now_, t_.rushSlamAtS);
                add(K::Slam, {}, "rush-slam");
                wait(RUSH_SLAM_HOLD_S);
                return;
            case EventType::RushSpin: rushSpin(e.as<rules::RushSpinFields>()); return;
            // Adds no step of its own, yet the wait still counts: it pushes back the End step that
            // done() places at the clock.
            case EventType::DuelStart:
                wait(t_.duel.fadeS);
                return;
            case EventType::SkyStart:
            case EventType::DropStart:
                wait(SETTLE_S);
                return;
            // Events that land here take no time and show nothing, but they can still close a
            // round, because bonusSteps asks endsRound about each event separately.
            default:
                return;
        }
    }

    // The wait after the step keeps End back until the celebration and its short tail have run.
    void finale(const BonusFinale& fin) {
        add(K::Finale, fin.title, "bonus-complete");
        wait(t_.finaleS + FINALE_TAIL_S);
    }

    // Call this last and once: it moves the list out and leaves the object spent. The explicit
    // move matters because a returned member, unlike a local, would be copied.
    std::vector<BonusStep> done() {
        add(K::End);
        return std::move(out_);
    }

private:
    // Cells are numbered reel by reel: cell = reel × rows + row, so dividing by rows gives the
    // reel and the remainder gives the row.
    int cells() const { return run_.reels * run_.rows; }

    // Plays one respin: the open cells whirl together, then stop one by one in cell order, and a
    // stop that brings a reward also sends a flight. All the waits are divided by the pace, so a
    // long stampede is squeezed evenly.
    void stampedeSpin(const rules::StampedeSpinFields& f) {
        // Locked cells are taken out of the walk below, so a landed coin shows only if its slot is
        // not among them.
        std::vector<int> locked;
        for (const rules::StampedeCoin& c : f.locked) locked.push_back(c.slot);
        std::vector<int> open;
        for (int c = 0; c < cells(); ++c) {
            if (std::find(locked.begin(), locked.end(), c) == locked.end()) open.push_back(c);
        }
        const int n = static_cast<int>(open.size());
        const int remaining = f.remaining;
        const double pace = herdPace(run_, n, remaining, t_);
        add(K::Whirl, {}, "bonus-spin", open);
        wait(t_.herdSpinS / pace);
        // The gap between stops shrinks when many cells are open, so that all of them fit in
        // herdStopsMaxS. With the header's defaults, 5 open cells stop 0.35 s apart and 12 stop
        // 0.2 s apart. herdPace works out the same gap; change both together, or the pace is set
        // for a length that is not played.
        double gap = n > 1 ? std::min(t_.herdStopGapS, t_.herdStopsMaxS / (n - 1)) : 0;
        const std::vector<int>& spurs = f.spurs;
        bool last = remaining == 0;
        for (int k = 0; k < n; ++k) {
            int cell = open[static_cast<std::size_t>(k)];
            if (k > 0) wait(gap / pace);
            // On the round's last respin the final cell is held back for the tease, cut to 60%
            // when three or fewer cells were open. herdPace counts the same share.
            if (last && k == n - 1) wait((n <= 3 ? 0.6 * t_.herdTeaseS : t_.herdTeaseS) / pace);
            std::string text, sound = "bonus-slot-stop", box;
            // A landed coin fills in the stop's text, sound and box; a cell that matches neither a
            // coin nor a spur keeps an empty box and the plain stop sound.
            for (const rules::StampedeCoin& c : f.landed) {
                if (c.slot != cell) continue;
                const std::string& coin = c.coin;
                // A coin that is neither a nugget nor a shield counts as money, both here and in
                // the choice of box.
                int v = coin == "nugget" ? c.damage : coin == "shield" ? c.guard : c.pays;
                text = fmt::format("{}", v);
                sound = "bonus-coin";
                box = coin == "nugget" ? "attack" : coin == "shield" ? "block" : "coins";
            }
            // Checked after the coins, so a spur wins if a cell is listed as both.
            if (std::find(spurs.begin(), spurs.end(), cell) != spurs.end()) {
                text = "+1×";
                sound = "bonus-mult";
                box = "multiplier";
            }
            // The pitch climbs a semitone per stop and is held at 12, so from the thirteenth stop
            // on the sound plays at double rate instead of rising without end.
            add(K::Stop, text, sound, {cell}, semitones(std::min(k, 12)));
            // An empty box marks a blank stop, which sends nothing. The spur's text already has
            // its plus sign; a coin's bare number gets one here.
            if (!box.empty()) fly(box == "multiplier" ? text : "+" + text, box, {cell});
        }
        wait(t_.herdSettleS / pace);
    }

    // Takes the old board away row by row, from the highest row index down to 0 with the crumble
    // rising in pitch, and then fills in the round's own grid.
    void buffaloStart(const rules::BuffaloStartFields& f) {
        add(K::Rise, {}, "jump-setup");
        wait(JUMP_SETUP_S + t_.jumpAfterLandingS);
        for (int row = run_.rows - 1; row >= 0; --row) {
            add(K::Clear, {}, "crumble", {}, semitones(run_.rows - 1 - row));
            out_.back().row = row;
            wait(t_.buffaloClearS + t_.tumbleFallS + t_.buffaloRowHoldS);
        }
        add(K::Fill, {}, "slab");
        // The grid belongs to the Fill step added just above; another add in between would hand it
        // to the wrong step.
        out_.back().grid = gridOf(f.grid);
        wait(run_.reels * t_.tumbleGapS + t_.tumbleFallS);
    }

    // One wave in fixed order: matched cells light, reward texts rise, rewards fly, cleared cells
    // shatter, and the board fills with the grid after the wave.
    void buffaloWave(const rules::BuffaloWaveFields& f) {
        const std::vector<int>& cleared = f.cleared;
        int x = f.x;
        add(K::Light, x > 1 ? fmt::format("CASCADE ×{}", x) : std::string(), "pay", cleared);
        wait(JUMP_LIGHT_S);
        for (const rules::BuffaloAward& a : f.awards) {
            const std::string& suit = a.suit;
            std::string text = suit == "wild" ? "+1×" : suit == "sin" ? "CURSES CLEAR" : amountText(a.totals);
            // An award with no amounts has no text to raise and is skipped; wild and sin have
            // words of their own, so they still show.
            if (text.empty()) continue;
            add(K::Rise, text, {}, a.slots);
        }
        wait(JUMP_RISE_S);
        // A second pass over the awards, after the wait, so that all texts rise together and then
        // all flights leave together. A sin award goes through the amounts too and flies only what
        // it holds.
        for (const rules::BuffaloAward& a : f.awards) {
            if (a.suit == "wild") fly("+1×", "multiplier", a.slots);
            else fly(a.totals, a.slots);
        }
        for (std::size_t k = 0; k < cleared.size(); ++k) {
            // The rate falls by 4% with each cell, so the eleventh shatters at about 0.66 of the
            // first one's rate.
            add(K::Shatter, {}, "crumble", {cleared[k]}, std::pow(0.96, static_cast<double>(k)));
            wait(t_.shatterGapS);
        }
        wait(0.14);
        add(K::Fill, {}, "slab");
        out_.back().grid = gridOf(f.after);
        // The first reel falls at once and each later one starts a gap after it, hence reels - 1.
        // With the header's defaults and 5 reels this is 4 × 0.11 + 0.42 + 0.3 = 1.16 s.
        wait((run_.reels - 1) * t_.tumbleGapS + t_.tumbleFallS + SETTLE_S);
    }

    void huntShot(const rules::HuntShotFields& f) {
        int cell = f.slot;
        add(K::Shot, {}, "shotgun-fire", {cell});
        wait(0.1);
        // A shot without an action becomes an empty string, which the branches below read as a
        // multiplier card.
        std::string action = f.action.value_or(std::string());
        int value = f.value;
        std::string text, sound = "hunt-hit";
        // The order of the branches matters: spooked is tested before the value, so it reads
        // "SPOOKED!" rather than "MISSED" even when its value is 0.
        if (action.empty()) {
            text = fmt::format("+{}×", value);
            sound = "bonus-mult";
        } else if (action == "spooked") {
            text = "SPOOKED!";
            sound = "bonus-empty";
        } else if (value <= 0) {
            text = "MISSED";
            sound = "bonus-empty";
        } else {
            text = fmt::format("+{} {}", value, action == "shoot" ? "ATTACK" : action == "guard" ? "BLOCK" : "COINS");
        }
        // Counts every shot, misses included, so each card sounds two semitones above the one
        // before it in the same reveal.
        add(K::Card, text, sound, {cell}, semitones(2 * hits_++));
        // The value flies to the tally a moment after the card shows and is banked as it lands.
        wait(HUNT_FLY_S);
        // A spooked card or a miss matches none of these branches, so nothing flies, but the shot
        // takes the same time as any other.
        if (action.empty()) fly(text, "multiplier", {cell});
        else if (action == "shoot" && value > 0) fly(fmt::format("+{}", value), "attack", {cell});
        else if (action == "guard" && value > 0) fly(fmt::format("+{}", value), "block", {cell});
        else if (action == "pays" && value > 0) fly(fmt::format("+{}", value), "coins", {cell});
        // The flight wait is already spent, so only the rest of the banking time is added.
        wait(HUNT_BANK_S - HUNT_FLY_S);
    }

    void huntEnd(const rules::HuntEndFields& f) {
        for (int row = 0; row < run_.rows; ++row) {
            add(K::Turn, {}, row == 0 ? "card-turn" : "");
            out_.back().row = row;
            wait(HUNT_TURN_ROW_S);
        }
        wait(SETTLE_S);
        // Being spooked takes precedence: the multiplier is then not called, whatever its value.
        if (f.spooked) {
            add(K::Call, "SPOOKED! ALL LOST", "bonus-empty");
            wait(CALL_S);
        } else if (f.multiplier > 1) {
            add(K::Call, fmt::format("BONUS ×{}!", f.multiplier), "bonus-mult");
            wait(CALL_S);
        }
    }

    // The row and reel of the chosen cell blow, farthest first, then the chosen cell; each line's acts
    // play, then each chain blast from its wild outwards.
    void blastChoice() {
        // Without a blast round or a chosen cell there is nothing to play, and no time passes.
        if (!run_.blastRound || !run_.blastRound->chosen) return;
        const rules::BlastRound& b = *run_.blastRound;
        const int chosen = *b.chosen, rows = run_.rows;
        add(K::Fuse, {}, "blast-fuse", {chosen});
        wait(BLAST_FUSE_S);
        std::vector<int> others;
        // Collects the round's row across the reels, then its column down the rows. On 5 reels of
        // 3 rows with row 1 and column 2 that is 1, 4, 7, 10, 13 and then 6, 7, 8.
        for (int reel = 0; reel < run_.reels; ++reel) others.push_back(reel * rows + b.row);
        for (int r = 0; r < rows; ++r) others.push_back(b.column * rows + r);
        // The chosen cell can be in both lists; this drops every copy of it, because it goes off
        // later with its own Explode step.
        others.erase(std::remove(others.begin(), others.end(), chosen), others.end());
        // Distance is counted in reels plus rows, not in a straight line.
        auto distance = [&](int c) { return std::abs(c / rows - chosen / rows) + std::abs(c % rows - chosen % rows); };
        // The stable sort keeps the row's cells ahead of the column's at equal distance. With cell
        // 7 chosen in the example above, the bursts go 1, 13, 4, 10, 6, 8.
        std::stable_sort(others.begin(), others.end(), [&](int a, int c) { return distance(a) > distance(c); });
        for (std::size_t k = 0; k < others.size(); ++k) {
            add(K::Burst, {}, "crumble", {others[k]}, semitones(static_cast<double>(k)));
            wait(BLAST_BURST_GAP_S);
        }
        add(K::Call, {}, "blast-charge");
        wait(BLAST_CHARGE_S);
        add(K::Explode, {}, "blast-explosion", {chosen});
        wait(BLAST_AFTER_S);
        acts(b.rowLine);
        add(K::Call, "ROW BANKED", "bonus-coin");
        wait(CALL_S);
        acts(b.columnLine);
        add(K::Call, "REEL BANKED", "bonus-coin");
        wait(CALL_S);
        for (const rules::BlastLine& chain : b.chain) {
            add(K::Call, "FUSE CHAIN!", "blast-gong", {chain.from});
            wait(CALL_S);
            std::vector<int> line;
            // Any kind other than "row" is treated as a whole reel, with index naming the reel.
            if (chain.kind == "row") {
                for (int reel = 0; reel < run_.reels; ++reel) line.push_back(reel * rows + chain.index);
            } else {
                for (int r = 0; r < rows; ++r) line.push_back(chain.index * rows + r);
            }
            int from = chain.from;
            // Nearest first, the reverse of the main blast, so the chain spreads outwards from the
            // cell that set it off.
            std::stable_sort(line.begin(), line.end(), [&](int a, int c) {
                auto d = [&](int x) { return std::abs(x / rows - from / rows) + std::abs(x % rows - from % rows); };
                return d(a) < d(c);
            });
            for (int cell : line) {
                // The starting cell sorts to the front and is skipped, since the chain's call
                // already marks it.
                if (cell == from) continue;
                add(K::Burst, {}, "crumble", {cell});
                wait(BLAST_BURST_GAP_S);
            }
            acts(chain);
            add(K::Call, "CHAIN BANKED", "bonus-coin");
            wait(CALL_S);
        }
    }

    // Plays a line's acts one at a time. An act worth nothing still shows "0" and takes its turn,
    // but sends no flight.
    void acts(const rules::BlastLine& line) {
        for (const rules::BlastAct& a : line.acts) {
            std::string text = amountText(a.amounts);
            add(K::Act, text.empty() ? "0" : text, "line-step", {a.slot});
            fly(a.amounts, {a.slot});
            wait(t_.actStepS);
        }
    }

    // Fills the board, marks any newly stuck wilds, then shows the line with its win and flies the
    // amounts.
    void rushSpin(const rules::RushSpinFields& f) {
        add(K::Fill, {}, "slab");
        out_.back().grid = gridOf(f.grid);
        // The Fill step carries the sticky cells alongside the grid.
        out_.back().cells = f.sticky;
        wait((run_.reels - 1) * t_.tumbleGapS + t_.tumbleFallS);
        const std::vector<int>& stuck = f.stuck;
        if (!stuck.empty()) {
            // No wait inside the loop, so all the wilds stick at once, together with the
            // multiplier call.
            for (int cell : stuck) add(K::Stick, "STICKY!", "bonus-mult", {cell});
            add(K::Call, fmt::format("MULTIPLIER ×{}", f.multiplier));
            wait(RUSH_STICK_S);
        }
        std::string win = amountText(f.amounts);
        add(K::Line, win.empty() ? "NO LUCK" : win, win.empty() ? "bonus-empty" : "pay", f.line);
        // A copy on purpose: fly adds steps to out_, which may reallocate, and a reference into
        // its last element would then dangle.
        std::vector<int> line = out_.back().cells;
        wait(RUSH_WIN_S);
        fly(f.amounts, line);
        wait(t_.rushLineS);
    }

    const rules::Run& run_;
    const BonusTimings& t_;
    std::vector<BonusStep> out_;
    // Seconds since the start of this reveal; not the start of the round, as each bonusSteps call
    // makes a new Steps.
    double now_ = 0;
    // Shots shown so far in this reveal, used for the rising pitch of the cards.
    int hits_ = 0;
};

}  // namespace

// ---- Sheets ----

WheelLook WheelLook::read(std::string_view text) {
    css::TokenReader r("wheel.css", text, ".wheel");
    // The braces fill the members by position, so this order must follow the struct's declaration.
    // Nearly all are doubles, so two swapped names would compile without a word; the same holds
    // for the other three sheets.
    return {r.n("bonus-fall-turns"), r.n("bonus-fall-s"), r.n("bonus-bounce-px"), r.n("bonus-bounce-decay"), r.n("bonus-inlay"),
            r.n("bonus-spin-s"), r.n("bonus-tease-s"), r.n("bonus-hold-s"), r.n("bonus-next-s"), r.n("bonus-pitch-step"),
            static_cast<gfx::Rgb>(r.hue("parchment")), static_cast<gfx::Rgb>(r.hue("leather"))};
}

DuelLook DuelLook::read(std::string_view text) {
    css::TokenReader r("duel.css", text, ".duel");
    return {r.n("dark"), r.n("fade-s"), r.n("result-hold-s"), r.n("bar-px"), r.n("bar-high-px")};
}

DropLook DropLook::read(std::string_view text) {
    css::TokenReader r("drop.css", text, ".drop");
    return {r.n("dark"), r.n("fade-s"), r.n("cooldown-s"), r.n("glow-s"), r.n("pop-rise-px"), r.n("pop-s"), r.n("tick-gap-s"),
            r.n("result-hold-s")};
}

SkyLook SkyLook::read(std::string_view text) {
    css::TokenReader r("sky.css", text, ".sky");
    // Alphas, seconds, pixels and plain counts all come through as doubles here, which is why a
    // misplaced entry would not show up as a type error.
    return {r.n("night-alpha"), r.n("auto-first-s"), r.n("auto-s"), r.n("pick-flicks"), r.n("pick-s"), r.n("spin-s"),
            r.n("stop-gap-s"), r.n("drop-s"), r.n("bounce-px"), r.n("tall-rows"), r.n("fire-gap-s"), r.n("fire-max-s"),
            r.n("dim-alpha"), r.n("mult-s"), r.n("mult-climb-max"), r.n("big-hits"), r.n("huge-hits")};
}

// Overwrites the header's defaults with the compiled-in look and reads the four sheets anew on
// each call. voiceS is not assigned here, so it keeps its default unless the caller sets it.
BonusTimings BonusTimings::shipped() {
    const auto& l = css::LOOK();
    BonusTimings t;
    t.whipS = l.BONUS_WHIP_S;
    t.voiceTailS = l.BONUS_VOICE_TAIL_S;
    t.darkInS = l.BONUS_DARK_IN_S;
    t.darkOutS = l.BONUS_DARK_OUT_S;
    t.dark = l.BONUS_DARK;
    t.finaleS = l.BONUS_FINALE_S;
    t.receiptS = l.BONUS_RECEIPT_S;
    t.rushCut = l.CELEBRATE_RUSH_CUT;
    t.herdSpinS = l.HERD_SPIN_S;
    t.herdStopGapS = l.HERD_STOP_GAP_S;
    t.herdStopsMaxS = l.HERD_STOPS_MAX_S;
    t.herdTeaseS = l.HERD_TEASE_S;
    t.herdSettleS = l.HERD_SETTLE_S;
    t.herdMaxS = l.HERD_MAX_S;
    t.jumpAfterLandingS = l.JUMP_AFTER_LANDING_S;
    t.buffaloClearS = l.BUFFALO_CLEAR_S;
    t.buffaloRowHoldS = l.BUFFALO_ROW_HOLD_S;
    t.shatterGapS = l.SHATTER_GAP_S;
    t.tumbleFallS = l.TUMBLE_FALL_S;
    t.tumbleGapS = l.TUMBLE_GAP_S;
    t.tumbleS = l.TUMBLE_S;
    t.rushPassS = l.RUSH_PASS_S;
    t.rushPass2AtS = l.RUSH_PASS_2_AT_S;
    t.rushSlamAtS = l.RUSH_SLAM_AT_S;
    t.rushLineS = l.RUSH_LINE_S;
    t.actStepS = l.ACT_STEP_S;
    t.blastTellS = l.BLAST_TELL_S;
    t.blastTellAlpha = l.BLAST_TELL_ALPHA;
    t.pinataSize = l.DROP_PINATA_SIZE;
    t.pinataFallS = l.DROP_PINATA_FALL_S;
    t.pinataConfetti = l.DROP_PINATA_CONFETTI;
    t.wheel = WheelLook::read(wheelSheetText());
    t.duel = DuelLook::read(duelSheetText());
    t.drop = DropLook::read(dropSheetText());
    t.sky = SkyLook::read(skySheetText());
    return t;
}

std::string_view bonusStepName(BonusStepKind kind) {
    // Indexed by the enum's value with no bounds check, so the names must stay in the enum's
    // order; a new kind needs its name at the same place.
    static constexpr std::string_view NAMES[] = {"dark", "title", "lift", "whirl", "stop", "clear", "fill", "light", "rise", "shatter",
                                                 "call", "heads", "ready", "shot", "card", "turn", "boulders", "fuse", "burst", "explode",
                                                 "act", "pass", "slam", "stick", "line", "roll", "fly", "finale", "end"};
    return NAMES[static_cast<std::size_t>(kind)];
}

// Adds up how long this respin would take unhurried, multiplies by the number of respins and
// compares that with the cap.
double herdPace(const rules::Run& run, int open, int remaining, const BonusTimings& t) {
    // Every respin of the round, this one and those left, gets the same share of the cap; the open
    // cells only ever lock, so no later respin is longer than this one.
    const int respins = std::max(run.reels, remaining + 1);
    // The check for more than one open cell also avoids a division by zero.
    const double gap = open > 1 ? std::min(t.herdStopGapS, t.herdStopsMaxS / (open - 1)) : 0;
    const double tease = remaining == 0 ? (open <= 3 ? 0.6 : 1) * t.herdTeaseS : 0;
    const double length = t.herdSpinS + std::max(0, open - 1) * gap + tease + t.herdSettleS;
    // Never below 1, so a short round is not slowed down. With the header's defaults, 15 open
    // cells and 9 respins left, a respin takes 0.7 + 2.2 + 1.1 = 4 s; ten of them make 40 s
    // against 30, a pace of 1.33.
    return std::max(1.0, length * respins / t.herdMaxS);
}

// The stampede is not listed, because its opening is told by the first flag on a spin; bonusSteps
// tests for that itself.
bool startsRound(EventType type) {
    switch (type) {
        case EventType::BuffaloStart: case EventType::HuntStart: case EventType::BlastStart: case EventType::SpinStart:
        case EventType::RushStart: case EventType::DuelStart: case EventType::SkyStart: case EventType::DropStart:
            return true;
        default:
            return false;
    }
}

bool endsRound(EventType type) {
    switch (type) {
        case EventType::StampedeFinish: case EventType::BuffaloEnd: case EventType::HuntEnd: case EventType::BlastEnd:
        case EventType::SpinEnd: case EventType::RushEnd: case EventType::DuelEnd: case EventType::SkyEnd: case EventType::DropEnd:
            return true;
        default:
            return false;
    }
}

std::vector<BonusStep> bonusSteps(const rules::Run& run, const rules::Events& events, const BonusTimings& t, bool intro) {
    Steps s(run, t);
    // The stampede starts with its first spin: that spin's first flag marks the round's opening.
    bool opens = !events.empty() && (startsRound(events.front().type) ||
                                     (events.front().type == EventType::StampedeSpin && events.front().as<rules::StampedeSpinFields>().first));
    // The intro needs both the caller's wish and an opening event at the very front, so a reveal
    // from the middle of a round goes straight to its events.
    if (intro && opens) s.intro(events.front());
    bool ended = false;
    std::string id;
    for (const rules::RunEvent& e : events) {
        s.event(e);
        // Once set it stays set, so the finale comes after all the events and only once, wherever
        // the closing event stood.
        ended = ended || endsRound(e.type);
    }
    if (ended) {
        rules::Amounts banked;
        // The last bonus in the fight's draft is taken as the round that just ended. Without a
        // fight, a draft or a bonus in it, the finale falls back on the general words.
        if (run.fight && run.fight->draft && !run.fight->draft->bonuses.empty()) {
            banked = run.fight->draft->bonuses.back().totals;
            id = run.fight->draft->bonuses.back().id;
        }
        s.finale(bonusFinale(id, banked));
    }
    return s.done();
}

BonusFinale bonusFinale(std::string_view id, const rules::Amounts& banked) {
    struct Words {
        std::string_view id, title, guard, nothing;
    };
    static constexpr Words WORDS[] = {
        {"stampede", "STAMPEDE!", "GUARD BANKED", "ROUND COMPLETE"},
        {"buffalo-jump", "JUMP!", "BLOCK FOR YOUR NEXT LINE", "NO MATCHES"},
        {"buffalo-hunt", "HUNT!", "BLOCK BANKED", "HUNT COMPLETE"},
        {"buffalo-blast", "BLAST!", "BLOCK BANKED", "BLAST COMPLETE"},
        {"buffalo-spin", "SPIN!", "BLOCK BANKED", "SPIN COMPLETE"},
        {"gold-rush", "RUSH!", "BLOCK FOR YOUR NEXT LINE", "PANNED OUT"},
        {"quick-draw", "SHOWDOWN!", "BLOCK FOR YOUR NEXT LINE", "OUTDRAWN"},
        {"big-sky", "STARGAZE!", "BLOCK FOR YOUR NEXT LINE", "CLEAR SKIES"},
        {"drop", "DROP!", "BLOCK FOR YOUR NEXT LINE", "NO DICE"},
    };
    // The words for an id that is not in the table; a matching entry replaces them as a whole.
    Words w{id, "BONUS!", "BLOCK BANKED", "ROUND COMPLETE"};
    for (const Words& k : WORDS) {
        if (k.id == id) w = k;
    }
    BonusFinale f;
    f.title = std::string(w.title);
    // Set even when there are amounts to show, so empty lines are the sign that this text applies.
    f.nothing = std::string(w.nothing);
    if (banked.shoot > 0) f.lines.push_back({banked.shoot, "ATTACK BANKED"});
    if (banked.guard > 0) f.lines.push_back({banked.guard, std::string(w.guard)});
    if (banked.pays > 0) f.lines.push_back({banked.pays, "COINS BANKED"});
    // Largest amount first; the stable sort keeps attack, guard, coins order among equals. 4
    // attack, 9 guard and 4 coins list as guard, attack, coins.
    std::stable_sort(f.lines.begin(), f.lines.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    return f;
}

// ---- The buffalo spin ----

WheelPlates wheelPlates(const rules::SpinRound& s) { return {s.totals.shoot, s.totals.guard, s.totals.pays, s.remaining, s.multiplier}; }

// Empty when no spin round is running and for any wedge other than the wild and the three paying
// ones.
std::string wedgePlate(const rules::Run& run, std::string_view wedge) {
    if (!run.spinRound) return {};
    const rules::SpinRound& s = *run.spinRound;
    if (wedge == "wild") return fmt::format("×{}", s.multiplier);
    const int base = wedge == "cowboy" ? s.base.shoot : wedge == "desert" ? s.base.guard : wedge == "gold" ? s.base.pays : 0;
    if (wedge != "cowboy" && wedge != "desert" && wedge != "gold") return {};
    // The multiplier goes in before the bell, not after: a base of 4 at ×3 passes 12 to
    // rules::bell under the run's current modifiers.
    return std::to_string(rules::bell(rules::mods(run), static_cast<double>(base) * s.multiplier));
}

// ---- The duel ----

double duelMarker(double t, int draws) {
    const auto& speeds = rules::RULES.DUEL_SPEED;
    // Draw numbers outside the table are clamped, so later draws keep the last speed. The table
    // must not be empty.
    double speed = speeds[static_cast<std::size_t>(std::clamp(draws, 0, static_cast<int>(speeds.size()) - 1))];
    double ramp = rules::RULES.DUEL_RAMP_PCT / 100.0;
    // The distance run: the integral of speed × (1 + ramp × t).
    double d = speed * (t + ramp * t * t / 2);
    // A full trip there and back is 2 long, and the second half is folded over: a distance of 2.7
    // leaves 0.7 on the way out, and 1.3 also gives 0.7, on the way back.
    double m = std::fmod(d, 2.0);
    return m <= 1 ? m : 2 - m;
}

double duelZone(const rules::Run& run) { return rules::duelZonePct(run) / 100.0; }

std::optional<double> duelOffset(double p, double zone) {
    // A zone of no width can't be hit, and this also keeps the division below from dividing by
    // zero.
    if (zone <= 0) return std::nullopt;
    // Measured from the middle of the bar in half-widths of the zone: with a zone of 0.2, a tap at
    // 0.55 gives 0.5 and one at 0.6 sits on the edge at 1.
    double offset = (p - 0.5) / (zone / 2);
    // The zone's edge counts as a hit.
    if (offset < -1 - 1e-9 || offset > 1 + 1e-9) return std::nullopt;
    // Takes off the rounding slack allowed above, so callers get a value from -1 to 1.
    return std::clamp(offset, -1.0, 1.0);
}

// A draw without a hit is a miss; otherwise the kind of hit and the multiplier, as in "ATTACK ×3".
// Any kind besides "both" and "shoot" reads as guard.
std::string duelCall(const rules::RunEvent& draw) {
    const rules::DuelDrawFields& f = draw.as<rules::DuelDrawFields>();
    if (!f.hit) return "MISSED";
    const std::string& hit = *f.hit;
    std::string word = hit == "both" ? "BOTH" : hit == "shoot" ? "ATTACK" : "GUARD";
    return fmt::format("{} ×{}", word, f.multiplier);
}

// ---- The blast ----

int DynamiteHops::cellAt(double t) const {
    // Before the first hop the first cell is given, and with no hops at all cell 0. The search
    // stops at the first later hop, so the hops must be in time order.
    int cell = hops.empty() ? 0 : hops.front().second;
    for (const auto& [at, c] : hops) {
        if (at > t) break;
        cell = c;
    }
    return cell;
}

DynamiteHops dynamiteHops(const rules::Run& run, int cells, double upTo) {
    DynamiteHops out;
    if (cells <= 0) return out;
    // The 1 + keeps a non-negative sum from giving a state of 0, which the multiplication below
    // could never leave.
    std::uint64_t state = static_cast<std::uint64_t>(1 + (run.spins * 7919 + run.origin) % 2147483646);
    auto next = [&] {
        // The state stays below 2^31, so the product fits easily in 64 bits, and the result is a
        // fraction above 0 and below 1.
        state = state * 16807 % 2147483647;
        return static_cast<double>(state) / 2147483647.0;
    };
    int cell = static_cast<int>(next() * cells) % cells;
    double t = 0;
    // Hops start 0.18 to 0.24 s apart and run past upTo, so cellAt has the right cell for any time
    // up to it. Ask for a later time and the last cell is held.
    while (t <= upTo) {
        out.hops.push_back({t, cell});
        t += 0.18 + 0.06 * next();
        if (cells > 1) {
            // The step is from 1 to cells - 1, so the dynamite never hops onto the cell it stands
            // on. With 12 cells and a draw of 0.5 it moves 1 + 5 = 6 cells on, wrapping past the
            // end.
            int step = 1 + static_cast<int>(next() * (cells - 1)) % (cells - 1);
            cell = (cell + step) % cells;
        }
    }
    return out;
}

std::optional<int> blastTenCell(const rules::Run& run) {
    if (!run.blastRound || !run.blastRound->grid) return std::nullopt;
    const rules::Grid& g = *run.blastRound->grid;
    // Returns the first match in cell order, or nothing when there is no blast round, no grid or
    // no such symbol.
    for (std::size_t c = 0; c < g.size(); ++c) {
        if (g[c] && g[c]->kind() == "blast-multiplier") return static_cast<int>(c);
    }
    return std::nullopt;
}

// ---- The drop ----

rules::DropFlight dropFlightFor(const rules::Run& run, double x) {
    rules::Rng rng{run.seed};
    const auto& R = rules::RULES;
    // Speed is drawn before angle, and that order matters: swapping the two draws would give a
    // different flight from the same seed.
    double speed = R.DROP_LAUNCH_SPEED[0] + rng.next() * (R.DROP_LAUNCH_SPEED[1] - R.DROP_LAUNCH_SPEED[0]);
    // Maps the draw from 0..1 to -1..1, so the launch leans up to DROP_LAUNCH_DEG to either side;
    // a draw of 0.75 gives half of it.
    double angle = (rng.next() * 2 - 1) * R.DROP_LAUNCH_DEG;
    return rules::dropFlight(x, speed, angle);
}

}  // namespace view
