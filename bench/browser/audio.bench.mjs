// Sound in Chromium, on its fake audio output:
// - rendering one typical sound ("tap") in the page, as the render lane does (median over 200 renders,
//   the page call's own cost taken off);
// - the sound engine's main-thread time per frame while a fired line of 20 acts plays its sounds (each
//   act a climbing "line-step", a "gunshot" 0.05 s later, coins on every third act and "lucky" on every
//   fifth, 0.15 s apart): the time inside the sound calls plus the engine's own timers, fetches and
//   decodes, summed per animation frame. The first line plays cold (samples and renderings not ready),
//   the next ones warm;
// - the page payload of sound samples and baked sheets.
// Run: SJ_PAGE_DIR=build/web/page NODE_PATH=node_modules node bench/browser/audio.bench.mjs
import { readdirSync, statSync, existsSync } from 'node:fs';
import { join } from 'node:path';

import { openBrowser, openGame, pageDir, waitForBoot } from '../../tests/browser/lib/browser.mjs';

function folderBytes(dir) {
  if (!existsSync(dir)) return { files: 0, bytes: 0 };
  let files = 0, bytes = 0;
  for (const name of readdirSync(dir)) {
    const s = statSync(join(dir, name));
    if (s.isFile()) { files++; bytes += s.size; }
  }
  return { files, bytes };
}

const session = await openBrowser({ args: ['--disable-audio-output', '--autoplay-policy=no-user-gesture-required'] });
try {
  const { page } = await openGame(session);
  await waitForBoot(page);
  await page.waitForFunction(() => window.scorvaneBoot.module);
  await page.evaluate(() => window.scorvaneBoot.module.call('audio', JSON.stringify({ do: 'unlock' })));
  await page.waitForTimeout(500);

  const render = await page.evaluate(async () => {
    const m = window.scorvaneBoot.module;
    const call = (c) => JSON.parse(m.call('audio', JSON.stringify(c)));
    // The tap's samples are loaded by playing it once.
    call({ do: 'play', sound: 'tap' });
    await new Promise((ok) => setTimeout(ok, 500));
    const times = [];
    let frames = 0;
    for (let i = 0; i < 200; i++) {
      const r = call({ do: 'render', sound: 'tap' });
      frames = r.frames;
      times.push(r.ms);
    }
    times.sort((a, b) => a - b);
    return { median: times[times.length >> 1], p90: times[Math.floor(times.length * 0.9)], frames };
  });
  console.log(`rendering "tap" in the page: median ${render.median.toFixed(3)} ms, p90 ${render.p90.toFixed(3)} ms (${render.frames} frames)`);

  const lines = await page.evaluate(async () => {
    const m = window.scorvaneBoot.module;
    let bucket = 0;
    const timed = (f) => function (...args) {
      const t0 = performance.now();
      try { return f.apply(this, args); } finally { bucket += performance.now() - t0; }
    };
    // The engine's own work arrives through these: its timers (sleep, the render lane), fetches, decodes.
    for (const name of ['sjAudioTimer', 'sjAudioFetched', 'sjAudioDecoded']) m[name] = timed(m[name]);
    const call = timed((c) => m.call('audio', JSON.stringify(c)));
    const ACT_S = 0.15, ACTS = 20;
    async function line() {
      const perFrame = [];
      const t0 = performance.now();
      let next = 0;
      await new Promise((done) => {
        function frame() {
          const t = (performance.now() - t0) / 1000;
          while (next < ACTS && t >= next * ACT_S) {
            call({ do: 'play', sound: 'line-step', steps: Math.min(next, 5) });
            call({ do: 'play', sound: 'gunshot', delay: 0.05 });
            if (next % 3 === 2) call({ do: 'play', sound: 'coin-plop', pitch: 1 + 0.05 * next });
            if (next % 5 === 4) call({ do: 'play', sound: 'lucky' });
            next++;
          }
          perFrame.push(bucket);
          bucket = 0;
          if (t < ACTS * ACT_S + 1) requestAnimationFrame(frame); else done();
        }
        bucket = 0;
        requestAnimationFrame(frame);
      });
      perFrame.sort((a, b) => a - b);
      const mean = perFrame.reduce((a, b) => a + b, 0) / perFrame.length;
      return { frames: perFrame.length, mean, p95: perFrame[Math.floor(perFrame.length * 0.95)], max: perFrame[perFrame.length - 1] };
    }
    const cold = await line();
    const warm = [];
    for (let i = 0; i < 5; i++) warm.push(await line());
    return { cold, warm };
  });
  const show = (what, r) => console.log(`${what}: mean ${r.mean.toFixed(3)} ms, p95 ${r.p95.toFixed(3)} ms, max ${r.max.toFixed(3)} ms a frame (${r.frames} frames)`);
  show('a 20-act line, cold', lines.cold);
  lines.warm.forEach((r, i) => show(`a 20-act line, warm #${i + 1}`, r));

  const samples = folderBytes(join(pageDir, 'audio/sfx'));
  const sheets = folderBytes(join(pageDir, 'audio/sfx-baked'));
  const mb = (b) => (b / 1e6).toFixed(2);
  console.log(`payload: samples ${samples.files} files ${mb(samples.bytes)} MB, sheets ${sheets.files} files ${mb(sheets.bytes)} MB, ` +
    `together ${mb(samples.bytes + sheets.bytes)} MB (budget 12 MB)`);
} finally {
  await session.stop();
}
