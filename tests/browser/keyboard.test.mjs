// The game from the keyboard in Chromium. A whole run at heat 0 played with key presses only: an
// in-test player reads what has the focus and which targets a key may reach, points the arrows at
// the button it wants (Tab when the arrows do not get there) and presses Enter; the fights are played
// with Space to spin, the arrows to draw the line and Enter to fire. As in the mouse's whole run the
// stored run is worn down before each fight and reopened from the title's CONTINUE, the run busts at
// its second outlaw, and bonus rounds and the wheel, whose scenes are not drawn yet, are finished
// through the controller. Then, on a wide window, the pointer rules: a pointer down drops the focus,
// and the browser's back goes to the game. Then a place's arrival show hurried by Enter, and the card
// picker played by keys. Pictures of the focus ring are kept as keyboard-*.png.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';

import { openBrowser, openGame } from './lib/browser.mjs';
import { call, op, viewOf, stored, until, drawn, settled, booted, keep, stopped } from './lib/game.mjs';
import { calm, bestLine, byController, laidRun } from './lib/runs.mjs';
import { placeBoxes } from './lib/boxes.mjs';

let session;
before(async () => { session = await openBrowser(); });
after(async () => { await session?.stop(); });

const phaseIs = (page, ...phases) => async () => { const r = await stored(page); return phases.includes(r.phase) && r; };
const changedFrom = (page, before) => async () => { const r = await stored(page); return JSON.stringify(r) !== before && r; };
const focused = async (page) => (await call(page, 'focus', { do: 'current' })).focused;
const candidates = (page) => call(page, 'focus', { do: 'candidates' });
const centre = (t) => [t.x + t.w / 2, t.y + t.h / 2];
const accepting = (key) => (typeof key === 'function' ? key : (t) => t.id.endsWith(key));

// Polls `check` for a while; nothing when it never held (a key swallowed by a scene change).
async function soon(page, check, ms = 4000) {
  const start = Date.now();
  const frames = (await call(page, 'scenes')).frames;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() - start > ms && ((await call(page, 'scenes')).frames - frames >= 4 || await stopped(page))) return null;
    assert.ok(Date.now() - start < 30000, 'the page stopped answering');
    await page.waitForTimeout(40);
  }
}

// The arrow that points from the focused target towards the wanted one.
function arrowTowards(from, to) {
  const [fx, fy] = centre(from), [tx, ty] = centre(to);
  const dx = tx - fx, dy = ty - fy;
  if (Math.abs(dx) > Math.abs(dy)) return dx > 0 ? 'ArrowRight' : 'ArrowLeft';
  return dy > 0 ? 'ArrowDown' : 'ArrowUp';
}

// The in-test player: brings the focus to the target `key` names, the arrows first; once one leaves
// the focus where it was, Tab walks the targets in order. Returns the focused target.
async function focusOn(page, key, what) {
  const wanted = accepting(key);
  const start = Date.now();
  let tabOnly = false, arrows = 0;
  for (;;) {
    assert.ok(Date.now() - start < 60000, `${what}: the keys never got there (focus ${JSON.stringify(await focused(page))})`);
    const now = await focused(page);
    if (now && wanted(now)) return now;
    const goal = (await candidates(page)).find(wanted);
    if (!goal) {
      await drawn(page, 1);
      continue;
    }
    if (!now || tabOnly) {
      await page.keyboard.press('Tab');
    } else {
      await page.keyboard.press(arrowTowards(now, goal));
      const moved = await focused(page);
      if (++arrows > 12 || !moved || moved.id === now.id) tabOnly = true;
    }
  }
}

// The focus brought to the target and Enter pressed (twice at once with `twice`) until `then` holds.
async function choose(page, key, then, what, { twice = false } = {}) {
  const start = Date.now();
  for (;;) {
    assert.ok(Date.now() - start < 90000, `${what}: Enter never brought it`);
    await focusOn(page, key, what);
    await page.keyboard.press('Enter');
    if (twice) await page.keyboard.press('Enter');
    const value = await soon(page, then);
    if (value) return value;
  }
}

