// What the card picker's and the arrival show's browser tests share: riding into a place, waiting for
// its scene, clicking the shown screens' targets, and working a card in the picker (the dialog, the
// work button, the Fortune Teller's face-down cards, the last use's dwell).
import { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

import { openBrowser } from './browser.mjs';
import { call, op, stored, until } from './game.mjs';

// Where the pictures go.
export const artefacts = join(dirname(fileURLToPath(import.meta.url)), '../../../build/browser/test-artefacts');
const artefact = (name) => join(artefacts, name);

// One Chromium for the test file: `session.current` once the file's tests start.
export function chromiumForThisFile() {
  const session = { current: null };
  before(async () => { session.current = await openBrowser(); mkdirSync(artefacts, { recursive: true }); });
  after(async () => { await session.current?.stop(); });
  return session;
}

// The scene of the stored run is fully shown and its art loaded.
export async function settled(page) {
  await until(page, 'the scene change to end', async () => {
    const s = await call(page, 'scenes', '');
    const run = await stored(page);
    const want = { map: 'map', place: 'place' }[run.phase] || 'fight';
    return s.phase === 'none' && s.scene === want && !(await call(page, 'renderer-stats', '')).loading;
  }, 60000);
  await drawnFrames(page, 8);
}

export const targets = (page) => call(page, 'screens', { do: 'targets' });
export const findTarget = async (page, test) => (await targets(page)).find(test);
export const hurryTarget = (page) => findTarget(page, (t) => t.id.endsWith('button:hurry'));
export const soundIds = async (page) => (await call(page, 'controller', { do: 'sounds' })).map((s) => s.id);

// A few frames drawn; a quiet scene stops drawing once nothing moves: a stopped renderer has drawn all
// there is.
export async function drawnFrames(page, n) {
  const at = (await call(page, 'scenes', '')).frames;
  await until(page, 'frames drawn', async () => (await call(page, 'scenes', '')).frames >= at + n
    || (await call(page, 'renderer-stats', '')).state === 'stopped');
}

export async function clickAt(page, t) {
  await page.mouse.click(t.x + t.w / 2, t.y + t.h / 2);
}

export async function rideInto(page, place) {
  await settled(page);
  await call(page, 'controller', { do: 'sounds' });
  await op(page, 'goToPlace', [place]);
  return until(page, `riding into ${place}`, async () => { const r = await stored(page); return r.phase === 'place' && r; });
}

// Clicks the way out until the run is back on the map (a swap's KEEP MINE may come first).
export async function leave(page, place) {
  for (let attempt = 0; attempt < 4 && (await stored(page)).phase !== 'map'; attempt++) {
    const back = await until(page, `the way back from ${place}`, () => findTarget(page, (t) => /trail-btn:way-back$/.test(t.id)));
    await clickAt(page, back);
    await until(page, `leaving ${place}`, async () => (await stored(page)).phase === 'map', 5000).catch(() => null);
  }
  assert.equal((await stored(page)).phase, 'map', `left ${place}`);
}

// ---- The card picker ----

export const view = (page) => call(page, 'controller', { do: 'view' });
export const slotTarget = (page) => findTarget(page, (t) => t.id.endsWith('button:slot'));
export const workTarget = (page) => findTarget(page, (t) => t.id.endsWith('trail-btn:work'));

// Drags across the slot: to the left steps forward.
export async function swipe(page, slot, dx) {
  const x = slot.x + slot.w / 2, y = slot.y + slot.h / 2;
  await page.mouse.move(x, y);
  await page.mouse.down();
  for (let i = 1; i <= 6; i++) await page.mouse.move(x + (dx * i) / 6, y);
  await page.mouse.up();
}

export const pickTargets = async (page) => (await targets(page)).filter((t) => /:pick:(symbol|charm):[^:]+(:\d+)?$/.test(t.id));
export const pickName = (t) => t.id.replace(/^.*:pick:/, '');
export const dialogUp = async (page) => (await view(page)).tradeDialog !== null;

// Opens the dialog with a click on the slot.
export async function openDialog(page, place) {
  const slot = await until(page, `the slot at ${place}`, () => slotTarget(page));
  for (let attempt = 0; attempt < 4 && !(await dialogUp(page)); attempt++) {
    await clickAt(page, slot);
    await until(page, 'the dialog open', () => dialogUp(page), 5000).catch(() => null);
  }
  assert.ok(await dialogUp(page), `the dialog opened at ${place}`);
  await until(page, 'the dialog\'s cards dealt', async () => (await pickTargets(page)).length > 0);
  await drawnFrames(page, 10);  // the board's fade and the cards' deal played out, for the pictures
  return slot;
}

// Puts a card in the slot: a click on the slot opens the dialog, a click on a card there seats it.
export async function seat(page, place, tag) {
  const slot = await openDialog(page, place);
  if (tag) writeFileSync(artefact(`trade-dialog-${place}-${tag}.png`), await page.screenshot());
  for (const card of await pickTargets(page)) {
    await clickAt(page, card);
    if (await until(page, 'a card in the slot', async () => (await view(page)).pick === pickName(card), 4000).catch(() => false)) break;
  }
  const v = await view(page);
  assert.ok(v.pick, `a card seated at ${place}`);
  assert.equal(v.tradeDialog, null, 'a card taken shuts the dialog');
  await drawnFrames(page, 3);  // the work button lights on the next drawing pass
  return slot;
}

// The Stranger's Bargain deals the whole charm table: a charm held is there, OWNED, and a click on it
// seats nothing.
export async function ownedAtTheBargain(page, tag) {
  await openDialog(page, 'strangers-bargain');
  const held = (await stored(page)).charms;
  assert.ok(held.length > 0, 'the run holds a charm');
  const ownedTarget = async () => (await pickTargets(page)).find((t) => held.includes(pickName(t).replace(/^charm:/, '')));
  for (let turn = 0; turn < 6 && !(await ownedTarget()); turn++) {
    const page0 = (await view(page)).tradeDialog;
    const next = await until(page, 'the pager', () => findTarget(page, (t) => t.id.endsWith(':page-next')));
    await clickAt(page, next);
    await until(page, 'the page turned', async () => (await view(page)).tradeDialog !== page0);
    await drawnFrames(page, 3);
  }
  const owned = await ownedTarget();
  assert.ok(owned, `the held charm ${held} is dealt`);
  writeFileSync(artefact(`trade-dialog-owned-${tag}.png`), await page.screenshot());
  const pick = (await view(page)).pick;
  await clickAt(page, owned);
  await drawnFrames(page, 3);
  assert.equal((await view(page)).pick, pick, 'an OWNED charm is not taken');
  assert.ok(await dialogUp(page), 'the dialog stays up');
  const close = await findTarget(page, (t) => t.id.endsWith(':dialog-close'));
  await clickAt(page, close);
  await until(page, 'the dialog shut', async () => !(await dialogUp(page)));
}

// What working a card changes: the bag, the charms or trophy, the uses left, or the visit itself.
export const workedFrom = (before) => {
  const was = JSON.parse(before);
  return (r) => ['bag', 'charms', 'trophy', 'phase', 'picks', 'cuts', 'swap', 'barterDrops', 'offer'].some((k) => JSON.stringify(r[k]) !== JSON.stringify(was[k]));
};

export const fortuneTargets = async (page) => (await targets(page)).filter((t) => /:fortune-\d+$/.test(t.id));

// Double clicks the work button and waits for the act to end: returns the stored run after it. The
// Fortune Teller's face-down cards get a double click on one of them; a last use's dwell is left by its
// RETURN TO MAP once lit.
export async function work(page, place, tag, before) {
  const worked = workedFrom(before);
  const button = await until(page, `the work button at ${place}`, () => workTarget(page));
  await clickAt(page, button);
  await clickAt(page, button);
  let pictured = false, revealed = null;
  return until(page, `the act's end at ${place}`, async () => {
    const r = await stored(page);
    if (worked(r)) return r;
    const v = await view(page);
    if (!pictured && !(await workTarget(page)) && (await slotTarget(page))) {
      writeFileSync(artefact(`trade-act-${place}-${tag}.png`), await page.screenshot());
      pictured = true;
    }
    if (v.fortune && v.fortune.picked === -1) {
      const cards = await fortuneTargets(page);
      if (cards.length) {
        await drawnFrames(page, 3);
        writeFileSync(artefact(`trade-fortune-${tag}.png`), await page.screenshot());
        const card = cards[cards.length - 1];
        await clickAt(page, card);
        await clickAt(page, card);  // a double click: the second lands on a turned card
      }
    } else if (v.fortune && v.fortune.picked >= 0 && !revealed) {
      revealed = v.fortune.cards[v.fortune.picked];
      await drawnFrames(page, 3);
      writeFileSync(artefact(`trade-fortune-revealed-${tag}.png`), await page.screenshot());
      work.revealed = revealed;
    }
    if (v.spent !== null && v.got !== null) {
      const back = await findTarget(page, (t) => /trail-btn:way-back$/.test(t.id));
      if (back) {
        writeFileSync(artefact(`trade-dwell-${place}-${tag}.png`), await page.screenshot());
        await clickAt(page, back);
      }
    }
    return false;
  }, 60000);
}

