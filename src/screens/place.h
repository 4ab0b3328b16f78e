// What the place's screen and the trade words over the card picker show alike.
#pragma once

#include <vector>

#include "decl/engine/engine.h"
#include "src/screens/screens.h"

namespace screens {

// The ledger of what riding in changed: the bad changes, the symbols the price put in the bag, then the
// good ones; while the arrival's show plays, only the rows it has reached.
std::vector<engine::Descriptor> placeLedger(const Context& ctx, const state::ViewState& view, const rules::Run& run);

}  // namespace screens
