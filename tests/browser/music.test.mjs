// The music in the page: the title's track cued at once and playing after the first gesture, streamed
// through a media element and heard at the output; a new mood's track comes in on a scene change while
// the old one fades, and music switched off and on meanwhile leaves one track; a hidden page freezes
// it; a track that cannot be fetched leaves its mood silent without an error.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';

import { openBrowser, openGame, waitForBoot } from './lib/browser.mjs';
import { call, op } from './lib/game.mjs';

let session;
before(async () => { session = await openBrowser(); });
after(async () => { await session?.stop(); });

const music = (page) => call(page, 'music', { do: 'state' });

async function until(page, check, what, timeout = 15000) {
  const end = Date.now() + timeout;
  let last;
  while (Date.now() < end) {
    last = await music(page);
    if (check(last)) return last;
    await page.waitForTimeout(100);
  }
  assert.fail(`${what}; the music: ${JSON.stringify(last)}`);
}

async function started(page) {
  const { errors } = page;
  await waitForBoot(page);
  await page.waitForFunction(() => window.scorvaneBoot.module);
  return errors;
}

test('the music starts after the first gesture, follows a scene change and stops while hidden', async () => {
  const { page, errors } = await openGame(session);
  await started(page);
  // Every MP3 the page decodes is counted: streamed tracks are never decoded whole.
  await page.evaluate(() => {
    const decode = BaseAudioContext.prototype.decodeAudioData;
    window.mp3Decodes = 0;
    BaseAudioContext.prototype.decodeAudioData = function (bytes, ...rest) {
      const h = new Uint8Array(bytes, 0, Math.min(3, bytes.byteLength));
      if ((h[0] === 0x49 && h[1] === 0x44 && h[2] === 0x33) || (h[0] === 0xff && (h[1] & 0xe0) === 0xe0)) window.mp3Decodes++;
      return decode.call(this, bytes, ...rest);
    };
  });
  // Headless Chromium lets a page sound before any gesture, so only the cue is seen before the click.
  await until(page, (m) => m.current === 'title', 'the title is cued');

  await page.mouse.click(195, 600);
  await call(page, 'music', { do: 'unlock' });
  const playing = await until(page, (m) => m.started && m.running && m.position > 0.2, 'the title plays after the click');
  assert.equal(playing.mood, 'title');
  // In a browser the track streams through a media element into the music's path: it is heard at the
  // output, and the file was never fetched whole to be decoded.
  await call(page, 'audio', { do: 'listen' });
  let facts;
  for (const end = Date.now() + 15000; Date.now() < end; await page.waitForTimeout(200)) {
    facts = await call(page, 'audio', { do: 'facts' });
    if (facts.peak > 0.001) break;
  }
  assert.ok(facts.peak > 0.001, `the title's track is not heard: ${JSON.stringify(facts)}`);

  // A new run goes to the gunslinger picker (still the title's music), then the church's choir.
  await call(page, 'state', { do: 'meta', meta: { tutored: true } });
  await op(page, 'startRun', [4242]);
  await op(page, 'rideAs', ['cowboy']);
  // Music off and on again while the title fades under the church: off stops both at once, and on
  // brings back the church's track alone.
  await op(page, 'toggleSetting', ['music']);
  const off = await music(page);
  assert.equal(off.current, null, JSON.stringify(off));
  assert.equal(off.fading, null, JSON.stringify(off));
  await op(page, 'toggleSetting', ['music']);
  await until(page, (m) => m.current === 'church' && m.started && m.fading !== 'title', 'the church track plays alone');
  await op(page, 'leaveChurch', [false]);
  await until(page, (m) => m.current === 'map' && m.started && m.fading === null, 'the map track plays alone');

  // Hidden: no position, frozen; shown again, it goes on from where it stood.
  await page.evaluate(() => {
    Object.defineProperty(document, 'hidden', { value: true, configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  });
  const hidden = await music(page);
  assert.equal(hidden.position, null);
  assert.equal(hidden.audible, false);
  await page.evaluate(() => {
    Object.defineProperty(document, 'hidden', { value: false, configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  });
  await until(page, (m) => m.position !== null && m.audible, 'the music goes on when shown');

  // Riding out to the first outlaw: the fight's western takes over.
  await op(page, 'rideOut');
  await until(page, (m) => m.current === 'fight' && m.started && m.mood === 'fight', 'the fight track plays', 30000);
  assert.equal(await page.evaluate(() => window.mp3Decodes), 0, 'a track was decoded whole instead of streamed');
  assert.deepEqual(errors, []);
});

test('a track that cannot be fetched leaves its mood silent and the game playing', async () => {
  const { page, context, errors } = await openGame(session);
  await context.route('**/audio/music-church-choir.mp3', (route) => route.abort());
  await started(page);
  await page.mouse.click(195, 600);
  await call(page, 'music', { do: 'unlock' });
  await call(page, 'state', { do: 'meta', meta: { tutored: true } });
  await op(page, 'startRun', [4242]);
  await op(page, 'rideAs', ['cowboy']);
  await until(page, (m) => m.mood === 'church' && m.current === null, 'the church stays silent');
  await op(page, 'leaveChurch', [false]);
  await until(page, (m) => m.current === 'map' && m.started, 'the map plays after it');
  // The browser reports the refused file itself; the game adds no error of its own.
  assert.deepEqual(errors.filter((e) => !/Failed to load resource/.test(e)), []);
});

test('Chromium decodes every track to the length the loop points were set in', async () => {
  const { page } = await openGame(session);
  await started(page);
  const lengths = await page.evaluate(async () => {
    const files = ['music-title-surf-whistle.mp3', 'music-fight-western.mp3', 'music-devil-metal.mp3'];
    const ctx = new OfflineAudioContext(2, 44100, 44100);
    const out = {};
    for (const f of files) {
      const bytes = await (await fetch('audio/' + f)).arrayBuffer();
      out[f] = (await ctx.decodeAudioData(bytes)).duration;
    }
    return out;
  });
  // The loop's end plus its opening again; the fight loops whole, 96 beats at 106 a minute.
  assert.ok(Math.abs(lengths['music-title-surf-whistle.mp3'] - 63.981224) < 0.002, JSON.stringify(lengths));
  assert.ok(Math.abs(lengths['music-devil-metal.mp3'] - 39.19) < 0.002, JSON.stringify(lengths));
  assert.ok(Math.abs(lengths['music-fight-western.mp3'] - 96 * 60 / 106) < 0.002, JSON.stringify(lengths));
});
