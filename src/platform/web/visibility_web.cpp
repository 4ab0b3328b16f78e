// The document's visibility changes and the page's unloading, from the browser's events.
#include <emscripten/html5.h>

#include <vector>

#include "src/platform/visibility.h"

namespace platform {

namespace {

// Listeners are kept in two lists for the life of the page, with no way to remove one, so whatever
// they capture must live as long. The browser gets a single callback for each event, which calls
// the listeners in the order they were added.
std::vector<std::function<void(bool)>>& visibility() {
    static std::vector<std::function<void(bool)>> changed;
    return changed;
}

std::vector<std::function<void()>>& leaving() {
    static std::vector<std::function<void()>> left;
    return left;
}

EM_BOOL visibilityChanged(int, const EmscriptenVisibilityChangeEvent* event, void*) {
    for (const auto& changed : visibility()) changed(event->hidden != 0);
    return EM_FALSE;
}

const char* unloading(int, const void*, void*) {
    for (const auto& left : leaving()) left();
    return nullptr;  // never asks the player to stay
}

}  // namespace

void onVisibility(std::function<void(bool hidden)> changed) {
    // Only the first listener registers with the browser, so this test must come before the
    // push_back.
    if (visibility().empty()) emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, &visibilityChanged);
    visibility().push_back(std::move(changed));
}

void onLeave(std::function<void()> left) {
    if (leaving().empty()) emscripten_set_beforeunload_callback(nullptr, &unloading);
    leaving().push_back(std::move(left));
}

}  // namespace platform
