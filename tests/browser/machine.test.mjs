// The fight's machine in Chromium: the reels at rest and spinning, a line swiped across the reels with
// the mouse, the fired line played out to its end (reveal done), and a second swipe during the reveal
// ignored. Pictures are kept under build/browser/test-artefacts/.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

import { openBrowser, openGame, waitForBoot } from './lib/browser.mjs';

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
const machine = (page) => call(page, 'machine', '');
const viewOf = (page) => call(page, 'controller', { do: 'view' });

// The scenes step by the frame clock, whose step is capped: a machine that draws few frames (Chromium
// draws in software here) plays them slower than the wall clock, so the waits are generous.
async function until(page, what, check, timeout = 60000) {
  const start = Date.now();
  for (;;) {
    const value = await check();
    if (value) return value;
    assert.ok(Date.now() - start < timeout, `timed out waiting for ${what}`);
    await page.waitForTimeout(30);
  }
}

async function keep(page, name) {
  writeFileSync(join(artefacts, name), await page.screenshot());
}

async function intoFight(size) {
  const game = await openGame(session, size);
  const boot = await waitForBoot(game.page);
  assert.equal(boot.error, null);
  const { page } = game;
  await page.waitForFunction(() => window.scorvaneBoot.module);
  await call(page, 'state', { do: 'meta', meta: { tutored: true } });
  await op(page, 'startRun', [777]);
  await op(page, 'rideAs', ['cowboy']);
  await op(page, 'leaveChurch', [false]);
  await op(page, 'rideOut');
  // The fight's art pages load before the change ends; a busy machine may take a while.
  await until(page, 'the machine', async () => (await machine(page)).shown && (await call(page, 'scenes', '')).phase === 'none', 60000);
  await page.waitForTimeout(300);
  return game;
}

// Drags through the points; `midway` runs with the button still down, halfway along.
async function swipe(page, points, midway) {
  await page.mouse.move(points[0][0], points[0][1]);
  await page.mouse.down();
  const half = Math.max(1, Math.floor(points.length / 2));
  for (let k = 1; k < points.length; ++k) {
    await page.mouse.move(points[k][0], points[k][1], { steps: 6 });
    if (k === half && midway) await midway();
  }
  await page.mouse.up();
}

for (const size of [{ width: 390, height: 844 }, { width: 1280, height: 720 }]) {
  const tag = `${size.width}x${size.height}`;
  test(`a swiped line is fired and plays out to its end (${tag})`, async () => {
    const { page, errors } = await intoFight(size);
    let m = await machine(page);
    assert.equal(m.started, true);
    assert.ok(m.reels >= 3 && m.rows >= 3, JSON.stringify(m));
    // The whole reel window shows below the HUD's wood strip.
    assert.ok(m.fit.windowTop >= m.fit.stripFoot - 0.5, `the top row under the strip: ${JSON.stringify(m.fit)}`);
    assert.ok(m.fit.cabinetFoot <= size.height, `the cabinet off the window: ${JSON.stringify(m.fit)}`);
    await keep(page, `machine-rest-${tag}.png`);

    await op(page, 'spinView');
    await page.waitForTimeout(450);
    m = await machine(page);
    assert.equal(m.spinning, true);
    await keep(page, `machine-spinning-${tag}.png`);
    await until(page, 'the spin to end', async () => !(await viewOf(page)).revealing);
    await page.waitForTimeout(200);
    await keep(page, `machine-badges-${tag}.png`);

    // Swipe the middle row left to right across every reel's cell.
    m = await machine(page);
    const rows = m.rows, middle = Math.floor(rows / 2);
    const points = [];
    for (let r = 0; r < m.reels; ++r) points.push(m.cells[r * rows + middle]);
    await swipe(page, points, async () => {
      // Mid-swipe: the trail behind the finger, or the beam from the picked cells to it.
      await until(page, 'the trail', async () => (await machine(page)).trail > 0);
      await keep(page, `machine-trail-${tag}.png`);
    });
    const picked = (await viewOf(page)).line;
    const want = points.map((_, r) => r * rows + middle);
    assert.deepEqual(picked, want, 'the swipe picked the middle row');
    await keep(page, `machine-line-${tag}.png`);

    await op(page, 'fireIfComplete');
    assert.equal((await viewOf(page)).revealing, true);
    // A second swipe during the reveal is ignored.
    await swipe(page, [m.cells[0], m.cells[rows + 0], m.cells[2 * rows + 0]]);
    assert.deepEqual((await viewOf(page)).line, []);
    await page.waitForTimeout(500);
    await keep(page, `machine-playing-${tag}.png`);
    await until(page, 'reveal done', async () => !(await viewOf(page)).revealing);
    m = await machine(page);
    assert.equal(m.revealing, false);

    // The next spin; a long press on a symbol opens its card, and letting go puts it away.
    await op(page, 'spinView');
    await until(page, 'the second spin to end', async () => !(await viewOf(page)).revealing);
    m = await machine(page);
    let held = -1;
    for (let c = 0; c < m.reels * m.rows && held < 0; ++c) if (m.showing[Math.floor(c / m.rows)][c % m.rows]) held = c;
    if (held >= 0) {
      await page.mouse.move(m.cells[held][0], m.cells[held][1]);
      await page.mouse.down();
      const peek = await until(page, 'the symbol card', async () => (await viewOf(page)).peek);
      assert.match(peek, /^symbol:/);
      await keep(page, `machine-peek-${tag}.png`);
      await page.mouse.up();
      await until(page, 'the card put away', async () => !(await viewOf(page)).peek);
    }
    assert.deepEqual(errors, []);
  });
}

