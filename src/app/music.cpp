#include "src/app/music.h"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

#include "decl/css/css.h"
#include "src/app/app.h"
#include "src/platform/timer.h"
#include "src/platform/visibility.h"
#include "src/view/machine_timeline.h"

namespace app {

namespace {

constexpr double PRESS_IN_S = 0.4;  // the title's music comes up over this at the first press

audio::Stage stageOf(rules::Phase phase) {
    using rules::Phase;
    switch (phase) {
        case Phase::Lost:
        case Phase::Won: return audio::Stage::Ended;
        case Phase::Gunslinger: return audio::Stage::Gunslinger;
        case Phase::Church:
        case Phase::Booster:
        case Phase::Draft:
        case Phase::Vault:
        case Phase::Potion: return audio::Stage::Church;
        case Phase::Map: return audio::Stage::Map;
        case Phase::Place: return audio::Stage::Place;
        default: return audio::Stage::Fight;
    }
}

audio::Settings musicSettings(const state::Settings& s) { return {s.music, s.sounds, s.musicLevel, s.soundLevel}; }

// The end show of a run that just ended, not a look back at one.
bool endShowing(const state::ViewState& v) { return v.endShow && !v.review && !v.past && !v.history; }

// The set piece each bonus round opens with; its words end before the round's music comes back.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> SET_PIECES = {{
    {"stampede", "stampede-gallop"},
    {"buffalo-hunt", "hunt-drums"},
    {"buffalo-blast", "blast-gong"},
    {"big-sky", "stargaze-harp"},
    {"quick-draw", "showdown-shot"},
    {"buffalo-jump", "jump-setup"},
}};

// The reveal's timeline as the machine will play it, from what the stores know: the machine's own
// facts (how far the reels still spin, whether last rites were seen) are estimated.
view::Timeline revealTimeline(const rules::Run& run, const state::Settings& settings) {
    const css::LookNumbers& look = css::LOOK();
    view::TimelineFacts facts;
    facts.pace = settings.speed == "slow" ? look.PACE_SLOW : settings.speed == "fast" ? look.PACE_FAST : 1;
    facts.reels = run.reels;
    facts.spinLeft = look.REEL_SPIN_S + std::max(0, run.reels - 1) * look.REEL_STAGGER_S;
    return view::buildTimeline(run, facts, view::TimelineLook::shipped());
}

std::optional<double> firstBeat(const view::Timeline& t, view::BeatKind kind) {
    auto at = std::find_if(t.beats.begin(), t.beats.end(), [kind](const view::Beat& b) { return b.kind == kind; });
    if (at == t.beats.end()) return std::nullopt;
    return at->time / std::max(t.speed, 1e-6);
}

// A fight that goes on with another spin of the machine, after a bust's reprieve.
bool spinFollows(const rules::Run& run) { return run.phase == rules::Phase::Spin || run.phase == rules::Phase::Line; }

}  // namespace

double bonusMusicAfter(std::string_view bonus, const FightHolds::Said& said) {
    if (bonus == "gold-rush") return 0;
    double wait = css::LOOK().BONUS_MUSIC_AFTER_S;
    for (const auto& [round, sound] : SET_PIECES) {
        if (round == bonus) wait = std::max(wait, said(sound));
    }
    return wait;
}

void FightHolds::follow(const state::GameState& game, const state::ViewState& view) {
    const rules::Run* run = game.run.get();
    bool onRun = run && view.screen == state::Screen::Run;
    // The reveal shows the turn committed with it (a run committed just after the reveal began is
    // the one shown): its events set the timing.
    const rules::Events* events = run ? run->events.get() : nullptr;
    if (onRun && view.revealing && (!revealing_ || events != events_)) revealStarted(*run, *game.settings);
    if (onRun && !view.revealing && revealing_) revealEnded(*run, view);
    revealing_ = onRun && view.revealing;
    events_ = events;
    if (!onRun) {
        // The fight view is gone (the title, a run given up): nothing of it is left holding the music.
        hushDue_ = bonusDue_ = false;
        releaseHush(0);
        releaseBonus(0);
    }
    bool endShown = endShowing(view);
    if (endShown && !endShown_) releaseHush(audio::CROSSFADE_S);
    endShown_ = endShown;
    if (hushed_ && !revealing_ && run && spinFollows(*run)) releaseHush(css::LOOK().HUSH_S);
}

void FightHolds::revealStarted(const rules::Run& run, const state::Settings& settings) {
    int reveal = ++reveal_;
    hushDue_ = bonusDue_ = false;
    view::Timeline timeline = revealTimeline(run, settings);
    auto due = [&](view::BeatKind kind, bool& flag, void (FightHolds::*then)()) {
        std::optional<double> at = firstBeat(timeline, kind);
        if (!at) return;
        flag = true;
        after_(*at, [this, reveal, &flag, then] {
            if (reveal_ != reveal || !flag) return;
            (this->*then)();
        });
    };
    due(view::BeatKind::BonusDark, bonusDue_, &FightHolds::cutForBonus);
    due(view::BeatKind::Hush, hushDue_, &FightHolds::hush);
}

