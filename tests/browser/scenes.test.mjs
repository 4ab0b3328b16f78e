// The scene changes in Chromium: moving through the opening of a run and into a fight plays each
// change to its end and leaves the new scene fully shown; a change asked for during a change takes
// the new target; a lost context during a change ends it at once. Pictures of the changes are kept
// under build/browser/test-artefacts/.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { openBrowser, openGame, waitForBoot } from './lib/browser.mjs';
import { artefacts, call, op } from './lib/game.mjs';
import { decodePng } from './lib/png.mjs';

let session;
before(async () => { session = await openBrowser(); mkdirSync(artefacts, { recursive: true }); });
after(async () => { await session?.stop(); });

const scenes = (page) => call(page, 'scenes', '');

async function openScenes(size) {
  const game = await openGame(session, size);
  const boot = await waitForBoot(game.page);
  assert.equal(boot.error, null);
  await game.page.waitForFunction(() => window.scorvaneBoot.module);
  await call(game.page, 'state', { do: 'meta', meta: { tutored: true } });
  return game;
}

// Waits for the change into `scene` to end with the scene fully shown; returns what it saw on the way.
async function changeEndsIn(page, scene, timeout = 20000) {
  const seen = new Set();
  const start = Date.now();
  for (;;) {
    const s = await scenes(page);
    seen.add(s.phase);
    if (s.scene === scene && s.phase === 'none') return { facts: s, seen };
    assert.ok(Date.now() - start < timeout, `the change to ${scene} did not end: ${JSON.stringify(s)}`);
    await page.waitForTimeout(20);
  }
}

async function keep(page, name) {
  writeFileSync(join(artefacts, name), await page.screenshot());
}

test('each change of the opening and the call-out runs to its end and shows the new scene', async () => {
  const { page, context, errors } = await openScenes({ width: 390, height: 844 });
  let s = await scenes(page);
  assert.equal(s.started, true);
  assert.equal(s.scene, 'title');
  await keep(page, 'scenes-title-390x844.png');

  // Title to gunslinger: the town zooms past, then the gunslingers fade up.
  await op(page, 'startRun', [4242]);
  let change = await changeEndsIn(page, 'gunslinger');
  assert.ok(change.seen.has('out') || change.seen.has('hold') || change.seen.has('in'), 'the change was played');
  assert.equal(change.facts.covered, false);
  assert.equal(change.facts.from, 'title');

  // Gunslinger to church: a slow fade through black.
  await op(page, 'rideAs', ['cowboy']);
  await page.waitForTimeout(300);
  await keep(page, 'scenes-fade-to-church-390x844.png');
  change = await changeEndsIn(page, 'church');
  assert.equal(change.facts.from, 'gunslinger');

  // Church to the map, then called out: an iris shuts on the duel and opens on the fight.
  await op(page, 'leaveChurch', [false]);
  await changeEndsIn(page, 'map');
  await op(page, 'tapOutlaw', ['outlaw:0']);
  await op(page, 'tapOutlaw', ['outlaw:0']);
  await page.waitForTimeout(250);
  await keep(page, 'scenes-iris-to-fight-390x844.png');
  // The fight opens through a hole the bison's shape: caught as it opens when the page draws often enough.
  for (const start = Date.now(); Date.now() - start < 20000;) {
    const s = await scenes(page);
    if (s.phase === 'in') { await keep(page, 'scenes-bison-iris-390x844.png'); break; }
    if (s.scene === 'fight' && s.phase === 'none') break;
    await page.waitForTimeout(10);
  }
  change = await changeEndsIn(page, 'fight');
  assert.equal(change.facts.from, 'map');
  // A fight waiting for its first spin is a quiet scene: once still, the renderer stops drawing.
  await page.waitForFunction(() => JSON.parse(window.scorvaneBoot.module.call('renderer-stats', '')).state === 'stopped',
    null, { timeout: 20000, polling: 50 });
  assert.ok(change.facts.ended >= 4, `every change ended (${change.facts.ended})`);
  assert.equal(change.facts.interrupted, 0);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a change asked for during a change goes on to the newest scene', async () => {
  const { page, context, errors } = await openScenes({ width: 1280, height: 720 });
  await keep(page, 'scenes-title-1280x720.png');
  await op(page, 'startRun', [99]);
  await page.waitForFunction(() => JSON.parse(window.scorvaneBoot.module.call('scenes', '')).phase === 'out');
  // Still going out of the title: the gunslinger is passed by and the change heads for the church.
  await op(page, 'rideAs', ['cowboy']);
  const change = await changeEndsIn(page, 'church');
  assert.equal(change.facts.from, 'title', 'the running change was retargeted, not started over');
  assert.equal(change.facts.interrupted, 0);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a lost context during a change ends it on the store scene', async () => {
  const { page, context } = await openScenes({ width: 390, height: 844 });
  await op(page, 'startRun', [7]);
  await page.waitForFunction(() => JSON.parse(window.scorvaneBoot.module.call('scenes', '')).phase !== 'none');
  await page.evaluate(() => {
    window.sjLose = document.getElementById('game').getContext('webgl2').getExtension('WEBGL_lose_context');
    window.sjLose.loseContext();
  });
  await page.waitForTimeout(200);
  await page.evaluate(() => window.sjLose.restoreContext());
  const change = await changeEndsIn(page, 'gunslinger');
  assert.equal(change.facts.covered, false);
  assert.ok(change.facts.interrupted >= 1 || change.facts.ended >= 1);
  await context.close();
});

