// The page boots: the cover shows at once, the module starts and draws, and nothing errs on the way.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';

import { GAME_VERSION, openBrowser, openGame, waitForBoot } from './lib/browser.mjs';

const BOOT_COVER = 0x2b2a29;
import { decodePng } from './lib/png.mjs';

let session;
before(async () => { session = await openBrowser(); });
after(async () => { await session?.stop(); });

test('the module starts, announces its version and draws its title over the canvas', async () => {
  const { page, context, errors } = await openGame(session);
  const boot = await waitForBoot(page);
  assert.equal(boot.error, null);
  assert.match(GAME_VERSION, /^\d+\.\d+\.\d+$/, 'ctest passes the configured version');
  assert.equal(boot.version, GAME_VERSION);

  // The cover fades out over half a second and is then removed.
  await page.waitForFunction(() => !document.getElementById('boot-cover'), null, { timeout: 5000 });
  // The title fills the window: no pixel is left the cover's colour, and the picture has its many
  // colours (sky, street, gold and neon) rather than one flat clear.
  const shot = decodePng(await page.screenshot());
  const colours = new Set();
  for (let y = 4; y < shot.height; y += 24) {
    for (let x = 4; x < shot.width; x += 24) {
      assert.notEqual(shot.rgb(x, y), BOOT_COVER, `pixel ${x},${y} is still the cover's colour`);
      colours.add(shot.rgb(x, y));
    }
  }
  assert.ok(colours.size > 40, `only ${colours.size} colours on the title`);
  assert.deepEqual(errors, []);
  await context.close();
});

test('the cover stays up until the title\'s art is in, then lifts on the drawn title', async () => {
  const { page, context, errors } = await openGame(session);
  await waitForBoot(page);
  const titlePages = await page.evaluate(() => window.SJ_TITLE_PAGES.narrow);
  // The title's atlas pages are held back until the module has run for a while.
  const held = [];
  await context.route('**/atlas-*', (route) => {
    if (titlePages.some((file) => route.request().url().endsWith('/' + file))) held.push(route);
    else route.continue();
  });
  await page.reload({ waitUntil: 'domcontentloaded' });
  await page.waitForFunction(() => window.scorvaneBoot.module, null, { timeout: 120000 });
  await page.waitForTimeout(1000);
  assert.ok(held.length > 0, 'the title\'s pages were asked for');
  assert.equal(await page.evaluate(() => window.scorvaneBoot.version), null, 'started while the title had no art');
  assert.ok(await page.$('#boot-cover'), 'the cover lifted on a title with no art');
  for (const route of held.splice(0)) await route.continue();
  await waitForBoot(page);
  await page.waitForFunction(() => !document.getElementById('boot-cover'), null, { timeout: 5000 });
  const shot = decodePng(await page.screenshot());
  const colours = new Set();
  for (let y = 4; y < shot.height; y += 24) for (let x = 4; x < shot.width; x += 24) colours.add(shot.rgb(x, y));
  assert.ok(colours.size > 40, `only ${colours.size} colours on the title as the cover lifted`);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a module that cannot load leaves a readable line on the cover, not a blank page', async () => {
  const { page, context } = await openGame(session);
  await context.route('**/game.wasm', (route) => route.fulfill({ status: 200, contentType: 'application/wasm', body: Buffer.from('not wasm') }));
  await page.reload();
  const boot = await waitForBoot(page);
  assert.equal(boot.version, null);
  const text = await page.textContent('#boot-cover');
  assert.match(text, /^Scorvane Jubilo could not start: /);
  await context.close();
});

test('the cover shows the boot colour before the module has run', async () => {
  const { page, context } = await openGame(session);
  await context.route('**/game.js', () => {});  // never answered: the page stays on its cover
  await page.reload({ waitUntil: 'domcontentloaded' });
  const colour = await page.evaluate(() => getComputedStyle(document.getElementById('boot-cover')).backgroundColor);
  assert.equal(colour, 'rgb(43, 42, 41)');
  await context.close();
});

test('the page reaches the game through the module\'s named calls', async () => {
  const { page, context } = await openGame(session);
  await waitForBoot(page);
  await page.waitForFunction(() => window.scorvaneBoot.module);
  assert.equal(await page.evaluate(() => window.scorvaneBoot.module.call('version', '')), GAME_VERSION);
  const unknown = await page.evaluate(() => {
    try { window.scorvaneBoot.module.call('no-such-call', ''); return 'answered'; } catch (e) { return 'threw'; }
  });
  assert.equal(unknown, 'threw');
  await context.close();
});

test('the boot loader prefetches the title\'s atlas pages for the window\'s shape', async () => {
  for (const [width, height, shape] of [[390, 844, 'narrow'], [1280, 720, 'wide']]) {
    const context = await session.browser.newContext({ viewport: { width, height } });
    const page = await context.newPage();
    const requested = [];
    page.on('request', (r) => requested.push(new URL(r.url()).pathname.slice(1)));
    await page.goto(session.origin + '/');
    await waitForBoot(page);
    const wanted = await page.evaluate((s) => window.SJ_TITLE_PAGES[s], shape);
    assert.ok(wanted.length > 0, `${shape}: the art lists title pages`);
    for (const file of wanted) assert.ok(requested.includes(file), `${shape}: ${file} fetched`);
    // Asked for before the game's code has even arrived.
    assert.ok(requested.indexOf(wanted[0]) < requested.indexOf('game.wasm'), `${shape}: ${requested.join(' ')}`);
    await context.close();
  }
});

test('the player\'s page has none of the calls that overwrite the save or draw test scenes', async () => {
  const players = await openBrowser({ testCalls: false });
  try {
    const { page, context } = await openGame(players);
    await waitForBoot(page);
    await page.waitForFunction(() => window.scorvaneBoot.module);
    const answers = await page.evaluate(() => {
      const names = ['state', 'renderer-scene', 'renderer-test-scene', 'renderer-later-sprite', 'renderer-bench', 'version'];
      return names.map((name) => {
        try { window.scorvaneBoot.module.call(name, '{"do":"get"}'); return `${name} answered`; } catch (e) { return `${name} refused`; }
      });
    });
    assert.deepEqual(answers, ['state refused', 'renderer-scene refused', 'renderer-test-scene refused',
      'renderer-later-sprite refused', 'renderer-bench refused', 'version answered']);
    await context.close();
  } finally {
    await players.stop();
  }
});
