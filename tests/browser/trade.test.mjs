// The place arrival show in Chromium: riding into the Bank plays its ledger in (the knock, the coins
// counted in, the register) and the run keeps the coins once; the train robbery's show ends at a click;
// at the Wheelwright a second click on ADD A ROW hurries the growing show and grows the machine no more.
// Pictures of each mid-show at a phone and a wide window are kept under build/browser/test-artefacts/.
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
  const text = await page.evaluate(([n, c]) => window.scorvaneBoot.module.call(n, JSON.stringify(c)), [name, command]);
  return JSON.parse(text);
}
async function op(page, name, args = []) {
  const answer = await call(page, 'controller', { do: 'invoke', op: name, args });
  assert.equal(answer.error, undefined, `${name}: ${answer.error}`);
}
const stored = async (page) => (await call(page, 'state', { do: 'get' })).run;

async function until(page, what, check, timeout = 30000) {
  const start = Date.now();
  for (;;) {
    const value = await check();
    if (value) return value;
    assert.ok(Date.now() - start < timeout, `timed out waiting for ${what}`);
    await page.waitForTimeout(40);
  }
}

// The scene of the stored run is fully shown and its art loaded.
async function settled(page) {
  await until(page, 'the scene change to end', async () => {
    const s = await call(page, 'scenes', '');
    const run = await stored(page);
    const want = { map: 'map', place: 'place' }[run.phase] || 'fight';
    return s.phase === 'none' && s.scene === want && !(await call(page, 'renderer-stats', '')).loading;
  }, 60000);
  const at = (await call(page, 'scenes', '')).frames;
  await until(page, 'a few frames', async () => (await call(page, 'scenes', '')).frames >= at + 8);
}

async function booted(page) {
  assert.equal((await waitForBoot(page)).error, null);
  await page.waitForFunction(() => window.scorvaneBoot.module && !document.getElementById('boot-cover'), null, { timeout: 30000 });
}

// A run past the church with its gifts, stored with one fork per place after Sloth (in this order), and
// reopened.
async function laidRun(size, places) {
  const game = await openGame(session, size);
  const { page } = game;
  await booted(page);
  await call(page, 'state', { do: 'meta', meta: { tutored: true } });
  await op(page, 'startRun', [4242]);
  await op(page, 'rideAs', ['cowboy']);
  await op(page, 'leaveChurch', [true]);
  for (let step = 0; step < 12; step++) {
    const run = await stored(page);
    if (run.phase === 'booster') await op(page, 'unpackSaddlebag');
    else if (run.phase === 'draft') await op(page, 'pickDraftCharm', [run.offer[0]]);
    else if (run.phase === 'vault') await op(page, 'pickVaultTrophy', [run.offer[0]]);
    else if (run.phase === 'potion') await op(page, 'closePotion');
    else break;
  }
  assert.equal((await stored(page)).phase, 'map');
  await page.evaluate((places) => {
    const saved = JSON.parse(localStorage.getItem('emberlane.run'));
    const run = saved.run;
    const rest = run.trail.slice(run.forks[0]);
    run.trail = [...places.map((p) => [p, p === 'bank' ? 'undertaker' : 'bank']), ...rest];
    run.forks = [places.length, ...run.forks.slice(1)];
    run.beaten = 1;
    run.route = [];
    // The game banks its run as the page hides and unloads: the laid one is written after it.
    const put = () => localStorage.setItem('emberlane.run', JSON.stringify(saved));
    for (const event of ['visibilitychange', 'pagehide', 'beforeunload']) window.addEventListener(event, put);
    document.addEventListener('visibilitychange', put);
  }, places);
  await page.reload();
  await booted(page);
  await op(page, 'continueRun');
  const run = await until(page, 'the reopened run on its map', async () => { const r = await stored(page); return r.phase === 'map' && r; });
  assert.deepEqual([run.beaten, run.trail[0][0], run.forks[0]], [1, places[0], places.length], 'the laid run as stored');
  return game;
}

const targets = (page) => call(page, 'screens', { do: 'targets' });
const findTarget = async (page, test) => (await targets(page)).find(test);
const hurryTarget = (page) => findTarget(page, (t) => t.id.endsWith('button:hurry'));
const soundIds = async (page) => (await call(page, 'controller', { do: 'sounds' })).map((s) => s.id);

async function clickAt(page, t) {
  await page.mouse.click(t.x + t.w / 2, t.y + t.h / 2);
}

async function rideInto(page, place) {
  await settled(page);
  await call(page, 'controller', { do: 'sounds' });
  await op(page, 'goToPlace', [place]);
  return until(page, `riding into ${place}`, async () => { const r = await stored(page); return r.phase === 'place' && r; });
}

async function leave(page, place) {
  const back = await until(page, `the way back from ${place}`, () => findTarget(page, (t) => /trail-btn:way-back$/.test(t.id)));
  await clickAt(page, back);
  await until(page, `leaving ${place}`, async () => (await stored(page)).phase === 'map');
}

for (const size of [{ width: 390, height: 844 }, { width: 1280, height: 720 }]) {
  const tag = `${size.width}x${size.height}`;
  test(`the arrival show at ${tag}`, async () => {
    const { page, errors } = await laidRun(size, ['bank', 'train-robbery', 'wheelwright']);
    await op(page, 'skipFlyover');

    // The Bank plays to its end: the knock, the coins counted in, the register.
    const coins = (await stored(page)).coins;
    const atBank = await rideInto(page, 'bank');
    assert.equal(atBank.coins, coins + 25, 'the bank paid on arrival');
    await until(page, 'the bank show under way', () => hurryTarget(page));
    writeFileSync(join(artefacts, `trade-arrival-bank-${tag}.png`), await page.screenshot());
    await until(page, 'the bank show over', async () => !(await hurryTarget(page)), 60000);
    const heard = await soundIds(page);
    for (const id of ['strongbox-knock', 'rollup-coin', 'bounty']) assert.ok(heard.includes(id), `${id} in ${heard}`);
    assert.equal((await stored(page)).coins, coins + 25);
    await leave(page, 'bank');

    // The train robbery's longer show, once the scene is in, ends at a click with every row shown.
    await rideInto(page, 'train-robbery');
    await settled(page);
    const hurry = await hurryTarget(page);
    if (hurry) {
      await clickAt(page, hurry);
      await until(page, 'the show hurried', async () => !(await hurryTarget(page)), 10000);
    }
    assert.ok((await soundIds(page)).includes('train-whistle'), 'the robbery\'s whistle');
    await leave(page, 'train-robbery');

    // The Wheelwright: a double click grows the machine once, after its show.
    const machine = await rideInto(page, 'wheelwright');
    await settled(page);
    const add = await until(page, 'ADD A ROW', () => findTarget(page, (t) => t.id.endsWith('trail-btn:ADD A ROW')));
    await clickAt(page, add);
    await until(page, 'the growing show under way', () => hurryTarget(page));
    writeFileSync(join(artefacts, `trade-arrival-wheelwright-${tag}.png`), await page.screenshot());
    await clickAt(page, add);  // a second click on the same spot only hurries the show
    const grown = await until(page, 'the row added', async () => { const r = await stored(page); return r.rows !== machine.rows && r; });
    assert.deepEqual([grown.rows, grown.reels], [machine.rows + 1, machine.reels], 'one row, whatever was clicked');
    await until(page, 'the growing show over', async () => !(await hurryTarget(page)));
    assert.deepEqual([(await stored(page)).rows, (await stored(page)).reels], [machine.rows + 1, machine.reels]);
    assert.deepEqual(errors, []);
  });
}
