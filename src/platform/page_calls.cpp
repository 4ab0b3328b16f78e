/*
 * Keeps a table from names to functions, which exposeToPage fills and callFromPage searches to
 * pass the argument on.
 */
#include <map>
#include <string>

#include "src/platform/page_calls.h"
#include "src/platform/platform.h"

namespace platform {

namespace {
std::map<std::string, PageCall>& calls() {
    static std::map<std::string, PageCall> all;
    return all;
}
}  // namespace

// A name exposed again replaces its earlier call.
void exposeToPage(const char* name, PageCall call) { calls()[name] = call; }

std::optional<std::string> callFromPage(const std::string& name, const std::string& argument) {
    auto it = calls().find(name);
    if (it == calls().end()) return std::nullopt;
    return it->second(argument);
}

}  // namespace platform
