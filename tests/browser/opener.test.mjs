// The prize box opener in Chromium, by mouse: the opening's saddlebag, strongbox, safe and the heat's
// potion each tapped open, their cards collected or one chosen and taken, the stored run checked after
// each; taps far faster than the box animates take nothing twice; a reload half-way through the potion
// reopens the same box and loses nothing. Pictures of each stage at 390 × 844 and 1280 × 720 go under
// build/browser/test-artefacts/.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

import { openBrowser, openGame } from './lib/browser.mjs';
import { booted, call, op, stored, viewOf } from './lib/game.mjs';
import { boxOf, button, centre, opener, tapOpen as tapBoxOpen, untilBox } from './lib/boxes.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const artefacts = join(here, '../../build/browser/test-artefacts');

let session;
before(async () => { session = await openBrowser(); mkdirSync(artefacts, { recursive: true }); });
after(async () => { await session?.stop(); });

// A wait that times out keeps a picture and says what the box was doing.
const until = untilBox;

async function keep(page, name) {
  writeFileSync(join(artefacts, name), await page.screenshot());
}

const tapOpen = (page, use, tag) => tapBoxOpen(page, use, { shot: (stage) => keep(page, `opener-${use}-${stage}-${tag}.png`) });

// A player past the practice with the first heat unlocked: the opening ends in the heat's potion.
async function start(size) {
  const game = await openGame(session, size);
  const { page } = game;
  await booted(page);
  await call(page, 'state', { do: 'meta', meta: { runs: 0, wins: 0, furthest: 0, bestHit: 0, tutored: true, heat: 1 } });
  await op(page, 'startRun', [4242]);
  await until(page, 'the gunslinger phase', async () => (await stored(page)).phase === 'gunslinger');
  await op(page, 'stepHeat', [1]);
  await op(page, 'rideAs', ['cowboy']);
  await until(page, 'the church', async () => (await stored(page)).phase === 'church');
  await op(page, 'leaveChurch', [true]);
  return game;
}

test('every box of the opening tapped open and collected by mouse, each prize taken once (390x844)', async () => {
  const tag = '390x844';
  const { page, errors } = await start({ width: 390, height: 844 });

  // ---- The saddlebag: every symbol taken ----
  const booster = await stored(page);
  assert.equal(booster.phase, 'booster');
  let o = await tapOpen(page, 'booster', tag);
  assert.equal(o.box, 'saddlebag');
  assert.equal(o.cards.length, booster.offer.length);
  const collect = await button(page, 'collect');
  assert.equal(collect.words, `TAKE ALL ${booster.offer.length}`);
  await keep(page, `opener-booster-collect-${tag}.png`);
  await page.mouse.click(centre(collect.box).x, centre(collect.box).y);
  const draft = await until(page, 'the draft', async () => { const r = await stored(page); return r.phase === 'draft' && r; });
  assert.equal(draft.bag.length, booster.bag.length + booster.offer.length, 'the saddlebag goes into the bag once');

  // ---- The strongbox: clicks far faster than it animates draft every charm once ----
  o = await boxOf(page, 'draft');
  assert.equal(o.box, 'strongbox');
  // Taps closer than 0.05 s count once, so a burst that a fast page takes in a blink may count as one:
  // bursts of 40 follow each other until the box has opened.
  await until(page, 'the draft collect', async () => {
    const f = await opener(page);
    if (f.phase === 'collect') return f;
    if (f.phase === 'wait') for (let i = 0; i < 40; ++i) await page.mouse.click(o.middle.x, o.middle.y + (i % 2) * 30);
    return null;
  });
  await keep(page, `opener-draft-collect-${tag}.png`);
  for (let i = 0; i < 12; ++i) await page.mouse.click(o.middle.x, o.middle.y);
  const vault = await until(page, 'the vault', async () => { const r = await stored(page); return r.phase === 'vault' && r; });
  assert.equal(vault.charms.length, draft.charms.length + draft.offer.length, 'each drafted charm taken once');

  // ---- The safe: one trophy chosen and taken ----
  o = await tapOpen(page, 'vault', tag);
  assert.equal(o.box, 'safe');
  const off = o.buttons.find((b) => b.id === 'take');
  assert.match(off.words, /^CHOOSE 1 OF \d$/);
  const card = o.cards[0];
  await page.mouse.click(centre(card.box).x, centre(card.box).y);
  await until(page, 'the trophy picked', async () => (await viewOf(page)).pick === card.help);
  const take = await button(page, 'take');
  assert.equal(take.words, 'TAKE TROPHY');
  await keep(page, `opener-vault-picked-${tag}.png`);
  await page.mouse.dblclick(centre(take.box).x, centre(take.box).y);
  const potion = await until(page, 'the potion', async () => { const r = await stored(page); return r.phase === 'potion' && r; });
  assert.equal(potion.trophy, card.help, 'the picked trophy is the one held');

  // ---- The potion: reloaded between swigs, it opens again and is passed once ----
  o = await boxOf(page, 'potion');
  await page.mouse.click(o.middle.x, o.middle.y);
  await until(page, 'a swig', async () => (await opener(page)).taps === 1);
  await keep(page, `opener-potion-swig-${tag}.png`);
  await page.reload();
  await booted(page);
  await op(page, 'continueRun');
  const again = await stored(page);
  assert.equal(again.phase, 'potion', 'nothing passed by the reload');
  const kinds = (bag) => bag.map((s) => `${s.uid}:${s.kind}:${s.tier ?? 0}`);
  assert.deepEqual(kinds(again.bag), kinds(potion.bag), 'nothing lost by the reload');
  o = await tapOpen(page, 'potion', tag);
  const curses = o.buttons.find((b) => b.id === 'collect');
  assert.match(curses.words, /^TAKE (CURSE|\d CURSES)$/);
  await keep(page, `opener-potion-collect-${tag}.png`);
  await page.mouse.click(centre(curses.box).x, centre(curses.box).y);
  const map = await until(page, 'the map', async () => { const r = await stored(page); return r.phase === 'map' && r; });
  assert.deepEqual(kinds(map.bag), kinds(potion.bag), 'the curses were in the bag already: passing adds none');
  await until(page, 'the box gone', async () => !(await opener(page)).open && !(await viewOf(page)).unboxing);
  assert.deepEqual(errors, []);
});

test('the boxes at 1280x720: the saddlebag and the safe with a trophy picked', async () => {
  const tag = '1280x720';
  const { page, errors } = await start({ width: 1280, height: 720 });
  let o = await tapOpen(page, 'booster', tag);
  const collect = await button(page, 'collect');
  await keep(page, `opener-booster-collect-${tag}.png`);
  await page.mouse.click(centre(collect.box).x, centre(collect.box).y);
  await until(page, 'the draft', async () => (await stored(page)).phase === 'draft');
  await op(page, 'pickDraftCharm', [(await stored(page)).offer[0]]);
  await op(page, 'pickDraftCharm', [(await stored(page)).offer[0]]);
  await op(page, 'pickDraftCharm', [(await stored(page)).offer[0]]);
  await until(page, 'the vault', async () => (await stored(page)).phase === 'vault');
  o = await tapOpen(page, 'vault', tag);
  const card = o.cards[o.cards.length - 1];
  await page.mouse.click(centre(card.box).x, centre(card.box).y);
  await until(page, 'the trophy picked', async () => (await viewOf(page)).pick === card.help);
  await button(page, 'take');
  await keep(page, `opener-vault-picked-${tag}.png`);
  assert.deepEqual(errors, []);
});