void FightHolds::revealEnded(const rules::Run& run, const state::ViewState& view) {
    ++reveal_;  // the reveal's timers are spent
    if (bonusDue_) cutForBonus();
    if (hushDue_) hush();
    if (!bonusHeld_) return;
    std::string bonus = view.bonusMode ? *view.bonusMode : std::string(rules::phaseName(run.phase));
    int serial = ++bonus_;
    after_(bonusMusicAfter(bonus, said_), [this, serial] {
        if (bonus_ == serial) releaseBonus(css::LOOK().BONUS_MUSIC_IN_S);
    });
}

void FightHolds::hush() {
    // Asked every time: the scene change may have lifted the last hush without this knowing.
    hushDue_ = false;
    hushed_ = true;
    hold_("hush", true, audio::CROSSFADE_S, css::LOOK().HUSH_S);
}

void FightHolds::cutForBonus() {
    bonusDue_ = false;
    if (bonusHeld_) return;
    bonusHeld_ = true;
    ++bonus_;
    hold_("bonus-intro", true, audio::CROSSFADE_S, css::LOOK().BONUS_CUT_S);
}

void FightHolds::releaseHush(double fadeIn) {
    if (!hushed_) return;
    hushed_ = false;
    hold_("hush", false, fadeIn, std::nullopt);
}

void FightHolds::releaseBonus(double fadeIn) {
    if (!bonusHeld_) return;
    bonusHeld_ = false;
    hold_("bonus-intro", false, fadeIn, std::nullopt);
}

audio::MoodFacts moodFacts(const content::Content& content, const state::GameState& game, const state::ViewState& view) {
    audio::MoodFacts f;
    f.titleScreen = view.screen == state::Screen::Title || !game.run;
    f.herd = view.herd;
    f.revealing = view.revealing;
    // Without a run the remaining facts keep their defaults, and titleScreen is already true.
    if (!game.run) return f;
    const rules::Run& run = *game.run;
    f.practice = run.practice;
    f.stage = stageOf(run.phase);
    f.beaten = run.beaten;
    f.routeEmpty = run.route.empty();
    if (run.fight) {
        // An outlaw counts as the Devil when its content record defines a fury; f.fury then tells
        // whether that fury is active in this fight.
        f.devil = content.outlawAt(run.fight->outlaw).fury.has_value();
        f.fury = run.fight->fury;
    }
    return f;
}

void hookMusic(Game& g) {
    g.music = std::make_unique<audio::Music>(*g.audio, g.content);
    g.audio->setMusic([&g] { return g.music->now(); });
    auto holds = std::make_shared<FightHolds>(
        [&g](std::string_view name, bool on, double fadeIn, std::optional<double> fadeOut) { g.music->holdMusic(name, on, fadeIn, fadeOut); },
        [](double seconds, std::function<void()> then) { platform::after(seconds, std::move(then)); },
        [&g](std::string_view sound) { return g.audio->saidSeconds(sound); });
    auto soundMood = std::make_shared<std::string>();
    auto follow = [&g, holds, soundMood] {
        const state::GameState& game = g.store->get();
        const state::ViewState& view = g.view->get();
        if (auto pick = audio::pickMood(moodFacts(*g.content, game, view))) {
            g.music->setMood(*pick);
            // The sound sheets kept in a mood load with it; the others are let go.
            std::string_view mood = audio::moodName(pick->mood);
            if (mood != *soundMood) {
                *soundMood = std::string(mood);
                g.audio->setSoundMood(mood);
            }
        }
        g.music->holdMusic("press", view.pressStart, PRESS_IN_S);
        g.music->holdMusic("end-show", endShowing(view));
        holds->follow(game, view);
    };
    g.music->holdMusic("boot", true);
    g.music->applySettings(musicSettings(*g.store->get().settings));
    follow();
    g.store->subscribe([&g, follow](const state::GameState& next, const state::GameState& previous) {
        if (next.settings != previous.settings) g.music->applySettings(musicSettings(*next.settings));
        follow();
    });
    g.view->subscribe([follow](const state::ViewState&, const state::ViewState&) { follow(); });
    platform::onVisibility([&g](bool hidden) { g.music->setHidden(hidden); });
    // The boot cover lifts on the next frame and the title's music starts at full level under it.
    platform::after(0, [&g] { g.music->holdMusic("boot", false, 0); });
}

}  // namespace app
