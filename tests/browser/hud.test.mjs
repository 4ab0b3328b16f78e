// The fight HUD in Chromium: a whole fight played with the mouse alone (the big button clicked where
// the screens say it stands, lines swiped across the reels, the history opened from the turn chip,
// stepped and closed) until the outlaw falls or the run busts, then the stored run checked. Pictures of
// a fresh fight, a picked line, a reveal, the outlaw's intent and the history are kept at both sizes
// under build/browser/test-artefacts/.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

import { openBrowser, openGame, waitForBoot } from './lib/browser.mjs';
import { stopped } from './lib/game.mjs';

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
const runOf = async (page) => (await call(page, 'state', { do: 'get' })).run;
const machine = (page) => call(page, 'machine', '');

// The scenes step by the capped frame clock: a machine that draws few frames plays them slower than
// the wall clock, so every wait polls for the state it expects, generously.
async function until(page, what, check, timeout = 30000) {
  const start = Date.now();
  for (;;) {
    const value = await check();
    if (value) return value;
    assert.ok(Date.now() - start < timeout, `timed out waiting for ${what}`);
    await page.waitForTimeout(40);
  }
}

async function keep(page, name) {
  writeFileSync(join(artefacts, name), await page.screenshot());
}

// A HUD button by the key its document gives it ("big", "turn", "step-on").
async function target(page, key) {
  const targets = await call(page, 'screens', { do: 'targets' });
  return targets.find((t) => t.id.endsWith(`:${key}`));
}
async function click(page, key) {
  const t = await until(page, `the ${key} button`, () => target(page, key));
  await page.mouse.click(t.x + t.w / 2, t.y + t.h / 2);
}

async function swipe(page, points) {
  await page.mouse.move(points[0][0], points[0][1]);
  await page.mouse.down();
  for (const [x, y] of points.slice(1)) await page.mouse.move(x, y, { steps: 6 });
  await page.mouse.up();
}

const calm = async (page) => {
  const v = await viewOf(page);
  return !v.revealing && !v.spinning && (await call(page, 'scenes', '')).phase === 'none';
};

// A fight against the first outlaw, who has little health left so the fight ends in a few turns.
async function intoFight(size, health) {
  const game = await openGame(session, size);
  const boot = await waitForBoot(game.page, 90000);  // a loaded machine can take long to start the page
  assert.equal(boot.error, null);
  const { page } = game;
  await page.waitForFunction(() => window.scorvaneBoot.module);
  await call(page, 'state', { do: 'meta', meta: { tutored: true } });
  await call(page, 'state', { do: 'settings', settings: { speed: 'fast' } });
  await op(page, 'startRun', [777]);
  await op(page, 'rideAs', ['cowboy']);
  await op(page, 'leaveChurch', [false]);
  await op(page, 'rideOut');
  await until(page, 'the fight', async () => (await runOf(page)).phase === 'spin');
  if (health) {
    // The stored run with the outlaw worn down, read back as a player continuing it would.
    const run = await runOf(page);
    run.fight.hp = health;
    // Written before the page's scripts run: the leaving page stores its own run as it goes.
    await page.addInitScript((text) => {
      if (sessionStorage.getItem('hud-seeded')) return;
      sessionStorage.setItem('hud-seeded', '1');
      localStorage.setItem('emberlane.run', text);
    }, JSON.stringify({ active: true, run }));
    await page.reload();
    assert.equal((await waitForBoot(page)).error, null);
    await page.waitForFunction(() => window.scorvaneBoot.module);
    await op(page, 'continueRun');
    assert.equal((await runOf(page)).fight.hp, health, 'the worn-down outlaw is read back');
  }
  await until(page, 'the machine', async () => (await machine(page)).shown && (await calm(page)), 60000);
  await until(page, 'the big button', () => target(page, 'big'));
  // The fight's first frames drawn, the screens taking input.
  const drawn = (await call(page, 'renderer-stats', '')).frames;
  await until(page, 'a few frames of the fight', async () => (await call(page, 'renderer-stats', '')).frames >= drawn + 10
    || await stopped(page));
  return game;
}

// A click can come in the very frame the last reveal hands the reels back, before the screens take
// input again; a click that started nothing is made again (a second one during the spin only slams).
async function spinByMouse(page) {
  const spinsBefore = (await runOf(page)).spins;
  for (let attempt = 1; ; ++attempt) {
    await click(page, 'big');
    try {
      await until(page, 'the spin', async () => (await runOf(page)).spins > spinsBefore || (await viewOf(page)).revealing, 8000);
      break;
    } catch (e) {
      if (attempt < 3) continue;
      const t = await target(page, 'big');
      const v = await viewOf(page);
      throw new Error(`${e.message}: big ${JSON.stringify(t)}, screen ${v.screen}, panel ${v.panel}, history ${JSON.stringify(v.history)}, phase ${(await runOf(page)).phase}`);
    }
  }
  await until(page, 'the reels to stop', () => calm(page));
}

async function pickMiddleRow(page) {
  const m = await machine(page);
  const middle = Math.floor(m.rows / 2);
  const points = [];
  for (let r = 0; r < m.reels; ++r) points.push(m.cells[r * m.rows + middle]);
  await swipe(page, points);
  await until(page, 'the line', async () => (await viewOf(page)).line.length === m.reels);
}

