// The screens around the runs in Chromium, driven by the mouse at the targets the screens report: a game
// started from the title, a saved run continued after a reload, a run given up from the title, the
// Wanted Wall opened and filtered, a past run's card opened and left, the settings' panels, and a save
// backed up and restored through the tools (a malformed file shows its error). Pictures of every panel
// at both sizes are kept under build/browser/test-artefacts/.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { openBrowser, openGame, waitForBoot } from './lib/browser.mjs';
import { artefacts, call, viewOf, targets, until, settled } from './lib/game.mjs';
import { decodePng } from './lib/png.mjs';

let session;
before(async () => { session = await openBrowser(); mkdirSync(artefacts, { recursive: true }); });
after(async () => { await session?.stop(); });

// The whole stored game (run, meta and settings), not the run alone.
const stored = (page) => call(page, 'state', { do: 'get' });

// The target whose id ends with the key (a piece's key is "<prefab>:<key>"), once it is laid out.
async function target(page, key) {
  return until(page, `a target ${key}`, async () => (await targets(page)).find((t) => t.id.endsWith(key) && t.w > 0 && t.h > 0));
}
// A scene change under way holds the screens deaf: input waits for it to end.
async function click(page, key) {
  await settled(page);
  const t = await target(page, key);
  await page.mouse.click(t.x + t.w / 2, t.y + t.h / 2);
}
const waitView = (page, what, check) => until(page, what, async () => check(await viewOf(page)));

// Clicks the target until the view shows what the click should bring: a scene change that starts just
// after the click holds the screens deaf, and the click is lost.
async function press(page, key, what, check) {
  const start = Date.now();
  for (;;) {
    await click(page, key);
    const deadline = Date.now() + 4000;
    while (Date.now() < deadline) {
      if (await check(await viewOf(page))) return;
      await page.waitForTimeout(50);
    }
    assert.ok(Date.now() - start < 30000, `timed out waiting for ${what}`);
  }
}

async function keep(page, name) {
  await settled(page);
  // The screens settle (entrances, layout of fresh pictures) before the picture is taken.
  await page.waitForTimeout(1200);
  writeFileSync(join(artefacts, name), await page.screenshot());
  assert.deepEqual(await call(page, 'screens', { do: 'spills' }), [], `${name}: every text fits its box`);
}

// The wanted board's mug is drawn once the outlaws' pictures arrive (after the title's own art): the
// middle of the poster, blank parchment until then, takes the outlaw's dark outlines.
async function mugShows(page) {
  const board = await target(page, 'm-tap:board');
  const x0 = Math.round(board.x + board.w / 2 - 28), y0 = Math.round(board.y + 46);
  await until(page, 'the mug on the wanted board', async () => {
    const shot = decodePng(await page.screenshot());
    let dark = 0;
    for (let y = y0; y < y0 + 56; y++) {
      for (let x = x0; x < x0 + 56; x++) {
        const p = shot.rgb(x, y);
        if (Math.max(p >> 16, (p >> 8) & 255, p & 255) < 140) dark++;
      }
    }
    return dark > 56 * 56 * 0.03;
  }, 60000);
}

// A fresh page on the title, past its first tap, as a player who has been through the practice.
async function onTitle(size) {
  const game = await openGame(session, size);
  const boot = await waitForBoot(game.page);
  assert.equal(boot.error, null);
  const { page } = game;
  const { meta } = await stored(page);
  await call(page, 'state', { do: 'meta', meta: { ...meta, tutored: true } });
  await pastFirstTap(page);
  return game;
}
async function pastFirstTap(page) {
  await until(page, 'the title', async () => (await targets(page)).some((t) => t.id.includes('sign-NEW GAME')));
  if ((await viewOf(page)).pressStart) {
    await press(page, 'first-tap', 'the first tap', (v) => !v.pressStart);
  }
}

