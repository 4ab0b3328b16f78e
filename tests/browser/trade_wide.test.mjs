// The card picker at a wide window in Chromium: a reload in the middle of the anvil loses nothing and
// forges once after; the dialog, the Fortune Teller's face-down cards and the Stranger's Bargain's
// catalogue with its OWNED charms, pictured at 1280x720 under build/browser/test-artefacts/.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { op, stored, until, booted } from './lib/game.mjs';
import { laidRun } from './lib/runs.mjs';
import { artefacts, chromiumForThisFile, settled, clickAt, rideInto, leave, seat, ownedAtTheBargain, work, workTarget, slotTarget } from './lib/picker.mjs';

const session = chromiumForThisFile();

test('a reload in the middle of an act loses nothing, and the picker at 1280x720', async () => {
  for (const size of [{ width: 1280, height: 720 }]) {
    const tag = `${size.width}x${size.height}`;
    const { page, errors } = await laidRun(session.current, size, ['blacksmith', 'fortune-teller', 'strangers-bargain']);
    await op(page, 'skipFlyover');
    const arrived = await rideInto(page, 'blacksmith');
    await settled(page);
    writeFileSync(join(artefacts, `trade-picker-blacksmith-${tag}.png`), await page.screenshot());
    await seat(page, 'blacksmith', tag);
    const button = await until(page, 'the work button', () => workTarget(page));
    await clickAt(page, button);
    await until(page, 'the anvil under way', async () => !(await workTarget(page)) && (await slotTarget(page)));
    writeFileSync(join(artefacts, `trade-act-blacksmith-${tag}.png`), await page.screenshot());
    await page.reload();
    await booted(page);
    await op(page, 'continueRun');
    const back = await until(page, 'the blacksmith reopened', async () => { const r = await stored(page); return r.phase === 'place' && r; });
    assert.deepEqual(back.bag, arrived.bag, 'nothing forged by an act cut short');
    await settled(page);
    await seat(page, 'blacksmith');
    const after = await work(page, 'blacksmith', `${tag}-after-reload`, JSON.stringify(back));
    assert.equal(after.bag.length, arrived.bag.length - 1, 'forged once after the reload');
    if ((await stored(page)).phase === 'place') await leave(page, 'blacksmith');

    // The Fortune Teller's face-down cards and the Bargain's catalogue at a wide window.
    const reading = await rideInto(page, 'fortune-teller');
    await settled(page);
    await seat(page, 'fortune-teller');
    const read = await work(page, 'fortune-teller', tag, JSON.stringify(await stored(page)));
    const made = read.bag[read.bag.length - 1];
    assert.equal(read.bag.length, reading.bag.length);
    assert.equal(`${made.kind}:${made.tier || 0}`, work.revealed, 'the card clicked showed what the reading made');
    if ((await stored(page)).phase === 'place') await leave(page, 'fortune-teller');
    await rideInto(page, 'strangers-bargain');
    await settled(page);
    writeFileSync(join(artefacts, `trade-picker-strangers-bargain-${tag}.png`), await page.screenshot());
    await ownedAtTheBargain(page, tag);
    assert.deepEqual(errors, []);
  }
});