// A key pressed until what it should bring holds.
async function pressKey(page, code, then, what) {
  for (let attempt = 0; attempt < 6; attempt++) {
    await page.keyboard.press(code);
    const value = await soon(page, then);
    if (value) return value;
  }
  assert.fail(`${what}: six presses of ${code} brought nothing`);
}

async function onTitle(page) {
  await until(page, 'the title', async () => (await candidates(page)).some((t) => t.id.includes('sign-NEW GAME')));
  if ((await viewOf(page)).pressStart) await pressKey(page, 'Space', async () => !(await viewOf(page)).pressStart, 'the first key');
}

async function pickGunslinger(page, tag) {
  await settled(page);
  await choose(page, 'gs-card:cowboy', async () => (await viewOf(page)).gunslingerChoice === 'cowboy', 'the cowboy picked');
  for (let guard = 0; (await viewOf(page)).heatChoice > 0; guard++) {
    assert.ok(guard < 12, 'the heat never came down to 0');
    const heat = (await viewOf(page)).heatChoice;
    await choose(page, 'button:cooler', async () => (await viewOf(page)).heatChoice < heat, 'a cooler heat');
  }
  await keep(page, `keyboard-gunslinger-${tag}.png`);
  // Enter twice at once: the second lands in the scene change and rides nowhere.
  const run = await choose(page, 'button:ride', phaseIs(page, 'church'), 'riding to the church', { twice: true });
  assert.equal(run.gunslinger, 'cowboy');
  assert.equal(run.heat, 0);
  assert.equal(run.fights.length, 0);
}

// The preacher's pages turned with Enter, the gifts accepted and each taken.
async function church(page, tag) {
  await until(page, 'the preacher ready', async () => (await viewOf(page)).churchReady === true);
  await settled(page);
  for (let guard = 0; (await stored(page)).phase === 'church'; guard++) {
    assert.ok(guard < 30, 'the preacher never stopped talking');
    const speech = (await viewOf(page)).speech;
    if (speech?.key === 'church:gifts') {
      await page.keyboard.press('Enter');  // the last page shown whole; the next Enter is the buttons'
      await choose(page, 'church-choice:Accept the gifts', phaseIs(page, 'booster', 'draft', 'vault', 'potion', 'map'), 'the gifts accepted');
    } else {
      const seen = JSON.stringify(speech);
      await pressKey(page, 'Enter', async () => JSON.stringify((await viewOf(page)).speech) !== seen, 'the next words');
    }
  }
  const shots = new Set();
  for (let guard = 0; ; guard++) {
    assert.ok(guard < 12, 'the gifts never led to the map');
    const run = await stored(page);
    if (run.phase === 'map') return run;
    await openByKeys(page, run, shots, tag);
  }
}

// A gift's box opened by keys: Enter taps it open, an arrow marks the card where one is chosen, and
// Enter (twice at once) takes it, or collects them all.
async function openByKeys(page, run, shots, tag) {
  const box = () => call(page, 'opener');
  await until(page, `the ${run.phase} box`, async () => { const f = await box(); return f.open && f.phase === 'wait'; }, 60000);
  if (!shots.has(run.phase)) {
    shots.add(run.phase);
    await keep(page, `keyboard-gift-${run.phase}-${tag}.png`);
  }
  for (let i = 0; (await box()).phase !== 'collect'; i++) {
    assert.ok(i < 60, `Enter never opened the ${run.phase} box`);
    await page.keyboard.press('Enter');
    await page.waitForTimeout(150);
  }
  if (run.phase === 'vault') {
    await pressKey(page, 'ArrowRight', async () => !!(await viewOf(page)).pick, 'a trophy marked');
  }
  await page.keyboard.press('Enter');
  await page.keyboard.press('Enter');
  const next = await until(page, `the ${run.phase} taken`, async () => { const r = await stored(page); return r.phase !== run.phase && r; }, 30000);
  if (run.phase === 'draft') assert.equal(next.charms.length, run.charms.length + run.offer.length, 'a double Enter takes each charm once');
}

