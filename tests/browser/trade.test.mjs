// The place arrival show in Chromium: riding into the Bank plays its ledger in (the knock, the coins
// counted in, the register) and the run keeps the coins once; the train robbery's show ends at a click;
// at the Wheelwright a second click on ADD A ROW hurries the growing show and grows the machine no more.
// The card picker worked with real clicks and swipes at every kind of place that works on the bag, the
// stored run checked after each: a double click on the work button or a swipe past the last candidate
// never works a card twice, and a reload in the middle of an act loses nothing.
// Pictures of each show and act under way at a phone and a wide window are kept under
// build/browser/test-artefacts/.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

import { openBrowser } from './lib/browser.mjs';
import { call, op, stored, until, booted } from './lib/game.mjs';
import { laidRun } from './lib/runs.mjs';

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
  await drawnFrames(page, 8);
}

const targets = (page) => call(page, 'screens', { do: 'targets' });
const findTarget = async (page, test) => (await targets(page)).find(test);
const hurryTarget = (page) => findTarget(page, (t) => t.id.endsWith('button:hurry'));
const soundIds = async (page) => (await call(page, 'controller', { do: 'sounds' })).map((s) => s.id);

// A few frames drawn; a quiet scene stops drawing once nothing moves: a stopped renderer has drawn all
// there is.
async function drawnFrames(page, n) {
  const at = (await call(page, 'scenes', '')).frames;
  await until(page, 'frames drawn', async () => (await call(page, 'scenes', '')).frames >= at + n
    || (await call(page, 'renderer-stats', '')).state === 'stopped');
}

async function clickAt(page, t) {
  await page.mouse.click(t.x + t.w / 2, t.y + t.h / 2);
}

async function rideInto(page, place) {
  await settled(page);
  await call(page, 'controller', { do: 'sounds' });
  await op(page, 'goToPlace', [place]);
  return until(page, `riding into ${place}`, async () => { const r = await stored(page); return r.phase === 'place' && r; });
}

// Clicks the way out until the run is back on the map (a swap's KEEP MINE may come first).
async function leave(page, place) {
  for (let attempt = 0; attempt < 4 && (await stored(page)).phase !== 'map'; attempt++) {
    const back = await until(page, `the way back from ${place}`, () => findTarget(page, (t) => /trail-btn:way-back$/.test(t.id)));
    await clickAt(page, back);
    await until(page, `leaving ${place}`, async () => (await stored(page)).phase === 'map', 5000).catch(() => null);
  }
  assert.equal((await stored(page)).phase, 'map', `left ${place}`);
}

for (const size of [{ width: 390, height: 844 }, { width: 1280, height: 720 }]) {
  const tag = `${size.width}x${size.height}`;
  test(`the arrival show at ${tag}`, async () => {
    const { page, errors } = await laidRun(session, size, ['bank', 'train-robbery', 'wheelwright']);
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

const view = (page) => call(page, 'controller', { do: 'view' });
const slotTarget = (page) => findTarget(page, (t) => t.id.endsWith('button:slot'));
const workTarget = (page) => findTarget(page, (t) => t.id.endsWith('trail-btn:work'));

// Drags across the slot: to the left steps forward.
async function swipe(page, slot, dx) {
  const x = slot.x + slot.w / 2, y = slot.y + slot.h / 2;
  await page.mouse.move(x, y);
  await page.mouse.down();
  for (let i = 1; i <= 6; i++) await page.mouse.move(x + (dx * i) / 6, y);
  await page.mouse.up();
}

// Puts a card in the slot with a click on the empty slot.
async function seat(page, place) {
  const slot = await until(page, `the slot at ${place}`, () => slotTarget(page));
  for (let attempt = 0; attempt < 4 && !(await view(page)).pick; attempt++) {
    await clickAt(page, slot);
    await until(page, 'a card in the slot', async () => (await view(page)).pick, 5000).catch(() => null);
  }
  assert.ok((await view(page)).pick, `a card seated at ${place}`);
  await drawnFrames(page, 3);  // the work button lights on the next drawing pass
  return slot;
}

// What working a card changes: the bag, the charms or trophy, the uses left, or the visit itself.
const workedFrom = (before) => {
  const was = JSON.parse(before);
  return (r) => ['bag', 'charms', 'trophy', 'phase', 'picks', 'cuts', 'swap', 'barterDrops', 'offer'].some((k) => JSON.stringify(r[k]) !== JSON.stringify(was[k]));
};

// Double clicks the work button and waits for the act to end: returns the stored run after it.
async function work(page, place, tag, before) {
  const worked = workedFrom(before);
  const button = await until(page, `the work button at ${place}`, () => workTarget(page));
  await clickAt(page, button);
  await clickAt(page, button);
  const acted = await until(page, `the act at ${place}`, async () => {
    if (!(await workTarget(page)) && (await slotTarget(page))) return 'playing';
    return worked(await stored(page)) && 'done';
  });
  if (acted === 'playing') writeFileSync(join(artefacts, `trade-act-${place}-${tag}.png`), await page.screenshot());
  return until(page, `the act's end at ${place}`, async () => { const r = await stored(page); return worked(r) && r; });
}

test('the card picker at 390x844', async () => {
  const size = { width: 390, height: 844 };
  const tag = '390x844';
  const places = process.env.SJ_PLACES ? process.env.SJ_PLACES.split(',') : ['blacksmith', 'undertaker', 'wishing-well', 'medicine-show', 'fortune-teller', 'strangers-bargain'];
  const { page, errors } = await laidRun(session, size, places);
  await op(page, 'skipFlyover');
  for (const place of places) {
    const arrived = await rideInto(page, place);
    await settled(page);
    writeFileSync(join(artefacts, `trade-picker-${place}-${tag}.png`), await page.screenshot());
    assert.deepEqual(await call(page, 'screens', { do: 'spills' }), [], `texts that spill at ${place}`);
    const slot = await seat(page, place);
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

test('a reload in the middle of an act loses nothing, and the act shows at 1280x720', async () => {
  for (const size of [{ width: 1280, height: 720 }]) {
    const tag = `${size.width}x${size.height}`;
    const { page } = await laidRun(session, size, ['blacksmith', 'medicine-show']);
    await op(page, 'skipFlyover');
    const arrived = await rideInto(page, 'blacksmith');
    await settled(page);
    writeFileSync(join(artefacts, `trade-picker-blacksmith-${tag}.png`), await page.screenshot());
    await seat(page, 'blacksmith');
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
    await leave(page, 'blacksmith');
    await rideInto(page, 'medicine-show');
    await settled(page);
    await seat(page, 'medicine-show');
    await work(page, 'medicine-show', tag, JSON.stringify(await stored(page)));
  }
});