async function fireByMouse(page, midReveal) {
  const turnsBefore = (await runOf(page)).fight?.log?.length ?? 0;
  await click(page, 'big');
  await until(page, 'the line to fire', async () => {
    const run = await runOf(page);
    return run.phase !== 'line' || (run.fight?.log?.length ?? 0) > turnsBefore;
  });
  // A second click while the line plays out starts nothing.
  const mid = await runOf(page);
  if ((await viewOf(page)).revealing) {
    await click(page, 'big');
    if (midReveal) await keep(page, midReveal);
    assert.equal((await runOf(page)).spins, mid.spins, 'a click during the reveal spins nothing');
  }
  await until(page, 'the reveal to end', () => calm(page), 60000);
}

async function historyByMouse(page, picture) {
  await click(page, 'turn');
  await until(page, 'the history', async () => (await viewOf(page)).history);
  await click(page, 'step-on');
  await until(page, 'turn 1', async () => (await viewOf(page)).history?.all === false);
  if (picture) await keep(page, picture);
  await click(page, 'big');
  await until(page, 'the history to close', async () => !(await viewOf(page)).history);
}

test('a whole fight played with the mouse alone (390x844)', async () => {
  const { page, context, errors } = await intoFight({ width: 390, height: 844 }, 14);
  const tag = '390x844';
  await keep(page, `hud-fresh-${tag}.png`);
  let turns = 0;
  for (; turns < 12; ++turns) {
    const run = await runOf(page);
    if (run.phase !== 'spin') break;
    await spinByMouse(page);
    if ((await runOf(page)).phase !== 'line') continue;
    await pickMiddleRow(page);
    if (turns === 0) await keep(page, `hud-line-${tag}.png`);
    // The picked line as it stood, kept as the big hit's picture when it brings the outlaw down.
    const picked = await page.screenshot();
    await fireByMouse(page, turns === 0 ? `hud-reveal-${tag}.png` : null);
    if ((await runOf(page)).beaten > 0) writeFileSync(join(artefacts, `hud-big-hit-${tag}.png`), picked);
    if (turns === 0 && (await runOf(page)).phase === 'spin') {
      await keep(page, `hud-intent-${tag}.png`);
      await historyByMouse(page, `hud-history-${tag}.png`);
    }
  }
  const run = await runOf(page);
  assert.ok(['map', 'lost', 'wheel', 'won'].includes(run.phase) || run.beaten > 0, `the fight ended (phase ${run.phase} after ${turns} turns)`);
  if (run.phase === 'map') {
    assert.equal(run.beaten, 1, 'the outlaw fell');
    assert.equal(run.fights.length, 1, 'the fight is kept with its turns');
    assert.ok(run.fights[0].turns.length >= 1);
  }
  assert.deepEqual(errors, []);
  // A page left running would draw and play beside the next test's start.
  await context.close();
});

test('the HUD at a wide window: a turn, its line and the history (1280x720)', async () => {
  const { page, context, errors } = await intoFight({ width: 1280, height: 720 }, 0);
  const tag = '1280x720';
  await keep(page, `hud-fresh-${tag}.png`);
  await spinByMouse(page);
  assert.equal((await runOf(page)).phase, 'line');
  await pickMiddleRow(page);
  await keep(page, `hud-line-${tag}.png`);
  await fireByMouse(page, `hud-reveal-${tag}.png`);
  await keep(page, `hud-intent-${tag}.png`);
  if ((await runOf(page)).phase === 'spin') await historyByMouse(page, `hud-history-${tag}.png`);
  const spills = await call(page, 'screens', { do: 'spills' });
  assert.deepEqual(spills, [], 'every HUD text fits its box');
  assert.deepEqual(errors, []);
  // A page left running would draw and play beside the next test's start.
  await context.close();
});

test('the HUD at the shortest window, with a help card up (390x720)', async () => {
  const { page, context, errors } = await intoFight({ width: 390, height: 720 }, 0);
  const tag = '390x720';
  await keep(page, `hud-fresh-${tag}.png`);
  // Hovering the intent peeks at their next move.
  // A hover lands on the bubble as last drawn: on a slow machine it is moved off and on again until
  // the peek shows.
  await until(page, 'the peek', async () => {
    const bubble = await target(page, 'bubble');
    if (!bubble) return false;
    await page.mouse.move(5, 5);
    await page.mouse.move(bubble.x + bubble.w / 2, bubble.y + bubble.h / 2);
    const by = Date.now() + 3000;
    while (Date.now() < by) {
      if ((await viewOf(page)).peek === 'move:all') return true;
      await page.waitForTimeout(100);
    }
    return false;
  }, 60000);
  await page.waitForTimeout(800);  // only the picture waits for the card's fade-in
  await keep(page, `hud-help-${tag}.png`);
  await page.mouse.move(5, 5);
  await until(page, 'the peek to go', async () => !(await viewOf(page)).peek);
  const spills = await call(page, 'screens', { do: 'spills' });
  assert.deepEqual(spills, [], 'every HUD text fits its box');
  assert.deepEqual(errors, []);
  // A page left running would draw and play beside the next test's start.
  await context.close();
});
