// Sound in the page, on Chromium's fake audio output: the game's sounds play through the real audio
// context (an analyser on the output hears them), the controller's sounds reach the engine, sound off
// plays nothing, a sample that is broken or missing leaves its layers silent without an error, and every
// tap or key press unlocks the audio (a browser may hold it back until one). The baked sheets load in
// their moods and play.
import { test, before, after, afterEach } from 'node:test';
import assert from 'node:assert/strict';

import { openBrowser, openGame, waitForBoot } from './lib/browser.mjs';

const FAKE_OUTPUT = ['--disable-audio-output', '--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream'];

let session;
before(async () => { session = await openBrowser({ args: [...FAKE_OUTPUT, '--autoplay-policy=no-user-gesture-required'] }); });
after(async () => { await session?.stop(); });
// Each test's page is closed after it, so that no page left playing slows the next one's start.
const opened = [];
afterEach(async () => { for (const context of opened.splice(0)) await context.close().catch(() => {}); });

async function call(page, name, command) {
  const text = await page.evaluate(([n, c]) => window.scorvaneBoot.module.call(n, JSON.stringify(c)), [name, command]);
  return JSON.parse(text);
}
const audio = (page, command) => call(page, 'audio', command);

async function started(session, options) {
  const game = await openGame(session, options);
  opened.push(game.context);
  const boot = await waitForBoot(game.page);
  assert.equal(boot.error, null);
  await game.page.waitForFunction(() => window.scorvaneBoot.module);
  return game;
}

// Waits until the facts satisfy `ok` (the audio clock and the browser's fetches run on their own).
async function until(page, ok, what, timeout = 5000) {
  const end = Date.now() + timeout;
  let facts;
  while (Date.now() < end) {
    facts = await audio(page, { do: 'facts' });
    if (ok(facts)) return facts;
    await page.waitForTimeout(50);
  }
  assert.fail(`${what}; the audio's facts: ${JSON.stringify(facts)}`);
}

