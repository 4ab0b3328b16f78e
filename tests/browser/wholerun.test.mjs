// A run in Chromium by mouse alone: NEW GAME on the title, a gunslinger at heat 0, the preacher heard
// out and the church's gifts taken, the map travelled fork by fork with every place met used on its
// screen, the outlaws fought on the HUD (the big button clicked, lines swiped across the reels) until
// the run busts, its end card, then back to the title. The stored run is checked after every screen.
// Before each fight the stored run is worn down (the outlaw to one health; for the last fight the
// purse to a few coins) and reopened from the title's CONTINUE, as a player coming back would, so the
// run fits in a test; bonus rounds and the wheel of a last chance, whose scenes are not drawn yet, are
// finished through the controller. Pictures of every
// screen met are kept under build/browser/test-artefacts/ as wholerun-*.png.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';

import { openBrowser, openGame } from './lib/browser.mjs';
import { call, op, viewOf, stored, targets, until, drawn, settled, booted, findTarget, press, click, swipe, keep } from './lib/game.mjs';
import { calm, bestLine, byController } from './lib/runs.mjs';
import { placeBoxes, takeBox, tapOpen } from './lib/boxes.mjs';

let session;
before(async () => { session = await openBrowser(); });
after(async () => { await session?.stop(); });

const phaseIs = (page, ...phases) => async () => { const r = await stored(page); return phases.includes(r.phase) && r; };
const changedFrom = (page, before) => async () => { const r = await stored(page); return JSON.stringify(r) !== before && r; };

// The title, past its first tap.
async function onTitle(page) {
  await until(page, 'the title', async () => (await targets(page)).some((t) => t.id.includes('sign-NEW GAME')));
  if ((await viewOf(page)).pressStart) await click(page, 'first-tap', async () => !(await viewOf(page)).pressStart, 'the first tap');
}

async function pickGunslinger(page, tag) {
  await settled(page);
  await click(page, 'gs-card:cowboy', async () => (await viewOf(page)).gunslingerChoice === 'cowboy', 'the cowboy picked');
  for (let guard = 0; (await viewOf(page)).heatChoice > 0; guard++) {
    assert.ok(guard < 12, 'the heat never came down to 0');
    const heat = (await viewOf(page)).heatChoice;
    await click(page, 'button:cooler', async () => (await viewOf(page)).heatChoice < heat, 'a cooler heat');
  }
  await keep(page, `wholerun-gunslinger-${tag}.png`);
  const run = await click(page, 'button:ride', phaseIs(page, 'church'), 'riding to the church', { twice: true });
  assert.equal(run.gunslinger, 'cowboy');
  assert.equal(run.heat, 0);
}

// Every page of the preacher's speech tapped through, the gifts accepted and each one taken.
async function church(page, tag) {
  await until(page, 'the preacher ready', async () => (await viewOf(page)).churchReady === true);
  await settled(page);
  await keep(page, `wholerun-church-${tag}.png`);
  for (let guard = 0; (await stored(page)).phase === 'church'; guard++) {
    assert.ok(guard < 10, 'the preacher never stopped talking');
    const key = (await viewOf(page)).speech?.key;
    // The first tap shows the page's words whole, the choice under it goes on.
    await click(page, `church-speech:${key}`);
    if (key === 'church:gifts') {
      await click(page, 'church-choice:Accept the gifts', phaseIs(page, 'booster', 'draft', 'vault', 'potion', 'map'), 'the gifts accepted');
    } else {
      await click(page, 'church-choice:CONTINUE', async () => (await viewOf(page)).speech?.key !== key, `the page after ${key}`);
    }
  }
  for (let guard = 0; ; guard++) {
    assert.ok(guard < 12, 'the gifts never led to the map');
    const run = await stored(page);
    if (run.phase === 'map') return run;
    const o = await tapOpen(page, null, { shot: (stage) => stage === 'wait' && keep(page, `wholerun-gift-${run.phase}-${tag}.png`) });
    const taken = await takeBox(page, o, { twice: true });
    const next = await until(page, `the ${run.phase} taken`, changedFrom(page, JSON.stringify(run)));
    if (run.phase === 'draft') assert.equal(next.charms.length, run.charms.length + taken, 'a double click drafts each charm once');
    if (run.phase === 'vault') assert.ok(next.trophy, 'the old safe gave a trophy');
  }
}

