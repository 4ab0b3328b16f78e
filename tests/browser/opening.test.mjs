// The opening of a run in Chromium, by mouse only: the gunslinger picker (stepping, a swipe, a card,
// the profile's help, the heat, the ride), the church (the preacher's pages tapped through, the gifts:
// saddlebag, strongbox, old safe and the heat's potion) and the bag opened and closed on the map. The
// stored run is checked after every screen; a double click never acts twice. Pictures of every screen
// are kept under build/browser/test-artefacts/.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

import { openBrowser, openGame, waitForBoot } from './lib/browser.mjs';
import { boxOf, opener, pressButton, takeBox, tapOpen } from './lib/boxes.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const artefacts = join(here, '../../build/browser/test-artefacts');

let session;
before(async () => { session = await openBrowser(); mkdirSync(artefacts, { recursive: true }); });
after(async () => { await session?.stop(); });

async function call(page, name, command) {
  const text = await page.evaluate(([n, c]) => window.scorvaneBoot.module.call(n, typeof c === 'string' ? c : JSON.stringify(c)), [name, command]);
  return JSON.parse(text);
}
async function op(page, name, args = []) {
  const answer = await call(page, 'controller', { do: 'invoke', op: name, args });
  assert.equal(answer.error, undefined, `${name}: ${answer.error}`);
}
const viewOf = (page) => call(page, 'controller', { do: 'view' });
const stored = async (page) => (await call(page, 'state', { do: 'get' })).run;

// Chromium draws in software here at a few frames a second: every wait polls, generously.
async function until(page, what, check, timeout = 30000) {
  const start = Date.now();
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() - start >= timeout) {
      writeFileSync(join(artefacts, 'opening-timed-out.png'), await page.screenshot());
      assert.fail(`timed out waiting for ${what}; view ${JSON.stringify(await viewOf(page)).slice(0, 400)}`);
    }
    await page.waitForTimeout(40);
  }
}

// No scene change under way and no art still loading (a click while the page decodes a new scene's
// pictures may be lost).
const settled = async (page) => (await call(page, 'scenes', '')).phase === 'none' && !(await call(page, 'renderer-stats', '')).loading;

// The tappable node whose id ends with `suffix`, once no scene change covers the screen, the game has
// drawn a frame since the last store change and the node holds still inside the window (a card may
// still be sliding to its place).
const frames = (page) => page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
async function target(page, suffix) {
  const size = page.viewportSize();
  let last = null;
  return until(page, `the target ${suffix}`, async () => {
    await frames(page);
    if (!(await settled(page))) return null;
    const all = await call(page, 'screens', { do: 'targets' });
    const t = all.find((x) => x.id.endsWith(suffix));
    const inside = t && t.y >= 0 && t.y + t.h <= size.height && t.x >= 0 && t.x + t.w <= size.width;
    const still = inside && last && last.x === t.x && last.y === t.y && last.w === t.w && last.h === t.h;
    last = inside ? t : null;
    return still ? t : null;
  });
}
async function click(page, suffix, { double = false } = {}) {
  const t = await target(page, suffix);
  const x = t.x + t.w / 2, y = t.y + t.h / 2;
  if (double) await page.mouse.dblclick(x, y);
  else await page.mouse.click(x, y);
}

async function keep(page, name) {
  // A frame drawn after the last change, so the picture shows what the stores hold.
  await page.waitForTimeout(400);
  writeFileSync(join(artefacts, name), await page.screenshot());
}

// The page is up and its boot cover gone (while it fades it lies over the canvas and takes the clicks).
async function booted(page) {
  assert.equal((await waitForBoot(page)).error, null);
  await page.waitForFunction(() => window.scorvaneBoot.module && !document.getElementById('boot-cover'), null, { timeout: 30000 });
}

