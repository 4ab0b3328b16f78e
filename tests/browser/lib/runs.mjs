// What the tests that play whole runs share: when a fight is calm, the line a player would take, and
// the bonus rounds and the wheel, whose scenes are not drawn yet, pushed through with their own
// operations.
import assert from 'node:assert/strict';

import { openGame } from './browser.mjs';
import { call, op, viewOf, stored, until, booted, takeGifts } from './game.mjs';

// No reveal, no spinning reels and no scene change under way.
export const calm = async (page) => {
  const v = await viewOf(page);
  return !v.revealing && !v.spinning && (await call(page, 'scenes')).phase === 'none';
};

// The line through the most symbols that shoot, reel by reel to a neighbouring row.
export function bestLine({ reels, rows, grid }) {
  const worth = (cell) => {
    const s = grid[cell];
    if (!s || s.kind === 'dust') return 0;
    return ['six-shooter', 'dynamite'].includes(s.kind) ? 3 : 1;
  };
  let best = Array.from({ length: rows }, (_, row) => ({ score: worth(row), path: [row] }));
  for (let reel = 1; reel < reels; reel++) {
    best = Array.from({ length: rows }, (_, row) => {
      let from = null;
      for (const r of [row - 1, row, row + 1]) if (r >= 0 && r < rows && (!from || best[r].score > from.score)) from = best[r];
      return { score: from.score + worth(reel * rows + row), path: [...from.path, reel * rows + row] };
    });
  }
  return best.reduce((a, b) => (b.score > a.score ? b : a)).path;
}

const BONUS_OPS = [['beginBonus'], ['enterBonus', ['stampede']], ['spinBuffaloWheelView'], ['skyGo'], ['duelDrawView', [0.5]],
  ['duelEndView'], ['dropBallView', [0.5]], ['dropEndView'], ['setBlastChoice', [0]], ['confirmBlast'], ['endBlastReveal'],
  ['huntShootView', [0]], ['huntBankView'], ['endHuntReveal'], ['hurryBonus'], ['showBonusResult'], ['closeBonusResult']];

// A bonus round or the wheel finished through the controller.
export async function byController(page) {
  await page.evaluate((bonusOps) => {
    const call = (name, command) => JSON.parse(window.scorvaneBoot.module.call(name, JSON.stringify(command)));
    for (let step = 0; step < 200; step++) {
      const phase = call('state', { do: 'get' }).run.phase;
      if (phase !== 'bonus' && phase !== 'wheel') break;
      const steps = phase === 'wheel' ? [['spinWheelView'], ['settleWheelView']] : bonusOps;
      for (const [name, args] of steps) call('controller', { do: 'invoke', op: name, args: args || [] });
      if (call('controller', { do: 'view' }).revealing) call('controller', { do: 'invoke', op: 'revealDone', args: [] });
    }
  }, BONUS_OPS);
}

// A run past the church with its gifts, stored with one fork per place after Sloth (in this order), and
// reopened in a new page of the session at `size`.
export async function laidRun(session, size, places) {
  const game = await openGame(session, size);
  const { page } = game;
  await booted(page);
  await call(page, 'state', { do: 'meta', meta: { tutored: true } });
  await op(page, 'startRun', [4242]);
  await op(page, 'rideAs', ['cowboy']);
  await takeGifts(page);
  await page.evaluate((places) => {
    const saved = JSON.parse(localStorage.getItem('emberlane.run'));
    const run = saved.run;
    const rest = run.trail.slice(run.forks[0]);
    run.trail = [...places.map((p) => [p, p === 'bank' ? 'undertaker' : 'bank']), ...rest];
    run.forks = [places.length, ...run.forks.slice(1)];
    run.beaten = 1;
    run.route = [];
    // The game banks its run as the page hides and unloads: the laid one is written after it.
    const put = () => localStorage.setItem('emberlane.run', JSON.stringify(saved));
    for (const event of ['visibilitychange', 'pagehide', 'beforeunload']) window.addEventListener(event, put);
    document.addEventListener('visibilitychange', put);
  }, places);
  await page.reload();
  await booted(page);
  await op(page, 'continueRun');
  const run = await until(page, 'the reopened run on its map', async () => { const r = await stored(page); return r.phase === 'map' && r; });
  assert.deepEqual([run.beaten, run.trail[0][0], run.forks[0]], [1, places[0], places.length], 'the laid run as stored');
  return game;
}