// The stored run written back, the page reloaded and the run continued from the title: the outlaw at
// one health, or, for the run's last fight, the purse down to a few coins so that the run busts. The
// script runs before the page's own, after the leaving page stored its run.
async function wearDown(page, { broke = false } = {}) {
  const run = await stored(page);
  if (broke) run.coins = Math.min(run.coins, 10);
  else if (run.fight.hp > 1) run.fight.hp = 1;
  else return;
  await page.evaluate((text) => sessionStorage.setItem('wholerun-seed', text), JSON.stringify({ active: true, run }));
  await page.reload();
  await booted(page);
  await onTitle(page);
  await click(page, 'sign-CONTINUE', async () => (await viewOf(page)).screen === 'run', 'the run continued');
  const back = await stored(page);
  assert.deepEqual([back.fight.hp, back.coins], [run.fight.hp, run.coins], 'the worn-down run is read back');
  assert.ok(back.playedMs > (run.playedMs ?? 0), `the played time carries over the reload (${run.playedMs} → ${back.playedMs} ms)`);
}

// One fight on the HUD until the outlaw falls or the run ends; returns the stored run.
async function fight(page, tag, first, broke) {
  await wearDown(page, { broke });
  await until(page, 'the machine', async () => (await call(page, 'machine')).shown && (await calm(page)), 60000);
  if (first) await keep(page, `wholerun-fight-${tag}.png`);
  for (let turn = 0; turn < 24; turn++) {
    const run = await stored(page);
    if (!['spin', 'line', 'bonus', 'wheel'].includes(run.phase)) return run;
    if (run.phase === 'spin') {
      await click(page, 'big', async () => { const r = await stored(page); return r.spins > run.spins || r.phase !== 'spin' || (await viewOf(page)).revealing; },
        'the spin');
    } else if (run.phase === 'line') {
      // Broke, the rider stays broke: a line that pays still leaves too little for long.
      if (broke && run.coins > 0) await call(page, 'purse', { coins: 0 });
      const m = await call(page, 'machine');
      await swipe(page, bestLine(run).map((cell) => m.cells[cell]));
      await until(page, 'the line', async () => (await viewOf(page)).line.length === m.reels);
      if (first && turn === 1) await keep(page, `wholerun-line-${tag}.png`);
      const turns = run.fight?.log?.length ?? 0;
      await click(page, 'big', async () => { const r = await stored(page); return r.phase !== 'line' || (r.fight?.log?.length ?? 0) > turns; },
        'the line fired');
    } else {
      console.log(`${tag}: a ${run.phase} round finished through the controller`);
      await byController(page);
    }
    await until(page, 'the reels to settle', () => calm(page), 60000);
  }
  assert.fail('the fight did not end in 24 turns');
}

// Uses the place's screen as a player would: its prize boxes opened and taken, a card if one is offered, else growing the machine, else a
// tile and the trade it makes, else the way back. Returns once the run is back on the map.
// A target by the last step of its path: the panels round it may be numbered anew as the screen redraws.
const tail = (t) => t.id.slice(t.id.lastIndexOf('/') + 1);

