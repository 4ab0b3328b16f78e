// The wheel of second chances' frame in Chromium: the CPU milliseconds per frame (median of 300, frame
// callbacks and drawing) held while the wheel spins under its beam, a broke rider's six-wedge wheel.
// The target is under 4 ms.
// Run: SJ_PAGE_DIR=build/web/page NODE_PATH=node_modules node bench/browser/wheel.bench.mjs
import { openBrowser, openGame, waitForBoot } from '../../tests/browser/lib/browser.mjs';
import { call, op, until } from '../../tests/browser/lib/game.mjs';

const session = await openBrowser();
try {
  const { page, context } = await openGame(session);
  await waitForBoot(page);
  await page.waitForFunction(() => window.scorvaneBoot.module);
  await call(page, 'state', { do: 'meta', meta: { tutored: true } });
  await op(page, 'startRun', [4242]);
  await op(page, 'rideAs', ['trapper']);
  await op(page, 'leaveChurch', [false]);
  await call(page, 'purse', { coins: 3 });
  await op(page, 'rideOut');
  await until(page, 'the wheel to wait', async () => (await call(page, 'wheel')).phase === 'wait', 60000);
  await op(page, 'spinWheelView');
  await until(page, 'the wheel to spin', async () => (await call(page, 'wheel')).phase === 'spin', 20000);
  const held = await call(page, 'scenes-bench', { frames: 300 });
  console.log(`wheel spinning: median ${held.medianMs.toFixed(3)} ms per frame`);
  await context.close();
} finally {
  await session.stop();
}