// The title as the page first shows it: waits until the title scene has drawn a few of its own frames.
async function titleShown(page) {
  await page.waitForFunction(() => {
    const s = JSON.parse(window.scorvaneBoot.module.call('scenes', ''));
    return s.title && s.title.animated > 10;
  }, null, { timeout: 10000 });
  await page.waitForTimeout(300);
}

for (const size of [{ width: 390, height: 844 }, { width: 1280, height: 720 }]) {
  test(`the title panorama with its wordmark at ${size.width} x ${size.height}`, async () => {
    const { page, context, errors } = await openScenes(size);
    await titleShown(page);
    const s = await scenes(page);
    assert.equal(s.scene, 'title');
    assert.ok(s.title.clock > 0, 'the title clock runs');
    await keep(page, `title-${size.width}x${size.height}.png`);
    assert.deepEqual(errors, []);
    await context.close();
  });
}

test('the title holds still under the wanted wall and draws no frame', async () => {
  const { page, context, errors } = await openScenes({ width: 390, height: 844 });
  await titleShown(page);
  await op(page, 'openWall');
  await page.waitForTimeout(100);
  const held = await scenes(page);
  // The wall's art and the later pages may still come in (each wakes the drawing for a moment); once
  // they are in, the scheduler stops and a whole second passes without a frame.
  const stats = () => call(page, 'renderer-stats', '');
  let before, after;
  const start = Date.now();
  for (;;) {
    before = await scenes(page);
    await page.waitForTimeout(1000);
    after = await scenes(page);
    const st = await stats();
    if (after.frames === before.frames && st.state === 'stopped' && !st.loading) break;
    assert.ok(Date.now() - start < 15000, `the held title kept drawing: ${JSON.stringify(st)}`);
  }
  assert.equal(after.title.clock, held.title.clock, 'the title clock stood still under the wall');
  assert.equal(after.title.animated, held.title.animated, 'the title moved nothing under the wall');
  assert.deepEqual(errors, []);
  await context.close();
});

// The share of a strip of the picture that is near black: the street's wings not yet painted.
function darkShare(png, x0, x1) {
  let dark = 0, all = 0;
  for (let y = Math.floor(png.height * 0.1); y < png.height * 0.9; y += 4) {
    for (let x = x0; x < x1; x += 4) {
      const c = png.rgb(x, y);
      if ((c >> 16) + ((c >> 8) & 0xff) + (c & 0xff) < 60) dark++;
      all++;
    }
  }
  return dark / all;
}

// The fight street at the first stop of the Strip and at the Devil's: night falls as the run goes up.
// In a wide window the wings are painted as soon as the fight shows.
for (const { stop, size } of [
  { stop: 1, size: { width: 390, height: 844 } },
  { stop: 1, size: { width: 1280, height: 720 } },
  { stop: 8, size: { width: 1280, height: 720 } },
]) {
  test(`the fight street at stop ${stop} of the Strip at ${size.width} x ${size.height}`, async () => {
    const { page, context, errors } = await openScenes(size);
    await titleShown(page);
    await op(page, 'startRun', [4242]);
    await changeEndsIn(page, 'gunslinger');
    await op(page, 'rideAs', ['cowboy']);
    await changeEndsIn(page, 'church');
    await op(page, 'leaveChurch', [false]);
    await changeEndsIn(page, 'map');
    const at = await call(page, 'scenes-fight-at', { index: stop - 1 });
    assert.equal(at.beaten, stop - 1);
    const change = await changeEndsIn(page, 'fight');
    assert.ok(Math.abs(change.facts.backdrop.night - (stop === 1 ? 0 : 0.8)) < 1e-6, `night ${change.facts.backdrop.night}`);
    const shot = await page.screenshot();
    if (size.width > 390) {
      const png = decodePng(shot);
      const wing = Math.floor(png.width * 0.15);
      for (const [x0, x1] of [[0, wing], [png.width - wing, png.width]]) {
        const share = darkShare(png, x0, x1);
        assert.ok(share < 0.2, `${(share * 100).toFixed(0)}% of a wing is dark as the fight shows`);
      }
    }
    await page.waitForTimeout(300);
    await keep(page, `fight-backdrop-stop-${stop}-${size.width}x${size.height}.png`);
    // A big moment lights the street and fades.
    const lit = await call(page, 'scenes-pulse', { strength: 1 });
    assert.equal(lit.flash, 1);
    await page.waitForFunction(() => JSON.parse(window.scorvaneBoot.module.call('scenes', '')).backdrop.flash === 0, null, { timeout: 10000 });
    assert.deepEqual(errors, []);
    await context.close();
  });
}
