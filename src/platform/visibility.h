// The page being hidden and shown again (another tab, a minimised window, a phone's lock) and the page
// being left. The game banks its play clock and quiets its audio while nobody is looking.
#pragma once

#include <functional>

namespace platform {

// Each listener added hears every change: `changed(true)` when the page is hidden, `changed(false)` when it shows again.
void onVisibility(std::function<void(bool hidden)> changed);
// Each listener added is called once when the page is being left (closed, reloaded or navigated away from).
void onLeave(std::function<void()> leaving);

#ifndef __EMSCRIPTEN__
namespace testing {
// Natively nothing hides: tests tell the listeners as the browser would.
void hide(bool hidden);
void leave();
}  // namespace testing
#endif

}  // namespace platform
