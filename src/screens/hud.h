// The fight HUD's pieces shared by its controller files and its tests.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "decl/engine/engine.h"
#include "src/rules/rules.h"
#include "src/state/controller.h"

namespace screens {

struct Context;

namespace hud {

// Coins as the ledger signs them: "+5", "−5", "±0".
std::string signedCoins(int n);
// A purse change with its arrow: "▲5", "▼3", "±0".
std::string arrowed(int n);

// The inline style that draws a picture `px` design px across: pictures come at their own sizes (the
// art's symbols, charms, trophies and mugs 96 across, the small icons 48, the bison 128).
std::string fitted(std::string_view picture, double px);

// A slot's scoring steps as the history tells them: the first added as "<word> <n>", a multiplier
// "×<n> <word>", a set value "→ <n> <word>", any other change signed; rounding left out.
std::string reasoning(const std::vector<rules::WhyStep>& steps);

// The history's ledger page and the pieces of the HUD it changes, for the fight and turn viewed.
struct HistoryParts {
    engine::Descriptor page;
    std::string stepLabel, stepCaption;
    std::string coins, delta, deltaState;
    int hp = 0, hpBefore = 0, maxHp = 0;
    std::string bounty, bountyState;
    std::vector<engine::Descriptor> moves;
    std::string bubble;
    std::string bigSub;
};
// Nothing when the fight has no turn at the viewed index (the live HUD shows instead).
std::optional<HistoryParts> historyParts(const Context& context, const rules::Run& run, const state::HistoryView& history,
                                         const state::ViewState& view);

// What the HUD remembers between drawing passes: the forecast of a whole line kept while it fires, the
// spin at which LAST SPIN stood, the damage count's first figure and its cheer. Tests start afresh.
void forgetBetweenDraws();

}  // namespace hud
}  // namespace screens