async function start(size) {
  const game = await openGame(session, size);
  const { page } = game;
  await booted(page);
  // A player past the practice with the first heat unlocked, on their first real run: the preacher
  // says every page.
  await call(page, 'state', { do: 'meta', meta: { runs: 0, wins: 0, furthest: 0, bestHit: 0, tutored: true, heat: 1 } });
  await op(page, 'startRun', [4242]);
  await until(page, 'the gunslinger phase', async () => (await stored(page)).phase === 'gunslinger');
  return game;
}

// Opens each gift's box by its taps and takes it, until the map: every card at once, or one card
// after another picked and taken, each with a double click that must act once.
async function takeGifts(page, tag) {
  for (let guard = 0; guard < 12; ++guard) {
    const run = await stored(page);
    if (run.phase === 'map') return run;
    const before = JSON.stringify(run);
    const o = await tapOpen(page, null, { shot: (stage) => stage === 'wait' && keep(page, `opening-${run.phase}-${tag}.png`) });
    const taken = await takeBox(page, o, { twice: true });
    const next = await until(page, `the ${run.phase} taken`, async () => {
      const r = await stored(page), f = await opener(page);
      return JSON.stringify(r) !== before && (!f.open || f.use !== o.use) && r;
    });
    if (run.phase === 'booster') assert.equal(next.bag.length, run.bag.length + taken, 'a double click unpacks the saddlebag once');
    if (run.phase === 'draft') assert.equal(next.charms.length, run.charms.length + taken, 'a double click drafts each charm once');
  }
  assert.fail('the gifts never led to the map');
}

test('the opening by mouse: picker, church, gifts and the bag (390x844)', async () => {
  const size = { width: 390, height: 844 };
  const tag = '390x844';
  const { page, errors } = await start(size);

  // ---- The gunslinger picker ----
  await target(page, 'button:ride');
  await keep(page, `opening-gunslinger-${tag}.png`);
  await click(page, 'button:back');
  await until(page, 'RANDOM chosen', async () => (await viewOf(page)).gunslingerChoice === 'random');
  await click(page, 'button:on');
  await until(page, 'the cowboy again', async () => (await viewOf(page)).gunslingerChoice === 'cowboy');
  // A swipe left across the carousel steps on to the next rider.
  const card = await target(page, 'gs-card:cowboy');
  const y = card.y + card.h / 2;
  await page.mouse.move(card.x + card.w - 10, y);
  await page.mouse.down();
  await page.mouse.move(card.x + 10, y + 4, { steps: 8 });
  await page.mouse.up();
  await until(page, 'the scout', async () => (await viewOf(page)).gunslingerChoice === 'scout');
  await click(page, 'gs-card:trapper');
  await until(page, 'the trapper', async () => (await viewOf(page)).gunslingerChoice === 'trapper');
  await click(page, 'gs-metric:attack');
  await until(page, 'the attack help', async () => (await viewOf(page)).pick === 'metric:attack');
  await click(page, 'button:cooler');
  await until(page, 'heat 0', async () => (await viewOf(page)).heatChoice === 0);
  await click(page, 'button:hotter');
  await until(page, 'heat 1', async () => (await viewOf(page)).heatChoice === 1);
  await keep(page, `opening-gunslinger-trapper-${tag}.png`);
  assert.equal((await stored(page)).phase, 'gunslinger', 'browsing stores nothing');

  await click(page, 'button:ride', { double: true });
  let run = await until(page, 'the church', async () => { const r = await stored(page); return r.phase === 'church' && r; });
  assert.equal(run.gunslinger, 'trapper');
  assert.equal(run.heat, 1);

  // ---- The church: every page of a first run, tapped through ----
  await until(page, 'the preacher ready', async () => (await viewOf(page)).churchReady === true);
  await target(page, 'church-speech:church:welcome');
  await keep(page, `opening-church-${tag}.png`);
  for (const id of ['welcome', 'sins', 'street']) {
    await click(page, `church-speech:church:${id}`);  // the first tap shows the words whole
    await click(page, 'church-choice:CONTINUE');
    await until(page, `the page after ${id}`, async () => (await viewOf(page)).speech?.key !== `church:${id}`);
  }
  await click(page, 'church-speech:church:gifts');
  await click(page, 'church-choice:Ride without the gifts');
  await until(page, 'the question', async () => (await viewOf(page)).churchDecline === true);
  await until(page, 'the question asked', async () => {
    const all = await call(page, 'screens', { do: 'targets' });
    return all.some((t) => t.id.endsWith('church-choice:Let me reconsider'));
  });
  await keep(page, `opening-church-decline-${tag}.png`);
  await click(page, 'church-choice:Let me reconsider');
  await until(page, 'reconsidered', async () => (await viewOf(page)).churchDecline === false);
  await click(page, 'church-speech:church:gifts');
  await click(page, 'church-choice:Accept the gifts', { double: true });
  run = await until(page, 'the saddlebag', async () => { const r = await stored(page); return r.phase === 'booster' && r; });
  const bagBefore = run.bag.length;

  // ---- The gifts ----
  run = await takeGifts(page, tag);
  assert.equal(run.bag.length >= bagBefore + 3, true, 'the saddlebag went into the bag');
  assert.equal(run.charms.length, 3, 'three charms drafted, one per pick');
  assert.ok(run.trophy, 'a trophy from the old safe');

  // ---- The bag on the map ----
  await until(page, 'the map shown', () => settled(page));
  await op(page, 'openBag');
  await target(page, 'trail-btn:close');
  const tiles = (await call(page, 'screens', { do: 'targets' })).filter((t) => t.id.includes('trail-tile:'));
  assert.ok(tiles.length > 0, 'the bag shows its symbols');
  const tileKey = tiles[0].id.split('trail-tile:')[1];
  await click(page, `trail-tile:${tileKey}`);
  await until(page, 'a symbol picked', async () => (await viewOf(page)).pick === tileKey);
  await keep(page, `opening-bag-${tag}.png`);
  await click(page, 'trail-btn:close', { double: true });
  await until(page, 'the bag closed', async () => (await viewOf(page)).panel === 'none');
  const after = await stored(page);
  assert.equal(after.phase, 'map');
  assert.equal(after.bag.length, run.bag.length, 'looking in the bag changes nothing');

  assert.deepEqual(await call(page, 'screens', { do: 'spills' }), []);
  assert.deepEqual(errors, []);
});

