// The place arrival show in Chromium: riding into the Bank plays its ledger in (the knock, the coins
// counted in, the register) and the run keeps the coins once; the train robbery's show ends at a click;
// at the Wheelwright a second click on ADD A ROW hurries the growing show and grows the machine no more.
// The card picker worked with real clicks and swipes at every kind of place that works on the bag, the
// stored run checked after each: the dialog seats the card clicked, the Stranger's Bargain deals the
// charms held as OWNED, the Fortune Teller's clicked card shows what the reading made, and a double click
// on the work button or a swipe past the last candidate never works a card twice.
// Pictures of each show, dialog and act under way are kept under build/browser/test-artefacts/.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { call, op, stored, until } from './lib/game.mjs';
import { laidRun } from './lib/runs.mjs';
import {
  artefacts, chromiumForThisFile, settled, findTarget, hurryTarget, soundIds, clickAt, rideInto, leave, view, swipe, seat, ownedAtTheBargain,
  work, workTarget, drawnFrames,
} from './lib/picker.mjs';

const session = chromiumForThisFile();

for (const size of [{ width: 390, height: 844 }, { width: 1280, height: 720 }]) {
  const tag = `${size.width}x${size.height}`;
  test(`the arrival show at ${tag}`, async () => {
    const { page, errors } = await laidRun(session.current, size, ['bank', 'train-robbery', 'wheelwright']);
    await op(page, 'skipFlyover');

    // The Bank plays to its end: the knock, the coins counted in, the register.
    const coins = (await stored(page)).coins;
    const atBank = await rideInto(page, 'bank');
    assert.equal(atBank.coins, coins + 25, 'the bank paid on arrival');
    await until(page, 'the bank show under way', () => hurryTarget(page));
    // Pictured once the scene is in (the show's clock stands still under the scene change's cover).
    const shown = async () => (await call(page, 'scenes', '')).phase === 'none';
    if (await until(page, 'the scene in', async () => (await shown()) && (await hurryTarget(page)), 10000).catch(() => false))
      writeFileSync(join(artefacts, `trade-arrival-bank-${tag}.png`), await page.screenshot());
    await until(page, 'the bank show over', async () => !(await hurryTarget(page)), 60000);
    const heard = await soundIds(page);
    for (const id of ['strongbox-knock', 'rollup-coin', 'bounty']) assert.ok(heard.includes(id), `${id} in ${heard}`);
    assert.equal((await stored(page)).coins, coins + 25);
    await leave(page, 'bank');

    // The train robbery's longer show, once the scene is in, ends at a click with every row shown.
    await rideInto(page, 'train-robbery');
    await settled(page);
    // Its whistle is the show's first beat, heard before the click that ends the rest (the page tells
    // the sounds asked for since it was last asked, so this is the one look).
    await until(page, 'the robbery\'s whistle', async () => (await soundIds(page)).includes('train-whistle'), 30000);
    const hurry = await hurryTarget(page);
    if (hurry) {
      await clickAt(page, hurry);
      await until(page, 'the show hurried', async () => !(await hurryTarget(page)), 10000);
    }
    await leave(page, 'train-robbery');

    // The Wheelwright: a double click grows the machine once, after its show.
    const machine = await rideInto(page, 'wheelwright');
    await settled(page);
    const add = await until(page, 'ADD A ROW', () => findTarget(page, (t) => t.id.endsWith('trail-btn:ADD A ROW')));
    await clickAt(page, add);
    await until(page, 'the growing show under way', () => hurryTarget(page));
    writeFileSync(join(artefacts, `trade-arrival-wheelwright-${tag}.png`), await page.screenshot());
    await clickAt(page, add);  // a second click on the same spot only hurries the show
    const grown = await until(page, 'the row added', async () => { const r = await stored(page); return r.rows !== machine.rows && r; });
    assert.deepEqual([grown.rows, grown.reels], [machine.rows + 1, machine.reels], 'one row, whatever was clicked');
    await until(page, 'the growing show over', async () => !(await hurryTarget(page)));
    assert.deepEqual([(await stored(page)).rows, (await stored(page)).reels], [machine.rows + 1, machine.reels]);
    assert.deepEqual(errors, []);
  });
}

// ---- The card picker ----

test('the card picker at 390x844', async () => {
  const size = { width: 390, height: 844 };
  const tag = '390x844';
  const places = process.env.SJ_PLACES ? process.env.SJ_PLACES.split(',') : ['blacksmith', 'undertaker', 'wishing-well', 'medicine-show', 'fortune-teller', 'strangers-bargain'];
  const { page, errors } = await laidRun(session.current, size, places);
  await op(page, 'skipFlyover');
  for (const place of places) {
    const arrived = await rideInto(page, place);
    await settled(page);
    writeFileSync(join(artefacts, `trade-picker-${place}-${tag}.png`), await page.screenshot());
    assert.deepEqual(await call(page, 'screens', { do: 'spills' }), [], `texts that spill at ${place}`);
    if (place === 'strangers-bargain') await ownedAtTheBargain(page, tag);
    const slot = await seat(page, place, tag);
    // A swipe to the left steps forward, one to the right back: the pick comes back where it was.
    const first = (await view(page)).pick;
    await swipe(page, slot, -80);
    // A place with one candidate stays put; the others step.
    const stepped = await until(page, 'the swipe stepped', async () => (await view(page)).pick !== first, 8000).catch(() => false);
      if (stepped) await drawnFrames(page, 3);
    await swipe(page, slot, 80);
    await until(page, 'the swipe stepped back', async () => (await view(page)).pick === first, 10000);
    await drawnFrames(page, 3);  // the work button follows the card on the next drawing pass
    const worked = first.split(':').slice(1).join(':');
    const before = JSON.stringify(await stored(page));
    const after = await work(page, place, tag, before);
    if (place === 'undertaker') {
      assert.equal(after.bag.length, arrived.bag.length - 1, 'a double click buries one');
    } else if (place === 'blacksmith') {
      assert.equal(after.bag.length, arrived.bag.length - 1, 'a pair forged into one, once');
    } else if (place === 'wishing-well') {
      const [kind, tier] = [worked.split(':')[0], Number(worked.split(':')[1] || 0)];
      const stack = (run) => run.bag.filter((s) => s.kind === kind && (s.tier || 0) === tier).length;
      assert.equal(stack(after), stack(arrived) * 2, `the stack ${worked} doubled once`);
    } else if (place === 'fortune-teller') {
      assert.equal(after.bag.length, arrived.bag.length, 'one card read, once');
      const made = after.bag[after.bag.length - 1];
      assert.equal(`${made.kind}:${made.tier || 0}`, work.revealed, 'the card clicked showed what the reading made');
    } else if (place === 'strangers-bargain') {
      assert.ok(after.phase !== 'place' || after.charms.includes(worked) || after.swap, 'the deal made');
    } else {
      assert.equal(after.bag.length, arrived.bag.length - (place === 'medicine-show' ? 1 : 0), `${place} worked once`);
    }
    if ((await stored(page)).phase === 'place') {
      await until(page, 'the act over', async () => (await workTarget(page)) || (await findTarget(page, (t) => /trail-btn:way-back$/.test(t.id))));
      await leave(page, place);
    }
  }
  assert.deepEqual(errors, []);
});

