/*
 * Turns what a trail place did to the run into a timed list of sounds and progress steps, then
 * plays that list frame by frame. The ledger compares the run's figures before and after the
 * arrival, and the facts add whether a mystery door led here and how many slots the machine
 * gained. The planner lays beats along a running time with lengths and sound names from the style
 * sheet, and sorts them by time. The scene watches the stores, starts a plan once per arrival and
 * reports progress into the view's `arrivalShow`, which is also how it learns that the show was
 * hurried. Choosing to grow the machine uses the same player, with the offer taken when that show
 * ends.
 */
#include "src/view/arrival.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "src/rules/trail.h"

namespace view {

namespace {

using content::PlaceKind;

// The member pointer lets one loop read the same figure from the ledgers before and after the
// arrival.
struct FigureRow {
    Figure figure;
    int rules::ArrivalLedger::*field;
    bool upGood;
};

// The ledger's figures in the order they are listed, each with the way that is good for the player.
constexpr FigureRow FIGURES[] = {
    {Figure::Coins, &rules::ArrivalLedger::coins, true},   {Figure::Income, &rules::ArrivalLedger::income, true},
    {Figure::Bounty, &rules::ArrivalLedger::bounty, true}, {Figure::Spin, &rules::ArrivalLedger::spin, false},
    {Figure::Health, &rules::ArrivalLedger::health, false}, {Figure::Steal, &rules::ArrivalLedger::steal, false},
    {Figure::Jams, &rules::ArrivalLedger::jams, false},
};

// The beats are appended at a running time that each beat's length moves on.
class Timeline {
public:
    // The sheet is held by reference and must outlive the timeline; the start is copied, so the
    // plan's own start stays as given.
    explicit Timeline(const ArrivalSheet& sheet, state::ArrivalShow start) : sheet_(sheet), now_(start) {}

    double t = 0;
    double last = 0;  // the last flying coin's landing

    // A change made here shows nothing by itself; the next `show` copies the whole progress into
    // its beat, and beats already appended keep their old copy.
    state::ArrivalShow& progress() { return now_; }
    void show(double at, std::string sound = {}, double rate = 1) { beats.push_back({at, now_, std::move(sound), rate}); }
    // A sound the sheet leaves out adds no beat, whereas `show` appends one even without a sound
    // because it carries progress.
    void sound(double at, std::string sound, double rate = 1) {
        if (!sound.empty()) beats.push_back({at, std::nullopt, std::move(sound), rate});
    }
    void sheetSound(double at, std::string_view name, double rate = 1) { sound(at, sheet_.sound(name), rate); }
    // The stamp: the thud, then the sour bell a moment later.
    void stamp(double at) {
        sheetSound(at, "stamp-sound");
        sheetSound(at + sheet_.n("sting-delay-s"), "sting-sound");
    }

