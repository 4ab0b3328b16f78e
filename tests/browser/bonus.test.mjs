// The bonus rounds in the reel window in Chromium, each played to its end with the mouse: the
// stampede, the jump and the rush hurried by a tap, the hunt's buffalo shot, the blast's dynamite
// stopped; the result card closed with a tap and the stored run checked after. A hunt reloaded
// half-way picks up where it stood. Pictures of each round mid-play and at its result, at 390 × 844
// and 1280 × 720, go under build/browser/test-artefacts/.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { waitForBoot } from './lib/browser.mjs';
import { click, intoRound, keepBoth, op, openPage, playRounds, scene, stored, tapThroughIntro, until, viewOf } from './bonus_rounds.mjs';

test('the rounds in the reel window play to their end with the mouse and bank into the next line', async () => {
  await playRounds(['stampede', 'buffalo-jump', 'buffalo-hunt', 'buffalo-blast', 'gold-rush']);
});

test('a round reloaded half-way resumes from its board', async () => {
  const { page, errors } = await openPage();
  await intoRound(page, 'trapper', 99);
  await tapThroughIntro(page);
  const f = await until(page, 'the hunt to wait for a shot', async () => { const s = await scene(page); return (await viewOf(page)).huntStage === 'ready' && !s.playing && s; });
  // A buffalo that does not spook the herd, so the hunt is still on when the page comes back.
  const deck = (await stored(page)).huntRound.deck;
  const cell = deck.findIndex((card) => card !== 'spooked');
  await click(page, f.cells[cell]);
  await until(page, 'the shot', async () => (await stored(page)).huntRound?.picked.length === 1);
  const before = await stored(page);
  await page.reload();
  await waitForBoot(page);
  await page.waitForFunction(() => window.scorvaneBoot.module);
  await op(page, 'continueRun');
  const s = await until(page, 'the hunt to reopen', async () => { const b = await scene(page); return b.shown && !b.playing && (await viewOf(page)).huntStage === 'ready' && b; }, 60000);
  assert.equal(s.round, 'buffalo-hunt');
  const after = await stored(page);
  assert.deepEqual(after.huntRound.picked, before.huntRound.picked, 'the picked card stays picked, nothing replayed');
  await keepBoth(page, 'bonus-hunt-resumed');
  assert.deepEqual(errors, []);
});