// The same fight with a trophy that rigs the machine, read back from storage as a player continuing it.
async function intoRiggedFight(size, trophy) {
  const game = await intoFight(size);
  const { page } = game;
  const run = (await call(page, 'state', { do: 'get' })).run;
  run.trophy = trophy;
  await page.addInitScript((text) => {
    if (sessionStorage.getItem('machine-seeded')) return;
    sessionStorage.setItem('machine-seeded', '1');
    localStorage.setItem('emberlane.run', text);
  }, JSON.stringify({ active: true, run }));
  await page.reload();
  assert.equal((await waitForBoot(page, 90000)).error, null);
  await page.waitForFunction(() => window.scorvaneBoot.module);
  await op(page, 'continueRun');
  await until(page, 'the machine', async () => (await machine(page)).shown && (await call(page, 'scenes', '')).phase === 'none', 60000);
  return game;
}

// A reel's tab under the cabinet, clicked: it nudges (Croupier's Thumb) or rerolls (Loaded Dice) that
// reel, which slides or spins in and comes to rest; then fired lines' coins fly to the purse.
for (const [size, trophy, label, spent] of [[{ width: 390, height: 844 }, 'croupiers-thumb', 'NUDGE ▼', 'nudged'],
                                             [{ width: 1280, height: 720 }, 'loaded-dice', 'REROLL', 'rerolls']]) {
  const tag = `${size.width}x${size.height}`;
  test(`a tab's click works its reel, and coins fly to the purse (${tag})`, async () => {
    const { page, errors } = await intoRiggedFight(size, trophy);
    await op(page, 'spinView');
    await until(page, 'the spin to end', async () => !(await viewOf(page)).revealing && (await machine(page)).tabs.length > 0);
    let m = await machine(page);
    assert.ok(m.fit.windowTop >= m.fit.stripFoot - 0.5, `the top row under the strip: ${JSON.stringify(m.fit)}`);
    assert.equal(m.tabs[1].label, label);
    await until(page, 'a live tab', async () => (await machine(page)).tabs[1].live);
    await keep(page, `machine-tabs-${tag}.png`);
    const before = JSON.stringify((await call(page, 'state', { do: 'get' })).run.fight);
    await page.mouse.click(m.tabs[1].x, m.tabs[1].y);
    await until(page, 'the reel worked', async () => JSON.stringify((await call(page, 'state', { do: 'get' })).run.fight) !== before, 20000);
    const fight = (await call(page, 'state', { do: 'get' })).run.fight;
    if (spent === 'nudged') assert.deepEqual(fight.nudged, [1]);
    else assert.equal(fight.rerolls, 0);
    await until(page, 'the reel at rest', async () => !(await machine(page)).tabs[1].moving);
    m = await machine(page);
    assert.equal(m.tabs[1].live, false, 'its one use spent');
    await keep(page, `machine-worked-${tag}.png`);

    // Fired lines until one pays: its coins fly from the line to the purse.
    let flew = false;
    for (let turn = 0; turn < 4 && !flew; ++turn) {
      if ((await call(page, 'state', { do: 'get' })).run.phase === 'spin') {
        await op(page, 'spinView');
        await until(page, 'the spin to end', async () => !(await viewOf(page)).revealing);
      }
      if ((await call(page, 'state', { do: 'get' })).run.phase !== 'line') break;
      m = await machine(page);
      const middle = Math.floor(m.rows / 2);
      await op(page, 'setLine', [Array.from({ length: m.reels }, (_, r) => r * m.rows + middle)]);
      await op(page, 'fireIfComplete');
      await until(page, 'the reveal to end', async () => {
        const now = await machine(page);
        if (now.coinsFlying > 0 && !flew) {
          flew = true;
          // A moment later, the coins on their way up to the purse.
          await page.waitForTimeout(250);
          await keep(page, `machine-coins-${tag}.png`);
        }
        return !(await viewOf(page)).revealing;
      }, 60000);
    }
    assert.ok(flew, 'no fired line paid coins');
    await until(page, 'the coins landed', async () => (await machine(page)).coinsFlying === 0);
    assert.deepEqual(errors, []);
  });
}
