// The tutorial's coach in Chromium: a new player's practice fight followed to its end by the rodeo
// clown's steps with real clicks and swipes (a tap step on its catcher, the lever and FIRE on the big
// button, the line swiped across the reels, the Dust cut from the bag), the cans' fall leading to the
// church; and SKIP PRACTICE. Each step is kept as a picture under build/browser/test-artefacts/.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';

import { openBrowser, openGame } from './lib/browser.mjs';
import { booted, call, click, drawn, keep, op, press, settled, stored, swipe, targets, until, viewOf } from './lib/game.mjs';
import { opener, takeBox, tapOpen } from './lib/boxes.mjs';

let session;
before(async () => { session = await openBrowser(); });
after(async () => { await session?.stop(); });

const machine = (page) => call(page, 'machine', '');
const COACH = 'panel:coach:coach';
// The step the coach shows, from the speech it types ("coach:<index>"); null when none shows.
const stepOf = (view) => (view.speech && view.speech.key.startsWith('coach:') ? Number(view.speech.key.slice(6)) : null);

// A fresh page on a new player's practice fight, its scene settled.
async function intoPractice(size) {
  const game = await openGame(session, size);
  const { page } = game;
  await booted(page);
  // The reveals play fast and the words show whole at once (calm), so the whole fight fits a test
  // on a slow machine.
  await call(page, 'state', { do: 'settings', settings: { speed: 'fast', calm: true } });
  await op(page, 'newGame');  // not yet tutored: the practice
  const run = await stored(page);
  assert.equal(run.practice, true);
  await until(page, 'the practice fight on screen', async () => (await machine(page)).shown);
  await settled(page);
  return game;
}

// The coach's full-screen catcher, shown while a step waits for a tap.
async function catcher(page) {
  const size = page.viewportSize();
  return (await targets(page)).find((t) => t.id.startsWith(COACH) && t.w >= size.width - 1 && t.h >= size.height - 1);
}

// The words typed to their end: the count stops growing.
async function typed(page) {
  let last = -1;
  return until(page, 'the words typed out', async () => {
    const v = await viewOf(page);
    const chars = v.speech ? v.speech.chars : -1;
    const still = chars === last;
    last = chars;
    if (!still) await page.waitForTimeout(250);
    return still && v;
  });
}

// Lines of the machine to try, each reel's row: the rows straight across, then the slants.
function candidateLines(m) {
  const rows = [];
  for (let r = 0; r < m.rows; ++r) rows.push(Array.from({ length: m.reels }, () => r));
  rows.sort((a, b) => Math.abs(a[0] - (m.rows - 1) / 2) - Math.abs(b[0] - (m.rows - 1) / 2));
  rows.push(Array.from({ length: m.reels }, (_, i) => Math.min(i, m.rows - 1)));
  rows.push(Array.from({ length: m.reels }, (_, i) => Math.max(m.rows - 1 - i, 0)));
  return rows;
}

// A swipe across one cell of each reel; a line the fight does not let fire is let go of.
async function swipeRows(page, m, rows) {
  await swipe(page, rows.map((row, reel) => m.cells[reel * m.rows + row]));
  await drawn(page, 2);
}

// Swipes lines across the reels until the coach moves on from its line step: the line it traces is legal.
async function swipeTheLine(page, step) {
  const m = await machine(page);
  for (const rows of candidateLines(m)) {
    await swipeRows(page, m, rows);
    if (stepOf(await viewOf(page)) !== step) return;
  }
  assert.fail(`no line moved the coach on from step ${step}`);
}

// The bag opened from the fight, a Dust picked and cut, the bag put away.
async function cutDust(page, tag) {
  const before = (await stored(page)).removals;
  await click(page, (t) => t.id.endsWith(':bag'), async () => (await viewOf(page)).panel === 'bag', 'the bag opened');
  await settled(page);
  let ids = [];
  const dust = await until(page, 'a Dust tile in the bag', async () => {
    await drawn(page, 1);
    ids = (await targets(page)).map((t) => t.id);
    return ids.find((id) => /dust/.test(id));
  }, 15000).catch(() => assert.fail(`no Dust tile in the bag: ${ids.join(' ')}`));
  await click(page, dust, async () => (await viewOf(page)).pick, 'the Dust picked');
  const cut = await until(page, 'the cut button', async () => {
    await drawn(page, 1);
    ids = (await targets(page)).map((t) => t.id);
    return ids.find((id) => /trail-btn:.*cut/i.test(id));
  }, 15000).catch(() => assert.fail(`no cut button: ${ids.join(' ')}`));
  await click(page, cut, async () => (await stored(page)).removals < before, 'the Dust cut');
  if ((await viewOf(page)).panel === 'bag') {
    await drawn(page, 2);
    const close = (await targets(page)).map((t) => t.id).find((id) => /trail-btn:close/.test(id));
    assert.ok(close, 'a way out of the bag');
    await click(page, close, async () => (await viewOf(page)).panel === 'none', 'the bag put away');
  }
  if (tag) await keep(page, `coach-cut-${tag}.png`);
}

