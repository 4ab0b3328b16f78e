// The document's visibility changes and the page's unloading, from the browser's events.
#include <emscripten/html5.h>

#include "src/platform/visibility.h"

namespace platform {

namespace {

std::function<void(bool)>& visibility() {
    static std::function<void(bool)> changed;
    return changed;
}

std::function<void()>& leaving() {
    static std::function<void()> left;
    return left;
}

EM_BOOL visibilityChanged(int, const EmscriptenVisibilityChangeEvent* event, void*) {
    if (visibility()) visibility()(event->hidden != 0);
    return EM_FALSE;
}

const char* unloading(int, const void*, void*) {
    if (leaving()) leaving()();
    return nullptr;  // never asks the player to stay
}

}  // namespace

void onVisibility(std::function<void(bool hidden)> changed) {
    visibility() = std::move(changed);
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, &visibilityChanged);
}

void onLeave(std::function<void()> left) {
    leaving() = std::move(left);
    emscripten_set_beforeunload_callback(nullptr, &unloading);
}

}  // namespace platform
