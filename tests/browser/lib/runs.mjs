// What the tests that play whole runs share: when a fight is calm, the line a player would take, and
// the bonus rounds and the wheel, whose scenes are not drawn yet, pushed through with their own
// operations.
import { call, viewOf } from './game.mjs';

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
