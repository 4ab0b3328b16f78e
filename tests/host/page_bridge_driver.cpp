// Drives the page's host calls for page_bridge_test.py: prints what the game would get back.
#include <cstdio>

#include "src/platform/host.h"

int main() {
    std::printf("present %d\n", platform::host::present() ? 1 : 0);
    platform::host::diagnostics([](platform::host::DiagnosticsRows rows) {
        for (const auto& [label, value] : rows) std::printf("row %s = %s\n", label.c_str(), value.c_str());
        std::printf("rows %zu\n", rows.size());
    });
    platform::host::openLink("https://discord.gg/abc");
    platform::host::quit();
    return 0;
}
