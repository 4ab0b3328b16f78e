// One fight turn through the controller in Chromium: spin, reveal done, the line drawn cell by cell,
// fire and reveal done, each operation committing to the game store (which writes the run to the
// page's storage). Prints the milliseconds per turn (median and 90th percentile) over 300 turns, the
// page's call overhead included (measured apart, on an operation that changes nothing).
// Run: SJ_PAGE_DIR=build/web/page NODE_PATH=node_modules node bench/browser/controller.bench.mjs
import { openBrowser, openGame, waitForBoot } from '../../tests/browser/lib/browser.mjs';

const session = await openBrowser();
try {
  const { page } = await openGame(session);
  await waitForBoot(page);
  await page.waitForFunction(() => window.scorvaneBoot.module);
  const result = await page.evaluate(() => {
    const m = window.scorvaneBoot.module;
    const call = (name, c) => JSON.parse(m.call(name, JSON.stringify(c)));
    const op = (name, args = []) => call('controller', { do: 'invoke', op: name, args });
    const run = () => call('state', { do: 'get' }).run;
    const revealed = (answer) => { for (let i = 0; i < 20 && answer.revealing; i++) answer = op('revealDone'); };
    call('state', { do: 'meta', meta: { tutored: true } });
    let seed = 1;
    const newFight = () => {
      op('startRun', [seed++]);
      op('rideAs', ['cowboy']);
      op('leaveChurch', [false]);
      op('rideOut');
    };
    newFight();
    const times = [];
    while (times.length < 300) {
      const r = run();
      if (r.phase !== 'spin') { newFight(); continue; }
      const cells = Array.from({ length: r.reels }, (_, reel) => reel * r.rows + 1);
      const t0 = performance.now();
      revealed(op('spinView'));
      for (let n = 1; n <= cells.length; n++) op('setLine', [cells.slice(0, n)]);
      revealed(op('fireIfComplete'));
      times.push(performance.now() - t0);
    }
    times.sort((a, b) => a - b);
    // What a call from the page costs by itself: an operation that changes nothing.
    const c0 = performance.now();
    for (let i = 0; i < 1000; i++) op('clearSelection');
    const callMs = (performance.now() - c0) / 1000;
    const opsPerTurn = 4 + (run().reels ?? 3);
    return { callMs, opsPerTurn, median: times[times.length >> 1], p90: times[Math.floor(times.length * 0.9)], turns: times.length };
  });
  console.log(`fight turn through the controller: median ${result.median.toFixed(3)} ms, p90 ${result.p90.toFixed(3)} ms (${result.turns} turns)`);
  console.log(`a page call by itself: ${(result.callMs * 1000).toFixed(1)} µs; a turn makes about ${result.opsPerTurn} calls`);
} finally {
  await session.stop();
}
