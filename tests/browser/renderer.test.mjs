// The renderer in Chromium: a scene of every kind of element against its stored picture, a lost and
// restored context, the scheduler stopping in a quiet scene, and a picture that arrives late.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

import { STAGE_CLEAR, openBrowser, openGame, waitForBoot } from './lib/browser.mjs';
import { decodePng } from './lib/png.mjs';

const here = dirname(fileURLToPath(import.meta.url));

let session;
before(async () => { session = await openBrowser(); });
after(async () => { await session?.stop(); });

async function openRenderer() {
  const game = await openGame(session);
  await waitForBoot(game.page);
  await game.page.waitForFunction(() => window.scorvaneBoot.module);
  await game.page.waitForFunction(() => !document.getElementById('boot-cover'), null, { timeout: 5000 });
  const call = (name, arg = '') => game.page.evaluate(([n, a]) => window.scorvaneBoot.module.call(n, a), [name, arg]);
  const stats = async () => JSON.parse(await call('renderer-stats'));
  const settled = () => game.page.waitForFunction(
    () => !JSON.parse(window.scorvaneBoot.module.call('renderer-stats', '')).loading, null, { timeout: 20000 });
  // The title stands still under the wanted wall, so only what a test draws changes the picture.
  const holdTitle = () => call('controller', JSON.stringify({ do: 'invoke', op: 'openWall' }));
  return { ...game, call, stats, settled, holdTitle };
}

async function shot(page) { return decodePng(await page.screenshot()); }

function differingShare(a, b, tolerance = 40) {
  assert.equal(a.width, b.width);
  assert.equal(a.height, b.height);
  let differing = 0;
  for (let y = 0; y < a.height; y++) {
    for (let x = 0; x < a.width; x++) {
      const p = a.rgb(x, y), q = b.rgb(x, y);
      const d = Math.max(Math.abs((p >> 16) - (q >> 16)), Math.abs(((p >> 8) & 255) - ((q >> 8) & 255)), Math.abs((p & 255) - (q & 255)));
      if (d > tolerance) differing++;
    }
  }
  return differing / (a.width * a.height);
}

test('a scene of every kind of element draws as its stored picture', async () => {
  const { page, context, errors, call, settled } = await openRenderer();
  await call('renderer-scene', JSON.stringify({ scene: 'church' }));
  await settled();
  assert.equal(await call('renderer-test-scene'), 'ok');
  await page.waitForTimeout(500);
  const reference = decodePng(readFileSync(join(here, 'reference/renderer-scene.png')));
  const share = differingShare(await shot(page), reference);
  assert.ok(share < 0.03, `${(share * 100).toFixed(2)}% of the pixels differ from the reference`);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a lost context is restored: every page loads again and the scene draws again', async () => {
  const { page, context, call, stats, settled } = await openRenderer();
  await call('renderer-scene', JSON.stringify({ scene: 'church' }));
  await settled();
  await call('renderer-test-scene');
  await page.waitForTimeout(300);
  const before = await shot(page);
  const resident = (await stats()).resident;

  await page.evaluate(() => {
    window.sjLose = document.getElementById('game').getContext('webgl2').getExtension('WEBGL_lose_context');
    window.sjLose.loseContext();
  });
  await page.waitForFunction(() => JSON.parse(window.scorvaneBoot.module.call('renderer-stats', '')).loading);
  assert.equal((await stats()).state, 'stopped');
  assert.deepEqual((await stats()).resident, []);

  await page.evaluate(() => window.sjLose.restoreContext());
  await settled();
  await page.waitForTimeout(500);
  assert.deepEqual((await stats()).resident, resident);
  const share = differingShare(await shot(page), before);
  assert.ok(share < 0.01, `${(share * 100).toFixed(2)}% of the pixels differ after the restore`);
  await context.close();
});

