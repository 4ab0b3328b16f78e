// The wheel of second chances in Chromium: a rider rides out broke, the bust plays, the wheel comes
// down its beam and is spun with real clicks, once landing SAVED (a free spin on the house) and once
// BUSTED (the run lost); the stored run is checked after each, and every stage is kept as a picture at
// 390×844 and 1280×720.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { openBrowser, openGame, waitForBoot } from './lib/browser.mjs';
import { artefacts, call, op, stored, until } from './lib/game.mjs';

const SIZES = [{ width: 390, height: 844 }, { width: 1280, height: 720 }];
let session;
before(async () => { session = await openBrowser(); mkdirSync(artefacts, { recursive: true }); });
after(async () => { await session?.stop(); });

const wheel = (page) => call(page, 'wheel');

// The run's generator (Mulberry32): whether the wheel's spin from this state lands SAVED, as the
// rules draw it (one draw against the purse's share of the price).
function spinWins(seed, coins, price) {
  const t = (seed + 0x6D2B79F5) | 0;
  let n = Math.imul(t ^ (t >>> 15), t | 1);
  n ^= n + Math.imul(n ^ (n >>> 7), n | 61);
  const draw = ((n ^ (n >>> 14)) >>> 0) / 4294967296;
  return draw * price < coins;
}

// A picture of the stage now at both sizes; the scene follows the window each frame.
async function keepBoth(page, name) {
  const back = page.viewportSize();
  for (const size of [...SIZES.filter((s) => s.width !== back.width), back]) {
    await page.setViewportSize(size);
    await until(page, 'the wheel to follow the size', async () => {
      const f = await wheel(page);
      return !f.shown || Math.abs(f.middle[0] - size.width / 2) < 40;
    }, 15000);
    await page.waitForTimeout(150);
    writeFileSync(join(artefacts, `wheel-${name}-${size.width}x${size.height}.png`), await page.screenshot());
  }
}

async function clickWheel(page) {
  const f = await wheel(page);
  await page.mouse.click(f.middle[0], f.middle[1]);
}

// A fresh run whose rider rides out with `coins` in the purse: the bust's reveal plays, then the wheel.
async function rideOutBroke(page, coins, win) {
  await op(page, 'startRun', [777]);
  await op(page, 'rideAs', ['trapper']);
  await op(page, 'leaveChurch', [false]);
  assert.equal((await call(page, 'purse', { coins })).coins, coins);
  await op(page, 'rideOut');
  const run = await until(page, 'the wheel phase', async () => { const r = await stored(page); return r.phase === 'wheel' && r; });
  assert.equal(run.wheel.coins, coins);
  assert.equal(run.wheel.lucky.length, coins * run.wheel.wedges.length / run.wheel.price);
  // The spin's draw is the run's: the generator is set where it goes the way this case wants.
  let seed = 1;
  while (spinWins(seed, run.wheel.coins, run.wheel.price) !== win) seed += 1;
  await call(page, 'purse', { seed });
  return run;
}