for (const size of [{ width: 390, height: 844 }, { width: 1280, height: 720 }]) {
  const tag = `${size.width}x${size.height}`;

  test(`the title starts, continues and gives up runs (${tag})`, async () => {
    const { page, context, errors } = await onTitle(size);
    const continueSign = (await targets(page)).find((t) => t.id.includes('sign-CONTINUE'));
    assert.equal(continueSign, undefined, 'with no run to continue the CONTINUE sign takes no tap');
    await mugShows(page);
    await keep(page, `menus-title-${tag}.png`);

    await press(page, 'sign-NEW GAME', 'a new run', (v) => v.screen === 'run');
    assert.equal((await stored(page)).active, true);
    const id = (await stored(page)).id;

    // Reloaded, the stored run is continued from the title.
    await page.reload();
    await waitForBoot(page);
    await pastFirstTap(page);
    await press(page, 'sign-CONTINUE', 'the continued run', (v) => v.screen === 'run');
    assert.equal((await stored(page)).id, id);

    // Back on the title, NEW GAME asks before giving the run up.
    await call(page, 'controller', { do: 'invoke', op: 'saveAndQuit', args: [] });
    await waitView(page, 'the title', (v) => v.screen === 'title');
    await press(page, 'sign-NEW GAME', 'the ask', (v) => v.panel === 'abandon');
    await keep(page, `menus-start-over-${tag}.png`);
    await press(page, 'm-btn:NEW GAME', 'the fresh run', (v) => v.screen === 'run' && v.panel === 'none');
    assert.notEqual((await stored(page)).id, id);
    await until(page, 'the run given up archived', async () => {
      const { summaries } = await call(page, 'state', { do: 'summaries' });
      return summaries?.some((s) => s.id === id && s.outcome === 'abandoned');
    });
    assert.deepEqual(errors, []);
    await context.close();
  });

  test(`the Wanted Wall, its filters and a past run's card (${tag})`, async () => {
    const { page, context, errors } = await onTitle(size);
    // A run given up is archived, and the player is back on the title.
    await call(page, 'state', { do: 'start', seed: 41 });
    await press(page, 'sign-CONTINUE', 'the run', (v) => v.screen === 'run');
    await call(page, 'controller', { do: 'invoke', op: 'abandonRun', args: [] });
    await waitView(page, 'the title', (v) => v.screen === 'title');
    await until(page, 'the archived run', async () => (await call(page, 'state', { do: 'summaries' })).summaries?.length === 1);

    await press(page, 'board', 'the wall', (v) => v.panel === 'wall');
    await keep(page, `menus-wall-${tag}.png`);
    const tiles = async () => (await targets(page)).filter((t) => t.id.includes('m-tap:tile-')).length;
    const all = await tiles();
    await click(page, 'chip-MISSING');
    await until(page, 'the missing filter', async () => (await tiles()) !== all);
    await click(page, 'chip-MISSING');
    await until(page, 'the filter cleared', async () => (await tiles()) === all);
    await press(page, 'tile-sloth', 'the picked outlaw', (v) => v.pick === 'wall:sloth');
    await keep(page, `menus-wall-card-${tag}.png`);
    await press(page, 'm-btn:CLOSE', 'the card away', (v) => !v.pick && v.panel === 'wall');

    await press(page, 'm-btn:PAST RUNS', 'the past runs', (v) => v.panel === 'runs');
    const runRow = await until(page, 'a run row', async () => (await targets(page)).find((t) => t.id.includes('m-tap:run-') && t.w > 0));
    assert.ok(runRow);
    await keep(page, `menus-runs-${tag}.png`);
    await press(page, runRow.id.split('/').pop(), 'the past run', (v) => v.past && v.screen === 'run');
    await keep(page, `menus-end-past-${tag}.png`);
    await press(page, 'm-btn:PAST RUNS', 'back at the list', (v) => !v.past && v.panel === 'runs');
    await press(page, 'm-btn:BACK', 'back at the wall', (v) => v.panel === 'wall');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test(`the settings' panels (${tag})`, async () => {
    const { page, context, errors } = await onTitle(size);
    await press(page, 'cog', 'the settings', (v) => v.panel === 'preferences');
    await keep(page, `menus-preferences-${tag}.png`);
    const before = (await stored(page)).settings;
    await click(page, 'switch-REDUCED MOTION');
    await until(page, 'calm on', async () => (await stored(page)).settings.calm === !before.calm);
    await click(page, 'plus');
    await until(page, 'the music a step up', async () => Math.abs((await stored(page)).settings.musicLevel - (before.musicLevel + 0.1)) < 1e-9);
    await press(page, 'm-btn:APP TOOLS', 'the tools', (v) => v.panel === 'tools');
    await keep(page, `menus-tools-${tag}.png`);
    await press(page, 'm-btn:DIAGNOSTICS', 'the report', (v) => v.panel === 'diagnostics');
    await until(page, 'the report rows', async () => (await targets(page)).some((t) => t.id.endsWith('m-btn:COPY')));
    // The page's own sections come before the audio: a heading is a row with an empty value.
    const report = (await call(page, 'shell', { do: 'view' })).diagnostics;
    const headings = report.filter(([, value]) => value === '').map(([name]) => name);
    for (const heading of ['BUILD', 'BROWSER', 'SCREEN', 'AUDIO']) assert.ok(headings.includes(heading), `${heading} in ${headings}`);
    assert.equal(headings.at(-1), 'AUDIO');
    assert.ok(report.length > headings.length + 4, 'the sections hold rows');
    await keep(page, `menus-diagnostics-${tag}.png`);
    await press(page, 'm-btn:BACK', 'the tools', (v) => v.panel === 'tools');
    await press(page, 'm-btn:CREDITS', 'the credits', (v) => v.panel === 'credits');
    await keep(page, `menus-credits-${tag}.png`);
    await press(page, 'm-btn:BACK', 'the tools again', (v) => v.panel === 'tools');
    await press(page, 'm-btn:BACK', 'the settings again', (v) => v.panel === 'preferences');
    await press(page, 'm-btn:CLOSE', 'closed', (v) => v.panel === 'none');
    assert.deepEqual(errors, []);
    await context.close();
  });
}

test('a save backed up and restored through the tools; a malformed file says so and changes nothing', async () => {
  const { page, context } = await onTitle({ width: 390, height: 844 });
  await call(page, 'state', { do: 'start', seed: 51 });
  const saved = await stored(page);
  await press(page, 'cog', 'the settings', (v) => v.panel === 'preferences');
  await press(page, 'm-btn:APP TOOLS', 'the tools', (v) => v.panel === 'tools');
  await settled(page);
  const backup = await target(page, 'm-btn:BACK UP SAVE');
  const [download] = await Promise.all([page.waitForEvent('download'), page.mouse.click(backup.x + backup.w / 2, backup.y + backup.h / 2)]);
  const chunks = [];
  for await (const chunk of await download.createReadStream()) chunks.push(chunk);
  const text = Buffer.concat(chunks).toString('utf8');
  assert.equal(JSON.parse(text).game, 'reelhand-jubilo');

  const restore = async (name, body) => {
    let chooser;
    for (let tries = 0; !chooser; ++tries) {
      await settled(page);
      const t = await target(page, 'm-btn:RESTORE SAVE');
      [chooser] = await Promise.all([page.waitForEvent('filechooser', { timeout: 5000 }).catch(() => null),
        page.mouse.click(t.x + t.w / 2, t.y + t.h / 2)]);
      assert.ok(chooser || tries < 5, 'the file picker never opened');
    }
    await chooser.setFiles({ name, mimeType: 'application/json', buffer: Buffer.from(body) });
    await waitView(page, 'the restore panel', (v) => v.panel === 'restore');
  };
  await restore('broken.json', '{"game":"reelhand-jubilo","format":1,"storage":');
  await target(page, 'm-btn:BACK');
  assert.equal((await targets(page)).some((t) => t.id.endsWith('m-btn:RESTORE')), false, 'a malformed file offers nothing to restore');
  await keep(page, 'menus-restore-bad-390x844.png');
  assert.deepEqual(await stored(page), saved, 'and changes nothing');
  await press(page, 'm-btn:BACK', 'the tools again', (v) => v.panel === 'tools');

  // Another run over the saved one, then the backup put back.
  await call(page, 'state', { do: 'start', seed: 52 });
  await restore('save.json', text);
  await keep(page, 'menus-restore-390x844.png');
  const put = await target(page, 'm-btn:RESTORE');
  await Promise.all([page.waitForEvent('load'), page.mouse.click(put.x + put.w / 2, put.y + put.h / 2)]);
  await waitForBoot(page);
  await until(page, 'the restored save', async () => (await stored(page)).id === saved.id);
  await context.close();
});
