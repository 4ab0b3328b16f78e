// "rules-digest": plays a script of rules actions and answers the digest of the run it ends with, so
// the page and the native build can be checked to play the same seed alike.
#include "src/platform/platform.h"
#include "src/rules/rules.h"

namespace {
const bool registered = [] {
    platform::exposeToPage("rules-digest", [](const std::string& script) {
        try {
            return rules::playScript(script);
        } catch (const std::exception& e) {
            return std::string("error: ") + e.what();
        }
    });
    return true;
}();
}  // namespace