    std::vector<ArrivalBeat> beats;

private:
    const ArrivalSheet& sheet_;
    state::ArrivalShow now_;
};

// One flying coin stands for `coins-each` coins, rounded to the nearest and held between the least
// and the most. With 5 to a coin, a change of 12 gives 2.4 and so 2 coins before the limits.
int coinsFor(int amount, const ArrivalSheet& s) {
    int n = static_cast<int>(std::lround(amount / s.n("coins-each")));
    return std::min(static_cast<int>(s.n("coins-most")), std::max(static_cast<int>(s.n("coins-least")), n));
}

// The playback rate that shifts a sound by k semitones: 12 doubles it, -12 halves it.
double semitones(double k) { return std::pow(2.0, k / 12.0); }

// The running time moves on without waiting for the coins to land, so the next row can start while
// they fly; `last` keeps the plan open until the final landing.
void costOfCoins(Timeline& tl, const LedgerRow& row, const ArrivalSheet& s) {
    int n = coinsFor(row.was - row.now, s);
    tl.show(tl.t);
    tl.stamp(tl.t);
    for (int k = 0; k < n; ++k) {
        double lands = tl.t + s.n("stamp-s") / 2 + k * s.n("coin-gap-s") + s.n("fly-s");
        // Each coin sounds a little lower, the third at 0.94. The rate stays above zero for up to
        // 34 coins, which `coins-most` has to respect.
        tl.sheetSound(lands, "coin-out-sound", 1 - 0.03 * k);
        tl.last = std::max(tl.last, lands);
    }
    tl.t += s.n("stamp-s") + n * s.n("coin-gap-s");
}

// Every newly jammed reel knocks once per machine row: one more jam on three rows gives three
// knocks, each a semitone lower until the fall stops at an octave.
void jammedReels(Timeline& tl, const LedgerRow& row, int machineRows, const ArrivalSheet& s) {
    int slots = (row.now - row.was) * machineRows;
    tl.show(tl.t);
    tl.stamp(tl.t);
    tl.t += s.n("stamp-s");
    for (int k = 0; k < slots; ++k) {
        tl.sheetSound(tl.t, "jam-sound", semitones(-std::min(k, 12)));
        tl.t += s.n("jam-slot-s");
    }
    tl.sheetSound(tl.t, "jam-die-sound");
    tl.t += s.n("jam-die-s");
}

// One rising tick for each point the figure went up; the ticks overlap the stamp, and the running
// time moves on by the stamp alone.
void dearerSpin(Timeline& tl, const LedgerRow& row, const ArrivalSheet& s) {
    tl.show(tl.t);
    tl.stamp(tl.t);
    for (int k = 0; k < row.now - row.was; ++k) tl.sheetSound(tl.t + s.n("tick-at-s") + k * s.n("tick-gap-s"), "tick-sound", 1 + 0.1 * k);
    tl.t += s.n("stamp-s");
}

// Unlike a loss, a gain waits out the flight, so the running time ends one coin gap after the last
// landing.
void gainOfCoins(Timeline& tl, const LedgerRow& row, const std::string& place, const ArrivalSheet& s) {
    int n = coinsFor(row.now - row.was, s);
    tl.show(tl.t);
    tl.sheetSound(tl.t, "gain-sound");
    for (int k = 0; k < n; ++k) {
        double lands = tl.t + s.n("land-s") + k * s.n("coin-gap-s") + s.n("fly-s");
        tl.sheetSound(lands, "coin-in-sound");
        if (k == n - 1) tl.sheetSound(lands, place + "-paid-sound");
        tl.last = std::max(tl.last, lands);
    }
    tl.t += s.n("land-s") + n * s.n("coin-gap-s") + s.n("fly-s");
}

void ledgerBeats(Timeline& tl, const ArrivalFacts& f, const ArrivalSheet& s) {
    bool gainSounded = false;
    for (std::size_t r = 0; r < f.rows.size(); ++r) {
        const LedgerRow& row = f.rows[r];
        // Counted before the row's beats are made, so the first `show` in whichever branch follows
        // already includes this row.
        tl.progress().rows = static_cast<int>(r) + 1;
        // The ledger lists losses first, so the place's gain sound plays once, at the turn from
        // losses to gains.
        if (row.good && !gainSounded) {
            gainSounded = true;
            std::string gain = s.sound(f.place + "-gain-sound");
            if (!gain.empty()) {
                tl.sound(tl.t, gain);
                tl.t += s.placeTime(f.place + "-gain-s");
            }
        }
        if (row.figure == Figure::Bag) {
            tl.show(tl.t);  // the curses are drunk as potions: no beat of their own
        } else if (!row.good && row.figure == Figure::Coins) {
            costOfCoins(tl, row, s);
        } else if (!row.good && row.figure == Figure::Jams) {
            jammedReels(tl, row, f.machineRows, s);
        } else if (!row.good && row.figure == Figure::Spin) {
            dearerSpin(tl, row, s);
        } else if (!row.good) {
            tl.show(tl.t);
            tl.stamp(tl.t);
            tl.t += s.n("stamp-s");
        } else if (row.figure == Figure::Coins) {
            gainOfCoins(tl, row, f.place, s);
        } else {
            tl.show(tl.t, s.sound("gold-stamp-sound"));
            tl.t += s.n("stamp-s");
        }
    }
}

// The new slots light one at a time, each a semitone higher.
void lightSlots(Timeline& tl, int newSlots, std::string_view soundName, const ArrivalSheet& s) {
    for (int k = 0; k < newSlots; ++k) {
        tl.progress().lit = k + 1;
        tl.show(tl.t, s.sound(soundName), semitones(std::min(k, 12)));
        tl.t += s.n("slot-s");
    }
}

// Takes the beats out of the timeline, so it must come last. Bells and landings are appended ahead
// of their time, and `frame` needs ascending times, hence the sort; it is stable so that beats at
// the same moment keep their order and the later progress wins.
ArrivalPlan planOf(Timeline& tl, state::ArrivalShow start, const ArrivalSheet& s) {
    ArrivalPlan plan;
    plan.start = start;
    plan.end = std::max(tl.t + s.n("settle-s"), tl.last);
    plan.beats = std::move(tl.beats);
    std::stable_sort(plan.beats.begin(), plan.beats.end(), [](const ArrivalBeat& a, const ArrivalBeat& b) { return a.at < b.at; });
    return plan;
}

// True when the route's entry for the current fork is a mystery but the run stands at a different
// place.
bool doorLedHere(const content::Content& content, const rules::Run& run) {
    int fork = rules::currentFork(run);
    if (fork < 0 || fork >= static_cast<int>(run.route.size()) || !run.place) return false;
    const content::PlaceDef* door = content.places.find(run.route[static_cast<std::size_t>(fork)]);
    return door && door->kind == PlaceKind::Mystery && door->id != *run.place;
}

// The slots a machine gained on arrival: a row, a reel, or both at once.
int slotsGained(const content::PlaceDef& place, const rules::Run& run) {
    bool row = place.kind == PlaceKind::Row || place.kind == PlaceKind::Machine;
    bool reel = place.kind == PlaceKind::Reel || place.kind == PlaceKind::Machine;
    if (!row && !reel) return 0;
    // The old size is worked back from the present one, never below 3. A row place now at 3 reels
    // by 4 rows gained 12 - 9 = 3 slots; a machine place now at 4 by 4 gained 16 - 9 = 7.
    int oldReels = reel ? std::max(3, run.reels - 1) : run.reels, oldRows = row ? std::max(3, run.rows - 1) : run.rows;
    return run.reels * run.rows - oldReels * oldRows;
}

}  // namespace

// ---- The sheet ----

ArrivalSheet::ArrivalSheet(std::string_view text) : reader_("arrival.css", text, ".arrival") {}

// Parsed on the first call and kept until the program ends, so scenes may hold the reference.
const ArrivalSheet& ArrivalSheet::shipped() {
    static const ArrivalSheet sheet(arrivalSheetText());
    return sheet;
}

// A missing name and the value "none" both come back empty, which callers take as silence.
std::string ArrivalSheet::sound(std::string_view name) const {
    auto it = reader_.vars().find("--" + std::string(name));
    if (it == reader_.vars().end() || it->second == "none") return {};
    return it->second;
}

// A place that sets no length of its own adds no time.
double ArrivalSheet::placeTime(std::string_view name) const {
    return reader_.vars().count("--" + std::string(name)) ? reader_.n(name) : 0;
}

// ---- The ledger ----

std::string_view figureName(Figure figure) {
    // Indexed by the enum's value, so the names must keep the order of `Figure`.
    static constexpr std::string_view NAMES[] = {"coins", "income", "bounty", "spin", "health", "steal", "jams", "bag"};
    return NAMES[static_cast<int>(figure)];
}

// Unchanged figures are left out and losses come before gains. A spin going from 2 to 3 rose where
// rising is not good, so it is listed as a loss.
std::vector<LedgerRow> ledgerOf(const rules::Arrival& arrival) {
    std::vector<LedgerRow> bad, good;
    for (const FigureRow& f : FIGURES) {
        int was = arrival.before.*f.field, now = arrival.after.*f.field;
        if (was == now) continue;
        bool isGood = (now > was) == f.upGood;
        (isGood ? good : bad).push_back({f.figure, was, now, isGood});
    }
    // The bag row depends on cards having been added, not on the two counts differing, and closes
    // the losses.
    if (!arrival.added.empty()) bad.push_back({Figure::Bag, arrival.before.bag, arrival.after.bag, false});
    bad.insert(bad.end(), good.begin(), good.end());
    return bad;
}

ArrivalFacts arrivalFacts(const content::Content& content, const rules::Run& run) {
    ArrivalFacts f;
    if (!run.place) return f;
    f.place = *run.place;
    f.door = doorLedHere(content, run);
    if (run.placeState.arrival) f.rows = ledgerOf(*run.placeState.arrival);
    f.machineRows = run.rows;
    if (const content::PlaceDef* place = content.places.find(*run.place)) f.newSlots = slotsGained(*place, run);
    return f;
}

// ---- The plans ----

ArrivalPlan arrivalPlan(const ArrivalFacts& f, const ArrivalSheet& s) {
    if (f.rows.empty() && f.newSlots == 0) return {};
    // While new slots wait for the fuse, `lit` is -1; the boom sets it to 0 and the slots then
    // count it up.
    state::ArrivalShow start{f.newSlots > 0 ? -1 : 0, 0, 0};
    Timeline tl(s, start);
    tl.t = s.n("first-at-s");
    if (f.door) {
        tl.sheetSound(tl.t, "door-sound");
        tl.t += s.n("door-s");
    }
    tl.sheetSound(tl.t, "arrive-sound");
    std::string intro = s.sound(f.place + "-intro-sound");
    if (!intro.empty()) {
        tl.sound(tl.t, intro);
        tl.t += s.placeTime(f.place + "-intro-s");
    }
    ledgerBeats(tl, f, s);
    if (f.newSlots > 0) {
        tl.sheetSound(tl.t, "fuse-sound");
        tl.t += s.n("fuse-s");
        tl.progress().lit = 0;
        tl.show(tl.t, s.sound("boom-sound"));
        tl.t += s.n("boom-s");
        lightSlots(tl, f.newSlots, "slot-sound", s);
    }
    tl.sheetSound(tl.t, f.place + "-outro-sound");
    return planOf(tl, start, s);
}

ArrivalPlan growingPlan(int newSlots, int chose, const ArrivalSheet& s) {
    // A ledger has at most eight rows, seven figures and the bag, so 99 counts all of them as
    // already reached.
    state::ArrivalShow start{0, chose, 99};
    Timeline tl(s, start);
    tl.t = s.n("slot-s");
    tl.show(0);
    lightSlots(tl, newSlots, "ratchet-sound", s);
    tl.sheetSound(tl.t, "mallet-sound");
    return planOf(tl, start, s);
}

// ---- The show ----

ArrivalShowScene::ArrivalShowScene(ArrivalParts parts, const ArrivalSheet& sheet) : parts_(std::move(parts)), sheet_(sheet) {
    // The callback holds `this`, so the destructor has to clear it. The direct call below lets a
    // scene built during a visit start its show.
    parts_.controller.offerInterceptor = [this](const std::string& key) { choose(key); };
    storesChanged();
}

ArrivalShowScene::~ArrivalShowScene() {
    parts_.controller.offerInterceptor = nullptr;
    if (stopFrames_) stopFrames_();
}

namespace {

// Missing settings count as not calm.
bool calmOf(const state::GameState& g) { return g.settings && g.settings->calm; }

// Where this arrival happened: each arrival record is shown once.
std::string arrivalAt(const rules::Run& run) {
    return fmt::format("{}:{}:{}:{}", run.seed, run.beaten, rules::currentFork(run), run.place.value_or(""));
}

}  // namespace

void ArrivalShowScene::storesChanged() {
    // Raised while the scene writes its own progress, so a notification caused by that write is
    // not mistaken for a change from outside.
    if (reporting_) return;
    const state::GameState& g = parts_.controller.game();
    const state::ViewState& v = parts_.controller.view();
    const rules::Run* run = g.run.get();
    bool visiting = v.screen == state::Screen::Run && run && run->phase == rules::Phase::Place && run->place;
    if (plan_) {
        // The show stops when the screen or the visit changes, and ends when the screen hurried it.
        bool same = visiting && shownAt_ == arrivalAt(*run) && shown_ == run->placeState.arrival;
        if (!same || !v.arrivalShow) finish(true);
        return;
    }
    // Returning before the arrival is marked as shown lets the show start later, once the panel or
    // the unboxing is gone.
    if (!visiting || v.panel != state::Panel::None || v.unboxing || rules::worksCardByCard(parts_.content, *run)) return;
    if (shownAt_ == arrivalAt(*run) && shown_ == run->placeState.arrival) return;
    // Marked before the calm check, so turning calm off during the same visit does not start a
    // late show.
    shownAt_ = arrivalAt(*run);
    shown_ = run->placeState.arrival;
    if (calmOf(g)) return;
    ArrivalPlan plan = arrivalPlan(arrivalFacts(parts_.content, *run), sheet_);
    if (!plan.empty()) play(std::move(plan), {});
}

void ArrivalShowScene::play(ArrivalPlan plan, std::function<void()> then) {
    state::ArrivalShow start = plan.start;
    plan_ = std::move(plan);
    then_ = std::move(then);
    next_ = 0;
    t_ = 0;
    reporting_ = true;
    parts_.controller.sceneReport([&](state::ViewState& v) { v.arrivalShow = start; });
    reporting_ = false;
    if (!stopFrames_) stopFrames_ = parts_.clock.onFrame([this](double step) { return frame(step); });
}

bool ArrivalShowScene::frame(double step) {
    if (!plan_) {
        stopFrames_ = nullptr;
        return false;
    }
    // Time stands still while the scene is covered, so no beat is lost.
    if (parts_.covered()) return true;
    t_ += step;
    // A long step plays several beats in order. The beat is copied and `next_` moved on before any
    // call goes out, and the plan is checked again each round in case a call ended the show.
    while (plan_ && next_ < plan_->beats.size() && plan_->beats[next_].at <= t_) {
        ArrivalBeat beat = plan_->beats[next_++];
        if (!beat.sound.empty()) parts_.sounds.play(beat.sound, beat.rate);
        if (beat.progress) {
            reporting_ = true;
            parts_.controller.sceneReport([&](state::ViewState& v) { v.arrivalShow = beat.progress; });
            reporting_ = false;
        }
    }
    if (plan_ && t_ >= plan_->end) finish(false);
    return plan_.has_value();
}

// The plan goes first, so the scene already counts as idle when the calls below run. Hurried or
// played out, the waiting action still runs.
void ArrivalShowScene::finish(bool) {
    plan_.reset();
    reporting_ = true;
    parts_.controller.sceneReport([](state::ViewState& v) { v.arrivalShow.reset(); });
    reporting_ = false;
    if (stopFrames_) {
        auto stop = std::move(stopFrames_);
        stopFrames_ = nullptr;
        stop();
    }
    if (auto then = std::move(then_)) {
        // Emptied before the call, because taking the offer may start another show that sets its
        // own `then_`.
        then_ = nullptr;
        then();
    }
}

// Offers arrive here through the interceptor. Only a row or reel that is on offer at a growing
// place, with calm off, gets a show first; any other key goes straight to the controller.
void ArrivalShowScene::choose(const std::string& key) {
    state::Controller& c = parts_.controller;
    if (plan_) return;  // a choice made while the machine grows is swallowed
    const rules::Run* run = c.game().run.get();
    const content::PlaceDef* place = run && run->place ? parts_.content.places.find(*run->place) : nullptr;
    bool growing = place && place->kind == PlaceKind::Grow && (key == "row" || key == "reel");
    std::vector<std::string> offer = run ? rules::offerKeys(*run) : std::vector<std::string>{};
    if (!growing || calmOf(c.game()) || std::find(offer.begin(), offer.end(), key) == offer.end()) {
        c.takeOfferNow(key);
        return;
    }
    // A new row adds one slot per reel and a new reel one per row.
    int newSlots = key == "row" ? run->reels : run->rows;
    // The key is captured by value since the caller's string may be gone when the show ends.
    play(growingPlan(newSlots, key == "row" ? 1 : 2, sheet_), [&c, key] { c.takeOfferNow(key); });
}

}  // namespace view
