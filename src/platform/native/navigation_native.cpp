// Native navigation: a history stack of one entry and a wake lock that tests read.
#include "src/platform/navigation.h"

namespace platform {

namespace {

std::function<void()>& backHandler() {
    static std::function<void()> handler;
    return handler;
}

}  // namespace

bool backButtonOffered() { return testing::navigation().offered; }

void onBack(std::function<void()> back) { backHandler() = std::move(back); }

void keepBackEntry(bool wanted) {
    testing::Navigation& n = testing::navigation();
    if (!n.offered || wanted == n.entry) return;
    n.entry = wanted;
    ++(wanted ? n.pushes : n.removals);
}

void holdWakeLock(bool held) { testing::navigation().wakeLock = held; }

namespace testing {

Navigation& navigation() {
    static Navigation n;
    return n;
}

void back() {
    Navigation& n = navigation();
    if (!n.entry) return;
    n.entry = false;
    if (backHandler()) backHandler()();
}

}  // namespace testing

}  // namespace platform
