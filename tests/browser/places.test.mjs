// Every kind of place on its screen at a phone, and one of each look at a wide window: a stored run is laid with a fork
// per place after the first outlaw and reopened, then each place is ridden into, its prize boxes tapped
// open and taken, pictured under build/browser/test-artefacts/ and left. Also checks that the crossroads still says what it merged once
// the page is reloaded while it shows.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

import { openBrowser, openGame, waitForBoot } from './lib/browser.mjs';
import { placeBoxes, takeBox, tapOpen } from './lib/boxes.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const artefacts = join(here, '../../build/browser/test-artefacts');

let session;
before(async () => { session = await openBrowser(); mkdirSync(artefacts, { recursive: true }); });
after(async () => { await session?.stop(); });

async function call(page, name, command) {
  const text = await page.evaluate(([n, c]) => window.scorvaneBoot.module.call(n, JSON.stringify(c)), [name, command]);
  return JSON.parse(text);
}
async function op(page, name, args = []) {
  const answer = await call(page, 'controller', { do: 'invoke', op: name, args });
  assert.equal(answer.error, undefined, `${name}: ${answer.error}`);
}
const stored = async (page) => (await call(page, 'state', { do: 'get' })).run;

async function until(page, what, check, timeout = 30000) {
  const start = Date.now();
  for (;;) {
    const value = await check();
    if (value) return value;
    assert.ok(Date.now() - start < timeout, `timed out waiting for ${what}`);
    await page.waitForTimeout(40);
  }
}

// The scene of the stored run is fully shown and its art loaded.
async function settled(page) {
  await until(page, 'the scene change to end', async () => {
    const s = await call(page, 'scenes', '');
    const run = await stored(page);
    const want = { map: 'map', place: 'place' }[run.phase] || 'fight';
    return s.phase === 'none' && s.scene === want && !(await call(page, 'renderer-stats', '')).loading;
  }, 60000);
  // A quiet scene stops drawing once nothing moves: a stopped renderer has drawn all there is.
  const at = (await call(page, 'scenes', '')).frames;
  await until(page, 'a few frames', async () => (await call(page, 'scenes', '')).frames >= at + 8
    || (await call(page, 'renderer-stats', '')).state === 'stopped');
}

async function booted(page) {
  assert.equal((await waitForBoot(page)).error, null);
  await page.waitForFunction(() => window.scorvaneBoot.module && !document.getElementById('boot-cover'), null, { timeout: 30000 });
}

// One place of each kind (and the two risky ones whose price shows in the ledger).
const PLACES = ['trading-post', 'general-store', 'fortune-teller', 'undertaker', 'wheelwright', 'blacksmith', 'bank',
  'wishing-well', 'unmarked-door', 'cursed-mine', 'bounty-board', 'train-robbery', 'dynamite-shack', 'crossroads',
  'medicine-show', 'strangers-bargain'];

// A run past the church with its gifts, stored with one fork per place after Sloth (in this order), and
// reopened.
async function laidRun(size, places) {
  const game = await openGame(session, size);
  const { page } = game;
  await booted(page);
  await call(page, 'state', { do: 'meta', meta: { tutored: true } });
  await op(page, 'startRun', [4242]);
  await op(page, 'rideAs', ['cowboy']);
  await op(page, 'leaveChurch', [true]);
  for (let step = 0; step < 12; step++) {
    const run = await stored(page);
    if (run.phase === 'booster') await op(page, 'unpackSaddlebag');
    else if (run.phase === 'draft') await op(page, 'pickDraftCharm', [run.offer[0]]);
    else if (run.phase === 'vault') await op(page, 'pickVaultTrophy', [run.offer[0]]);
    else if (run.phase === 'potion') await op(page, 'closePotion');
    else break;
  }
  assert.equal((await stored(page)).phase, 'map');
  await page.evaluate((places) => {
    const saved = JSON.parse(localStorage.getItem('emberlane.run'));
    const run = saved.run;
    const rest = run.trail.slice(run.forks[0]);
    run.trail = [...places.map((p) => [p, p === 'bank' ? 'undertaker' : 'bank']), ...rest];
    run.forks = [places.length, ...run.forks.slice(1)];
    run.beaten = 1;
    run.route = [];
    // The game banks its run as the page hides and unloads: the laid one is written after it.
    const put = () => localStorage.setItem('emberlane.run', JSON.stringify(saved));
    for (const event of ['visibilitychange', 'pagehide', 'beforeunload']) window.addEventListener(event, put);
    document.addEventListener('visibilitychange', put);
  }, places);
  await page.reload();
  await booted(page);
  await op(page, 'continueRun');
  const run = await until(page, 'the reopened run on its map', async () => { const r = await stored(page); return r.phase === 'map' && r; });
  assert.deepEqual([run.beaten, run.trail[0][0], run.forks[0]], [1, places[0], places.length], 'the laid run as stored');
  return game;
}

// A wide window draws slowly in software: there, one place per look (cards, tiles, growing, a grown
// machine, and the crossroads reopened).
const WIDE = ['general-store', 'blacksmith', 'wheelwright', 'dynamite-shack', 'crossroads'];

for (const [size, places] of [[{ width: 390, height: 844 }, PLACES], [{ width: 1280, height: 720 }, WIDE]]) {
  const tag = `${size.width}x${size.height}`;
  test(`places on their screens at ${tag}`, async () => {
    const { page, errors } = await laidRun(size, places);
    await op(page, 'skipFlyover');
    for (const place of places) {
      await settled(page);
      await op(page, 'goToPlace', [place]);
      let run = await until(page, `riding into ${place}`, async () => { const r = await stored(page); return r.phase === 'place' && r; });
      // The place's prize boxes first, each tapped open, pictured with its prizes and taken.
      for (const use of placeBoxes(run)) {
        const o = await tapOpen(page, use);
        writeFileSync(join(artefacts, `places-${place}-${use}-${tag}.png`), await page.screenshot());
        await takeBox(page, o);
        run = await stored(page);
      }
      await settled(page);
      writeFileSync(join(artefacts, `places-${place}-${tag}.png`), await page.screenshot());
      assert.deepEqual(await call(page, 'screens', { do: 'spills' }), [], `texts that spill at ${place}`);
      if (place === 'crossroads') {
        // Reopened in the middle of the visit, it says what riding in did, from the stored run alone.
        await page.reload();
        await booted(page);
        await op(page, 'continueRun');
        await until(page, 'the crossroads reopened', async () => (await stored(page)).phase === 'place');
        // The curses shown on arrival are shown once more: the page does not keep what it showed.
        for (const use of placeBoxes(await stored(page))) await takeBox(page, await tapOpen(page, use));
        await settled(page);
        writeFileSync(join(artefacts, `places-crossroads-reloaded-${tag}.png`), await page.screenshot());
        assert.deepEqual((await stored(page)).bag, run.bag);
      }
      if ((await stored(page)).phase === 'place') await op(page, 'leavePlaceView');
      await until(page, `leaving ${place}`, async () => (await stored(page)).phase === 'map');
    }
    assert.deepEqual(errors, []);
  });
}