test('every opening screen at 1280x720, and the gifts reopened after a reload', async () => {
  const size = { width: 1280, height: 720 };
  const tag = '1280x720';
  const { page, errors } = await start(size);
  await target(page, 'button:ride');
  await click(page, 'button:on');
  await until(page, 'the scout', async () => (await viewOf(page)).gunslingerChoice === 'scout');
  await keep(page, `opening-gunslinger-${tag}.png`);
  assert.deepEqual(await call(page, 'screens', { do: 'spills' }), []);
  await click(page, 'button:ride');
  await until(page, 'the preacher ready', async () => (await viewOf(page)).churchReady === true);
  await target(page, 'church-speech:church:welcome');
  await keep(page, `opening-church-${tag}.png`);
  await op(page, 'leaveChurch', [true]);
  await tapOpen(page, 'booster');
  await pressButton(page, 'collect');
  const drafting = await until(page, 'the strongbox', async () => { const r = await stored(page); return r.phase === 'draft' && r; });
  // The stored run reopened in the middle of the gifts brings back the same box with the same cards.
  await page.reload();
  await booted(page);
  await op(page, 'continueRun');
  const reopened = await boxOf(page, 'draft');
  assert.deepEqual(reopened.cards.map((c) => c.help), drafting.offer);
  assert.deepEqual((await stored(page)).offer, drafting.offer);
  await takeGifts(page, tag);
  await until(page, 'the map shown', () => settled(page));
  await op(page, 'openBag');
  await target(page, 'trail-btn:close');
  await keep(page, `opening-bag-${tag}.png`);
  assert.deepEqual(await call(page, 'screens', { do: 'spills' }), []);
  assert.deepEqual(errors, []);
});