// A place's box opened by keys as a gift's is: Enter taps it open, an arrow marks a card where one is
// chosen, and Enter (twice at once) takes it or collects them all, until the box is gone.
async function openPlaceBoxByKeys(page, use) {
  const box = () => call(page, 'opener');
  await until(page, `the ${use} box`, async () => { const f = await box(); return f.open && f.use === use && f.phase === 'wait'; }, 60000);
  for (let i = 0; (await box()).phase !== 'collect'; i++) {
    assert.ok(i < 60, `Enter never opened the ${use} box`);
    await page.keyboard.press('Enter');
    await page.waitForTimeout(150);
  }
  for (let guard = 0; ; guard++) {
    const f = await box();
    if (!f.open || f.use !== use) return;
    assert.ok(guard < 20, `the ${use} box was never taken`);
    if (f.phase === 'collect') {
      if (f.choosing && !(await viewOf(page)).pick) await pressKey(page, 'ArrowRight', async () => !!(await viewOf(page)).pick, 'a prize marked');
      await page.keyboard.press('Enter');
      await page.keyboard.press('Enter');
    }
    await page.waitForTimeout(300);
  }
}

// The stored run worn down (the outlaw at one health, or the purse nearly empty for the last fight),
// the page reloaded and the run continued from the title by keys.
async function wearDown(page, { broke = false } = {}) {
  const run = await stored(page);
  if (broke) run.coins = Math.min(run.coins, 10);
  else if (run.fight.hp > 1) run.fight.hp = 1;
  else return;
  await page.evaluate((text) => sessionStorage.setItem('keyboard-seed', text), JSON.stringify({ active: true, run }));
  await page.reload();
  await booted(page);
  await onTitle(page);
  await settled(page);
  await choose(page, (t) => t.id.endsWith('sign-CONTINUE'), async () => (await viewOf(page)).screen === 'run', 'the run continued');
  const back = await stored(page);
  assert.deepEqual([back.fight.hp, back.coins], [run.fight.hp, run.coins], 'the worn-down run is read back');
}

// The line drawn with the arrows: right takes the next reel at the same row, up and down move the
// newest cell.
async function drawLine(page, run) {
  const path = bestLine(run);
  const line = async () => (await viewOf(page)).line;
  if ((await line()).length) await pressKey(page, 'Escape', async () => (await line()).length === 0, 'the suggested line dropped');
  for (let reel = 0; reel < path.length; reel++) {
    await pressKey(page, 'ArrowRight', async () => (await line()).length === reel + 1, `reel ${reel} joined`);
    for (let guard = 0; ; guard++) {
      assert.ok(guard < run.rows, 'the row was never reached');
      const now = (await line())[reel];
      if (now === path[reel]) break;
      await pressKey(page, now > path[reel] ? 'ArrowUp' : 'ArrowDown', async () => (await line())[reel] !== now, 'the row moved');
    }
  }
  assert.deepEqual(await line(), path);
}

async function fight(page, tag, first, broke) {
  await wearDown(page, { broke });
  await until(page, 'the machine', async () => (await call(page, 'machine')).shown && (await calm(page)), 60000);
  for (let turn = 0; turn < 24; turn++) {
    const run = await stored(page);
    if (!['spin', 'line', 'bonus', 'wheel'].includes(run.phase)) return run;
    if (run.phase === 'spin') {
      await pressKey(page, 'Space', async () => { const r = await stored(page); return r.spins > run.spins || r.phase !== 'spin'; }, 'the spin');
      assert.equal((await stored(page)).spins, run.spins + 1, 'one Space, one spin');
    } else if (run.phase === 'line') {
      // Broke, the rider stays broke: a line that pays still leaves too little for long.
      if (broke && run.coins > 0) await call(page, 'purse', { coins: 0 });
      await drawLine(page, run);
      if (first && turn === 1) await keep(page, `keyboard-line-${tag}.png`);
      const turns = run.fight?.log?.length ?? 0;
      await pressKey(page, 'Enter', async () => { const r = await stored(page); return r.phase !== 'line' || (r.fight?.log?.length ?? 0) > turns; },
        'the line fired');
    } else {
      console.log(`${tag}: a ${run.phase} round finished through the controller`);
      await byController(page);
    }
    await until(page, 'the reels to settle', () => calm(page), 60000);
  }
  assert.fail('the fight did not end in 24 turns');
}

