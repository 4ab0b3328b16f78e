// The end card's figures, for its controller and its tests.
#pragma once

#include <string>

#include "src/content/content.h"
#include "src/rules/rules.h"
#include "src/state/state.h"
#include "src/state/view_store.h"
#include "src/view/end_show.h"

namespace screens {

struct EndFigures {
    int spare = 0;   // 100 less the spins used, not below 0
    int score = 0;   // a won run's coins times the spare spins; 0 otherwise
    int badges = 0;  // 1, plus one for each of 5,000 and 10,000 reached
};
EndFigures endFigures(const rules::Run& run);

// A moment of the card's show: how far the card has come once it passes, and the sounds it plays.
struct EndCue {
    std::string id;
    double rate = 1;
    friend bool operator==(const EndCue&, const EndCue&) = default;
};
struct EndMoment {
    double at = 0;  // seconds after the card came up
    state::EndShow show;
    std::vector<EndCue> cues;
    std::vector<view::EndFx> effects;  // drawn over the card as the moment lands
};
// The show of a card just come up, in time order; the last moment is done.
std::vector<EndMoment> endShowMoments(const rules::Run& run, const state::Records& records);
// The drawn effects of that show, in time order: none with reduced motion.
std::vector<view::EndFx> endShowEffects(const rules::Run& run, const state::Records& records, bool calm);

// Whether the end card is up and playing its show, or a won card rests whole, for the drawn show.
view::EndShowFacts endShowFacts(const state::GameState& game, const state::ViewState& view);
// The records the end card compares its run with.
state::Records endRecords(const rules::Run& run, const state::ViewState& view);

// The headline's line: how the run ended.
std::string endLine(const content::Content& content, const rules::Run& run);

}  // namespace screens
