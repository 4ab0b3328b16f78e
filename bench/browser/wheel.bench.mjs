// The wheel of second chances' frame in Chromium: the CPU milliseconds per frame (median of 300, frame
// callbacks and drawing) held while the wheel spins under its beam, a broke rider's six-wedge wheel.
// The target is under 4 ms.
// Run: SJ_PAGE_DIR=build/web/page NODE_PATH=node_modules node bench/browser/wheel.bench.mjs
import { openBrowser, openGame, waitForBoot } from '../../tests/browser/lib/browser.mjs';

const session = await openBrowser();
try {
  const { page, context } = await openGame(session);
  await waitForBoot(page);
  await page.waitForFunction(() => window.scorvaneBoot.module);
  const call = async (name, arg) => JSON.parse(await page.evaluate(([n, a]) => window.scorvaneBoot.module.call(n, JSON.stringify(a)), [name, arg]));
  const op = (name, args = []) => call('controller', { do: 'invoke', op: name, args });
  const until = async (what, check, timeout = 60000) => {
    const start = Date.now();
    while (!(await check())) {
      if (Date.now() - start > timeout) throw new Error(`timed out waiting for ${what}`);
      await page.waitForTimeout(20);
    }
  };
  await call('state', { do: 'meta', meta: { tutored: true } });
  await op('startRun', [4242]);
  await op('rideAs', ['trapper']);
  await op('leaveChurch', [false]);
  await call('purse', { coins: 3 });
  await op('rideOut');
  await until('the wheel to wait', async () => (await call('wheel', '')).phase === 'wait');
  await op('spinWheelView');
  await until('the wheel to spin', async () => (await call('wheel', '')).phase === 'spin', 20000);
  const held = await call('scenes-bench', { frames: 300 });
  console.log(`wheel spinning: median ${held.medianMs.toFixed(3)} ms per frame`);
  await context.close();
} finally {
  await session.stop();
}