const tail = (t) => t.id.slice(t.id.lastIndexOf('/') + 1);

// A place used as the mouse's whole run uses it: a card, else growing the machine, else a tile and its
// trade, else the way back.
async function usePlace(page, placeId, tag, first) {
  await settled(page);
  // What the place hands out comes in its boxes: each opened and taken by keys.
  for (const use of placeBoxes(await stored(page))) await openPlaceBoxByKeys(page, use);
  await settled(page);
  await drawn(page, 12);
  for (let step = 0; step < 12; step++) {
    const before = await stored(page);
    if (before.phase !== 'place') break;
    const changed = changedFrom(page, JSON.stringify(before));
    const shown = await candidates(page);
    const find = (test) => shown.find(test);
    // The Crossroads' merged cards are there to read, not to take.
    const card = placeId === 'crossroads' ? null : find((t) => t.id.includes('trail-card:'));
    const grow = find((t) => t.id.includes('trail-btn:ADD A'));
    const tile = find((t) => t.id.includes('trail-tile:'));
    const wayBack = (t) => /trail-btn:way-back$/.test(t.id);
    const leave = () => choose(page, wayBack, async () => (await stored(page)).phase !== 'place', `leaving ${placeId}`);
    if (card) await choose(page, (t) => tail(t) === tail(card), changed, `a card taken at ${placeId}`);
    else if (grow) await choose(page, (t) => tail(t) === tail(grow), changed, `the machine grown at ${placeId}`);
    else if (tile) {
      const key = tile.id.split('trail-tile:')[1];
      if ((await viewOf(page)).pick !== key) await choose(page, (t) => tail(t) === tail(tile), async () => (await viewOf(page)).pick === key, 'the tile picked');
      if (first) await keep(page, `keyboard-place-${placeId}-${tag}.png`);
      const verbs = ['MERGE', 'WISH', 'TURN', 'READ', 'BURY ONE'];
      const action = (await candidates(page)).find((t) => verbs.some((v) => t.id.endsWith(`trail-btn:${v}`)));
      if (action) {
        const traded = await choose(page, (t) => tail(t) === tail(action), changed, `the trade made at ${placeId}`, { twice: true });
        if (placeId === 'undertaker' || placeId === 'cemetery') assert.equal(traded.bag.length, before.bag.length - 1, 'one burial a key');
      }
      if ((await stored(page)).phase === 'place' && (await candidates(page)).some(wayBack)) await leave();
    } else {
      await leave();
    }
  }
  return until(page, `the map after ${placeId}`, phaseIs(page, 'map'));
}

// The forks before the next outlaw: Enter on a place stands before it, Enter again rides in.
async function travel(page, tag, visited) {
  for (;;) {
    await settled(page);
    const run = await stored(page);
    const open = run.forks.slice(0, run.beaten).reduce((a, b) => a + b, 0);
    const fork = run.trail.findIndex((_, f) => !run.route[f] && f < open);
    if (fork < 0) return run;
    const place = run.trail[fork][0];
    const key = (t) => t.id.includes(`map-building:place:${fork}:${place}`);
    await choose(page, key, async () => (await viewOf(page)).standing === `place:${fork}:${place}`, 'the place picked');
    assert.equal((await stored(page)).phase, 'map', 'one Enter only picks');
    if (!visited.length) await keep(page, `keyboard-map-${tag}.png`);
    const inside = await choose(page, key, phaseIs(page, 'place'), 'riding in');
    assert.equal(inside.route[fork], place);
    visited.push(inside.place);
    const back = await usePlace(page, inside.place, tag, visited.length === 1);
    assert.equal(back.route[fork], place, 'the route keeps the place taken');
  }
}

const OUTLAWS_DOWN = 1;