test('sounds play through the audio context and the output hears them', async () => {
  const { page, errors } = await started(session);
  assert.deepEqual(await audio(page, { do: 'unlock' }), { ok: true });
  await until(page, (f) => f.state === 'running', 'the context runs');

  // A sound of samples alone plays directly; one with a tone is rendered in the page first. The first
  // plays load the samples (on a busy machine later than 200 ms, when their sounds are dropped).
  const SOUNDS = ['gunshot', 'tap', 'coin-plop'];
  for (const sound of SOUNDS) await audio(page, { do: 'play', sound });
  await page.waitForTimeout(1000);
  const before = await audio(page, { do: 'facts' });
  await audio(page, { do: 'listen' });
  for (const sound of SOUNDS) assert.deepEqual(await audio(page, { do: 'play', sound }), { ok: true });
  const heard = await until(page, (f) => f.peak > 0.01 && f.voices >= before.voices + 3, 'the output carries signal');
  assert.ok(heard.buffers > 0, 'buffers were made');
  assert.equal(heard.failures, 0);
  assert.match(heard.status, /^running \(\d+ Hz\)$/);

  const loop = await audio(page, { do: 'loop', sound: 'rollup-bed', seconds: 0.5 });
  assert.deepEqual(loop, { ok: true });

  const wrong = await audio(page, { do: 'play', sound: 'kazoo' });
  assert.match(wrong.error, /^audio: no sound "kazoo" in content\/sounds\.kdl \(known: tap, spin, /);
  assert.match((await audio(page, { do: 'play' })).error, /needs "sound"/);
  assert.match((await audio(page, { do: 'whistle' })).error, /^audio: unknown command/);
  assert.deepEqual(errors, []);
});

test("the controller's sounds reach the engine, and sound switched off plays nothing", async () => {
  const { page, errors } = await started(session);
  await audio(page, { do: 'unlock' });
  await until(page, (f) => f.state === 'running', 'the context runs');
  const op = async (name, args = []) => {
    const answer = await call(page, 'controller', { do: 'invoke', op: name, args });
    assert.equal(answer.error, undefined, `${name}: ${answer.error}`);
  };
  await audio(page, { do: 'play', sound: 'tap' });  // its samples and rendering are ready from here
  await page.waitForTimeout(800);
  await call(page, 'controller', { do: 'sounds' });
  const before = await audio(page, { do: 'facts' });
  await op('setLevel', ['soundLevel', 0.8]);
  assert.deepEqual((await call(page, 'controller', { do: 'sounds' })).map((s) => s.id), ['tap']);
  await until(page, (f) => f.voices > before.voices, 'the tap was played');

  await op('toggleSound');  // both off
  const stored = JSON.parse(await page.evaluate(() => window.scorvaneBoot.module.call('state', JSON.stringify({ do: 'get' }))));
  assert.equal(stored.settings.sounds, false);
  await page.waitForTimeout(300);
  const quiet = await audio(page, { do: 'facts' });
  await audio(page, { do: 'play', sound: 'gunshot' });
  await op('setLevel', ['soundLevel', 0.6]);
  await page.waitForTimeout(300);
  assert.equal((await audio(page, { do: 'facts' })).voices, quiet.voices, 'nothing plays with sound off');
  assert.deepEqual(errors, []);
});

test('a sample that cannot be fetched or decoded leaves its layers silent', async () => {
  const { page, context, errors } = await started(session);
  // Every pop is damaged; the gunshot's wood knock still sounds.
  await context.route('**/audio/sfx/pop-*.wav', (route) => route.fulfill({ status: 200, contentType: 'audio/wav', body: 'not a wave file' }));
  await context.route('**/audio/sfx/wood-*.wav', (route) => route.abort());
  await audio(page, { do: 'unlock' });
  await until(page, (f) => f.state === 'running', 'the context runs');
  const before = await audio(page, { do: 'facts' });
  for (let i = 0; i < 4; i++) {
    assert.deepEqual(await audio(page, { do: 'play', sound: 'gunshot' }), { ok: true });
    assert.deepEqual(await audio(page, { do: 'play', sound: 'tap' }), { ok: true });
    await page.waitForTimeout(120);
  }
  const after = await until(page, (f) => f.voices > before.voices, 'the layers that load still play');
  assert.equal(after.failures, 0);
  assert.deepEqual(errors.filter((e) => !/Failed to load resource|ERR_FAILED/.test(e)), []);
});

test('a baked sheet loads in its moods, plays its slices and is released outside them', async () => {
  const { page, errors } = await started(session);
  const fetched = [];
  page.on('response', (r) => { if (r.url().includes('/audio/sfx-baked/')) fetched.push([r.url().replace(/.*\//, ''), r.status()]); });
  await audio(page, { do: 'unlock' });
  await until(page, (f) => f.state === 'running', 'the context runs');
  assert.equal((await audio(page, { do: 'facts' })).staleSheetEntries, 0, 'the sheets were baked from these sounds');

  // The title's music is in C: the C jingles are preloaded and hold "bonus-end" at its own pitch.
  assert.deepEqual(await audio(page, { do: 'mood', mood: 'title' }), { ok: true });
  await until(page, (f) => f.sheetsLoaded.includes('jingles-c.wav'), 'the title keeps the C jingles loaded', 20000);
  const before = await audio(page, { do: 'facts' });
  await audio(page, { do: 'listen' });
  assert.deepEqual(await audio(page, { do: 'play', sound: 'bonus-end' }), { ok: true });
  await until(page, (f) => f.peak > 0.01 && f.voices > before.voices, 'the jingle is heard');

  await audio(page, { do: 'mood', mood: 'fight' });
  await until(page, (f) => f.sheetsLoaded.includes('jingles-d.wav') && !f.sheetsLoaded.includes('jingles-c.wav'),
    'the fight swaps the C jingles for the D ones', 20000);
  assert.deepEqual(fetched.filter(([, status]) => status !== 200), []);
  // The C jingles were fetched: the title had them loaded (above), though maybe before this test listened
  // (the title sets its mood as soon as it shows) and among more files than the page's record of fetches
  // keeps (the samples warmed at start fill it).
  assert.equal((await audio(page, { do: 'facts' })).failures, 0);
  assert.deepEqual(errors, []);
});

test('every tap and key press unlocks the audio', async () => {
  const { page, errors } = await started(session);
  const before = await audio(page, { do: 'facts' });
  await page.mouse.click(195, 600);
  await page.keyboard.press('Shift');
  const after = await until(page, (f) => f.state === 'running' && f.unlocks >= before.unlocks + 2, 'the gestures unlocked the audio');
  assert.match(after.status, /^running/);
  assert.deepEqual(errors, []);
});
