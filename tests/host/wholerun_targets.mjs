// Where the desktop host's fight test clicks: the page's test build in Chromium at the host window's
// size reports the title's first tap, NEW GAME and EXIT signs and the fight's big button, as {key: {x,y,w,h}}
// in CSS px on stdout. The screens lay out by the window's size alone, so the host's page puts them
// at the same places.
import { openBrowser, openGame } from '../browser/lib/browser.mjs';
import { call, op, viewOf, stored, until, booted, findTarget, settled } from '../browser/lib/game.mjs';

const [width, height] = (process.argv[2] || '1024x768').split('x').map(Number);
const session = await openBrowser();
try {
  const { page } = await openGame(session, { width, height });
  // The page lays out as in the host (the title's EXIT sign) when it finds the host's bridge.
  await page.addInitScript(() => {
    window.scorvaneHost = { invoke: (command) => (command === 'diagnostics' ? Promise.resolve([]) : Promise.reject(new Error('no host'))) };
  });
  await page.reload();
  await booted(page);
  const found = {};
  const box = async (key) => { const t = await until(page, `the target ${key}`, () => findTarget(page, key)); return { x: t.x, y: t.y, w: t.w, h: t.h }; };
  await until(page, 'the title', () => findTarget(page, (t) => t.id.includes('sign-NEW GAME')));
  if ((await viewOf(page)).pressStart) {
    found.firstTap = await box('first-tap');
    await op(page, 'pressStartView');
  }
  await call(page, 'state', { do: 'meta', meta: { tutored: true } });
  found.newGame = await box((t) => t.id.includes('sign-NEW GAME'));
  found.exit = await box((t) => t.id.includes('sign-EXIT'));
  await op(page, 'startRun', [777]);
  await op(page, 'rideAs', ['cowboy']);
  await op(page, 'leaveChurch', [false]);
  await op(page, 'rideOut');
  await until(page, 'the fight', async () => (await stored(page)).phase === 'spin');
  await until(page, 'the machine', async () => (await call(page, 'machine')).shown, 60000);
  await settled(page);
  found.big = await box('big');
  process.stdout.write(JSON.stringify(found) + '\n');
} finally {
  await session.stop();
}