test('a whole run by keys alone, from the title to the end card (390x844)', async () => {
  const size = { width: 390, height: 844 };
  const tag = `${size.width}x${size.height}`;
  const started = Date.now();
  const { page, errors } = await openGame(session, size);
  await booted(page);
  await call(page, 'state', { do: 'meta', meta: { tutored: true } });
  await call(page, 'state', { do: 'settings', settings: { speed: 'fast' } });
  await page.context().addInitScript(() => {
    const text = sessionStorage.getItem('keyboard-seed');
    if (text) { localStorage.setItem('emberlane.run', text); sessionStorage.removeItem('keyboard-seed'); }
  });
  await onTitle(page);
  await settled(page);
  await choose(page, (t) => t.id.endsWith('sign-NEW GAME'), phaseIs(page, 'gunslinger'), 'a new run');
  await pickGunslinger(page, tag);
  let run = await church(page, tag);
  assert.ok(run.charms.length >= 1 && run.trophy, 'the gifts are in the run');

  await settled(page);
  // Any key skips the flyover.
  if ((await viewOf(page)).flyover) await pressKey(page, 'KeyF', async () => !(await viewOf(page)).flyover, 'the flyover skipped');

  const visited = [];
  for (let fights = 0; fights < 20 && run.phase === 'map'; fights++) {
    const beaten = run.beaten;
    console.log(`${tag}: fight ${fights + 1} at ${Math.round((Date.now() - started) / 1000)} s`);
    await choose(page, (t) => t.id.endsWith('trail-btn:FIGHT'), phaseIs(page, 'spin'), 'the fight to start');
    run = await fight(page, tag, fights === 0, beaten >= OUTLAWS_DOWN);
    if (run.phase === 'map') {
      assert.equal(run.beaten, beaten + 1, 'the outlaw fell');
      run = await travel(page, tag, visited);
    }
  }
  console.log(`${tag}: visited ${visited.join(', ')}; the run ${run.phase} after ${run.beaten} outlaws`);
  assert.equal(run.phase, 'lost', 'the run busted');
  assert.ok(run.beaten >= OUTLAWS_DOWN);
  assert.ok(run.fights.length >= run.beaten && run.fights.every((f) => f.turns.length >= 1), 'every fight kept its turns');

  await until(page, 'the end card', async () => (await candidates(page)).some((t) => t.id.endsWith('MAIN MENU')), 60000);
  await settled(page);
  await choose(page, (t) => t.id.endsWith('MAIN MENU'), async () => (await viewOf(page)).screen === 'title', 'the title again');
  const state = await call(page, 'state', { do: 'get' });
  assert.equal(state.active, false, 'the finished run is not offered to continue');
  assert.ok(state.meta.runs >= 1, 'the run is counted');
  assert.deepEqual(errors, []);
});

test('the focus ring on a wide window; a pointer down drops the focus and the back button goes to the game', async () => {
  const size = { width: 1280, height: 720 };
  const { page, errors } = await openGame(session, size);
  await booted(page);
  await call(page, 'state', { do: 'meta', meta: { tutored: true } });
  await onTitle(page);
  await settled(page);
  await choose(page, (t) => t.id.endsWith('sign-NEW GAME'), phaseIs(page, 'gunslinger'), 'a new run');
  await settled(page);
  await focusOn(page, 'gs-card:scout', 'the scout focused');
  await keep(page, 'keyboard-gunslinger-1280x720.png');
  // Escape with nothing picked goes back: the settings open over the run, and their buttons take the
  // focus; Escape closes them again.
  await pressKey(page, 'Escape', async () => (await viewOf(page)).panel === 'settings', 'the settings opened');
  await drawn(page, 6);
  const inPanel = await until(page, 'a focused settings button', async () => (await focused(page)) || (await page.keyboard.press('Tab'), null));
  assert.ok(!inPanel.id.includes('gs-card'), `the focus stays in the panel (${inPanel.id})`);
  await keep(page, 'keyboard-settings-1280x720.png');
  await pressKey(page, 'Escape', async () => (await viewOf(page)).panel === 'none', 'the settings closed');
  await until(page, 'the focus dropped with the panel', async () => !(await focused(page)));

  // A pointer down drops the focus; after it the browser's back goes to the game, which opens the
  // settings, and back again from there closes them.
  await focusOn(page, 'button:ride', 'the ride button focused');
  await page.mouse.click(size.width / 2, 8);
  await until(page, 'the focus dropped by the pointer', async () => !(await focused(page)));
  await until(page, 'the back entry', () => page.evaluate(() => history.state?.reelhand === true));
  await page.goBack();
  await until(page, 'back to open the settings', async () => (await viewOf(page)).panel === 'settings');
  await until(page, 'the entry pushed again', () => page.evaluate(() => history.state?.reelhand === true));
  await page.goBack();
  await until(page, 'back to close the settings', async () => (await viewOf(page)).panel === 'none');
  assert.equal((await stored(page)).phase, 'gunslinger', 'the page never left the game');
  assert.deepEqual(errors, []);
});

