// An event's fields as JSON, under the names the digest and the tests read them by: {"coins": 12, ...}.
// The game itself reads the records (events.h).
#pragma once

#include <nlohmann/json.hpp>

#include "src/rules/events.h"

namespace rules {

nlohmann::json eventFieldsJson(const RunEvent& event);

}  // namespace rules
