// The end card's frame in Chromium while its confetti falls: the CPU milliseconds per frame (median of
// 300, frame callbacks and drawing) held at the moment a three-badge win's cheer has thrown all of its
// confetti and the shower of coins over the card.
// Run (the test page's calls over the page): NODE_PATH=node_modules node bench/browser/endshow.bench.mjs
import { openBrowser, openGame, waitForBoot } from '../../tests/browser/lib/browser.mjs';
import { call, viewOf, until } from '../../tests/browser/lib/game.mjs';

const session = await openBrowser();
try {
  const { page, context } = await openGame(session);
  await waitForBoot(page);
  await page.waitForFunction(() => window.scorvaneBoot.module);
  await call(page, 'state', { do: 'meta', meta: { tutored: true } });
  await call(page, 'end-card', { do: 'won', coins: 300, spins: 60 });
  await until(page, 'the confetti to fall', async () => {
    const v = await viewOf(page);
    return v.endShow?.badges >= 3 && (await call(page, 'end-card', { do: 'fx' })).bits >= 100;
  }, 120000);
  const held = await call(page, 'scenes-bench', { frames: 300 });
  const fx = await call(page, 'end-card', { do: 'fx' });
  console.log(`end card under confetti (${fx.bits} bits): median ${held.medianMs.toFixed(3)} ms per frame`);
  await context.close();
} finally {
  await session.stop();
}
