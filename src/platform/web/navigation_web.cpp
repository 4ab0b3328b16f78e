// The browser's back button and wake lock (navigation.js).
#include <emscripten/bind.h>

#include "src/platform/navigation.h"

extern "C" {
// Keeps a single handler for the browser's back press, which arrives through sjBackPressed, and
// passes the wishes about the back entry and the wake lock on to the page as 1 or 0.
int sj_back_offered();
void sj_back_listen();
void sj_back_entry(int wanted);
void sj_wake_lock(int held);
}

namespace platform {

namespace {

std::function<void()>& backHandler() {
    static std::function<void()> handler;
    return handler;
}

// A press that comes before onBack, or after onBack was given an empty function, is ignored.
void backPressed() {
    if (backHandler()) backHandler()();
}

}  // namespace

bool backButtonOffered() { return sj_back_offered() != 0; }

void onBack(std::function<void()> back) {
    // Replaces the earlier handler; there is no list.
    backHandler() = std::move(back);
    sj_back_listen();
}

void keepBackEntry(bool wanted) {
    if (backButtonOffered()) sj_back_entry(wanted ? 1 : 0);
}

void holdWakeLock(bool held) { sj_wake_lock(held ? 1 : 0); }

}  // namespace platform

EMSCRIPTEN_BINDINGS(sj_navigation) { emscripten::function("sjBackPressed", &platform::backPressed); }
