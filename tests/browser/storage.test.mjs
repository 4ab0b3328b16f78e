// The save in the page: the run, meta and settings survive a reload; a corrupted stored run loads as a
// repaired or fresh run while meta and settings survive; finished runs go to the archive database,
// compressed, and come back.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';

import { openBrowser, openGame, waitForBoot } from './lib/browser.mjs';

let session;
before(async () => { session = await openBrowser(); });
after(async () => { await session?.stop(); });

async function ready(page) {
  const boot = await waitForBoot(page);
  assert.equal(boot.error, null);
  await page.waitForFunction(() => window.scorvaneBoot.module);
}

async function state(page, command) {
  const text = await page.evaluate((c) => window.scorvaneBoot.module.call('state', JSON.stringify(c)), command);
  const answer = JSON.parse(text);
  assert.equal(answer.error, undefined, answer.error);
  return answer;
}

// What the page logged about its storage (other folders' complaints are theirs to test).
function storageErrors(errors) {
  return errors.filter((e) => /archive|storage|emberlane|state/i.test(e));
}

// The record survived: what it held is all there (a fresh run may only add what it shows to `seen`, and
// the record keeps which finished run it learned last).
function assertProgressKept(meta, before, what) {
  assert.deepEqual({ ...meta, seen: undefined, taught: undefined }, { ...before, seen: undefined, taught: undefined }, what);
  assert.deepEqual(meta.seen.slice(0, before.seen.length), before.seen, what);
}

async function reload(page) {
  await page.reload();
  await ready(page);
}

const META = {
  runs: 3, wins: 1, furthest: 8, bestHit: 41, tutored: true, downed: ['sloth', 'gluttony'], seen: ['dust'], won: ['cowboy'],
  heat: 1, noticed: ['dust'],
};
const SETTINGS = { music: false, sounds: true, musicLevel: 0.4, soundLevel: 0.9, calm: true, saver: false, speed: 'fast' };

test('a run, meta and settings are found again after a reload', async () => {
  const { page, context, errors } = await openGame(session);
  await ready(page);
  const first = await state(page, { do: 'get' });
  assert.equal(first.active, false, 'a first start offers no run to continue');
  assert.equal(first.meta.tutored, false);
  const keys = await page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith('emberlane.')).sort());
  assert.deepEqual(keys, ['emberlane.meta', 'emberlane.run', 'emberlane.settings']);

  const started = await state(page, { do: 'start', seed: 4242 });
  await state(page, { do: 'meta', meta: META });
  await state(page, { do: 'settings', settings: SETTINGS });
  const before = await state(page, { do: 'get' });
  assert.equal(before.active, true);
  assert.equal(before.id, started.id);
  assert.ok(before.run.fight.log.length >= 1, 'the run has played a turn');

  await reload(page);
  const afterReload = await state(page, { do: 'get' });
  assert.deepEqual(afterReload, before);
  const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('emberlane.run')));
  assert.equal(stored.active, true);
  assert.equal(stored.run.events, undefined, 'the stored run leaves out its events');
  assert.deepEqual(storageErrors(errors), []);
  await context.close();
});

test('a corrupted stored run loads repaired or fresh while meta and settings survive', async () => {
  const { page, context } = await openGame(session);
  await ready(page);
  await state(page, { do: 'start', seed: 77 });
  await state(page, { do: 'meta', meta: META });
  await state(page, { do: 'settings', settings: SETTINGS });
  const good = await state(page, { do: 'get' });

  // A run carrying a retired charm is repaired: the charm is gone, the run goes on.
  await page.evaluate(() => {
    const saved = JSON.parse(localStorage.getItem('emberlane.run'));
    saved.run.charms = ['pocket-watch', 'lantern'];
    localStorage.setItem('emberlane.run', JSON.stringify(saved));
  });
  await reload(page);
  const repaired = await state(page, { do: 'get' });
  assert.equal(repaired.active, true);
  assert.deepEqual(repaired.run.charms, ['lantern']);
  assert.equal(repaired.run.seed, good.run.seed);
  // The record takes in what the repaired run shows (its lantern), and loses nothing.
  assert.deepEqual(repaired.meta, { ...good.meta, seen: [...good.meta.seen, 'lantern'] });

  // Text that is no run at all gives a fresh one, not to be continued; storage holds it from then on.
  for (const broken of ['{"active":true,"run":{"seed":', '{"active":true,"run":{"bet":10}}', 'null']) {
    await page.evaluate((text) => localStorage.setItem('emberlane.run', text), broken);
    await reload(page);
    const fresh = await state(page, { do: 'get' });
    assert.equal(fresh.active, false, broken);
    assert.equal(fresh.run.origin, 1, broken);
    assertProgressKept(fresh.meta, repaired.meta, broken);
    assert.deepEqual(fresh.settings, good.settings, broken);
    const rewritten = await page.evaluate(() => JSON.parse(localStorage.getItem('emberlane.run')));
    assert.equal(rewritten.active, false);
  }
  await context.close();
});