async function playWheel(page, { coins, win, size }) {
  await page.setViewportSize(size);
  const run = await rideOutBroke(page, coins, win);
  const wedges = run.wheel.wedges.length;
  // The beam opens and the wheel comes down; a tap hurries it to the landing.
  await until(page, 'the wheel scene', async () => (await wheel(page)).shown, 30000);
  let f = await wheel(page);
  assert.equal(f.wedges, wedges);
  assert.equal(f.lucky, run.wheel.lucky.length);
  await page.waitForTimeout(1500);
  if ((await wheel(page)).phase === 'in') await keepBoth(page, `${win ? 'saved' : 'lost'}-falling`);
  await clickWheel(page);
  await until(page, 'the coins', async () => ['coins', 'wait'].includes((await wheel(page)).phase), 20000);
  f = await until(page, 'the wheel to wait for the spin', async () => { const w = await wheel(page); return w.phase === 'wait' && w; }, 20000);
  assert.equal(f.coinsHome, run.wheel.lucky.length, 'one coin on each SAVED wedge');
  assert.equal((await stored(page)).wheel.landed, null, 'nothing drawn before the tap');
  await keepBoth(page, `${win ? 'saved' : 'lost'}-waiting`);
  // The tap asks the rules for the spin; more taps change nothing.
  await clickWheel(page);
  const landed = await until(page, 'the rules to draw the wedge', async () => { const r = await stored(page); return r.wheel && r.wheel.landed != null && r; });
  await clickWheel(page);
  assert.equal(run.wheel.lucky.includes(landed.wheel.landed), win);
  await until(page, 'the spin', async () => ['spin', 'hang', 'tip', 'stop'].includes((await wheel(page)).phase), 20000);
  if (['wind', 'spin'].includes((await wheel(page)).phase)) await keepBoth(page, `${win ? 'saved' : 'lost'}-spinning`);
  f = await until(page, 'the stop', async () => { const w = await wheel(page); return ['stop', 'out'].includes(w.phase) && w; }, 30000);
  assert.equal(f.landed, landed.wheel.landed);
  assert.equal(f.under, landed.wheel.landed, 'the pointer stands over the wedge the rules drew');
  assert.ok(f.ticks > wedges, `the pegs ticked (${f.ticks})`);
  if (f.phase === 'stop') await keepBoth(page, `${win ? 'saved' : 'lost'}-headline`);
  // The scene reports its end and leaves; the stored run carries the outcome.
  await until(page, 'the scene to finish', async () => !(await wheel(page)).shown, 40000);
  const after = await stored(page);
  assert.equal(after.wheel, null);
  if (win) {
    assert.equal(after.phase, 'spin');
    assert.equal(after.coins, 0);
    assert.equal(after.fight.freeSpins, 1);
  } else {
    assert.equal(after.phase, 'lost');
  }
}

test('a broke rider spins the wheel of second chances both ways with the mouse', async () => {
  const { page, errors } = await openGame(session, SIZES[0]);
  assert.equal((await waitForBoot(page)).error, null);
  await page.waitForFunction(() => window.scorvaneBoot.module && !document.getElementById('boot-cover'), null, { timeout: 30000 });
  await call(page, 'state', { do: 'meta', meta: { tutored: true } });
  await playWheel(page, { coins: 3, win: true, size: SIZES[0] });
  await playWheel(page, { coins: 1, win: false, size: SIZES[1] });
  assert.deepEqual(errors, []);
});

test('the buffalo spin’s wheel stops on the wedge the rules drew, hurried by a press while it turns', async () => {
  const { page, errors } = await openGame(session, SIZES[0]);
  assert.equal((await waitForBoot(page)).error, null);
  await page.waitForFunction(() => window.scorvaneBoot.module && !document.getElementById('boot-cover'), null, { timeout: 30000 });
  await call(page, 'state', { do: 'meta', meta: { tutored: true } });
  await op(page, 'startRun', [99]);
  await op(page, 'rideAs', ['croupier']);
  await op(page, 'leaveChurch', [false]);
  await op(page, 'rideOut');
  await until(page, 'the fight', async () => (await call(page, 'machine')).shown && (await call(page, 'scenes')).phase === 'none');
  assert.equal((await call(page, 'bonus-trigger')).error, undefined);
  const bonus = () => call(page, 'bonus');
  let f = await until(page, 'the wheel to wait for its tap', async () => {
    const [s, v, run] = [await bonus(), await call(page, 'controller', { do: 'view' }), await stored(page)];
    return s.round === 'buffalo-spin' && s.wheel === 'idle' && v.spinStage === 'wheel' && !v.revealing && run.spinRound?.landed == null && s;
  }, 60000);
  await page.mouse.click(f.middle[0], f.middle[1]);
  const run = await until(page, 'the rules to draw the wedge', async () => { const r = await stored(page); return r.spinRound?.landed != null && r; });
  await until(page, 'the wheel to turn', async () => (await bonus()).wheel !== 'idle', 20000);
  if ((await bonus()).wheel === 'spinning') await page.mouse.click(f.middle[0], f.middle[1]);
  f = await until(page, 'the wheel to stop', async () => { const s = await bonus(); return s.wheel === 'holding' && s; }, 30000);
  assert.equal(f.wheelUnder, run.spinRound.landed, 'the pointer stands over the wedge the rules drew');
  writeFileSync(join(artefacts, 'wheel-buffalo-stopped-390x844.png'), await page.screenshot());
  assert.deepEqual(errors, []);
});

