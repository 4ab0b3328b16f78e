// The bonus rounds on their own boards in Chromium, each played to its end with the mouse: the
// buffalo spin's wheel tapped, the duel drawn with timed taps, the big sky spun, the drop's piñata
// whacked and its balls dropped across the board; the result card closed with a tap and the stored
// run checked after. Pictures of each round mid-play and at its result, at 390 × 844 and
// 1280 × 720, go under build/browser/test-artefacts/.
import { test } from 'node:test';

import { playRounds } from './bonus_rounds.mjs';

test('the wheel, the duel, the sky and the drop play to their end with the mouse and bank into the next line', async () => {
  await playRounds(['buffalo-spin', 'quick-draw', 'big-sky', 'drop']);
});
