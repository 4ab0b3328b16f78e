// The bonus rounds' browser tests share this: a page with a fight whose herd is called, and each
// round played by the mouse until its result card is up (bonus.test.mjs, bonus_boards.test.mjs).
import { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { openBrowser, openGame, waitForBoot } from './lib/browser.mjs';
import { artefacts, call, op, viewOf, stored } from './lib/game.mjs';

export { call, op, viewOf, stored };
const SIZES = [{ width: 390, height: 844 }, { width: 1280, height: 720 }];

let session;
let pageErrors = [];
before(async () => { session = await openBrowser(); mkdirSync(artefacts, { recursive: true }); });
after(async () => { await session?.stop(); });

export const scene = (page) => call(page, 'bonus', '');

// The scenes step by the frame clock, whose step is capped: a machine that draws few frames plays
// them slower than the wall clock, so the waits are generous and poll the state they expect.
export async function until(page, what, check, timeout = 60000) {
  const start = Date.now();
  for (;;) {
    const value = await check();
    if (value) return value;
    assert.ok(Date.now() - start < timeout, `timed out waiting for ${what} ${JSON.stringify(pageErrors)}`);
    await page.waitForTimeout(40);
  }
}

// A picture at both sizes: the page is resized, drawn, kept, and put back.
export async function keepBoth(page, name) {
  for (const size of [SIZES[1], SIZES[0]]) {
    await page.setViewportSize(size);
    // The scene has followed the new size once its board stands in the middle of the page.
    await until(page, 'the board to follow the size', async () => Math.abs((await scene(page)).middle[0] - size.width / 2) < 60, 15000);
    await page.waitForTimeout(200);
    writeFileSync(join(artefacts, `${name}-${size.width}x${size.height}.png`), await page.screenshot());
  }
}

export async function click(page, [x, y]) { await page.mouse.click(x, y); }

export async function openPage() {
  const game = await openGame(session, SIZES[0]);
  const boot = await waitForBoot(game.page);
  assert.equal(boot.error, null);
  await game.page.waitForFunction(() => window.scorvaneBoot.module);
  pageErrors = game.errors;
  await call(game.page, 'state', { do: 'meta', meta: { tutored: true } });
  return game;
}

// A fresh run ridden by `rider`, into its first fight, its herd called: the rider's round begins.
export async function intoRound(page, rider, seed) {
  await op(page, 'startRun', [seed]);
  await op(page, 'rideAs', [rider]);
  await op(page, 'leaveChurch', [false]);
  await op(page, 'rideOut');
  await until(page, 'the fight', async () => (await call(page, 'machine', '')).shown && (await call(page, 'scenes', '')).phase === 'none');
  const trigger = await call(page, 'bonus-trigger', '');
  assert.equal(trigger.error, undefined, trigger.error);
  const s = await until(page, 'the round to open', async () => { const f = await scene(page); return f.shown && f; });
  return s.round;
}

// Taps during the intro change nothing.
export async function tapThroughIntro(page) {
  const f = await scene(page);
  if (f.intro) {
    const before = await stored(page);
    await click(page, f.middle);
    assert.deepEqual((await stored(page)).seed, before.seed, 'a tap in the intro plays no step');
  }
  await until(page, 'the intro to lift', async () => !(await scene(page)).intro);
}

// The round played by the player until its celebration is over and the result card is up.
const PLAYS = {
  async stampede(page) { await hurry(page); },
  async 'buffalo-jump'(page) { await hurry(page); },
  async 'gold-rush'(page) { await hurry(page); },
  async 'buffalo-hunt'(page) {
    let shot = 0;
    await untilResult(page, async (f, v) => {
      if (v.huntStage === 'ready' && !f.playing) {
        await click(page, f.cells[shot++ % f.cells.length]);
        await page.waitForTimeout(250);
      }
    });
  },
  async 'buffalo-blast'(page) {
    await until(page, 'the dynamite to hop', async () => (await scene(page)).hopping);
    const f = await scene(page);
    await click(page, f.middle);
    await until(page, 'the blast to go off', async () => (await stored(page)).blastRound?.chosen != null);
    await untilResult(page, async () => {});
  },
  async 'buffalo-spin'(page) {
    let plates = 0;
    await untilResult(page, async (f, v, run) => {
      if (v.spinStage === 'wheel' && f.wheel === 'idle' && !v.revealing && run.spinRound && run.spinRound.landed == null) await click(page, f.middle);
      // Stopped on a wedge, the plates under the wheel read the round's totals, spins left and multiplier.
      if (f.wheel === 'holding' && run.spinRound?.landed != null) {
        const s = run.spinRound;
        assert.deepEqual(f.plates, { attack: s.totals.shoot, guard: s.totals.guard, coins: s.totals.pays, spinsLeft: s.remaining, multiplier: s.multiplier });
        plates += 1;
      }
    });
    assert.ok(plates > 0, 'the plates were read on a stopped wheel');
  },
  async 'quick-draw'(page) {
    let faced = false;
    await untilResult(page, async (f) => {
      // The sheriff's portrait faces the outlaw's across the bar.
      if (f.drawing) {
        assert.equal(f.faces[0], 'sheriff');
        assert.ok(f.faces[1], 'the outlaw has a face');
        faced = true;
      }
      // A timed tap: near the bar's middle when the marker comes by.
      if (f.drawing && Math.abs(f.duelPlace - 0.5) < 0.2) await click(page, f.middle);
    });
    assert.ok(faced);
  },
  async 'big-sky'(page) {
    await untilResult(page, async (f, v) => { if (v.skyReady && !f.skyAnimating) await click(page, f.middle); });
  },
  async drop(page) {
    await untilResult(page, async (f, v, run) => {
      // The round may have ended between the polls: nothing is left to drop.
      if (v.revealing || !run.dropRound) return;
      if (f.pinata < 3) { await click(page, f.middle); await page.waitForTimeout(120); return; }
      const left = run.dropRound.balls - f.balls;
      if (left <= 0) return;
      // Aimed across the board, the walls included.
      const k = (f.balls % 7) / 6;
      await click(page, [f.dropLeft[0] + (f.dropRight[0] - f.dropLeft[0]) * k, f.dropLeft[1] + 4]);
      await page.waitForTimeout(150);
    });
  },
};

// The moment each round is pictured mid-play.
const MID_PLAY = {
  stampede: (f) => f.playing,
  'buffalo-jump': (f) => f.playing,
  'gold-rush': (f) => f.playing,
  'buffalo-hunt': (f, run) => (run.huntRound?.picked.length ?? 0) >= 1 && !f.playing,
  'buffalo-blast': (f) => f.playing,
  'buffalo-spin': (f) => f.wheel === 'holding',
  'quick-draw': (f) => f.drawing,
  'big-sky': (f, run) => (run.skyRound?.spins ?? 0) >= 1 && !f.skyAnimating,
  drop: (f) => f.pinata >= 3 && f.ballsFlying >= 2,
};

async function hurry(page) {
  const f = await scene(page);
  await click(page, f.middle);
  await until(page, 'the round to speed up', async () => (await viewOf(page)).bonusFast || (await scene(page)).finale);
  await untilResult(page, async () => {});
}

// Plays `step` on every poll until the result card is up (the stored run back in phase "line").
async function untilResult(page, step) {
  let kept = false;
  await until(page, 'the result', async () => {
    const f = await scene(page);
    if (f.result) return true;
    const v = await viewOf(page);
    const run = await stored(page);
    if (!kept && !f.intro && !f.finale && (MID_PLAY[f.round] ?? (() => true))(f, run)) { await keepBoth(page, `bonus-${f.round}-playing`); kept = true; }
    await step(f, v, run);
    return false;
  }, 90000);
}

export const RIDERS = [
  ['cowboy', 'stampede'], ['scout', 'buffalo-jump'], ['trapper', 'buffalo-hunt'], ['powderman', 'buffalo-blast'],
  ['croupier', 'buffalo-spin'], ['prospector', 'gold-rush'], ['sheriff', 'quick-draw'], ['rancher', 'big-sky'], ['vaquero', 'drop'],
];

// Each round of `rounds` ridden in turn on one page, played to its end, its result card closed with a
// tap, and the stored run checked: back in phase "line" with the winnings banked.
export async function playRounds(rounds) {
  const { page, errors } = await openPage();
  for (const [rider, round] of RIDERS.filter(([, r]) => rounds.includes(r))) {
    const opened = await intoRound(page, rider, 4242);
    assert.equal(opened, round, `${rider} rides the ${round}`);
    await tapThroughIntro(page);
    await PLAYS[round](page);
    await keepBoth(page, `bonus-${round}-result`);
    const card = await scene(page);
    assert.equal(card.result, true);
    // What the round won flew to the tally on its way.
    const banked = (await stored(page)).fight.draft.bonuses.at(-1).totals;
    if (banked.shoot + banked.guard + banked.pays > 0) assert.ok(card.flights > 0, `${round}: rewards flew to the tally`);
    if (round === 'big-sky') assert.ok(card.skyStamps >= 1, 'the multiplier was stamped on a win');
    await click(page, card.middle);
    await until(page, 'the round to close', async () => { const v = await viewOf(page); return !v.revealing && v.bonusMode === null && !v.bonusResult; });
    const run = await stored(page);
    assert.equal(run.phase, 'line', `${round} hands back to the line`);
    const won = run.fight.draft.bonuses.at(-1);
    assert.equal(won.id, round);
    assert.equal(run.fight.combo.attack ?? 0, won.totals.shoot, `${round}: the attack banked`);
    assert.equal((await scene(page)).shown, false, 'the scene closes with the round');
  }
  assert.deepEqual(errors, []);
}
