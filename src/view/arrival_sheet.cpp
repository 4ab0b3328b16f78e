// The arrival show's tuning sheet: times in seconds, sizes in design px. A place's own sounds are named
// by its id: `--<place>-intro-sound` (with `--<place>-intro-s`, the time left after it),
// `--<place>-gain-sound` (with `--<place>-gain-s`) just before what it pays, `--<place>-paid-sound` as
// the last coin lands and `--<place>-outro-sound` at the end.
#include "src/view/arrival.h"

namespace view {

std::string_view arrivalSheetText() {
    return R"css(
.arrival {
    /* pacing */
    --first-at-s: 0.45; --arrive-sound: strongbox-knock; --settle-s: 0.2;
    /* the Unmarked Door */
    --door-s: 0.8; --door-sound: door-creak; --door-light-s: 1.1;
    /* stamp */
    --stamp-s: 0.55; --stamp-sound: strongbox-lock-land; --sting-sound: curse; --sting-delay-s: 0.08;
    --tick-sound: tick; --tick-at-s: 0.25; --tick-gap-s: 0.12;
    /* coins */
    --coins-each: 5; --coins-least: 3; --coins-most: 10; --coin-gap-s: 0.06; --coin-px: 22; --fly-s: 0.4;
    --fly-arc-px: 40; --figure-at: .82; --land-s: 0.3; --gain-sound: none; --coin-in-sound: rollup-coin;
    --coin-out-sound: coin-in; --gold-stamp-sound: end-badge;
    /* curses */
    --cards-most: 5; --card-gap-s: 0.14; --card-px: 34; --cards-at: .55; --card-sound: prize-flip;
    /* a grown machine */
    --fuse-s: 0.6; --fuse-sound: blast-fuse; --boom-s: 0.45; --boom-sound: blast-explosion; --boom-flash: .7;
    --flash-s: 0.35; --slot-s: 0.12; --slot-sound: grow; --ratchet-sound: wheel-peg;
    --mallet-sound: strongbox-knock-hard;
    /* a jammed reel */
    --jam-slot-s: 0.16; --jam-sound: poof; --puff-s: 0.45; --puff-size: 0.6; --jam-die-s: 0.35;
    --jam-die-sound: prize-flip;
    /* places' own */
    --bank-paid-sound: bounty;
    --train-robbery-intro-sound: train-whistle; --train-robbery-intro-s: 0.9;
    --train-robbery-gain-sound: train-hiss; --train-robbery-gain-s: 0.45;
    --train-robbery-outro-sound: train-chuff;
}
)css";
}

}  // namespace view
