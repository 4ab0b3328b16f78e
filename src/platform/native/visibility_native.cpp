// Native visibility: the listeners wait for tests to tell them.
#include <vector>

#include "src/platform/visibility.h"

namespace platform {

namespace {

std::vector<std::function<void(bool)>>& visibility() {
    static std::vector<std::function<void(bool)>> changed;
    return changed;
}

std::vector<std::function<void()>>& leaving() {
    static std::vector<std::function<void()>> left;
    return left;
}

}  // namespace

void onVisibility(std::function<void(bool hidden)> changed) { visibility().push_back(std::move(changed)); }
void onLeave(std::function<void()> left) { leaving().push_back(std::move(left)); }

namespace testing {

void hide(bool hidden) {
    for (const auto& changed : visibility()) changed(hidden);
}

void leave() {
    for (const auto& left : leaving()) left();
}

}  // namespace testing

}  // namespace platform
