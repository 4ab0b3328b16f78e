// The map painted as a surveyor's street, in Chromium: the same stored run and window give the same
// pixels after a reload, a lost graphics context is painted again once restored, and pictures of the map
// at the start, mid-run and at the Devil's casino are kept under build/browser/test-artefacts/ at a phone
// and at a wide window.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { openBrowser, openGame } from './lib/browser.mjs';
import { artefacts, booted, call, drawn, op, settled, stored, takeGifts, until } from './lib/game.mjs';
import { decodePng } from './lib/png.mjs';

let session;
before(async () => { session = await openBrowser(); mkdirSync(artefacts, { recursive: true }); });
after(async () => { await session?.stop(); });

// A run past the church, stored with `beaten` outlaws down and every fork before them ridden (the first
// place of each), and reopened on its map.
async function laidRun(size, beaten) {
  const game = await openGame(session, size);
  const { page } = game;
  await booted(page);
  await call(page, 'state', { do: 'meta', meta: { tutored: true } });
  await op(page, 'startRun', [4242]);
  await op(page, 'rideAs', ['cowboy']);
  await takeGifts(page);
  if (beaten > 0) {
    await page.evaluate((beaten) => {
      const saved = JSON.parse(localStorage.getItem('emberlane.run'));
      const run = saved.run;
      const ridden = run.forks.slice(0, beaten - 1).reduce((a, b) => a + b, 0);
      run.beaten = beaten;
      run.route = run.trail.slice(0, ridden).map((places) => places[0]);
      // The game banks its run as the page hides and unloads: the laid one is written after it.
      const put = () => localStorage.setItem('emberlane.run', JSON.stringify(saved));
      for (const event of ['visibilitychange', 'pagehide', 'beforeunload']) window.addEventListener(event, put);
      document.addEventListener('visibilitychange', put);
    }, beaten);
    await reopen(page);
    assert.equal((await stored(page)).beaten, beaten, 'the laid run as stored');
  }
  await op(page, 'skipFlyover');
  return game;
}

async function reopen(page) {
  await page.reload();
  await booted(page);
  await op(page, 'continueRun');
  await until(page, 'the reopened run on its map', async () => (await stored(page)).phase === 'map');
  await op(page, 'skipFlyover');
}

// The street's two outer bands between the band and the sign: paper, its edges, stains and sketches,
// with no building, outlaw or rider over them (those move or pulse).
async function margins(page) {
  const size = page.viewportSize();
  const clip = { x: 0, y: 140, width: size.width, height: Math.round(size.height * 0.45) };
  const png = decodePng(await page.screenshot({ clip }));
  const left = (size.width - 390) / 2;
  const columns = [];
  for (let x = 0; x < png.width; x++) if (x < left + 26 || x >= left + 390 - 26) columns.push(x);
  const pixels = [];
  for (let y = 0; y < png.height; y++) for (const x of columns) pixels.push(png.rgb(x, y));
  return pixels;
}

// Painted paper shows grain: many colours where the plain background has one.
const painted = (pixels) => new Set(pixels).size > 40;

// The map's paper is painted and holds still over a few frames.
async function paintedMap(page) {
  await settled(page);
  let last = null;
  return until(page, 'the painted map to hold still', async () => {
    await drawn(page, 4);
    if ((await call(page, 'map-art', { do: 'pending' })).pending > 0) return false;
    const now = await margins(page);
    const still = last && painted(now) && now.length === last.length && now.every((p, i) => p === last[i]);
    last = now;
    return still && now;
  }, 90000);
}

test('the same run and window paint the same map, and a lost context paints it again', async () => {
  const { page, context, errors } = await laidRun({ width: 390, height: 844 }, 2);
  const first = await paintedMap(page);
  await reopen(page);
  const again = await paintedMap(page);
  assert.deepEqual(again, first, 'the map after a reload');

  await page.evaluate(() => {
    window.sjLose = document.getElementById('game').getContext('webgl2').getExtension('WEBGL_lose_context');
    window.sjLose.loseContext();
  });
  await until(page, 'the context to be lost', async () => (await call(page, 'renderer-stats')).loading);
  await page.evaluate(() => window.sjLose.restoreContext());
  const restored = await paintedMap(page);
  assert.deepEqual(restored, first, 'the map after the context came back');
  assert.deepEqual(errors, []);
  await context.close();
});

// Sloth is the first outlaw, Envy mid-way, the Devil the last.
const MOMENTS = [['start', 0], ['mid-run', 4], ['casino', 7]];

for (const size of [{ width: 390, height: 844 }, { width: 1280, height: 720 }]) {
  const tag = `${size.width}x${size.height}`;
  test(`pictures of the map at ${tag}`, async () => {
    for (const [moment, beaten] of MOMENTS) {
      const { page, context, errors } = await laidRun(size, beaten);
      await paintedMap(page);
      writeFileSync(join(artefacts, `map-${moment}-${tag}.png`), await page.screenshot());
      assert.deepEqual(await call(page, 'screens', { do: 'spills' }), [], `texts that spill at ${moment}`);
      assert.deepEqual(errors, []);
      await context.close();
    }
  });
}
