// The card picker's tuning sheet: times in seconds, sizes in design px, strengths 0..1.
#include "src/view/trade.h"

namespace view {

// The acts look these tokens up by name, so a token renamed here must be renamed in their code
// too. Names ending in -sound hold a sound's id, and none silences it. The counts of bellows and
// strikes are cut down to whole numbers. Keep --dwell-lock-s below --dwell-auto-s, or the place is
// left before the button has had time to light. The Blacksmith's timings are also written out as
// numbers in a test, which must change with them.
std::string_view tradeSheetText() {
    return R"css(
.trade {
    /* working */
    --lift-s: 0.25; --result-hold-s: 0.75; --dwell-lock-s: 0.6; --dwell-auto-s: 5;
    /* reveal */
    --reveal-common-sound: opener-reveal; --count-roll-s: 0.3; --count-pop-s: 0.22; --count-pop: 1.3;
    /* the Blacksmith */
    --merge-apart-s: 0.3; --merge-slam-s: 0.16; --merge-slide-sound: page-turn; --smith-heat-s: 0.8; --smith-bellows: 2;
    --smith-bellows-sound: rush-whoosh-1; --smith-strikes: 3; --smith-strike-s: 0.38; --smith-cool-s: 0.5;
    --smith-strike-sound: clank;
    /* the Wishing Well */
    --wish-glow-s: 0.3; --wish-split-s: 0.35; --wish-hold-s: 0.3; --wish-stack-s: 0.25; --wish-coin-sound: coin-plop;
    --wish-sound: wish;
    /* the Fortune Teller */
    --forge-sink-s: 0.35; --forge-sink-sound: rites-flicker; --forge-deal-s: 0.45; --fortune-deal-sound: card-deal;
    --forge-show-s: 0.6; --forge-flip-s: 0.22; --forge-flip-sound: card-turn; --fortune-gather-s: 0.4;
    --fortune-gather-sound: card-gather; --fortune-shuffle-s: 0.75; --fortune-shuffle-sound: card-shuffle;
    --fortune-square-s: 0.2; --fortune-square-sound: card-tap; --fortune-deal-each-s: 0.22; --fortune-fly-s: 0.26;
    --fortune-pick-sound: card-turn; --forge-rest-s: 0.55; --reveal-rare-sound: end-badge; --reveal-epic-sound: prize-epic;
    /* burial */
    --bury-shake-s: 0.25; --bury-fall-s: 0.5; --bury-land-sound: strongbox-land;
    /* the Medicine Show */
    --turn-tremble-s: 0.8; --turn-tremble-sound: prize-tease;
}
)css";
}

}  // namespace view
