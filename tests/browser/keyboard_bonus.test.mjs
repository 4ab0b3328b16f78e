// The bonus rounds that wait on the player's timing or aim, played from the keyboard in Chromium: the
// quick-draw duel drawn with Space as the marker crosses the zone, and the drop's piñata whacked with
// Enter, its aim moved half a column a press by the arrows (kept within the walls) and its balls
// dropped with Space and Enter; each result card closed with Enter and the stored run checked after.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { openPage, intoRound, scene, until, keepBoth, stored, viewOf } from './bonus_rounds.mjs';

// The intro lifted: keys before it do nothing.
async function introLifted(page) {
  await until(page, 'the intro to lift', async () => !(await scene(page)).intro);
}

// The result card closed by Enter: the fight goes back to its line.
async function closeByKey(page, round) {
  await until(page, 'the result card', async () => (await scene(page)).result, 90000);
  await keepBoth(page, `keyboard-${round}-result`);
  await page.keyboard.press('Enter');
  await until(page, 'the round to close', async () => { const v = await viewOf(page); return !v.revealing && v.bonusMode === null && !v.bonusResult; });
  const run = await stored(page);
  assert.equal(run.phase, 'line', `${round} hands back to the line`);
  assert.equal(run.fight.draft.bonuses.at(-1).id, round);
  return run;
}

test('the duel drawn with Space; the drop aimed by the arrows and dropped by Space and Enter', { timeout: 240000 }, async () => {
  const { page, errors } = await openPage();

  assert.equal(await intoRound(page, 'sheriff', 4242), 'quick-draw');
  await introLifted(page);
  let draws = 0;
  await until(page, 'the duel drawn to its end', async () => {
    const f = await scene(page);
    if (f.result || f.finale) return true;
    // Space as the marker comes by the bar's middle.
    if (f.drawing && Math.abs(f.duelPlace - 0.5) < 0.2) {
      const before = (await stored(page)).duelRound?.draws ?? 0;
      await page.keyboard.press('Space');
      if (((await stored(page)).duelRound?.draws ?? 0) > before) draws++;
    }
    return false;
  }, 90000);
  assert.ok(draws >= 1, 'Space drew');
  await closeByKey(page, 'quick-draw');

  assert.equal(await intoRound(page, 'vaquero', 4242), 'drop');
  await introLifted(page);
  await until(page, 'the piñata burst', async () => {
    const f = await scene(page);
    if (f.pinata >= 3) return true;
    if (!(await viewOf(page)).revealing) await page.keyboard.press('Enter');
    await page.waitForTimeout(120);
    return false;
  });
  // Half a column a press, both ways, and never past the walls.
  const aim = async () => (await scene(page)).dropAim;
  const start = await aim();
  await page.keyboard.press('ArrowLeft');
  assert.equal(await aim(), start - 0.5);
  await page.keyboard.press('KeyD');
  await page.keyboard.press('ArrowRight');
  assert.equal(await aim(), start + 0.5);
  for (let i = 0; i < 30; i++) await page.keyboard.press('ArrowLeft');
  assert.equal(await aim(), 0, 'the aim stops at the wall');
  // A ball at the wall, then the rest with Enter from across the board.
  const balls = (await stored(page)).dropRound.balls;
  await page.keyboard.press('Space');
  await until(page, 'the first ball', async () => (await scene(page)).balls >= 1);
  for (let i = 0; i < 14; i++) await page.keyboard.press('ArrowRight');
  await until(page, 'every ball dropped', async () => {
    const f = await scene(page);
    if (f.result || f.finale || f.balls >= balls) return true;
    await page.keyboard.press('Enter');
    await page.waitForTimeout(150);
    return false;
  }, 90000);
  const run = await closeByKey(page, 'drop');
  assert.ok(run.fight.draft.bonuses.at(-1), 'the drop banked');
  assert.deepEqual(errors, []);
});
