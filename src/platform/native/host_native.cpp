// The desktop host's bridge in native builds: absent unless a test installs a stand-in.
#include "src/platform/host.h"

namespace platform::host {

namespace {

const testing::FakeBridge* installed = nullptr;
testing::HostLog hostLog;

}  // namespace

bool present() { return installed != nullptr; }

void quit() {
    if (installed) {
        ++hostLog.quits;
    } else {
        ++hostLog.windowCloses;
    }
}

void openLink(std::string_view url) {
    if (installed) {
        hostLog.linksSent.emplace_back(url);
    } else {
        hostLog.tabsOpened.emplace_back(url);
    }
}

void diagnostics(std::function<void(DiagnosticsRows)> done) {
    if (!installed) {
        done({});
        return;
    }
    done(installed->failed ? unansweredDiagnostics(installed->error) : installed->rows);
}

namespace testing {

void installBridge(const FakeBridge* bridge) {
    installed = bridge;
    hostLog = {};
}

const HostLog& log() { return hostLog; }

}  // namespace testing

}  // namespace platform::host
