// The past runs' list as the panel shows it, for its controller and its tests.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "src/state/state.h"

namespace screens {

// "WON", "BUSTED" or "GAVE UP".
std::string outcomeWord(const std::string& outcome);
// The runs under the filter ("won", "lost", "abandoned"; none for all): newest first, or with the
// order "score" by score (unscored last) then newest.
std::vector<const state::RunSummary*> pastRunsShown(const std::vector<state::RunSummary>& runs,
                                                    const std::optional<std::string>& filter,
                                                    const std::optional<std::string>& sort);

}  // namespace screens
