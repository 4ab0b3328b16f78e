#include <utility>
#include <vector>

#include <emscripten/bind.h>

#include "src/platform/visibility.h"

extern "C" void sj_watch_visibility();

namespace platform {

namespace {

std::vector<std::function<void(bool)>>& watchers() {
    static std::vector<std::function<void(bool)>> all;
    return all;
}

void visibilityChanged(bool hidden) {
    for (const auto& w : watchers()) w(hidden);
}

}  // namespace

void onPageVisibility(std::function<void(bool)> changed) {
    if (watchers().empty()) sj_watch_visibility();
    watchers().push_back(std::move(changed));
}

}  // namespace platform

EMSCRIPTEN_BINDINGS(sj_visibility) { emscripten::function("sjVisibilityChanged", &platform::visibilityChanged); }