async function usePlace(page, placeId, tag) {
  await settled(page);
  // The place's prize boxes come first, each tapped open and its prizes taken.
  for (const use of placeBoxes(await stored(page))) {
    const o = await tapOpen(page, use, { shot: (stage) => stage === 'wait' && keep(page, `wholerun-box-${placeId}-${use}-${tag}.png`) });
    await takeBox(page, o);
    await settled(page);
  }
  await drawn(page, 12);  // the place's panel fades in after the scene change
  await keep(page, `wholerun-place-${placeId}-${tag}.png`);
  for (let step = 0; step < 12; step++) {
    const before = await stored(page);
    if (before.phase !== 'place') break;
    const changed = changedFrom(page, JSON.stringify(before));
    // The screens drawn from the stores as they stand: a card just taken may have brought a swap.
    await drawn(page, 2);
    // The arrival's ledger still playing: a tap anywhere ends it, as an impatient player's would.
    const hurry = (t) => t.id.endsWith('button:hurry');
    if (await findTarget(page, hurry)) {
      await click(page, hurry, async () => !(await findTarget(page, hurry)), `the arrival show hurried at ${placeId}`);
      await drawn(page, 2);
    }
    const wayBack = (t) => /trail-btn:way-back$/.test(t.id);
    // A card picker (a place that works on the bag, or a swap): its leave button, as a player in a hurry.
    if (await findTarget(page, (t) => t.id.endsWith('button:slot'))) {
      await click(page, wayBack, changed, `the picker left at ${placeId}`);
      continue;
    }
    // The Crossroads' merged cards are there to read, not to take.
    const card = placeId === 'crossroads' ? null : await findTarget(page, (t) => t.id.includes('trail-card:'));
    const grow = await findTarget(page, (t) => t.id.includes('trail-btn:ADD A'));
    const tile = await findTarget(page, (t) => t.id.includes('trail-tile:'));
    const back = () => findTarget(page, wayBack);
    if (card) await click(page, tail(card), changed, `a card taken at ${placeId}`);
    else if (grow) await click(page, tail(grow), changed, `the machine grown at ${placeId}`);
    else if (tile) {
      // A pick left over from another screen does not count: the tile is picked here.
      const key = tile.id.split('trail-tile:')[1];
      if ((await viewOf(page)).pick !== key) await click(page, tail(tile), async () => (await viewOf(page)).pick === key, 'the tile picked');
      const verbs = ['MERGE', 'WISH', 'TURN', 'READ', 'BURY ONE'];
      const action = await findTarget(page, (t) => verbs.some((v) => t.id.endsWith(`trail-btn:${v}`)));
      if (action) {
        // A second click at once is a double tap: it must not trade twice.
        const traded = await click(page, tail(action), changed, `the trade made at ${placeId}`, { twice: true });
        if (placeId === 'undertaker' || placeId === 'cemetery') assert.equal(traded.bag.length, before.bag.length - 1, 'one burial a tap');
      }
      if ((await stored(page)).phase === 'place' && (await back())) {
        await click(page, wayBack, async () => (await stored(page)).phase !== 'place', `leaving ${placeId}`);
      }
    } else {
      await click(page, wayBack, async () => (await stored(page)).phase !== 'place', `leaving ${placeId}`);
    }
  }
  return until(page, `the map after ${placeId}`, phaseIs(page, 'map'));
}

// The forks before the next outlaw, each place picked with one click and ridden into with the second.
async function travel(page, tag, visited) {
  for (;;) {
    await settled(page);
    const run = await stored(page);
    const open = run.forks.slice(0, run.beaten).reduce((a, b) => a + b, 0);
    const fork = run.trail.findIndex((_, f) => !run.route[f] && f < open);
    if (fork < 0) return run;
    const place = run.trail[fork][0];
    const key = `map-building:place:${fork}:${place}`;
    await click(page, (t) => t.id.includes(key), async () => (await viewOf(page)).standing === `place:${fork}:${place}`, 'the place picked');
    assert.equal((await stored(page)).phase, 'map', 'one click only picks');
    if (!visited.length) await keep(page, `wholerun-map-picked-${tag}.png`);
    const inside = await click(page, (t) => t.id.includes(key), phaseIs(page, 'place'), 'riding in');
    assert.equal(inside.route[fork], place);
    visited.push(inside.place);
    const back = await usePlace(page, inside.place, tag);
    assert.equal(back.route[fork], place, 'the route keeps the place taken');
  }
}

// The outlaws brought down before the run busts at the next: a whole run to the Devil takes longer than
// a test may on a loaded machine.
const OUTLAWS_DOWN = 2;

