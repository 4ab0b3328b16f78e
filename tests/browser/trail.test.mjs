// The trail in Chromium, by mouse only: the map's places are picked and ridden into, every place met is
// used on its screen (cards taken, tiles traded, the machine grown, the way back), and the next outlaw is
// called out from the sign; the stored run is checked after every screen. The fights in between are
// played through the controller (the fight's own screen is tested elsewhere). Pictures of the map and of
// every place met are kept under build/browser/test-artefacts/.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

import { openBrowser, openGame, waitForBoot } from './lib/browser.mjs';
import { drawn, stopped, takeGifts } from './lib/game.mjs';
import { placeBoxes, takeBox, tapOpen } from './lib/boxes.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const artefacts = join(here, '../../build/browser/test-artefacts');

let session;
before(async () => { session = await openBrowser(); mkdirSync(artefacts, { recursive: true }); });
after(async () => { await session?.stop(); });

async function call(page, name, command) {
  const text = await page.evaluate(([n, c]) => window.scorvaneBoot.module.call(n, JSON.stringify(c)), [name, command]);
  return JSON.parse(text);
}
async function op(page, name, args = []) {
  const answer = await call(page, 'controller', { do: 'invoke', op: name, args });
  assert.equal(answer.error, undefined, `${name}: ${answer.error}`);
}
const viewOf = (page) => call(page, 'controller', { do: 'view' });
const stored = async (page) => (await call(page, 'state', { do: 'get' })).run;
const targets = (page) => call(page, 'screens', { do: 'targets' });

// The page draws few frames on a loaded machine: every wait polls, generously.
async function until(page, what, check, timeout = 30000) {
  const start = Date.now();
  for (;;) {
    const value = await check();
    if (value) return value;
    assert.ok(Date.now() - start < timeout, `timed out waiting for ${what}`);
    await page.waitForTimeout(40);
  }
}

// The scene of the stored state is fully shown: the screens take input again.
async function settled(page) {
  await until(page, 'the scene change to end', async () => {
    const s = await call(page, 'scenes', '');
    const run = await stored(page);
    const want = { map: 'map', place: 'place' }[run.phase] || 'fight';
    return s.phase === 'none' && s.scene === want;
  }, 120000);
}

// The street glides to its rest in a little over half a second of frames (each frame steps 0.05 s at most).
const glided = (page) => drawn(page, 16);

// A tappable node whose id holds every one of the words, fully inside the window.
async function findTarget(page, words, size) {
  const all = await targets(page);
  return all.find((t) => words.every((w) => t.id.includes(w)) && t.w > 0 && t.h > 0 &&
    t.x >= 0 && t.y >= 0 && t.x + t.w <= size.width && t.y + t.h <= size.height);
}

// Clicks the box's centre (twice at once for a double tap) and waits for what the click should bring.
// A click that lands while a scene change still holds the screens is dropped, never kept for later: when
// nothing came of it after a few drawn frames and some seconds, it is clicked again.
async function press(page, box, then, what, { twice = false } = {}) {
  const x = box.x + box.w / 2, y = box.y + box.h / 2;
  for (let attempt = 0; attempt < 4; attempt++) {
    await page.mouse.click(x, y);
    if (twice) await page.mouse.click(x, y);
    const start = Date.now();
    const frames = (await call(page, 'scenes', '')).frames;
    for (;;) {
      const value = await then();
      if (value) {
        await drawn(page);
        return value;
      }
      const drew = (await call(page, 'scenes', '')).frames - frames;
      if (Date.now() - start > 5000 && (drew >= 6 || await stopped(page))) break;
      assert.ok(Date.now() - start < 30000, `timed out waiting for ${what}`);
      await page.waitForTimeout(40);
    }
  }
  assert.fail(`${what}: four clicks brought nothing`);
}

// Clicks the node's centre once it is on screen, then waits for what the click should bring.
async function click(page, words, size, then, what) {
  const target = await until(page, `a target ${words.join(' ')}`, () => findTarget(page, words, size));
  return press(page, target, then || (async () => true), what || `the click on ${words.join(' ')} to act`);
}

async function keep(page, name) {
  writeFileSync(join(artefacts, name), await page.screenshot());
}