test('a finished run is archived compressed and loads back', async () => {
  const { page, context, errors } = await openGame(session);
  await ready(page);
  const { id } = await state(page, { do: 'start', seed: 9 });
  const run = (await state(page, { do: 'get' })).run;
  await state(page, { do: 'keep' });
  await page.waitForFunction(() => {
    const answer = JSON.parse(window.scorvaneBoot.module.call('state', '{"do":"summaries"}'));
    return answer.summaries && answer.summaries.length === 1;
  }, null, { timeout: 10000 });
  const { summaries, inMemory } = await state(page, { do: 'summaries' });
  assert.equal(inMemory, false);
  assert.equal(summaries[0].id, id);
  assert.equal(summaries[0].outcome, 'lost');

  const kept = await page.evaluate((key) => new Promise((resolve, reject) => {
    const open = indexedDB.open('emberlane-archive', 1);
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const tx = open.result.transaction(['runs', 'summaries']);
      const data = tx.objectStore('runs').get(key);
      const summary = tx.objectStore('summaries').get(key);
      tx.oncomplete = () => {
        const value = data.result;
        resolve({ text: typeof value === 'string', bytes: value && value.byteLength, summaryId: summary.result && summary.result.id });
        open.result.close();
      };
    };
  }), id);
  assert.equal(kept.text, false, 'the run is kept gzip-compressed');
  assert.ok(kept.bytes > 0);
  assert.equal(kept.summaryId, id);

  await page.waitForFunction((key) => {
    const answer = JSON.parse(window.scorvaneBoot.module.call('state', JSON.stringify({ do: 'load', id: key })));
    return answer.run;
  }, id, { timeout: 10000 });
  const loaded = await state(page, { do: 'load', id });
  assert.deepEqual(loaded.run.bag, run.bag);
  assert.equal(loaded.run.seed, run.seed);
  assert.deepEqual(storageErrors(errors), []);
  await context.close();
});

// Runs a state command from a real click, as the title screen's tools do: the file picker needs one.
async function fromClick(page, command) {
  await page.evaluate((c) => {
    document.addEventListener('click', () => window.scorvaneBoot.module.call('state', JSON.stringify(c)), { once: true });
  }, command);
  await page.mouse.click(20, 20);
}

test('an exported save imported in another browser brings the same run, meta, settings and archive', async () => {
  const first = await openGame(session);
  await ready(first.page);
  await state(first.page, { do: 'start', seed: 31 });
  await state(first.page, { do: 'keep' });
  await state(first.page, { do: 'start', seed: 32 });
  await state(first.page, { do: 'meta', meta: META });
  await state(first.page, { do: 'settings', settings: SETTINGS });
  await first.page.waitForFunction(() => JSON.parse(window.scorvaneBoot.module.call('state', '{"do":"summaries"}')).summaries?.length === 1);
  const saved = await state(first.page, { do: 'get' });
  const archived = (await state(first.page, { do: 'summaries' })).summaries;

  const [download] = await Promise.all([first.page.waitForEvent('download'), state(first.page, { do: 'export' })]);
  assert.match(download.suggestedFilename(), /^scorvane-save-\d{4}-\d{2}-\d{2}\.json$/);
  const failure = await download.failure();
  assert.equal(failure, null);
  const chunks = [];
  for await (const chunk of await download.createReadStream()) chunks.push(chunk);
  const text = Buffer.concat(chunks).toString('utf8');
  const content = JSON.parse(text);
  assert.equal(content.game, 'reelhand-jubilo');
  assert.equal(content.format, 1);
  assert.deepEqual(Object.keys(content.storage).sort(), ['emberlane.meta', 'emberlane.run', 'emberlane.settings']);
  assert.equal(content.runs.length, 1);
  assert.equal(typeof content.runs[0].data, 'string');
  await first.context.close();

  const second = await openGame(session);
  const { page } = second;
  await ready(page);
  await state(page, { do: 'start', seed: 99 });

  // Not a save: the panel's problem, and nothing held.
  let [chooser] = await Promise.all([page.waitForEvent('filechooser'), fromClick(page, { do: 'pick' })]);
  await chooser.setFiles({ name: 'notes.json', mimeType: 'application/json', buffer: Buffer.from('{"game":"other"}') });
  await page.waitForFunction(() => JSON.parse(window.scorvaneBoot.module.call('state', '{"do":"offer"}')).offer);
  let { offer, holding } = await state(page, { do: 'offer' });
  assert.equal(offer.problem, "That file isn't a Scorvane Jubilo save.");
  assert.equal(holding, false);

  [chooser] = await Promise.all([page.waitForEvent('filechooser'), fromClick(page, { do: 'pick' })]);
  await chooser.setFiles({ name: download.suggestedFilename(), mimeType: 'application/json', buffer: Buffer.from(text) });
  await page.waitForFunction(() => JSON.parse(window.scorvaneBoot.module.call('state', '{"do":"offer"}')).offer);
  ({ offer, holding } = await state(page, { do: 'offer' }));
  assert.equal(offer.problem, '');
  assert.equal(offer.outlaws, 2);
  assert.equal(offer.runs, 1);
  assert.equal(holding, true);

  await Promise.all([page.waitForEvent('load'), state(page, { do: 'confirm' })]);
  await ready(page);
  assert.deepEqual(await state(page, { do: 'get' }), saved);
  await page.waitForFunction(() => JSON.parse(window.scorvaneBoot.module.call('state', '{"do":"summaries"}')).summaries?.length === 1);
  assert.deepEqual((await state(page, { do: 'summaries' })).summaries, archived);
  await second.context.close();
});
