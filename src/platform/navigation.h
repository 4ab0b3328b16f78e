// In a browser tab, the back button and the screen wake lock. The desktop host has neither, and an
// installed desktop web app keeps its own back button, so there `backButtonOffered` is false and the
// entry calls do nothing.
#pragma once

#include <functional>

namespace platform {

bool backButtonOffered();
// The browser's back while the game's history entry is on top; the entry is then used up.
void onBack(std::function<void()> back);
// Pushes the game's one history entry (so that back goes to the game), or takes it off again by going
// back once, a navigation the game does not hear.
void keepBackEntry(bool wanted);
// Holds the screen awake (where the browser offers a wake lock) or lets it sleep.
void holdWakeLock(bool held);

#ifndef __EMSCRIPTEN__
namespace testing {
struct Navigation {
    bool offered = true;  // what backButtonOffered answers
    bool entry = false;   // the game's entry is on the history stack
    int pushes = 0, removals = 0;
    bool wakeLock = false;
};
Navigation& navigation();
// The player pressed the browser's back.
void back();
}  // namespace testing
#endif

}  // namespace platform
