// Places ridden into one after another on a laid run, as the places tests do at each window size: each
// place's prize boxes tapped open and taken, the place pictured and checked for spilt texts, then left.
// The crossroads is also reopened mid-visit: it says what it merged from the stored run alone.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { artefacts, booted, call, op, stored, until } from './game.mjs';
import { laidRun } from './runs.mjs';
import { placeBoxes, takeBox, tapOpen } from './boxes.mjs';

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

export async function rideThrough(session, size, places) {
  const tag = `${size.width}x${size.height}`;
  mkdirSync(artefacts, { recursive: true });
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
}
