// Every kind of place on its screen at a phone, and one of each look at a wide window: a stored run is laid with a fork
// per place after the first outlaw and reopened, then each place is ridden into, its prize boxes tapped
// open and taken, pictured under build/browser/test-artefacts/ and left. Also checks that the crossroads still says what it merged once
// the page is reloaded while it shows.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

import { openBrowser } from './lib/browser.mjs';
import { call, op, stored, until, booted } from './lib/game.mjs';
import { laidRun } from './lib/runs.mjs';
import { placeBoxes, takeBox, tapOpen } from './lib/boxes.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const artefacts = join(here, '../../build/browser/test-artefacts');

let session;
before(async () => { session = await openBrowser(); mkdirSync(artefacts, { recursive: true }); });
after(async () => { await session?.stop(); });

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

// One place of each kind (and the two risky ones whose price shows in the ledger).
const PLACES = ['trading-post', 'general-store', 'fortune-teller', 'undertaker', 'wheelwright', 'blacksmith', 'bank',
  'wishing-well', 'unmarked-door', 'cursed-mine', 'bounty-board', 'train-robbery', 'dynamite-shack', 'crossroads',
  'medicine-show', 'strangers-bargain'];


// A wide window draws slowly in software: there, one place per look (cards, tiles, growing, a grown
// machine, and the crossroads reopened).
const WIDE = ['general-store', 'blacksmith', 'wheelwright', 'dynamite-shack', 'crossroads'];

for (const [size, places] of [[{ width: 390, height: 844 }, PLACES], [{ width: 1280, height: 720 }, WIDE]]) {
  const tag = `${size.width}x${size.height}`;
  test(`places on their screens at ${tag}`, async () => {
    const { page, errors } = await laidRun(session, size, places);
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
