// The stored forms of the run's sub-records, shared by the writer and the loader.
#pragma once

#include <nlohmann/json.hpp>

#include "src/rules/run.h"

namespace state {

nlohmann::json symbolJson(const rules::SymbolInstance& symbol);
nlohmann::json gridJson(const rules::Grid& grid);
nlohmann::json turnJson(const rules::TurnRecord& turn);
nlohmann::json fightJson(const rules::Fight& fight);

}  // namespace state
