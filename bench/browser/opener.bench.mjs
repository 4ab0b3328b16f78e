// The prize box opener's frame in Chromium: the CPU milliseconds per frame (median of 300, frame
// callbacks and drawing) while the cards of the opening's saddlebag fly out and turn, the box's burst
// still sparking behind them. The target is under 4 ms.
// Run: SJ_TOP=$PWD NODE_PATH=node_modules node bench/browser/opener.bench.mjs
import { openBrowser, openGame, waitForBoot } from '../../tests/browser/lib/browser.mjs';

const session = await openBrowser();
try {
  const { page, context } = await openGame(session);
  await waitForBoot(page);
  await page.waitForFunction(() => window.scorvaneBoot.module && !document.getElementById('boot-cover'));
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
  await op('rideAs', ['cowboy']);
  await op('leaveChurch', [true]);
  await until('the saddlebag waiting', async () => { const o = await call('opener', ''); return o.open && o.phase === 'wait'; });
  const o = await call('opener', '');
  for (let i = 0; i < 3; ++i) {
    await page.waitForTimeout(120);
    await page.mouse.click(o.middle.x, o.middle.y);
  }
  await until('the cards flying', async () => (await call('opener', '')).phase === 'prizes', 30000);
  // The whole turn of the cards is a few seconds; the held measure keeps the scene as it is.
  const held = await call('scenes-bench', { frames: 300 });
  console.log(`saddlebag, cards fanning out: median ${held.medianMs.toFixed(3)} ms per frame`);
  await context.close();
} finally {
  await session.stop();
}
