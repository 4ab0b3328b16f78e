// The machine in Chromium: the CPU milliseconds per frame (median of 300: the frame's callbacks and the
// drawing, held at that moment) while a fired line's reveal plays with its coins flying from the line
// to the HUD's purse, and for comparison while the same fight rests.
// Run: SJ_PAGE_DIR=build/web/page NODE_PATH=node_modules node bench/browser/machine.bench.mjs
import { openBrowser, openGame, waitForBoot } from '../../tests/browser/lib/browser.mjs';

const session = await openBrowser();
try {
  const { page, context } = await openGame(session);
  await waitForBoot(page);
  await page.waitForFunction(() => window.scorvaneBoot.module);
  const call = async (name, arg) => JSON.parse(await page.evaluate(([n, a]) => window.scorvaneBoot.module.call(n, JSON.stringify(a)), [name, arg]));
  const op = (name, args = []) => call('controller', { do: 'invoke', op: name, args });
  const view = () => call('controller', { do: 'view' });
  const machine = () => call('machine', '');
  const run = async () => (await call('state', { do: 'get' })).run;
  const bench = () => call('scenes-bench', { frames: 300 });
  const until = async (check, what, tries = 1200) => {
    for (let i = 0; i < tries; i++) { if (await check()) return true; await page.waitForTimeout(25); }
    throw new Error(`timed out waiting for ${what}`);
  };

  await call('state', { do: 'meta', meta: { tutored: true } });
  await op('startRun', [777]);
  await op('rideAs', ['cowboy']);
  await op('leaveChurch', [false]);
  await op('rideOut');
  await until(async () => (await machine()).shown && (await call('scenes', '')).phase === 'none', 'the fight');
  await page.waitForTimeout(1500);
  const rest = await bench();
  console.log(`fight at rest: median ${rest.medianMs.toFixed(3)} ms per frame`);

  // Turn after turn the middle row is fired until a line pays; the moment its coins fly, the clock is
  // held there and 300 frames are drawn.
  let flying = null;
  for (let turn = 0; turn < 8 && !flying; ++turn) {
    if ((await run()).phase === 'spin') {
      await op('spinView');
      await until(async () => !(await view()).revealing, 'the spin');
    }
    if ((await run()).phase !== 'line') break;
    const m = await machine();
    const middle = Math.floor(m.rows / 2);
    await op('setLine', [[...Array(m.reels).keys()].map((r) => r * m.rows + middle)]);
    await op('fireIfComplete');
    await until(async () => {
      if (!(await view()).revealing) return true;
      const now = await machine();
      if (now.coinsFlying > 0) {
        const held = await bench();
        flying = { ...held, coins: (await machine()).coinsFlying };
        return true;
      }
      return false;
    }, 'the reveal');
    await until(async () => !(await view()).revealing, 'the reveal to end');
  }
  if (!flying) throw new Error('no fired line paid coins');
  console.log(`a fired line's reveal with ${flying.coins} coins flying: median ${flying.medianMs.toFixed(3)} ms per frame (target under 4 ms)`);
  await context.close();
} finally {
  await session.stop();
}
