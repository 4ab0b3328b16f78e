// The game from the keyboard: what a key means (directions, activation keys), the input mode that
// decides what it does at the moment it is pressed, and the router that turns a press into controller
// operations, focus moves or the keyboard views' own steps.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "decl/engine/focus.h"
#include "src/platform/keys.h"
#include "src/state/controller.h"

namespace app {

// Arrows and WASD, with Backspace as one more left.
std::optional<engine::Direction> keyDirection(std::string_view code);
// Space and both Enters.
bool activationKey(std::string_view code);
// A direction as a step of the line being drawn: right goes on, left back.
std::string_view lineStep(engine::Direction d);

enum class InputMode : std::uint8_t { Wheel, Box, Trade, Fight, Screens };
std::string_view modeName(InputMode mode);

// Which of the views with keyboard steps of their own are on screen.
struct ShownViews {
    bool wheel = false, box = false, trade = false;
};
InputMode inputMode(const state::GameState& game, const state::ViewState& view, ShownViews shown);

// What the wheel, box and trade views offer the keyboard. The wheel only takes `press`; in the box and
// the trade views a direction or Tab names the card to select next (nothing: the selection stays).
class KeyboardView {
public:
    virtual ~KeyboardView() = default;
    virtual void press() = 0;
    virtual std::optional<std::string> step(engine::Direction) { return std::nullopt; }
    virtual std::optional<std::string> tab(int) { return std::nullopt; }
    virtual void blur() {}
    virtual void page(int) {}
    // False while the view is not on screen (or no longer takes input): the keys then go by the screens.
    virtual bool showing() const { return true; }
    // Closes a dialog of the view's own; false when it had none open.
    virtual bool dismiss() { return false; }
};

// What the keys reach beside the controller: the scenes' state, the focus and the views.
class KeySurroundings {
public:
    virtual ~KeySurroundings() = default;
    virtual bool artLoading() const { return false; }
    // The scene's art failed to load and its retry button shows.
    virtual bool retryShown() const { return false; }
    virtual void retryArt() {}
    // The rounds whose scene keeps the input's state: the duel's draw or the drop's ball (true when taken),
    // and the drop's aim (`way` ±1).
    virtual bool bonusPress() { return false; }
    virtual bool bonusAim(int way) { return false; }
    virtual bool sceneChanging() const { return false; }
    virtual KeyboardView* wheel() { return nullptr; }
    virtual KeyboardView* box() { return nullptr; }
    virtual KeyboardView* trade() { return nullptr; }
    virtual void scrollPage(int direction) {}

    virtual bool focused() const = 0;
    virtual void moveFocus(engine::Direction d) = 0;
    virtual void cycleFocus(int step) = 0;
    virtual void activateFocus() = 0;
    virtual void clearFocus() = 0;
};

class KeyRouter {
public:
    KeyRouter(state::Controller& controller, const content::Content& content, KeySurroundings& around)
        : controller_(controller), content_(content), around_(around) {}

    // One key down; true when the game took it (the page then prevents its default action).
    bool press(const platform::KeyPress& key);

private:
    bool historyKey(const platform::KeyPress& key);
    bool bonusKey();
    bool byMode(const platform::KeyPress& key);
    ShownViews shown();

    state::Controller& controller_;
    const content::Content& content_;
    KeySurroundings& around_;
};

// Whether the keyboard focus goes: the screen, the panel, the unboxing, the run's phase or its place
// changed.
bool focusResets(const state::GameState& game, const state::GameState& before, const state::ViewState& view,
                 const state::ViewState& viewBefore);

// The pointer rules that hold everywhere. A tap on nothing in a fight drops the selection: right after
// a pointer up, the pick is cleared when it is still the one the pointer down found.
bool tapAwayClears(const state::GameState& game, const state::ViewState& view, const std::optional<std::string>& pickAtDown);
// In a browser, once the player has touched the page, back goes to the game while it is off the title
// or a panel is up.
bool backEntryWanted(const state::ViewState& view, bool touched);
// The screen stays awake while a run is shown and the page can be seen.
bool wakeLockWanted(const state::ViewState& view, bool hidden);

}  // namespace app
