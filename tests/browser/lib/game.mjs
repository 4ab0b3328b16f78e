// What the browser tests that play the game by mouse share: the page calls, a polling wait, the
// targets the screens report and clicks on them that are made again when a scene change swallowed
// them, swipes, and pictures kept under build/browser/test-artefacts/.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

import { waitForBoot } from './browser.mjs';

export const artefacts = join(dirname(fileURLToPath(import.meta.url)), '../../../build/browser/test-artefacts');

// One page call; a command that is not a string goes as JSON, the answer comes back parsed.
export async function call(page, name, command = '') {
  const text = await page.evaluate(([n, c]) => window.scorvaneBoot.module.call(n, c), [name, typeof command === 'string' ? command : JSON.stringify(command)]);
  return JSON.parse(text);
}
export async function op(page, name, args = []) {
  const answer = await call(page, 'controller', { do: 'invoke', op: name, args });
  assert.equal(answer.error, undefined, `${name}: ${answer.error}`);
  return answer;
}
export const viewOf = (page) => call(page, 'controller', { do: 'view' });
export const stored = async (page) => (await call(page, 'state', { do: 'get' })).run;
export const targets = (page) => call(page, 'screens', { do: 'targets' });

// Chromium draws in software on a loaded machine at a few frames a second: every wait polls, generously.
export async function until(page, what, check, timeout = 30000) {
  const start = Date.now();
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() - start >= timeout) {
      const view = JSON.stringify(await viewOf(page).catch(() => null)).slice(0, 400);
      assert.fail(`timed out waiting for ${what}; view ${view}`);
    }
    await page.waitForTimeout(40);
  }
}

// Waits until the page has drawn `frames` more frames, so the screens show what the stores hold now.
export async function drawn(page, frames = 2) {
  const at = (await call(page, 'scenes')).frames;
  await until(page, 'the next frames', async () => (await call(page, 'scenes')).frames >= at + frames || await stopped(page));
}

// A quiet scene stops drawing once nothing moves: a stopped renderer has drawn all there is.
export async function stopped(page) {
  return JSON.parse(await page.evaluate(() => window.scorvaneBoot.module.call('renderer-stats', ''))).state === 'stopped';
}

// No scene change under way or covering the screens, and no art still loading.
export async function settled(page, timeout = 60000) {
  await until(page, 'the scene change to end', async () => {
    const s = await call(page, 'scenes');
    return s.phase === 'none' && !s.covered && !(await call(page, 'renderer-stats')).loading;
  }, timeout);
}

// The page up, its boot cover gone (while it fades it lies over the canvas and takes the clicks).
export async function booted(page) {
  assert.equal((await waitForBoot(page)).error, null);
  await page.waitForFunction(() => window.scorvaneBoot.module && !document.getElementById('boot-cover'), null, { timeout: 30000 });
}

// The tappable node whose id ends with `key` (or that `key` accepts, when it is a function), laid out
// wholly inside the window.
export async function findTarget(page, key) {
  const size = page.viewportSize();
  const wanted = typeof key === 'function' ? key : (t) => t.id.endsWith(key);
  return (await targets(page)).find((t) => wanted(t) && t.w > 0 && t.h > 0 &&
    t.x >= 0 && t.y >= 0 && t.x + t.w <= size.width && t.y + t.h <= size.height);
}

// Clicks the box's centre (twice at once for a double tap) and waits for what the click should bring.
// A click that lands while a scene change still holds the screens is dropped, never kept for later:
// when nothing came of it after a few drawn frames and some seconds, it is clicked again.
export async function press(page, box, then, what, { twice = false } = {}) {
  const x = box.x + box.w / 2, y = box.y + box.h / 2;
  for (let attempt = 0; attempt < 4; attempt++) {
    await page.mouse.click(x, y);
    if (twice) await page.mouse.click(x, y);
    const start = Date.now();
    const frames = (await call(page, 'scenes')).frames;
    for (;;) {
      const value = await then();
      if (value) return value;
      // Some seconds on, with frames drawn since or a scene gone still, the click is taken as lost.
      const drew = (await call(page, 'scenes')).frames - frames;
      if (Date.now() - start > 5000 && (drew >= 6 || await stopped(page))) break;
      assert.ok(Date.now() - start < 30000, `timed out waiting for ${what}`);
      await page.waitForTimeout(40);
    }
  }
  assert.fail(`${what}: four clicks brought nothing`);
}

// Clicks the target once it is on screen and holds still (a card that sways for ever is taken where it
// stands after some seconds), then waits for what the click should bring.
export async function click(page, key, then, what, options) {
  const name = typeof key === 'string' ? key : 'a target';
  const start = Date.now();
  let last = null;
  const box = await until(page, `the target ${name}`, async () => {
    const t = await findTarget(page, key);
    const near = (a, b) => Math.abs(a - b) <= 2;
    const still = t && last && ((near(t.x, last.x) && near(t.y, last.y) && near(t.w, last.w) && near(t.h, last.h)) ||
      Date.now() - start > 8000);
    last = t;
    if (!still) await drawn(page, 1);
    return still && t;
  });
  return press(page, box, then || (async () => true), what || `the click on ${name} to act`, options);
}

// A drag through the points, as a finger or mouse swipes across the reels.
export async function swipe(page, points) {
  await page.mouse.move(points[0][0], points[0][1]);
  await page.mouse.down();
  for (const [x, y] of points.slice(1)) await page.mouse.move(x, y, { steps: 6 });
  await page.mouse.up();
}

// A picture of the window, taken after a few frames so that it shows what the stores hold.
export async function keep(page, name) {
  mkdirSync(artefacts, { recursive: true });
  await drawn(page, 3);
  writeFileSync(join(artefacts, name), await page.screenshot());
}

// The church's gifts taken through the controller (their screens are tested elsewhere): the saddlebag,
// the charms, a trophy and the potion; the run comes to the map with its flyover.
export async function takeGifts(page) {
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
}
