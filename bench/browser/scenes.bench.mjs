// The scenes' frame in Chromium: the CPU milliseconds per frame (median of 300) on the idle title and
// half-way through the iris that calls an outlaw out, and whether the idle title stops drawing (the
// scheduler's quiet state).
// Run: SJ_PAGE_DIR=build/web/page NODE_PATH=node_modules node bench/browser/scenes.bench.mjs
import { openBrowser, openGame, waitForBoot } from '../../tests/browser/lib/browser.mjs';

const session = await openBrowser();
try {
  const { page, context } = await openGame(session);
  await waitForBoot(page);
  await page.waitForFunction(() => window.scorvaneBoot.module);
  const call = (name, arg) => page.evaluate(([n, a]) => window.scorvaneBoot.module.call(n, JSON.stringify(a)), [name, arg]);
  const op = (name, args = []) => call('controller', { do: 'invoke', op: name, args });
  const scenes = async () => JSON.parse(await call('scenes', ''));
  const bench = async () => JSON.parse(await call('scenes-bench', { frames: 300 }));

  await page.waitForTimeout(2500);
  const idle = await bench();
  const stats = JSON.parse(await call('renderer-stats', ''));
  console.log(`idle title: median ${idle.medianMs.toFixed(3)} ms per frame; scheduler ${stats.state}`);

  // Under the wanted wall the title holds still: once the wall's art is in, no frame is drawn.
  await op('openWall');
  // The wall's pictures and the later pages come in first, each waking the drawing for a moment.
  await page.waitForTimeout(9000);
  const heldFrom = JSON.parse(await call('renderer-stats', ''));
  await page.waitForTimeout(2000);
  const heldTo = JSON.parse(await call('renderer-stats', ''));
  console.log(`held title: ${heldTo.frames - heldFrom.frames} frames in 2 s; scheduler ${heldTo.state}`);
  await op('closePanel');

  await call('state', { do: 'meta', meta: { tutored: true } });
  await op('startRun', [4242]);
  await op('rideAs', ['cowboy']);
  await op('leaveChurch', [false]);
  await page.waitForFunction(() => { const s = JSON.parse(window.scorvaneBoot.module.call('scenes', '""')); return s.scene === 'map' && s.phase === 'none'; }, null, { timeout: 10000 });
  await op('tapOutlaw', ['outlaw:0']);
  await op('tapOutlaw', ['outlaw:0']);
  await page.waitForFunction(() => JSON.parse(window.scorvaneBoot.module.call('scenes', '""')).phase === 'out', null, { timeout: 5000 });
  const iris = await bench();
  console.log(`iris (map to fight, ${iris.phase}): median ${iris.medianMs.toFixed(3)} ms per frame`);
  const s = await scenes();
  if (!s.started) throw new Error('the scene changer did not start');
  await context.close();
} finally {
  await session.stop();
}
