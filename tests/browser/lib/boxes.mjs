// The prize box as a player opens it, for the browser tests that meet one: the box waited for until it
// lies still for its taps, tapped open three times, its cards turned and its collect row shown, then a
// card or a button of that row clicked where the `opener` page call reports it.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { artefacts, call } from './game.mjs';

export const opener = (page) => call(page, 'opener', '');
export const centre = (box) => ({ x: box.x + box.w / 2, y: box.y + box.h / 2 });

// Chromium draws in software here at a few frames a second: every wait polls, generously. A wait that
// times out keeps a picture and says what the box was doing.
export async function untilBox(page, what, check, timeout = 30000) {
  const start = Date.now();
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() - start >= timeout) {
      mkdirSync(artefacts, { recursive: true });
      writeFileSync(join(artefacts, 'box-timed-out.png'), await page.screenshot());
      const facts = { opener: await opener(page), renderer: await call(page, 'renderer-stats', '') };
      assert.fail(`timed out waiting for ${what}; ${JSON.stringify(facts).slice(0, 1500)}`);
    }
    await page.waitForTimeout(40);
  }
}

const settledScenes = async (page) => (await call(page, 'scenes', '')).phase === 'none' && !(await call(page, 'renderer-stats', '')).loading;

// The box of `use` (any box when `use` is null) waiting for its taps, once no scene change covers it.
export async function boxOf(page, use = null) {
  return untilBox(page, `the ${use ?? 'prize'} box to wait for a tap`, async () => {
    const o = await opener(page);
    return o.open && (use === null || o.use === use) && o.phase === 'wait' && (await settledScenes(page)) && o;
  });
}

// Taps the box open, one tap at a time, each waited for, and returns the opener once its collect row
// shows. `shot(stage)` is called as the box waits ("wait") and as its cards turn ("prizes").
export async function tapOpen(page, use = null, { shot = async () => {} } = {}) {
  let o = await boxOf(page, use);
  await shot('wait', o);
  for (let i = 0; i < 3; ++i) {
    // Taps closer than 0.05 s count once: each is let apart from the last.
    await page.waitForTimeout(120);
    await page.mouse.click(o.middle.x, o.middle.y);
    o = await untilBox(page, `tap ${i + 1}`, async () => { const f = await opener(page); return f.taps === i + 1 && f; });
  }
  await untilBox(page, 'the cards to turn', async () => { const f = await opener(page); return f.phase === 'prizes' && f.cards.some((c) => c.turned) && f; });
  await shot('prizes', o);
  return untilBox(page, 'the collect', async () => { const f = await opener(page); return f.phase === 'collect' && f.buttons.length > 0 && f; });
}

// The collect row's button `id` ("collect", "take" or "skip") once it may be pressed.
export async function button(page, id) {
  return untilBox(page, `the ${id} button`, async () => { const f = await opener(page); return f.phase === 'collect' && f.buttons.find((b) => b.id === id && !b.off); });
}

// Clicks a card of the open box and waits for it to be picked.
export async function pickCard(page, card) {
  await page.mouse.click(centre(card.box).x, centre(card.box).y);
  await untilBox(page, 'the card picked', async () => (await call(page, 'controller', { do: 'view' })).pick === card.help);
}

// Clicks the collect row's button `id` once it may be pressed (twice at once for a double tap).
export async function pressButton(page, id, { twice = false } = {}) {
  const b = await button(page, id);
  const { x, y } = centre(b.box);
  if (twice) await page.mouse.dblclick(x, y);
  else await page.mouse.click(x, y);
  return b;
}

// Takes what the opened box `o` offers: every card with its collect button, or, when it lets some be
// chosen, one card after another picked and taken. `twice` makes each press a double click, which must
// act once. Returns the count of cards taken once the box is gone (or another one opened).
export async function takeBox(page, o, { twice = false } = {}) {
  let taken = o.cards.length;
  if (o.choosing) {
    taken = 0;
    for (let f = o; f.open && f.use === o.use && f.phase === 'collect' && taken < o.take; f = await opener(page)) {
      await pickCard(page, f.cards.find((c) => !c.taken));
      await pressButton(page, 'take', { twice });
      taken += 1;
      await untilBox(page, 'the card taken', async () => {
        const g = await opener(page);
        return (!g.open || g.use !== o.use || g.phase !== 'collect' || g.cards.filter((c) => c.taken).length >= taken) && g;
      });
    }
  } else {
    await pressButton(page, 'collect', { twice });
  }
  await untilBox(page, `the ${o.use} box gone`, async () => { const f = await opener(page); return !f.open || f.use !== o.use || f.phase === 'wait'; });
  return taken;
}

// What the game's content says about places and curses, read from its own files.
const contentDir = join(dirname(fileURLToPath(import.meta.url)), '../../../content');
const records = (file, kind) => [...readFileSync(join(contentDir, file), 'utf8').matchAll(new RegExp(`^${kind} "([^"]+)"(.*)$`, 'gm'))]
  .map(([, id, rest]) => ({ id, rest }));
const cursed = new Set(records('symbols.kdl', 'symbol').filter((r) => / rarity="cursed"/.test(r.rest)).map((r) => r.id));
const boxOfPlace = new Map(records('places.kdl', 'place').map((r) => {
  const does = / does="([^"]+)"/.exec(r.rest)?.[1];
  return [r.id, { symbol: 'bag', charm: 'loot', trophy: 'grave' }[does] ?? null];
}));

// The boxes a stored run just arrived at its place opens, in order, calm mode off: the curses added on
// arrival shown in a potion, then the place's own prizes when it offers some
// and no swap waits.
export function placeBoxes(run) {
  const uses = [];
  if ((run.arrival?.added ?? []).some((a) => cursed.has(a.kind))) uses.push('potion');
  const own = boxOfPlace.get(run.place);
  if (own && run.offer?.length && !run.swap) uses.push(own);
  return uses;
}