// A tap step gone on from: a tap on the catcher shows the words whole, then GO ON goes on. A click
// the page drops (a frame held by a scene change) is made again.
async function tapThrough(page, step, coach) {
  const size = page.viewportSize();
  const goOnOf = async () => (await targets(page)).find((t) => t.id.startsWith(COACH) && /coach-speech.*button/.test(t.id));
  const moved = async () => (await viewOf(page)).coach !== coach || !(await stored(page)).practice;
  for (let attempt = 0; attempt < 8; ++attempt) {
    const goOn = await goOnOf();
    const box = goOn || { x: 4, y: size.height - 24, w: 20, h: 20 };
    await page.mouse.click(box.x + box.w / 2, box.y + box.h / 2);
    const start = Date.now();
    while (Date.now() - start < 8000) {
      if (await moved()) return;
      if (!goOn && await goOnOf()) break;  // the words came whole: now GO ON
      await page.waitForTimeout(60);
    }
  }
  const v = await viewOf(page);
  assert.fail(`step ${step} never went on: coach ${v.coach}, speech ${JSON.stringify(v.speech)}, panel ${v.panel}`);
}

const quiet = async (page) => { const v = await viewOf(page); return !v.revealing && v; };
const bigButton = (t) => t.id.endsWith('button:big');

// Plays the practice by the coach's word until the cans are down and the church step is tapped, or
// until the coach has shown `stopAt` steps.
async function followTheCoach(page, tag, stopAt = Infinity) {
  const seen = new Set();
  let cuts = 0;
  for (let moves = 0; moves < 120; ++moves) {
    await until(page, 'the reveal to end', () => quiet(page), 60000);
    await settled(page);
    // The speech follows the step a frame later.
    await drawn(page, 2);
    let view = await viewOf(page);
    const run = await stored(page);
    if (!run.practice) return seen;
    const step = stepOf(view);
    if (step !== null && !seen.has(step)) {
      seen.add(step);
      view = await typed(page);
      await keep(page, `coach-${String(step).padStart(2, '0')}-${tag}.png`);
      if (seen.size >= stopAt) return seen;
    }
    // The clown hands over his gift in a box over the fight: tapped open and its charm taken.
    if ((await opener(page)).use === 'gift') {
      const o = await tapOpen(page, 'gift');
      if (tag === '390x844') await keep(page, `coach-gift-${tag}.png`);
      await takeBox(page, o);
      assert.ok((await stored(page)).charms.includes(o.cards[0].help), 'the gift is held');
      continue;
    }
    const caught = step !== null && await catcher(page);
    if (caught) {
      await tapThrough(page, step, view.coach);
      continue;
    }
    if (run.phase === 'spin' && run.removals > 0 && step !== null) {
      await cutDust(page, cuts++ === 0 ? tag : null);
      continue;
    }
    if (run.phase === 'spin') {
      await click(page, bigButton, async () => (await viewOf(page)).revealing || (await stored(page)).spins > run.spins, 'the spin');
      continue;
    }
    if (run.phase === 'line' && view.line.length < run.reels) {
      // The line step: swiped until the coach passes over it, the line it traces being legal.
      if (step !== null) await swipeTheLine(page, step);
      else { const m = await machine(page); await swipeRows(page, m, candidateLines(m)[0]); }
      continue;
    }
    if (run.phase === 'line') {
      await click(page, bigButton, async () => (await viewOf(page)).revealing || (await stored(page)).phase !== 'line', 'the fire');
      continue;
    }
    // Anything else the practice stops in (a bonus skipped): the game moves on by itself.
    await page.waitForTimeout(200);
  }
  assert.fail('the practice never ended');
}

test('the practice is coached to its end by clicks and swipes (390x844)', { timeout: 110000 }, async () => {
  const { page, errors } = await intoPractice({ width: 390, height: 844 });
  const seen = await followTheCoach(page, '390x844');
  const run = await stored(page);
  assert.equal(run.practice, false);
  assert.equal(run.phase, 'church');
  assert.equal((await call(page, 'state', { do: 'get' })).meta.tutored, true);
  assert.ok(seen.size >= 20, `the coach spoke ${seen.size} steps`);
  assert.deepEqual(errors, []);
});

// On a wide window the first line is coached the same way; then SKIP PRACTICE starts the real run.
test('the first line is coached on a wide window and SKIP PRACTICE ends the practice (1280x720)', { timeout: 90000 }, async () => {
  const { page, errors } = await intoPractice({ width: 1280, height: 720 });
  const seen = await followTheCoach(page, '1280x720', 10);
  assert.equal(seen.size, 10);
  assert.ok((await stored(page)).spins >= 1, 'the first line was fired');
  const skip = (await targets(page)).find((t) => t.id.startsWith(COACH) && /button/.test(t.id) && !/coach-speech/.test(t.id));
  assert.ok(skip, 'SKIP PRACTICE');
  const run = await press(page, skip, async () => { const r = await stored(page); return !r.practice && r; }, 'the practice skipped');
  assert.equal(run.phase, 'church', 'the real run starts at the church');
  assert.equal((await call(page, 'state', { do: 'get' })).meta.tutored, true);
  await until(page, 'the coach gone', async () => !(await targets(page)).some((t) => t.id.startsWith(COACH)));
  assert.deepEqual(errors, []);
});
