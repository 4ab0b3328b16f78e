// Whether the page is hidden (another tab, a minimised window): the music stands still meanwhile.
#pragma once

#include <functional>

namespace platform {

// Calls `changed` each time the page is hidden or shown again. Natively the page never hides.
void onPageVisibility(std::function<void(bool hidden)> changed);

}  // namespace platform
