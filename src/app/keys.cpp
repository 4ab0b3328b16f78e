// What a key press does, the first rule that applies: nothing while the art loads or the scene
// changes; the title's first key; the history viewer's own keys; the bonus rounds' go keys; skipping
// the map's flyover; a waiting speech; then by the input mode.
#include "src/app/keys.h"

#include <array>
#include <utility>


namespace app {

namespace {

using engine::Direction;
using rules::Phase;
using state::Panel;
using state::Screen;

// The names are key positions rather than typed letters, so WASD keeps its place on other keyboard
// layouts.
constexpr std::array<std::pair<std::string_view, Direction>, 9> DIRECTIONS{{
    {"ArrowRight", Direction::Right}, {"KeyD", Direction::Right},
    {"ArrowLeft", Direction::Left},   {"KeyA", Direction::Left},   {"Backspace", Direction::Left},
    {"ArrowUp", Direction::Up},       {"KeyW", Direction::Up},
    {"ArrowDown", Direction::Down},   {"KeyS", Direction::Down},
}};

// The history is a single line of steps, so down counts as right and up as left.
bool forwards(Direction d) { return d == Direction::Right || d == Direction::Down; }

// Zero means "not a page key", which lets callers test and use the step in one condition.
int pageStep(std::string_view code) {
    if (code == "PageUp") return -1;
    if (code == "PageDown") return 1;
    return 0;
}

bool onRunQuietly(const state::ViewState& v) { return v.screen == Screen::Run && v.panel == Panel::None; }

}  // namespace

std::optional<Direction> keyDirection(std::string_view code) {
    for (const auto& [name, d] : DIRECTIONS)
        if (name == code) return d;
    return std::nullopt;
}

bool activationKey(std::string_view code) { return code == "Space" || code == "Enter" || code == "NumpadEnter"; }

std::string_view lineStep(Direction d) {
    switch (d) {
        case Direction::Right: return "on";
        case Direction::Left: return "back";
        case Direction::Up: return "up";
        case Direction::Down: return "down";
    }
    // Reached only by a value outside the enumeration.
    return "on";
}

std::string_view modeName(InputMode mode) {
    // Indexed by the enumerator's value, so the order must match InputMode: Fight is 3 and gives
    // "fight".
    static constexpr std::array<std::string_view, 5> NAMES{"wheel", "box", "trade", "fight", "screens"};
    return NAMES[static_cast<std::size_t>(mode)];
}

// The first match wins, and the run must not be null. In the Line phase with no unboxing, a shown
// trade view gives Trade, no trade view gives Fight, and an open panel gives Screens.
InputMode inputMode(const state::GameState& game, const state::ViewState& view, ShownViews shown) {
    Phase phase = game.run->phase;
    bool onRun = view.screen == Screen::Run;
    if (onRun && (phase == Phase::Wheel || phase == Phase::BuffaloSpin) && shown.wheel) return InputMode::Wheel;
    if (view.unboxing && shown.box) return InputMode::Box;
    if (onRunQuietly(view) && shown.trade) return InputMode::Trade;
    if (onRunQuietly(view) && (phase == Phase::Spin || phase == Phase::Line)) return InputMode::Fight;
    return InputMode::Screens;
}

bool focusResets(const state::GameState& game, const state::GameState& before, const state::ViewState& view,
                 const state::ViewState& viewBefore) {
    return view.screen != viewBefore.screen || view.panel != viewBefore.panel || view.unboxing != viewBefore.unboxing ||
           game.run->phase != before.run->phase || game.run->place != before.run->place;
}

bool tapAwayClears(const state::GameState& game, const state::ViewState& view, const std::optional<std::string>& pickAtDown) {
    Phase p = game.run->phase;
    // The first test matters because two empty picks compare equal. A pick made by the tap itself
    // differs from the one at pointer down, so it stays.
    return view.pick && view.pick == pickAtDown && onRunQuietly(view) && !view.unboxing &&
           (p == Phase::Spin || p == Phase::Line);
}

bool backEntryWanted(const state::ViewState& view, bool touched) {
    return touched && (view.screen != Screen::Title || view.panel != Panel::None);
}

bool wakeLockWanted(const state::ViewState& view, bool hidden) { return !hidden && view.screen == Screen::Run; }

ShownViews KeyRouter::shown() { return {around_.wheel() != nullptr, around_.box() != nullptr, around_.trade() != nullptr}; }

bool KeyRouter::press(const platform::KeyPress& key) {
    // Combinations with these keys are left to the browser. Shift passes, since it reverses Tab.
    if (key.ctrl || key.meta || key.alt) return false;
    // Scenes still loading or changing swallow every key: nothing reaches a screen on its way out. A scene
    // whose art failed shows its retry button, which the activation key presses.
    if (around_.retryShown()) {
        // A held key retries only once, but its repeats are still taken.
        if (activationKey(key.code) && !key.repeat) around_.retryArt();
        return true;
    }
    if (around_.artLoading() || around_.sceneChanging()) return true;
    const state::ViewState& v = controller_.view();
    if (v.screen == Screen::Title && v.pressStart && activationKey(key.code)) {
        if (!key.repeat) controller_.pressStartView();
        return true;
    }
    // historyKey reads the history without checking it, so this test is its precondition. With a
    // panel open the key goes on to the rules below.
    if (v.history && v.panel == Panel::None) return historyKey(key);
    // When no bonus rule fits, the key falls through to the flyover, the speech and the input
    // mode.
    if (!key.repeat && activationKey(key.code) && onRunQuietly(v) && bonusKey()) return true;
    if (onRunQuietly(v) && controller_.game().run->phase == Phase::Map && v.flyover != state::Flyover::None) {
        if (!key.repeat) controller_.skipFlyover();
        return true;
    }
    if (activationKey(key.code)) {
        std::optional<state::Speech> speech = state::speechFor(content_, controller_.game(), v);
        if (speech && speech->waits) {
            // Holding the key must not race through the pages of a speech.
            if (key.repeat) return true;
            // A whole speech with no page or step after it leaves the key to the buttons under it.
            state::ViewState before = controller_.view();
            // The view is copied and the run pointer kept because the call below may change what
            // the controller returns. If neither differs afterwards, the speech had nowhere to go
            // and byMode gets the key.
            rules::RunPtr run = controller_.game().run;
            controller_.advanceSpeech();
            if (!(controller_.view() == before) || controller_.game().run != run) return true;
        }
    }
    return byMode(key);
}

bool KeyRouter::historyKey(const platform::KeyPress& key) {
    // Taken without effect, so nothing under the viewer reacts while it closes or while a key is
    // held.
    if (key.repeat || controller_.view().history->leaving) return true;
    if (auto d = keyDirection(key.code)) {
        controller_.stepHistory(forwards(*d) ? 1 : -1);
    } else if (key.code == "Escape") {
        controller_.back();
    } else if (activationKey(key.code)) {
        controller_.closeHistory();
    } else if (key.code == "Tab") {
        controller_.cyclePlay(key.shift ? -1 : 1);
    } else if (int page = pageStep(key.code)) {
        around_.scrollPage(page);
    }
    return true;
}

// The bonus rounds' go key, the first that fits; false when none does.
bool KeyRouter::bonusKey() {
    const state::ViewState& v = controller_.view();
    bool hurried = v.bonusMode == "stampede" || v.bonusMode == "buffalo-jump";
    // Once the reveal runs fast this no longer applies, and a further press is tried against the
    // rules below.
    if (hurried && v.revealing && !v.bonusResult && !v.bonusFast) {
        controller_.hurryBonus();
    } else if (v.skyReady) {
        controller_.skyGo();
    } else if (v.blastStage == state::PickStage::Ready) {
        controller_.confirmBlast();
    } else if (v.blastStage == state::PickStage::Reveal) {
        controller_.endBlastReveal();
    } else if (v.huntStage == state::PickStage::Reveal && !v.bonusResult) {
        // A hunt that already has its result skips this step, so the same key closes the result
        // instead.
        controller_.endHuntReveal();
    } else if (v.bonusResult) {
        controller_.closeBonusResult();
    } else {
        // The duel's draw and the drop's ball: the scene knows where the marker and the aim stand.
        return around_.bonusPress();
    }
    return true;
}

bool KeyRouter::byMode(const platform::KeyPress& key) {
    InputMode mode = inputMode(controller_.game(), controller_.view(), shown());
    // Null in the Fight and Screens modes. In the other three it is set, because inputMode picks
    // them only when shown() has just found that view, so each use below must stay behind a check
    // of the mode.
    KeyboardView* own = mode == InputMode::Wheel ? around_.wheel()
                        : mode == InputMode::Box ? around_.box()
                        : mode == InputMode::Trade ? around_.trade()
                                                   : nullptr;
    bool picker = mode == InputMode::Box || mode == InputMode::Trade;
    if (mode == InputMode::Wheel) {
        // The wheel takes each key that gets here, Escape and Tab included, but only a fresh
        // activation key does something.
        if (activationKey(key.code) && !key.repeat) own->press();
        return true;
    }
    // Directions and page keys are handled before the repeat check further down, so holding one
    // keeps moving.
    if (auto d = keyDirection(key.code)) {
        bool across = *d == Direction::Left || *d == Direction::Right;
        // A round that is being aimed gets left and right first, as -1 and 1. When it declines,
        // the key does its usual work.
        if (across && onRunQuietly(controller_.view()) && around_.bonusAim(*d == Direction::Right ? 1 : -1)) return true;
        if (mode == InputMode::Fight) {
            // A focused button would otherwise take the next activation key, which should act on
            // the line.
            around_.clearFocus();
            controller_.stepLine(lineStep(*d));
        } else if (picker) {
            if (auto card = own->step(*d)) controller_.select(*card);
        } else {
            around_.moveFocus(*d);
        }
        return true;
    }
    if (int page = pageStep(key.code)) {
        if (mode == InputMode::Trade) own->page(page);
        else around_.scrollPage(page);
        return true;
    }
    bool known = key.code == "Escape" || activationKey(key.code) || key.code == "KeyI" || key.code == "Tab";
    // Keys the game has no use for stay with the browser.
    if (!known) return false;
    // A held key acts once. KeyI is reported as not taken here too, matching its first press.
    if (key.repeat) return key.code != "KeyI";
    if (key.code == "Escape") {
        if (picker) own->blur();
        around_.clearFocus();
        // An open trade dialog closes first, and it takes another Escape to go back.
        if (mode == InputMode::Trade && own->dismiss()) return true;
        if (mode == InputMode::Box) controller_.clearSelection();
        else controller_.back();
    } else if (activationKey(key.code)) {
        // The order decides: a running arrival show comes first, then the box or trade view, then
        // the screens or a focused button. Only a fight with nothing focused reaches the last two,
        // where Space and Enter differ.
        if (controller_.view().arrivalShow) {
            // The place's arrival show jumps to its end, as a tap over it does.
            controller_.sceneReport([](state::ViewState& v) { v.arrivalShow.reset(); });
        }
        else if (picker) own->press();
        else if (mode == InputMode::Screens || around_.focused()) around_.activateFocus();
        else if (key.code == "Space") controller_.spaceAction();
        else controller_.fireIfComplete();
    } else if (key.code == "KeyI") {
        controller_.toggleBag();
        // The bag toggles, but the key is reported as not taken, so the page leaves its default
        // action alone.
        return false;
    } else if (picker) {
        if (auto card = own->tab(key.shift ? -1 : 1)) controller_.select(*card);
    } else {
        around_.cycleFocus(key.shift ? -1 : 1);
    }
    return true;
}

}  // namespace app
