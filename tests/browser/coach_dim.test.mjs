// The coach's dim in Chromium: while the rodeo clown waits for a tap the fight behind his card darkens
// (lit round what the step points at), and the step that waits on the lever leaves the fight bright.
// Read from the page's own pixels at 390x844 and 1280x720; the pictures are kept under
// build/browser/test-artefacts/.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { openBrowser, openGame } from './lib/browser.mjs';
import { artefacts, booted, call, drawn, op, settled, stored, targets, until, viewOf } from './lib/game.mjs';
import { decodePng } from './lib/png.mjs';

let session;
before(async () => { session = await openBrowser(); mkdirSync(artefacts, { recursive: true }); });
after(async () => { await session?.stop(); });

const COACH = 'panel:coach:coach';
const stepOf = (view) => (view.speech && view.speech.key.startsWith('coach:') ? view.speech.key : null);

// A fresh page on a new player's practice fight, its scene settled; the words show whole at once.
async function intoPractice(size) {
  const game = await openGame(session, size);
  const { page } = game;
  await booted(page);
  await call(page, 'state', { do: 'settings', settings: { calm: true } });
  await op(page, 'newGame');
  assert.equal((await stored(page)).practice, true);
  await until(page, 'the practice fight on screen', async () => (await call(page, 'machine', '')).shown);
  await settled(page);
  await until(page, 'the coach speaking', async () => stepOf(await viewOf(page)));
  return game;
}

// The coach's full-screen catcher, there while a step waits for a tap.
async function catcher(page) {
  const size = page.viewportSize();
  return (await targets(page)).find((t) => t.id.startsWith(COACH) && t.w >= size.width - 1 && t.h >= size.height - 1);
}

// The clown goes on to his next step (the words are whole at once in calm mode).
async function goOn(page) {
  const step = stepOf(await viewOf(page));
  await op(page, 'advanceSpeech');
  await until(page, 'the next step', async () => stepOf(await viewOf(page)) !== step);
  await drawn(page, 2);  // the screens show the new step
}

// The window's pixels once the screens show what the stores hold, kept as a picture too.
async function picture(page, name) {
  await drawn(page, 3);
  const png = await page.screenshot();
  writeFileSync(join(artefacts, name), png);
  return decodePng(png);
}

// The mean brightness (0..255) of a box of the picture.
function brightness(img, { x, y, w, h }) {
  let sum = 0, n = 0;
  for (let j = Math.round(y); j < Math.round(y + h); j++) {
    for (let i = Math.round(x); i < Math.round(x + w); i++) {
      const c = img.rgb(i, j);
      sum += ((c >> 16) + ((c >> 8) & 255) + (c & 255)) / 3;
      n++;
    }
  }
  return sum / n;
}

for (const size of [{ width: 390, height: 844 }, { width: 1280, height: 720 }]) {
  test(`the coach dims the fight behind a tap step (${size.width}x${size.height})`, { timeout: 120000 }, async () => {
    const { page, context } = await intoPractice(size);
    try {
      const name = `${size.width}x${size.height}`;
      await until(page, 'the welcome waiting for a tap', () => catcher(page));
      const welcome = await picture(page, `coach-dim-welcome-${name}.png`);
      await goOn(page);
      const purse = await until(page, 'the purse on the HUD', async () => (await targets(page)).find((t) => t.id.endsWith('button:purse')));
      const coins = await picture(page, `coach-dim-coins-${name}.png`);
      // On through the tap steps to the one that waits on the lever: no catcher, no dim.
      for (let i = 0; i < 10 && await catcher(page); i++) await goOn(page);
      assert.equal(await catcher(page), undefined, 'a step that waits on the game');
      const lever = await picture(page, `coach-dim-lever-${name}.png`);
      // The street by the left edge, clear of the card, the HUD and the buttons.
      const street = { x: 2, y: size.height * 0.75, w: 28, h: size.height * 0.1 };
      const bright = brightness(lever, street);
      assert.ok(brightness(welcome, street) < bright * 0.7, `dimmed round the welcome: ${brightness(welcome, street)} against ${bright}`);
      assert.ok(brightness(coins, street) < bright * 0.7, `dimmed round the purse: ${brightness(coins, street)} against ${bright}`);
      // The purse the clown talks about is lit through the cut-out; the welcome dims it with the rest.
      const inside = { x: purse.x + purse.w * 0.3, y: purse.y + purse.h * 0.3, w: purse.w * 0.4, h: purse.h * 0.4 };
      const lit = brightness(lever, inside);
      assert.ok(Math.abs(brightness(coins, inside) - lit) < lit * 0.15, `the purse lit: ${brightness(coins, inside)} against ${lit}`);
      assert.ok(brightness(welcome, inside) < lit * 0.7, `the purse dimmed on the welcome: ${brightness(welcome, inside)} against ${lit}`);
    } finally {
      await context.close();
    }
  });
}
