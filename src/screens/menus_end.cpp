// The end card of a run: the headline, the poster and kit, the plaque (a won run's score and badges, a
// lost run's trail of mugs), the tiles and the fine print. The show's progress in the view state says
// how much of it has landed; a card with no show under way shows whole.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "decl/css/css.h"

#include "src/screens/menus_end.h"
#include "src/screens/menus_parts.h"

namespace screens {

using namespace menus;
using rules::Phase;
using engine::List;
using engine::Value;

namespace {

// The score at which each badge starts. wonPlaque measures its bar from the last badge earned to
// the next, so these must agree with the badge count that state::score gives.
constexpr int BADGE_AT[] = {0, 5000, 10000};
// Shares its index with BADGE_AT, so both lists must keep the same length and order.
constexpr const char* BADGE_NAMES[] = {"WIN", "5,000", "10,000"};

// A mark over the whole of its box, for the show's effects to aim at.
Descriptor spot(std::string name) { return engine::use("m-spot", engine::record({{"key", name}, {"name", name}})); }

// Whether the end card is up at all: a finished run on the run screen, not while revealing, in the
// history or reviewing the map.
bool cardUp(const state::GameState& game, const state::ViewState& view) {
    // A missing run is ruled out before its phase is read. The other functions here that take a
    // run rely on this check having passed.
    if (!game.run || view.screen != state::Screen::Run) return false;
    if (game.run->phase != Phase::Won && game.run->phase != Phase::Lost) return false;
    return !view.revealing && !view.history && !view.review;
}

// The outlaw the run ended on. With no fight on record, the number beaten is also the index of the
// next outlaw, capped at the last: with 8 outlaws all beaten, index 8 becomes 7.
const content::OutlawDef& enderOf(const content::Content& content, const rules::Run& run) {
    if (run.fight) return content.outlawAt(run.fight->outlaw);
    return content.outlawAt(std::min(run.beaten, static_cast<int>(content.outlaws.size()) - 1));
}

// Lists the trophy and the charms as tappable chips. Stars land on them one at a time while the
// show plays.
Descriptor kitRail(const Context& c, const rules::Run& run, const state::ViewState& view, const state::EndShow& show) {
    state::Controller& ctl = c.controller;
    std::vector<std::string> charms = run.charms ? *run.charms : std::vector<std::string>{};
    std::vector<std::string> starred = run.starred.value_or(std::vector<std::string>{});
    // During the show only the first show.stars entries of starred carry their star; a finished
    // card shows all of them.
    int starsShown = show.done ? static_cast<int>(starred.size()) : show.stars;
    Items chips;
    auto chip = [&](const std::string& id, const std::string& pic, bool trophy) {
        // Trophies take the "charm:" prefix as well. endScreen strips it and looks the id up among
        // the trophies first, so the prefix must be the same in both places.
        std::string key = "charm:" + id;
        auto at = std::find(starred.begin(), starred.end(), id);
        // The place in starred decides, not the place in the rail: with starred holding b then a
        // and one star shown, b has its star and a still waits.
        bool star = at != starred.end() && at - starred.begin() < starsShown;
        Items inside{picture("pic", "chip-pic", pic)};
        if (trophy) inside.push_back(label("trophy", "chip-trophy", "TROPHY"));
        if (star) inside.push_back(box("star", "chip-star", {label("glyph", "chip-star-glyph", "★")}));
        chips.push_back(tapBox("chip-" + id, classes({"end-chip", trophy ? "trophy" : "", view.pick == key ? "picked" : ""}),
                               [&ctl, key] { ctl.togglePick(key); }, std::move(inside)));
    };
    // An id that the content doesn't know is skipped, here and for the charms, so an old run can
    // still be shown.
    if (run.trophy)
        if (const auto* t = c.content.trophies.find(*run.trophy)) chip(t->id, trophyPicture(*t), true);
    for (const std::string& id : charms)
        if (const auto* ch = c.content.charms.find(id)) chip(ch->id, ch->picture, false);
    // Three empty places stand in for the charms, even when a trophy is present.
    if (charms.empty())
        for (int i = 0; i < 3; ++i) chips.push_back(box(fmt::format("empty-{}", i), "end-chip empty", {}));
    std::string head = run.trophy && !charms.empty() ? "TROPHY & CHARMS" : run.trophy ? "TROPHY" : "CHARMS";
    return box("rail", "end-rail", {label("head", "end-rail-head", head), box("chips", "end-chips", std::move(chips))});
}

// Shows the score being added up, then the badges. Parts whose moment hasn't come are built all
// the same with the class "waiting", so the effects have marks to aim at.
Descriptor wonPlaque(const rules::Run& run, const state::Records& rec, bool past, const state::EndShow& show) {
    EndFigures f = endFigures(run);
    int lines = show.done ? 3 : show.lines;
    // The show's count is capped by the badges earned, so it can't light one that the score didn't
    // reach.
    int badges = show.done ? f.badges : std::min(show.badges, f.badges);
    Items items;
    auto line = [&](std::string key, std::string name, std::string sum, std::string value, bool shown) {
        Items parts{label("name", "plaque-name", std::move(name))};
        if (!sum.empty()) parts.push_back(label("sum", "plaque-sum", std::move(sum)));
        parts.push_back(label("value", "plaque-value", std::move(value)));
        // The mark is numbered by how many items stand before it: coins gets end-line-0 and spare
        // gets end-line-1. endShowMoments aims at these names, so an item put ahead of them would
        // shift the marks.
        parts.push_back(spot(fmt::format("end-line-{}", items.size())));
        items.push_back(box(std::move(key), classes({"plaque-line", shown ? "" : "waiting"}), std::move(parts)));
    };
    line("coins", "Coins left", "", grouped(run.coins), lines >= 1);
    // The sum shows the real spins while the factor stops at 0: 63 spins read "100 − 63" and "×
    // 37", and 130 spins read "100 − 130" and "× 0".
    line("spare", "Spins to spare", fmt::format("100 − {}", run.spins), fmt::format("× {}", f.spare), lines >= 2);
    Items total{label("unit", "plaque-total-unit", "SCORE"), label("total", "plaque-total", grouped(f.score))};
    // A past run can only say BEST. On a fresh card a first win comes before a new best, so the
    // two stamps never show together.
    std::string stamp = past ? (rec.newBest ? "BEST" : "") : rec.firstWin ? "FIRST WIN" : rec.newBest ? "NEW BEST" : "";
    if (!stamp.empty()) total.push_back(box("stamp", "plaque-stamp-box", {label("stamp", "plaque-stamp", stamp), spot("end-stamp")}));
    total.push_back(spot("end-total"));
    // The earlier best stands beside the score, as "was" when this run beat it and "best"
    // otherwise. A first win has nothing to compare with, and a past run leaves it out.
    if (!past && !rec.firstWin) total.push_back(label("was", "plaque-was", fmt::format("{} {}", rec.newBest ? "was" : "best", grouped(rec.best))));
    items.push_back(box("total", classes({"plaque-total-box", lines >= 3 ? "" : "waiting"}), std::move(total)));
    Items row;
    for (int b = 0; b < 3; ++b)
        row.push_back(box(fmt::format("badge-{}", b), classes({"end-badge", b < badges ? "earned" : ""}),
                          {box("star", "end-badge-star", {}), label("name", "end-badge-name", BADGE_NAMES[b]),
                           spot(fmt::format("end-badge-{}", b))}));
    items.push_back(box("badges", "end-badges", std::move(row)));
    // Shown only at the end and while a badge is left to earn. The lookups below need f.badges to
    // be 1 or 2.
    if (show.done && f.badges < 3) {
        int from = BADGE_AT[f.badges - 1], to = BADGE_AT[f.badges];
        // The cast makes this a fractional division. A score of 6200 with two badges runs from
        // 5000 to 10000, which fills 0.24 of the bar and leaves 3800 for the third badge.
        double fill = std::clamp(static_cast<double>(f.score - from) / (to - from), 0.0, 1.0);
        items.push_back(box("next", "end-next",
                            {box("bar", "end-next-bar", {meter("fill", "end-next-fill", fill)}),
                             label("text", "end-next-text", fmt::format("{} more for the {} badge", grouped(to - f.score),
                                                                        f.badges == 1 ? "second" : "third"))}));
    }
    items.push_back(spot("end-plaque"));
    return box("plaque", "end-plaque won", std::move(items));
}

// Shows every outlaw as a mug: those beaten get struck one by one, then the one that ended the run
// is brought out.
Descriptor lostPlaque(const content::Content& content, const rules::Run& run, const state::Records& rec, const state::EndShow& show) {
    int outlaws = static_cast<int>(content.outlaws.size());
    int struck = show.done ? run.beaten : std::min(show.mugs, run.beaten);
    // The show counts one past the beaten mugs to bring out the ender: with 3 beaten, counts 1 to
    // 3 strike the mugs and 4 reveals the ender.
    bool enderShown = show.done || show.mugs > run.beaten;
    Items head{label("name", "plaque-name", "OUTLAWS DOWN"), label("value", "plaque-value", fmt::format("{} / {}", run.beaten, outlaws))};
    if (rec.furthest) head.push_back(box("stamp", "plaque-stamp-box", {label("stamp", "plaque-stamp", "BEST")}));
    Items mugs;
    const content::OutlawDef& ender = enderOf(content, run);
    for (int i = 0; i < outlaws; ++i) {
        const content::OutlawDef& o = content.outlaws[static_cast<std::size_t>(i)];
        // A beaten outlaw is "beaten" until its strike lands and then "struck". The ender has no
        // state until it is revealed, and the outlaws beyond it are "unmet".
        std::string state = i < run.beaten ? (i < struck ? "struck" : "beaten") : o.id == ender.id ? (enderShown ? "ender" : "") : "unmet";
        Items inside{picture("pic", "mug-pic", outlawPicture(o)), spot(fmt::format("end-mug-{}", i))};
        if (state == "struck") inside.push_back(box("strike", "mug-strike", {}));
        mugs.push_back(box(fmt::format("mug-{}", i), classes({"end-mug", state}), std::move(inside)));
    }
    Items items{box("head", "plaque-head", std::move(head)), box("mugs", "end-mugs", std::move(mugs))};
    // A run that ended outside a fight has no health to show, so the ender's bar is left out.
    if (run.fight) {
        // The max keeps the division below away from 0; the label still prints maxHp as stored.
        int hp = run.fight->hp, max = std::max(1, run.fight->maxHp);
        items.push_back(box("ender", classes({"end-ender", enderShown ? "" : "waiting"}),
                            {label("name", "end-ender-name", nameCase(ender.name)),
                             box("bar", "end-ender-bar", {meter("fill", "end-ender-fill", static_cast<double>(hp) / max)}),
                             label("hp", "end-ender-hp", fmt::format("{} / {}", hp, run.fight->maxHp))}));
    }
    items.push_back(spot("end-plaque"));
    return box("plaque", "end-plaque lost", std::move(items));
}

// The card's show clock: counts the frame clock and calls `step` with each moment's index as its time
// passes. A rebuild keeps the time already run, so no moment is played twice.
class ShowClock : public engine::Element {
public:
    ShowClock(std::vector<double> at, Value step) : at_(std::move(at)), step_(std::move(step)) {}
    // Takes over the new times and handler but leaves elapsed_ and next_ alone, which is what lets
    // a rebuilt card go on from where it was.
    void renew(const ShowClock& next) {
        at_ = next.at_;
        step_ = next.step_;
    }
    bool tick(double dt) override {
        // One long frame can pass several moments, and the loop then plays them all in order. The
        // index moves on before the step runs, so each moment is called once.
        elapsed_ += dt;
        while (next_ < at_.size() && at_[next_] <= elapsed_) step_.call(Value(static_cast<double>(next_++)));
        return false;
    }
    // True while a moment is still to come.
    bool moving() const override { return next_ < at_.size(); }

private:
    // Seconds from the start of the show, in rising order. The loop in tick stops at the first
    // moment not yet due, so one out of order would hold back those after it.
    std::vector<double> at_;
    Value step_;
    double elapsed_ = 0;
    // The index of the next moment to play; it equals at_.size() once all have passed.
    std::size_t next_ = 0;
};

// The constant exists for its initializer, which registers "end-clock" during static
// initialization, before a card can ask for the element.
const bool CLOCK_DEFINED = [] {
    engine::defineElement("end-clock", [](engine::ElementInput& in, engine::Element* previous) -> std::unique_ptr<engine::Element> {
        std::vector<double> at;
        // Without a list of times the clock has no moments and never calls its step.
        if (const Value* times = in.props.find("at"); times && times->isList())
            for (const Value& t : times->items()) at.push_back(t.number());
        const Value* step = in.props.find("step");
        auto next = std::make_unique<ShowClock>(std::move(at), step ? *step : Value());
        // On a rebuild the previous element is a ShowClock: its copy keeps the time already run
        // and then takes the new times and handler. On the first build the cast gives null and the
        // new clock is used as it is.
        if (auto* running = dynamic_cast<ShowClock*>(previous)) {
            auto kept = std::make_unique<ShowClock>(*running);
            kept->renew(*next);
            return kept;
        }
        return next;
    });
    return true;
}();

// The show's clock for the card, telling the controller each moment as it passes.
Descriptor showClock(state::Controller& ctl, std::vector<EndMoment> moments) {
    // The times go to the element and the full moments into the handler, in the same order, so the
    // index the clock sends finds its moment. The list must be filled before moments is moved into
    // the capture.
    List at;
    for (const EndMoment& m : moments) at.push_back(Value(m.at));
    Value step = Value::handler(engine::Handler([&ctl, moments = std::move(moments)](const Value& v) {
        // A value that isn't a number or an index past the end is ignored.
        if (!v.isNumber()) return;
        auto i = static_cast<std::size_t>(v.number());
        if (i >= moments.size()) return;
        // The sounds of a moment are sent first, then the show's new state, which is what the card
        // is drawn from.
        for (const EndCue& cue : moments[i].cues) ctl.endShowSound(cue.id, cue.rate);
        ctl.setEndShow(moments[i].show);
    }));
    return engine::use("m-clock", engine::record({{"key", "show-clock"}, {"at", engine::list(std::move(at))}, {"step", step}}));
}

}  // namespace

// Works out the whole show in advance: when each moment comes, its sounds, its effects and how
// much of the card has landed by then. The clock and endShowEffects both draw on this one
// timetable, so sounds and effects keep the same times.
std::vector<EndMoment> endShowMoments(const rules::Run& run, const state::Records& records) {
    const css::LookNumbers& look = css::LOOK();
    // The playback rate for a rise of n steps, as a power of the pitch step: n = 0 leaves the
    // sound as it is.
    auto semitones = [&](int n) { return std::pow(look.RITES_PITCH_STEP, n); };
    bool won = run.phase == Phase::Won;
    std::vector<EndMoment> out;
    // Grows as the show goes on. Each moment stores a copy of it as it stands, so the fields must
    // be set before moment is called.
    state::EndShow show;
    using view::EndFxKind;
    auto count = [](double n) { return static_cast<int>(std::lround(n)); };
    // The first field, the time, is left at 0 here and in once, because moment fills it in for
    // every effect it is given.
    auto thrown = [&](EndFxKind kind, std::string mark, double n) { return view::EndFx{0, kind, std::move(mark), count(n), 0}; };
    auto once = [](EndFxKind kind, double amount) { return view::EndFx{0, kind, "", 0, amount}; };
    view::EndFx flash = once(EndFxKind::Flash, look.END_FX_FLASH), jolt = once(EndFxKind::Jolt, look.END_FX_JOLT_PX);
    auto moment = [&](double at, std::vector<EndCue> cues, std::vector<view::EndFx> effects = {}) {
        for (view::EndFx& fx : effects) fx.at = at;
        out.push_back({at, show, std::move(cues), std::move(effects)});
    };

    if (won) moment(look.END_TITLE_AT_S, {{"big"}, {"lucky"}}, {thrown(EndFxKind::Sparks, "end-title", look.END_FX_TITLE_SPARKS), flash});
    else moment(look.END_TITLE_AT_S, {{"poof"}}, {thrown(EndFxKind::Dust, "end-title", look.END_FX_DUST), jolt});

    int stars = static_cast<int>(run.starred ? run.starred->size() : 0);
    for (int i = 0; i < stars; ++i) {
        show.stars = i + 1;
        moment(look.END_STAR_AT_S + i * look.END_STAR_GAP_S, {{"end-star"}});
    }
    // When the part after the stars may begin: after the last star has left, flown and settled, or
    // at a fixed time if there are none. With 3 stars the last leaves two gaps after the first.
    double rest = stars > 0 ? look.END_STAR_AT_S + (stars - 1) * look.END_STAR_GAP_S + look.END_STAR_FLY_S + look.END_SCORE_AFTER_S
                            : look.END_SCORE_AT_S;
    double end = rest;
    if (!won) {
        // The mugs wait for the stars but never start before their own time.
        double at = std::max(rest, look.END_MUG_AT_S);
        for (int i = 0; i < run.beaten; ++i) {
            show.mugs = i + 1;
            // Each mug sounds two semitones above the one before, starting from a rate of 0.7: the
            // third, with i = 2, is four semitones up.
            moment(at + i * look.END_MUG_GAP_S, {{"end-badge", 0.7 * semitones(2 * i)}},
                   {thrown(EndFxKind::Dust, fmt::format("end-mug-{}", i), look.END_FX_DUST)});
        }
        // The ender follows the last mug struck; with none beaten it counts from the time the mugs
        // would have started.
        double ender = (run.beaten > 0 ? at + (run.beaten - 1) * look.END_MUG_GAP_S : at) + look.END_ENDER_AFTER_S;
        // One more than the mugs beaten is the sign by which lostPlaque reveals the ender.
        show.mugs = run.beaten + 1;
        moment(ender, {{"curse"}}, {jolt});
        end = ender + look.END_BADGE_S;
    } else {
        EndFigures f = endFigures(run);
        // The line counts 1, 2 and 3 are the limits wonPlaque checks for the coins, the spare
        // spins and the total.
        show.lines = 1;
        moment(rest, {{"bonus-count"}}, {thrown(EndFxKind::Sparks, "end-line-0", look.END_FX_LINE_SPARKS)});
        show.lines = 2;
        moment(rest + look.END_LINE_GAP_S, {{"bonus-count", semitones(2)}}, {thrown(EndFxKind::Sparks, "end-line-1", look.END_FX_LINE_SPARKS)});
        show.lines = 3;
        double total = rest + 2 * look.END_LINE_GAP_S;
        moment(total, {{"rollup-end"}, {"bonus-mult"}},
               {thrown(EndFxKind::Sparks, "end-total", look.END_FX_TOTAL_SPARKS), thrown(EndFxKind::Coins, "end-total", look.END_FX_COINS),
                flash, jolt, {0, EndFxKind::Glint, "end-plaque", 0, 0}});
        // The same test decides whether a fresh card has a stamp at all, so these effects are
        // thrown only when the mark end-stamp is there.
        bool stamp = records.firstWin || records.newBest;
        if (stamp)
            moment(total + look.END_BEST_AFTER_S, {{"hit"}, {"lucky"}},
                   {thrown(EndFxKind::Dust, "end-stamp", look.END_FX_DUST), thrown(EndFxKind::Sparks, "end-stamp", look.END_FX_LINE_SPARKS)});
        // The badges wait longer when a stamp comes down first.
        double first = total + look.END_BADGE_AT_S + (stamp ? look.END_BEST_AFTER_S : 0);
        for (int b = 0; b < f.badges; ++b) {
            show.badges = b + 1;
            // Each badge throws more sparks than the one before it.
            moment(first + b * look.END_BADGE_GAP_S, {{"end-badge", semitones(4 * b)}, {"lucky"}},
                   {thrown(EndFxKind::Sparks, fmt::format("end-badge-{}", b), look.END_FX_BADGE_SPARKS + 6 * b)});
        }
        // The time of the last badge earned: with three badges, two gaps after the first.
        double last = first + (f.badges - 1) * look.END_BADGE_GAP_S;
        // One gap later the first badge not earned gets a dull hit and some dust. Indexes start at
        // 0, so with two badges earned that is end-badge-2.
        if (f.badges < 3)
            moment(last + look.END_BADGE_GAP_S, {{"hit", 0.6}},
                   {thrown(EndFxKind::Dust, fmt::format("end-badge-{}", f.badges), look.END_FX_DUST / 2)});
        std::vector<EndCue> cheer{{f.badges >= 3 ? "voice-yee-haw" : f.badges == 2 ? "voice-awesome" : "voice-nice"}};
        if (f.badges >= 3) cheer.push_back({"cheer-big"});
        std::vector<view::EndFx> party;
        // One badge brings no party, two bring confetti at 0.6 of the full amount, and three bring
        // all of it and coins.
        if (f.badges == 2) party.push_back(thrown(EndFxKind::Confetti, "", 0.6 * look.END_FX_CONFETTI));
        if (f.badges >= 3) party = {thrown(EndFxKind::Confetti, "", look.END_FX_CONFETTI), thrown(EndFxKind::Coins, "", look.END_FX_COINS)};
        double word = last + look.END_CHEER_AFTER_S;
        moment(word, std::move(cheer), std::move(party));
        end = word + look.END_BADGE_S;
    }
    // The closing moment marks the show as done, which uncovers everything still waiting, the bar
    // to the next badge included.
    show.done = true;
    moment(end, {});
    // The moments are pushed in time order but for a miss that may fall after the word.
    std::stable_sort(out.begin(), out.end(), [](const EndMoment& a, const EndMoment& b) { return a.at < b.at; });
    return out;
}

// The visual effects of the timetable as one flat list, each already carrying its time. With
// reduced motion the list is empty, while the sounds and the steps of the card still run from the
// clock.
std::vector<view::EndFx> endShowEffects(const rules::Run& run, const state::Records& records, bool calm) {
    std::vector<view::EndFx> out;
    if (calm) return out;
    for (EndMoment& m : endShowMoments(run, records))
        for (view::EndFx& fx : m.effects) out.push_back(std::move(fx));
    return out;
}

// Compares the run with the recorded ones. When no records are in the view, an empty list is used
// in their place.
state::Records endRecords(const rules::Run& run, const state::ViewState& view) {
    const std::vector<state::RunSummary> none;
    return state::records(run, view.runRecords ? *view.runRecords : none, view.past.has_value());
}

// Tells the effects whether the show is playing or over. With no card up the defaults are
// returned, so nothing is reported as playing.
view::EndShowFacts endShowFacts(const state::GameState& game, const state::ViewState& view) {
    view::EndShowFacts f;
    if (!cardUp(game, view)) return f;
    // Has to match the way endScreen decides that a card is whole, or effects would play over a
    // finished card.
    bool done = view.past || game.run->cardSeen || (view.endShow && view.endShow->done);
    f.playing = !done;
    f.resting = done && game.run->phase == Phase::Won;
    f.calm = game.settings && game.settings->calm;
    f.glintEvery = css::LOOK().END_FX_GLINT_S;
    return f;
}

// The figures shared by the plaque and the timetable. Spare spins stop at 0 from 100 spins on, and
// when state::score gives nothing the score and badges keep their defaults.
EndFigures endFigures(const rules::Run& run) {
    EndFigures f;
    f.spare = std::max(0, 100 - run.spins);
    if (auto s = state::score(run)) {
        f.score = s->total;
        f.badges = s->badges;
    }
    return f;
}

// The sentence under the headline. A lost run that wasn't abandoned is put down to coins, and the
// price of a spin shows why those left weren't enough.
std::string endLine(const content::Content& content, const rules::Run& run) {
    if (run.phase == Phase::Won) return fmt::format("All {} outlaws down in {} spins", content.outlaws.size(), run.spins);
    std::string outlaw = nameCase(enderOf(content, run).name);
    if (run.abandoned) return "Gave up against " + outlaw;
    return fmt::format("Out of coins against {}: {} coin{} left, a spin costs {}", outlaw, run.coins, run.coins == 1 ? "" : "s",
                       rules::spinCost(run));
}

std::optional<engine::Descriptor> endScreen(const Context& c, const state::GameState& game, const state::ViewState& view) {
    if (!cardUp(game, view)) return std::nullopt;
    const rules::Run& run = *game.run;
    bool won = run.phase == Phase::Won;
    state::Controller& ctl = c.controller;
    bool past = view.past.has_value();
    state::Records rec = endRecords(run, view);
    // A card seen once, or a past run's, shows whole; a card just come up plays its show from the start.
    state::EndShow show = view.endShow.value_or(state::EndShow{});
    // Forcing done here makes every part below draw in full, and it also keeps the clock out of
    // the card.
    if (past || run.cardSeen) show.done = true;

    std::string headline = won ? "WINNER" : run.abandoned ? "GAVE UP" : "BUSTED";
    // The glow stands centred behind the headline in a box of its own.
    Items top{box("head", "end-head", {box("glow", won ? "end-sunburst" : "end-glow", {}), label("headline", "end-headline", headline), spot("end-title")}),
              label("line", "end-line", endLine(c.content, run))};

    const content::OutlawDef& ender = enderOf(c.content, run);
    const content::GunslingerDef* g = c.content.gunslingers.find(run.gunslinger);
    Items cameo{picture("pic", "end-cameo-pic", outlawPicture(ender))};
    if (won) cameo.push_back(box("strike", "end-strike", {}));
    Items poster{box("frame", "end-poster-frame",
                     {picture("portrait", "end-portrait", portraitOf(c.content, run.gunslinger)),
                      box("cameo", classes({"end-cameo", won ? "struck" : ""}), std::move(cameo))}),
                 label("name", "end-rider", upper(g ? g->name : run.gunslinger))};
    Items left{box("poster", "end-poster", std::move(poster)), kitRail(c, run, view, show)};

    // A picked charm's help covers the plaque.
    Items right;
    std::optional<Descriptor> help;
    // Only picks with the "charm:" prefix open help here. The 6 in the next line is the length of
    // that prefix.
    if (view.pick && view.pick->rfind("charm:", 0) == 0) {
        std::string id = view.pick->substr(6);
        // Trophies are tried first, so an id found in both lists opens the trophy's help. An id
        // found in neither leaves help empty, and the plaque shows.
        if (const auto* t = c.content.trophies.find(id)) help = helpCard(c.content, trophyHelp(c.content, *t), "end-help");
        else if (const auto* ch = c.content.charms.find(id)) help = helpCard(c.content, charmHelp(c.content, *ch), "end-help");
    }
    if (help) right.push_back(std::move(*help));
    else right.push_back(won ? wonPlaque(run, rec, past, show) : lostPlaque(c.content, run, rec, show));

    auto tile = [](std::string key, std::string name, std::string value, bool best) {
        Items parts{label("name", "end-tile-name", std::move(name)), label("value", "end-tile-value", std::move(value))};
        // A text draws no plate: the stamp's gold is a box under it.
        if (best) parts.push_back(box("stamp", "end-tile-best-box", {label("stamp", "end-tile-best", "BEST")}));
        return box(std::move(key), "end-tile", std::move(parts));
    };
    // A best of 0 is no record worth a stamp, so the hit must also be above 0.
    Items tiles{tile("hit", "HARDEST HIT", grouped(run.bestHit), rec.hardest && run.bestHit > 0)};
    // A won run already shows its spins in the plaque's sum and in the line under the headline.
    if (!won) tiles.push_back(tile("spins", "SPINS", std::to_string(run.spins), false));
    tiles.push_back(tile("time", "TIME", playTime(run.playedMs.value_or(0)), false));
    right.push_back(box("tiles", "end-tiles", std::move(tiles)));

    std::vector<std::string> fine;
    // The date and the heat are added only for a run opened from the past runs.
    if (past) {
        if (run.endedAt) fine.push_back(upper(calendarDate(*run.endedAt)));
        fine.push_back(fmt::format("HEAT {}", run.heat));
    }
    fine.push_back(fmt::format("SEED {}", run.seed));
    fine.push_back(fmt::format("{} × {} MACHINE", run.reels, run.rows));
    std::string print;
    // The separator goes in front of each part but the first, so none is left hanging at the end.
    for (const std::string& part : fine) print += (print.empty() ? "" : "  ·  ") + part;
    right.push_back(label("fine", "end-fine", print));

    Items footer;
    // A past run leads back to the list it came from; a fresh one leads to a new game or the main
    // menu.
    if (past) {
        footer.push_back(button("VIEW MAP", [&ctl] { ctl.startReview(); }, "primary"));
        footer.push_back(button("PAST RUNS", [&ctl] { ctl.endReplay(); }));
    } else {
        footer.push_back(button("NEW GAME", [&ctl] { ctl.pressNewGame(); }, "primary"));
        footer.push_back(box("row", "modal-footer-row",
                             {button("VIEW MAP", [&ctl] { ctl.startReview(); }), button("MAIN MENU", [&ctl] { ctl.leaveToTitle(); })}));
    }

    // The size classes can combine: a window 700 wide and 850 high is "short" and "tall", and at
    // 790 high it is "short" and "compact".
    const engine::ViewportInfo& vp = engine::currentViewport();
    bool bare = !run.charms || run.charms->empty();
    std::string cls = classes({"end-card", won ? "won" : "lost", vp.height < 900 ? "short" : "", vp.height < 800 ? "compact" : "",
                               vp.height >= 840 && vp.width < 760 ? "tall" : "", vp.width >= 760 ? "wide" : "", bare ? "bare" : ""});
    // A tap on the card skips the show, or once it is done puts a help card away.
    Items card{box("top", "end-top", std::move(top)),
               box("middle", "end-middle", {box("left", "end-left", std::move(left)), box("right", "end-right", std::move(right))}),
               box("footer", "end-footer", std::move(footer))};
    // The clock is part of the card only while the show runs. Once the last moment sets done, the
    // next build leaves it out.
    if (!show.done) card.push_back(showClock(ctl, endShowMoments(run, rec)));
    return tapBox("end", cls, [&ctl] { ctl.tapEnd(); }, std::move(card));
}

}  // namespace screens
