// The end card's show in Chromium: a won run's card (three badges, a first win's stamp, its kit) and a
// lost run's card come up, throw their effects as the show plays and are finished by a click on the
// card; the stored run then says the card was seen. With reduced motion nothing is thrown, flashed or
// jolted. Pictures mid-show and at rest at both sizes are kept under build/browser/test-artefacts/.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { openBrowser, openGame } from './lib/browser.mjs';
import { artefacts, booted, call, viewOf, stored, targets, until, settled } from './lib/game.mjs';

let session;
before(async () => { session = await openBrowser(); mkdirSync(artefacts, { recursive: true }); });
after(async () => { await session?.stop(); });

const fx = (page) => call(page, 'end-card', { do: 'fx' });
const shot = async (page, name) => writeFileSync(join(artefacts, name), await page.screenshot());

// A fresh page past the practice and the title's first tap, with motion as asked.
async function opened(size, calm = false) {
  const game = await openGame(session, size);
  await booted(game.page);
  const { meta, settings } = await call(game.page, 'state', { do: 'get' });
  await call(game.page, 'state', { do: 'meta', meta: { ...meta, tutored: true } });
  await call(game.page, 'state', { do: 'settings', settings: { ...settings, calm } });
  return game;
}

// Lays the finished run and waits for its card to come up over a settled screen.
async function cardUp(page, what, options = {}) {
  const laid = await call(page, 'end-card', { do: what, ...options });
  assert.equal(laid.error, undefined, laid.error);
  assert.equal(laid.cardSeen, false);
  await until(page, 'the end card', async () => (await targets(page)).some((t) => t.id.endsWith('NEW GAME')), 60000);
}

// A click high on the card, clear of its chips and buttons: it finishes the show.
async function skip(page) {
  const card = await until(page, 'the card as a target', async () => (await targets(page)).find((t) => /:end$/.test(t.id)));
  for (let attempt = 0; attempt < 6; attempt++) {
    await page.mouse.click(card.x + card.w / 2, card.y + 12);
    const done = await until(page, 'the show finished', async () => {
      const v = await viewOf(page);
      return v.endShow?.done ? 'done' : null;
    }, 5000).catch(() => null);
    if (done) return;
  }
  assert.fail('six clicks did not finish the show');
}

// Polls the drawn show until `check` holds of it, noting the most it ever had in flight.
async function watch(page, what, check, timeout = 30000) {
  let most = { bits: 0, flash: 0, jolt: 0 };
  await until(page, what, async () => {
    const f = await fx(page);
    most = { bits: Math.max(most.bits, f.bits), flash: Math.max(most.flash, f.flash), jolt: Math.max(most.jolt, Math.abs(f.jolt)) };
    return check(f, await viewOf(page));
  }, timeout);
  return most;
}

for (const size of [{ width: 390, height: 844 }, { width: 1280, height: 720 }]) {
  const tag = `${size.width}x${size.height}`;

  test(`a won card plays its show, a click finishes it, and it rests whole (${tag})`, async () => {
    const { page, context, errors } = await opened(size);
    await cardUp(page, 'won');
    // The total lands with its sparks, coins and flash: the picture is taken while they fly.
    await watch(page, 'the total and its coins', (f, v) => v.endShow?.lines >= 3 && f.bits > 0, 60000);
    await shot(page, `endshow-won-mid-${tag}.png`);
    const mid = await watch(page, 'the badges', (f, v) => v.endShow?.badges >= 1 || v.endShow?.done);
    assert.ok(mid.bits > 0, 'bits were thrown');
    await skip(page);
    const run = await stored(page);
    assert.equal(run.cardSeen, true, 'the finished show marks the card seen');
    assert.equal(run.phase, 'won');
    await until(page, 'the thrown bits to land', async () => (await fx(page)).bits === 0, 30000);
    await settled(page);
    await shot(page, `endshow-won-rest-${tag}.png`);
    const texts = (await targets(page)).map((t) => t.id);
    assert.ok(texts.some((id) => id.endsWith('NEW GAME')) && texts.some((id) => id.endsWith('MAIN MENU')));
    assert.deepEqual(await call(page, 'screens', { do: 'spills' }), [], 'every text fits its box');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test(`a lost card throws dust and jolts, but not with reduced motion (${tag})`, async () => {
    for (const calm of [false, true]) {
      const { page, context, errors } = await opened(size, calm);
      await cardUp(page, 'lost', { beaten: 3 });
      const most = await watch(page, 'the beaten struck off', (f, v) => v.endShow?.mugs >= 2 || v.endShow?.done, 60000);
      if (!calm) await shot(page, `endshow-lost-mid-${tag}.png`);
      await skip(page);
      assert.equal((await stored(page)).cardSeen, true);
      if (calm) {
        assert.deepEqual(most, { bits: 0, flash: 0, jolt: 0 }, 'reduced motion throws, flashes and jolts nothing');
      } else {
        assert.ok(most.bits > 0, 'dust was thrown');
        await until(page, 'the dust to settle', async () => !(await fx(page)).moving, 30000);
        await settled(page);
        await shot(page, `endshow-lost-rest-${tag}.png`);
        assert.deepEqual(await call(page, 'screens', { do: 'spills' }), [], 'every text fits its box');
      }
      assert.deepEqual(errors, []);
      await context.close();
    }
  });
}
