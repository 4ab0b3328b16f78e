// The page's shell in the browser: window.scorvaneShell, made by shell/offline.js. The calls
// themselves are in shell.js.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstdint>
#include <memory>

#include "src/platform/shell.h"

extern "C" {
int sj_shell_ask(const char* what);
void sj_shell_diagnostics(std::uintptr_t pending);
}

namespace platform::shell {

namespace {

using Pending = std::function<void(std::vector<Section>)>;

// Called by shell.js with the sections as [heading, [[label, value], ...]] (already checked there).
void diagnosticsAnswered(std::uintptr_t id, emscripten::val answer) {
    std::unique_ptr<Pending> pending(reinterpret_cast<Pending*>(id));
    std::vector<Section> sections;
    auto count = answer["length"].as<unsigned>();
    for (unsigned i = 0; i < count; ++i) {
        emscripten::val s = answer[i];
        Section section{s[0].as<std::string>(), {}};
        emscripten::val rows = s[1];
        auto n = rows["length"].as<unsigned>();
        for (unsigned r = 0; r < n; ++r) section.rows.emplace_back(rows[r][0].as<std::string>(), rows[r][1].as<std::string>());
        sections.push_back(std::move(section));
    }
    (*pending)(std::move(sections));
}

}  // namespace

bool ask(std::string_view what) { return sj_shell_ask(std::string(what).c_str()) != 0; }

void diagnostics(std::function<void(std::vector<Section>)> done) {
    sj_shell_diagnostics(reinterpret_cast<std::uintptr_t>(new Pending(std::move(done))));
}

}  // namespace platform::shell

EMSCRIPTEN_BINDINGS(sj_shell) {
    emscripten::function("sjShellDiagnosticsAnswered", &platform::shell::diagnosticsAnswered);
}