// Plays the fight through the controller, inside the page so that the many small steps cost no round
// trips: spin, fire a line through as many symbols that shoot as it can, let every reveal end; a bonus
// round and the wheel are pushed through with their own operations. Returns the stored run.
async function fight(page) {
  const run = await page.evaluate(async () => {
    const call = (name, command) => JSON.parse(window.scorvaneBoot.module.call(name, JSON.stringify(command)));
    const op = (name, args = []) => {
      const answer = call('controller', { do: 'invoke', op: name, args });
      if (answer.error) throw new Error(`${name}: ${answer.error}`);
    };
    const lineFor = ({ reels, rows, grid }) => {
      const worth = (cell) => {
        const s = grid[cell];
        if (!s || s.kind === 'dust') return 0;
        return ['six-shooter', 'dynamite'].includes(s.kind) ? 3 : 1;
      };
      let best = Array.from({ length: rows }, (_, row) => ({ score: worth(row), path: [row] }));
      for (let reel = 1; reel < reels; reel++) {
        best = Array.from({ length: rows }, (_, row) => {
          let from = null;
          for (const r of [row - 1, row, row + 1]) if (r >= 0 && r < rows && (!from || best[r].score > from.score)) from = best[r];
          return { score: from.score + worth(reel * rows + row), path: [...from.path, reel * rows + row] };
        });
      }
      return best.reduce((a, b) => (b.score > a.score ? b : a)).path;
    };
    const bonusOps = [['beginBonus'], ['enterBonus', ['stampede']], ['spinBuffaloWheelView'], ['skyGo'], ['duelDrawView', [0.5]],
      ['duelEndView'], ['dropBallView', [0.5]], ['dropEndView'], ['setBlastChoice', [0]], ['confirmBlast'], ['endBlastReveal'],
      ['huntShootView', [0]], ['huntBankView'], ['endHuntReveal'], ['hurryBonus'], ['showBonusResult'], ['closeBonusResult']];
    for (let step = 0; step < 2000; step++) {
      const run = call('state', { do: 'get' }).run;
      if (['map', 'won', 'lost'].includes(run.phase)) return run;
      const v = call('controller', { do: 'view' });
      if (v.revealing) op('revealDone');
      else if (run.phase === 'spin') op('spinView');
      else if (run.phase === 'line') {
        op('setLine', [lineFor(run)]);
        if (!call('controller', { do: 'view' }).line.length) op('setLine', [Array.from({ length: run.reels }, (_, r) => r * run.rows + 1)]);
        op('fireIfComplete');
      } else if (run.phase === 'wheel') { op('spinWheelView'); op('settleWheelView'); }
      else for (const [name, args] of bonusOps) op(name, args || []);
      if (step % 20 === 19) await new Promise((ok) => setTimeout(ok, 0));
    }
    return null;
  });
  assert.ok(run, 'the fight did not end');
  return run;
}

// Uses the place's screen as a player would: its prize boxes opened and taken, then a card if one is
// offered, else a tile and the trade it makes, else growing the machine, else the way back. Returns once the run is back on the map.
async function usePlace(page, size, placeId, tag) {
  await settled(page);
  // What the place hands out comes in its boxes: each tapped open and taken.
  for (const use of placeBoxes(await stored(page))) await takeBox(page, await tapOpen(page, use));
  await settled(page);
  await keep(page, `trail-place-${placeId}-${tag}.png`);
  for (let step = 0; step < 12; step++) {
    const before = await stored(page);
    if (before.phase !== 'place') return before;
    const all = await targets(page);
    const onScreen = (t) => t.x >= 0 && t.y >= 0 && t.x + t.w <= size.width && t.y + t.h <= size.height;
    // The Crossroads' merged cards are there to read, not to take.
    const card = placeId === 'crossroads' ? null : all.find((t) => t.id.includes('trail-card:') && onScreen(t));
    const tile = all.find((t) => t.id.includes('trail-tile:') && onScreen(t));
    const grow = all.find((t) => t.id.includes('trail-btn:ADD A') && onScreen(t));
    const changed = async () => JSON.stringify(await stored(page)) !== JSON.stringify(before);
    if (card) {
      await press(page, card, changed, `a card taken at ${placeId}`);
    } else if (grow) {
      await press(page, grow, changed, `the machine grown at ${placeId}`);
    } else if (tile) {
      if (!(await viewOf(page)).pick) {
        await press(page, tile, async () => (await viewOf(page)).pick, 'the tile picked');
      }
      const verbs = ['MERGE', 'WISH', 'TURN', 'READ', 'BURY ONE'];
      const action = (await targets(page)).find((t) => verbs.some((v) => t.id.endsWith(`trail-btn:${v}`)));
      if (action) {
        // A second click at once is a double tap: it must not trade twice.
        await press(page, action, changed, `the trade made at ${placeId}`, { twice: true });
        const after = await stored(page);
        if (placeId === 'undertaker' || placeId === 'cemetery') assert.equal(after.bag.length, before.bag.length - 1, 'one burial a tap');
        if ((await stored(page)).phase === 'place') {
          await drawn(page, 6);
          await keep(page, `trail-place-${placeId}-traded-${tag}.png`);
        }
      }
      if ((await stored(page)).phase === 'place') {
        const back = (await targets(page)).find((t) => /trail-btn:way-back$/.test(t.id));
        if (back) await press(page, back, async () => (await stored(page)).phase !== 'place', `leaving ${placeId}`);
      }
    } else {
      const back = all.find((t) => /trail-btn:way-back$/.test(t.id) && onScreen(t));
      assert.ok(back, `a way back from ${placeId}`);
      await press(page, back, async () => (await stored(page)).phase !== 'place', `leaving ${placeId}`);
    }
  }
  return until(page, `the map after ${placeId}`, async () => {
    const run = await stored(page);
    return run.phase === 'map' && run;
  });
}

