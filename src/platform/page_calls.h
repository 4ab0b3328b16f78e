// The table of calls the page may make into the game (see platform::exposeToPage).
#pragma once

#include <optional>
#include <string>

namespace platform {

// The call's answer, or nothing when no call of that name is exposed.
std::optional<std::string> callFromPage(const std::string& name, const std::string& argument);

}  // namespace platform
