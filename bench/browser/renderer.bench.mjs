// The renderer's frame in Chromium: 2,000 moving sprites and 100 text nodes, drawn 300 times; prints
// the CPU milliseconds per frame (median and 90th percentile) for WebGL 2 and the Canvas 2D stand-in,
// with the sprites' pictures interleaved across pages (a batch each) and grouped by page.
// It draws with the test build of the page (build/web/test-page/game.js over build/web/page).
// Run: NODE_PATH=node_modules node bench/browser/renderer.bench.mjs
import { openBrowser, openGame, waitForBoot } from '../../tests/browser/lib/browser.mjs';

const session = await openBrowser();
try {
  for (const path of ['/', '/?renderer=canvas']) {
    const { page, context } = await openGame(session, { path });
    await waitForBoot(page);
    await page.waitForFunction(() => window.scorvaneBoot.module);
    const call = (name, arg = '') => page.evaluate(([n, a]) => window.scorvaneBoot.module.call(n, a), [name, arg]);
    await call('renderer-scene', JSON.stringify({ scene: 'church' }));
    await page.waitForFunction(() => !JSON.parse(window.scorvaneBoot.module.call('renderer-stats', '')).loading, null, { timeout: 20000 });
    for (const grouped of [false, true]) {
    const result = JSON.parse(await call('renderer-bench', JSON.stringify({ sprites: 2000, texts: 100, frames: 300, grouped })));
    console.log(`${result.renderer}${grouped ? ', sprites grouped by page' : ', pages interleaved'}: median ${result.medianMs.toFixed(3)} ms, p90 ${result.p90Ms.toFixed(3)} ms per frame ` +
      `(${result.frames} frames, ${result.quads} quads in ${result.batches} batches)`);
    }
    await context.close();
  }
} finally {
  await session.stop();
}
