// The bonus rounds' frame in Chromium: the CPU milliseconds per frame (median of 300, frame callbacks
// and drawing) held in the middle of the busiest rounds: the stampede's whirling cells and the blast's
// hopping dynamite over its boulders, and the buffalo wheel with the plates under it. The target is
// under 4 ms.
// Run: SJ_PAGE_DIR=build/web/page NODE_PATH=node_modules node bench/browser/bonus.bench.mjs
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

  for (const [rider, moment, ready] of [
    ['cowboy', 'stampede, cells whirling', (f) => f.playing && !f.intro],
    ['powderman', 'blast, dynamite hopping', (f) => f.hopping],
    ['croupier', 'buffalo wheel with its plates', (f) => f.plates && f.wheel === 'idle' && !f.intro],
  ]) {
    await op('startRun', [4242]);
    await op('rideAs', [rider]);
    await op('leaveChurch', [false]);
    await op('rideOut');
    await until('the fight', async () => (await call('machine', '')).shown && (await call('scenes', '')).phase === 'none');
    await call('bonus-trigger', '');
    await op('beginBonus');
    await until(moment, async () => ready(await call('bonus', '')));
    const held = await call('scenes-bench', { frames: 300 });
    console.log(`${moment}: median ${held.medianMs.toFixed(3)} ms per frame`);
    await op('abandonRun');
  }
  await context.close();
} finally {
  await session.stop();
}
