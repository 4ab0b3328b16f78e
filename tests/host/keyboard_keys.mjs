// What the desktop host's keyboard test presses on the title: the page's test build in Chromium at the
// host window's size, as a new player first sees it inside the host, counts the Tab presses that bring
// the keyboard focus to NEW GAME. Prints {tabs, pressStart} as one JSON line. The screens lay out by
// the window's size alone and Tab walks them in a fixed order, so the host's page takes the same keys.
import { openBrowser, openGame } from '../browser/lib/browser.mjs';
import { call, viewOf, until, booted, settled } from '../browser/lib/game.mjs';

const [width, height] = (process.argv[2] || '1024x768').split('x').map(Number);
const session = await openBrowser();
try {
  const { page } = await openGame(session, { width, height });
  await page.addInitScript(() => {
    window.scorvaneHost = { invoke: (command) => (command === 'diagnostics' ? Promise.resolve([]) : Promise.reject(new Error('no host'))) };
  });
  await page.reload();
  await booted(page);
  await until(page, 'the title', async () => (await call(page, 'focus', { do: 'candidates' })).some((t) => t.id.endsWith('sign-NEW GAME')));
  await settled(page);
  const pressStart = (await viewOf(page)).pressStart;
  if (pressStart) await page.keyboard.press('Space');
  let tabs = 0;
  for (; tabs < 20; tabs++) {
    const now = (await call(page, 'focus', { do: 'current' })).focused;
    if (now && now.id.endsWith('sign-NEW GAME')) break;
    await page.keyboard.press('Tab');
  }
  if (tabs >= 20) throw new Error('Tab never reached NEW GAME');
  process.stdout.write(JSON.stringify({ tabs, pressStart }) + '\n');
} finally {
  await session.stop();
}