async function startRun(size, seed, gifts = false) {
  const game = await openGame(session, size);
  assert.equal((await waitForBoot(game.page)).error, null);
  const { page } = game;
  await page.waitForFunction(() => window.scorvaneBoot.module);
  // The boot cover catches the pointer until it has faded out.
  await page.waitForFunction(() => !document.getElementById('boot-cover'), null, { timeout: 30000 });
  await call(page, 'state', { do: 'meta', meta: { tutored: true } });
  await op(page, 'startRun', [seed]);
  await op(page, 'rideAs', ['cowboy']);
  if (gifts) await takeGifts(page);
  else await op(page, 'leaveChurch', [false]);
  assert.equal((await stored(page)).phase, 'map');
  return game;
}

const SIZES = [{ width: 390, height: 844 }, { width: 1280, height: 720 }];

test('the trail is ridden by mouse: places picked, used and left, outlaws called out', async () => {
  const size = SIZES[0];
  const tag = `${size.width}x${size.height}`;
  const { page, errors } = await startRun(size, 9001, true);
  // A new run's first look at the map rests at the far end until a click on the street skips it.
  assert.ok((await viewOf(page)).flyover, 'the flyover of a new run');
  await settled(page);
  await keep(page, `trail-map-flyover-${tag}.png`);
  if ((await viewOf(page)).flyover) {
    const street = await until(page, 'the street', () => findTarget(page, ['street'], size));
    await press(page, { x: street.x, y: street.y + street.h / 2 - 20, w: 40, h: 40 }, async () => !(await viewOf(page)).flyover,
      'the flyover skipped');
  }
  await glided(page);
  await keep(page, `trail-map-start-${tag}.png`);

  // Before the first outlaw there is nothing to choose: the sign calls Sloth out.
  await click(page, ['trail-btn:FIGHT'], size, async () => (await stored(page)).phase === 'spin', 'the fight to start');
  let run = await fight(page);
  const visited = [];
  for (let gap = 0; gap < 3 && run.phase === 'map'; gap++) {
    await settled(page);
    for (;;) {
      run = await stored(page);
      const fork = run.trail.findIndex((_, f) => f >= 0 && !run.route[f] && f < run.forks.slice(0, run.beaten).reduce((a, b) => a + b, 0));
      if (fork < 0) break;
      const [first, second] = run.trail[fork];
      await glided(page);
      await keep(page, `trail-map-fork-${fork}-${tag}.png`);
      // The first click stands before a place; a click on the other picks that one instead.
      await click(page, [`map-building:place:${fork}:${first}`], size, async () => (await viewOf(page)).standing === `place:${fork}:${first}`);
      assert.equal((await stored(page)).phase, 'map', 'one click only picks');
      await click(page, [`map-building:place:${fork}:${second}`], size, async () => (await viewOf(page)).standing === `place:${fork}:${second}`);
      await keep(page, `trail-map-selected-${tag}.png`);
      // The second click on it rides in; a third, landing at once, is not a second visit.
      const target = await findTarget(page, [`map-building:place:${fork}:${second}`], size);
      run = await press(page, target, async () => { const r = await stored(page); return r.phase === 'place' && r; }, 'riding in',
        { twice: true });
      assert.equal(run.route[fork], second);
      visited.push(run.place);
      run = await usePlace(page, size, run.place, tag);
      assert.equal(run.phase, 'map');
      assert.equal(run.route[fork], second, 'the route keeps the place taken');
      await settled(page);
    }
    await click(page, ['trail-btn:FIGHT'], size, async () => (await stored(page)).phase === 'spin', 'the next fight to start');
    run = await fight(page);
  }
  assert.ok(visited.length >= 1, `places visited: ${visited}`);
  console.log(`visited ${visited.join(', ')}; the run ${run.phase} after ${run.beaten} outlaws`);
  const spills = await call(page, 'screens', { do: 'spills' });
  assert.deepEqual(errors, []);
  if (spills.length) console.log('spills', JSON.stringify(spills));
});

test('the map and a place at a wide window', async () => {
  const size = SIZES[1];
  const tag = `${size.width}x${size.height}`;
  const { page, errors } = await startRun(size, 31337, true);
  await op(page, 'skipFlyover');
  await settled(page);
  await glided(page);
  await keep(page, `trail-map-start-${tag}.png`);
  await click(page, ['map-outlaw:outlaw:sloth'], size, async () => (await viewOf(page)).standing === 'outlaw:sloth');
  await click(page, ['map-outlaw:outlaw:sloth'], size, async () => (await stored(page)).phase === 'spin', 'the second click to fight');
  let run = await fight(page);
  if (run.phase === 'map') {
    await settled(page);
    const [first] = run.trail[0];
    await click(page, [`map-building:place:0:${first}`], size, async () => (await viewOf(page)).standing === `place:0:${first}`);
    await keep(page, `trail-map-selected-${tag}.png`);
    await click(page, ['trail-btn:RIDE IN'], size, async () => (await stored(page)).phase === 'place', 'riding in');
    run = await usePlace(page, size, first, tag);
    assert.equal(run.route[0], first);
  }
  assert.deepEqual(errors, []);
});
