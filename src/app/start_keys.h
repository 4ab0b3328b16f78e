// The keyboard and the page-wide pointer rules join the game's start, over the screens: the keys go
// through the router, the focus moves among the screens' targets with its ring on the top layer, a tap
// on nothing in a fight drops the selection, and in a browser the back button and the wake lock follow
// the screen.
#pragma once

#include <optional>
#include <vector>

#include "decl/engine/focus.h"
#include "src/app/app.h"
#include "src/app/keys.h"

namespace app {

// Wires the keys once the screens are started; nothing without them (native tests).
void startKeys(Game& g);

// The wheel, box and trade views give the keys their own steps while they are on screen: each hands
// itself over when it shows and null when it goes.
enum class KeyView { Wheel, Box, Trade };
void setKeyboardView(KeyView which, KeyboardView* view);

// For the test page: the focus, the targets it may move among now, and the input mode of the moment.
const engine::Focus* keyFocus();
std::vector<engine::Target> focusCandidates();
std::optional<InputMode> currentInputMode();

}  // namespace app