// Rides into a place of the laid run, its scene settled.
async function rideInto(page, place) {
  await settled(page);
  await op(page, 'goToPlace', [place]);
  await until(page, `riding into ${place}`, async () => (await stored(page)).phase === 'place' && (await call(page, 'scenes')).scene === 'place');
  await settled(page);
}

test('a place\'s arrival show hurried by a key, and the card picker by keys (390x844)', async () => {
  const { page, errors } = await laidRun(session, { width: 390, height: 844 }, ['train-robbery', 'blacksmith']);
  await op(page, 'skipFlyover');

  // The robbery's long show: Enter ends it at once, and taps nothing else.
  await rideInto(page, 'train-robbery');
  const showing = async () => (await call(page, 'screens', { do: 'targets' })).some((t) => t.id.endsWith('button:hurry'));
  await until(page, 'the arrival show under way', showing);
  const before = JSON.stringify(await stored(page));
  const frames = (await call(page, 'scenes')).frames;
  await page.keyboard.press('Enter');
  await until(page, 'the show hurried', async () => !(await showing()));
  assert.ok((await call(page, 'scenes')).frames - frames < 12, 'the show ended at the key, not at its own end');
  assert.equal(JSON.stringify(await stored(page)), before, 'the key did nothing else');
  await op(page, 'leavePlaceView');
  await until(page, 'back on the map', async () => (await stored(page)).phase === 'map');

  // The Blacksmith's slot: the arrows step through the pairs both ways, Tab picks a card, Enter forges it.
  await rideInto(page, 'blacksmith');
  const pick = async () => (await viewOf(page)).pick;
  await pressKey(page, 'ArrowRight', pick, 'a card in the slot');
  const first = await pick();
  const second = await pressKey(page, 'ArrowRight', async () => { const p = await pick(); return p !== first && p; }, 'the next card');
  await pressKey(page, 'ArrowLeft', async () => (await pick()) === first, 'the card before');
  assert.notEqual(second, first);
  await keep(page, 'keyboard-picker-390x844.png');
  // With a card in the slot Tab goes through the picker's controls, the ring round the one focused;
  // Enter on the work button forges the pair.
  for (let tabs = 0; tabs < 8; tabs++) {
    const now = await pressKey(page, 'Tab', () => focused(page), 'a control focused');
    assert.ok(/button:(back|slot|next)$|trail-btn:(work|way-back)$/.test(now.id), `a picker control (${now.id})`);
    if (now.id.endsWith('trail-btn:work')) break;
  }
  assert.ok((await focused(page)).id.endsWith('trail-btn:work'), 'Tab reaches the work button');
  await keep(page, 'keyboard-picker-focus-390x844.png');
  assert.equal(await pick(), first, 'Tab leaves the card in the slot');
  const bag = JSON.stringify((await stored(page)).bag);
  await page.keyboard.press('Enter');
  await until(page, 'the pair forged', async () => JSON.stringify((await stored(page)).bag) !== bag, 30000);
  assert.deepEqual(errors, []);
});
