// The desktop host's bridge in the page: window.scorvaneHost, put there by the host before the page's
// own scripts run. The calls themselves are in host_bridge.js.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstdint>
#include <memory>

#include "src/platform/host.h"

extern "C" {
int sj_host_present();
void sj_host_quit();
void sj_host_open_link(const char* url);
void sj_host_diagnostics(std::uintptr_t pending);
}

namespace platform::host {

namespace {

using Pending = std::function<void(DiagnosticsRows)>;

// Called by host_bridge.js once the host has answered: rows as [label, value] string pairs, or the
// error text.
void diagnosticsAnswered(std::uintptr_t id, bool ok, emscripten::val answer) {
    std::unique_ptr<Pending> pending(reinterpret_cast<Pending*>(id));
    if (!ok) {
        (*pending)(unansweredDiagnostics(answer.as<std::string>()));
        return;
    }
    DiagnosticsRows rows;
    auto count = answer["length"].as<unsigned>();
    for (unsigned i = 0; i < count; ++i) {
        emscripten::val row = answer[i];
        rows.emplace_back(row[0].as<std::string>(), row[1].as<std::string>());
    }
    (*pending)(std::move(rows));
}

}  // namespace

bool present() { return sj_host_present() != 0; }

void quit() { sj_host_quit(); }

void openLink(std::string_view url) { sj_host_open_link(std::string(url).c_str()); }

void diagnostics(std::function<void(DiagnosticsRows)> done) {
    if (!present()) {
        done({});
        return;
    }
    sj_host_diagnostics(reinterpret_cast<std::uintptr_t>(new Pending(std::move(done))));
}

}  // namespace platform::host

EMSCRIPTEN_BINDINGS(sj_host_bridge) {
    emscripten::function("sjHostDiagnosticsAnswered", &platform::host::diagnosticsAnswered);
}
