// The painted map in Chromium: the CPU milliseconds per frame (median of 240 frames of 1/60 s) while a
// new run's flyover glides down the street, then the time to paint the map from nothing: the strips of
// the first screenful at the street's foot, and the whole street (target for the pan: under 4 ms).
// Run: SJ_PAGE_DIR=build/web/page NODE_PATH=node_modules node bench/browser/map.bench.mjs
import { openBrowser, openGame, waitForBoot } from '../../tests/browser/lib/browser.mjs';

const session = await openBrowser();
try {
  for (const size of [{ width: 390, height: 844 }, { width: 1280, height: 720 }]) {
    const { page, context } = await openGame(session, size);
    await waitForBoot(page);
    await page.waitForFunction(() => window.scorvaneBoot.module);
    const call = async (name, arg) => JSON.parse(await page.evaluate(([n, a]) => window.scorvaneBoot.module.call(n, JSON.stringify(a)), [name, arg]));
    const op = (name, args = []) => call('controller', { do: 'invoke', op: name, args });
    const tag = `${size.width}x${size.height}`;

    await call('state', { do: 'meta', meta: { tutored: true } });
    await op('startRun', [4242]);
    await op('rideAs', ['cowboy']);
    await op('leaveChurch', [true]);
    for (let step = 0; step < 12; step++) {
      const run = (await call('state', { do: 'get' })).run;
      if (run.phase === 'booster') await op('unpackSaddlebag');
      else if (run.phase === 'draft') await op('pickDraftCharm', [run.offer[0]]);
      else if (run.phase === 'vault') await op('pickVaultTrophy', [run.offer[0]]);
      else if (run.phase === 'potion') await op('closePotion');
      else break;
    }
    await page.waitForFunction(() => JSON.parse(window.scorvaneBoot.module.call('controller', '{"do":"view"}')).flyover === 'pan',
      null, { timeout: 60000 });
    const pan = await call('map-art', { do: 'pan', frames: 240 });
    console.log(`${tag} flyover pan: median ${pan.medianMs.toFixed(3)} ms per frame, p90 ${pan.p90Ms.toFixed(3)} ms (target < 4)`);

    const paint = await call('map-art', { do: 'paint' });
    console.log(`${tag} paint (sheet ${paint.sheet.join('x')}): first screenful ${paint.firstMs.toFixed(1)} ms ` +
      `(${paint.firstPictures} pictures), full street ${paint.fullMs.toFixed(1)} ms (${paint.pictures} pictures)`);
    const slowest = Object.entries(paint.each).sort((a, b) => b[1] - a[1]).slice(0, 3);
    console.log(`${tag} slowest: ${slowest.map(([n, ms]) => `${n} ${ms.toFixed(1)} ms`).join(', ')}`);
    await context.close();
  }
} finally {
  await session.stop();
}
