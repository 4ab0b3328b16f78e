// The fight HUD in Chromium: the CPU milliseconds per frame (median of 300: the frame's callbacks, the
// screens' step and the drawing) with the HUD over the machine, at rest in the fight and half-way
// through a fired line's reveal (target under 4 ms with the machine); and one drawing pass of the HUD
// after one changed binding (a line grown and shrunk by a cell through the controller), timed in the
// page around the operation, the pass and a frame, median of 300.
// Run: SJ_PAGE_DIR=build/web/page NODE_PATH=node_modules node bench/browser/hud.bench.mjs
import { openBrowser, openGame, waitForBoot } from '../../tests/browser/lib/browser.mjs';

const session = await openBrowser();
try {
  const { page, context } = await openGame(session);
  await waitForBoot(page);
  await page.waitForFunction(() => window.scorvaneBoot.module);
  const call = async (name, arg) => JSON.parse(await page.evaluate(([n, a]) => window.scorvaneBoot.module.call(n, JSON.stringify(a)), [name, arg]));
  const op = (name, args = []) => call('controller', { do: 'invoke', op: name, args });
  const view = () => call('controller', { do: 'view' });
  const bench = () => call('scenes-bench', { frames: 300 });
  const until = async (check, what) => {
    for (let i = 0; i < 600; i++) { if (await check()) return; await page.waitForTimeout(50); }
    throw new Error(`timed out waiting for ${what}`);
  };

  await call('state', { do: 'meta', meta: { tutored: true } });
  await op('startRun', [777]);
  await op('rideAs', ['cowboy']);
  await op('leaveChurch', [false]);
  await op('rideOut');
  await until(async () => (await call('machine', '')).shown && (await call('scenes', '')).phase === 'none', 'the fight');
  await page.waitForTimeout(1500);
  const rest = await bench();
  console.log(`fight at rest with the HUD: median ${rest.medianMs.toFixed(3)} ms per frame`);

  await op('spinView');
  await until(async () => !(await view()).revealing, 'the spin');
  const m = await call('machine', '');
  const middle = Math.floor(m.rows / 2);
  const line = [...Array(m.reels).keys()].map((r) => r * m.rows + middle);

  // The pass is timed in two halves: the operation (the controller, every screen's descriptor and the
  // engine's restyle, layout and paint) and the frame drawn after it (the backend rasterising what
  // changed: the strip's and rail's texts, the machine's line, and handing them to WebGL).
  const pass = await page.evaluate(([one, two]) => {
    const mod = window.scorvaneBoot.module;
    const whole = [], ops = [], frames = [];
    for (let i = 0; i < 300; i++) {
      const start = performance.now();
      mod.call('controller', JSON.stringify({ do: 'invoke', op: 'setLine', args: [i % 2 ? one : two] }));
      const middle = performance.now();
      mod.call('scenes-bench', JSON.stringify({ frames: 1 }));
      const end = performance.now();
      whole.push(end - start);
      ops.push(middle - start);
      frames.push(end - middle);
    }
    const at = (list, q) => list.sort((a, b) => a - b)[Math.floor(list.length * q)];
    return { median: at(whole, 0.5), p90: at(whole, 0.9), op: at(ops, 0.5), opP90: at(ops, 0.9), frame: at(frames, 0.5), frameP90: at(frames, 0.9) };
  }, [line.slice(0, 1), line.slice(0, 2)]);
  console.log(`one HUD pass after one changed binding (with a frame): median ${pass.median.toFixed(3)} ms, p90 ${pass.p90.toFixed(3)} ms`);
  console.log(`  of which the operation and the screens' pass: median ${pass.op.toFixed(3)} ms, p90 ${pass.opP90.toFixed(3)} ms`);
  console.log(`  and the frame drawn after it: median ${pass.frame.toFixed(3)} ms, p90 ${pass.frameP90.toFixed(3)} ms`);

  await op('setLine', [line]);
  await op('fireView');
  await page.waitForTimeout(600);
  const reveal = await bench();
  console.log(`a fired line's reveal with the HUD: median ${reveal.medianMs.toFixed(3)} ms per frame (target under 4 ms)`);
  await context.close();
} finally {
  await session.stop();
}