async function wholeRun(size) {
  const tag = `${size.width}x${size.height}`;
  const started = Date.now();
  const { page, errors } = await openGame(session, size);
  await booted(page);
  await call(page, 'state', { do: 'meta', meta: { tutored: true } });
  // The game at its fast speed, as a player in a hurry sets it: the reveals and scene changes shorten.
  await call(page, 'state', { do: 'settings', settings: { speed: 'fast' } });
  // Each reload of a worn-down run puts the stored run in place before the page's scripts read it,
  // with the played time the leaving page banked as it hid (the copy was taken before that).
  await page.context().addInitScript(() => {
    const text = sessionStorage.getItem('wholerun-seed');
    if (!text) return;
    const seed = JSON.parse(text);
    const left = JSON.parse(localStorage.getItem('emberlane.run') || 'null');
    if (left?.run?.playedMs) seed.run.playedMs = left.run.playedMs;
    localStorage.setItem('emberlane.run', JSON.stringify(seed));
    sessionStorage.removeItem('wholerun-seed');
  });
  await onTitle(page);
  await keep(page, `wholerun-title-${tag}.png`);
  await click(page, 'sign-NEW GAME', phaseIs(page, 'gunslinger'), 'a new run');
  await pickGunslinger(page, tag);
  let run = await church(page, tag);
  assert.ok(run.charms.length >= 1 && run.trophy, 'the gifts are in the run');

  await settled(page);
  if ((await viewOf(page)).flyover) {
    const street = await until(page, 'the street', () => findTarget(page, (t) => t.id.includes('street')));
    await press(page, { x: street.x, y: street.y + street.h / 2 - 20, w: 40, h: 40 }, async () => !(await viewOf(page)).flyover, 'the flyover skipped');
  }
  await drawn(page, 16);
  await keep(page, `wholerun-map-${tag}.png`);

  const visited = [];
  let fights = 0;
  for (; fights < 20 && run.phase === 'map'; fights++) {
    const beaten = run.beaten;
    console.log(`${tag}: fight ${fights + 1} at ${Math.round((Date.now() - started) / 1000)} s`);
    await click(page, 'trail-btn:FIGHT', phaseIs(page, 'spin'), 'the fight to start');
    run = await fight(page, tag, fights === 0, beaten >= OUTLAWS_DOWN);
    if (run.phase === 'map') {
      assert.equal(run.beaten, beaten + 1, 'the outlaw fell');
      assert.equal(run.fights.length, beaten + 1, 'the fight is kept with its turns');
      run = await travel(page, tag, visited);
    }
  }
  console.log(`${tag}: visited ${visited.join(', ')}; the run ${run.phase} after ${run.beaten} outlaws`);
  assert.equal(run.phase, 'lost', 'the run busted');
  assert.ok(run.beaten >= OUTLAWS_DOWN, `the outlaws before it are down (${run.beaten})`);
  assert.ok(visited.length >= 1, 'places were met on the way');

  // The end card, then the title again with nothing left to continue.
  await until(page, 'the end card', async () => (await findTarget(page, (t) => t.id.endsWith('MAIN MENU'))), 60000);
  await settled(page);
  await keep(page, `wholerun-end-${run.phase}-${tag}.png`);
  await click(page, (t) => t.id.endsWith('MAIN MENU'), async () => (await viewOf(page)).screen === 'title', 'the title again');
  const state = await call(page, 'state', { do: 'get' });
  assert.equal(state.active, false, 'the finished run is not offered to continue');
  assert.ok(state.meta.runs >= 1, 'the run is counted');
  // Texts may overflow for a moment while the screens animate out of the change: every one fits once
  // the title has settled.
  await settled(page);
  let spills = [];
  try {
    await until(page, 'every text to fit its box', async () => (spills = await call(page, 'screens', { do: 'spills' })).length === 0, 20000);
  } catch (e) {
    assert.deepEqual(spills, [], 'every text fits its box');
  }
  assert.deepEqual(errors, []);
}

test('a whole run by mouse, from the title to the end card (390x844)', () => wholeRun({ width: 390, height: 844 }));
