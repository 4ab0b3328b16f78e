// Native visibility: the listeners wait for tests to tell them.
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

}  // namespace

void onVisibility(std::function<void(bool hidden)> changed) { visibility() = std::move(changed); }
void onLeave(std::function<void()> left) { leaving() = std::move(left); }

namespace testing {

void hide(bool hidden) {
    if (visibility()) visibility()(hidden);
}

void leave() {
    if (leaving()) leaving()();
}

}  // namespace testing

}  // namespace platform