test('a quiet scene draws no frame for 3 s and a key press wakes it', async () => {
  const { page, context, call, stats, settled, holdTitle } = await openRenderer();
  await holdTitle();
  await call('renderer-scene', JSON.stringify({ scene: 'map', wallOrRuns: true }));
  await settled();
  // Active for 1.5 s after the last input, then stopped.
  await page.waitForFunction(() => JSON.parse(window.scorvaneBoot.module.call('renderer-stats', '')).state === 'stopped',
    null, { timeout: 5000 });
  const frames = (await stats()).frames;
  await page.waitForTimeout(3000);
  assert.equal((await stats()).frames, frames);
  // A busy machine may draw only a few frames a second in software, so wait for them rather than
  // counting what a fixed pause brings.
  await page.keyboard.press('KeyA');
  await page.waitForFunction((before) => {
    const now = JSON.parse(window.scorvaneBoot.module.call('renderer-stats', ''));
    return now.frames > before + 3 && now.state === 'active';
  }, frames, { timeout: 10000, polling: 50 });
  await context.close();
});

test('a frame that throws is written to the console and the page keeps drawing', async () => {
  const { page, context, errors, call, stats } = await openRenderer();
  assert.equal(await call('renderer-frame-fault'), 'ok');
  const deadline = Date.now() + 20000;
  while (!errors.some((e) => e.includes('A frame failed (1 so far): a test\'s frame callback threw'))) {
    assert.ok(Date.now() < deadline, `no report of the fault: ${JSON.stringify(errors)}`);
    await page.waitForTimeout(50);
  }
  const frames = (await stats()).frames;
  await page.keyboard.press('KeyA');
  await page.waitForFunction((before) => JSON.parse(window.scorvaneBoot.module.call('renderer-stats', '')).frames > before + 3,
    frames, { timeout: 10000, polling: 50 });
  assert.equal(errors.length, 1, JSON.stringify(errors));
  await context.close();
});

test('an idle title keeps drawing at the idle rate, and stops with the battery saver', async () => {
  const { page, context, call, stats } = await openRenderer();
  await page.waitForFunction(() => JSON.parse(window.scorvaneBoot.module.call('renderer-stats', '')).state === 'idle',
    null, { timeout: 8000 });
  // Over two seconds: well under the full rate, and never still (a loaded machine may fall short of the
  // idle rate, never above it).
  const a = (await stats()).frames;
  const started = Date.now();
  await page.waitForTimeout(2000);
  const rate = ((await stats()).frames - a) / ((Date.now() - started) / 1000);
  assert.ok(rate >= 4 && rate <= 24, `${rate.toFixed(1)} idle frames a second`);
  await call('renderer-scene', JSON.stringify({ scene: 'title', batterySaver: true }));
  await page.waitForFunction(() => JSON.parse(window.scorvaneBoot.module.call('renderer-stats', '')).state === 'stopped',
    null, { timeout: 5000 });
  await context.close();
});

test('a picture asked for before its page arrives draws once the page is in, without a rebuild', async () => {
  const { page, context, call, stats, holdTitle } = await openRenderer();
  await holdTitle();
  // The title's first load holds only the title's pages; the fight's backdrop is on a later page.
  assert.equal(await call('renderer-later-sprite', 'ui-backdrop-far-center-0'), 'waiting');
  await page.waitForTimeout(200);
  const waiting = (await shot(page)).rgb(195, 200);
  await call('renderer-load-later');
  // Later pages wait for the player to be idle.
  await page.waitForFunction(() => JSON.parse(window.scorvaneBoot.module.call('renderer-stats', '')).resident.length >= 9,
    null, { timeout: 15000 });
  await page.keyboard.press('KeyA');  // a frame to show it
  await page.waitForTimeout(300);
  assert.notEqual((await shot(page)).rgb(195, 200).toString(16), waiting.toString(16));
  assert.ok((await stats()).quads >= 1);
  await context.close();
});

test('the graphics rows of the diagnostics name the backend, its resolution and the art set', async () => {
  const { context, call } = await openRenderer();
  const rows = JSON.parse(await call('renderer-diagnostics'));
  assert.deepEqual(rows[0], ['Renderer', 'WebGL 2 at 1x']);
  assert.match(rows[1][1], /^\d+(\.\d+)?x, \d+ pages$/);
  await context.close();
});
