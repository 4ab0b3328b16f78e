// What every browser test needs: the built page served on 127.0.0.1, and Debian's Chromium driven by
// playwright-core. The browser is found through the CHROMIUM setting or on PATH.
import { existsSync } from 'node:fs';
import { delimiter, join } from 'node:path';
import { createRequire } from 'node:module';
import { afterEach } from 'node:test';

import { serve } from '../../../scripts/serve.mjs';

const require = createRequire(import.meta.url);

export const pageDir = process.env.SJ_PAGE_DIR || join(process.env.SJ_TOP || process.cwd(), 'build/web/page');
// The module with the calls only tests may make (they overwrite the save and draw test scenes), served
// over the player's page; the player's page itself has none of them.
export const testPageDir = process.env.SJ_TEST_PAGE_DIR || join(process.env.SJ_TOP || process.cwd(), 'build/web/test-page');

// What the build was configured with: the game's version and the stage's clear colour.
export const GAME_VERSION = process.env.SJ_GAME_VERSION || '';
export const STAGE_CLEAR = Number(process.env.SJ_STAGE_CLEAR);

export function findChromium() {
  const named = process.env.CHROMIUM;
  if (named) {
    if (!existsSync(named)) throw new Error(`CHROMIUM=${named}: no such file`);
    return named;
  }
  for (const dir of (process.env.PATH || '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = join(dir, name);
      if (dir && existsSync(candidate)) return candidate;
    }
  }
  throw new Error('no Chromium found: install Debian\'s chromium or set CHROMIUM to its path');
}

// Starts a server for the page and a headless browser; returns them with a stop() that ends both.
// `args` adds Chromium switches to the usual ones (a fake audio output, say); `testCalls: false`
// serves the player's page as the host embeds it.
export async function openBrowser({ args = [], testCalls = true } = {}) {
  const { chromium } = require('playwright-core');
  if (testCalls && !existsSync(join(testPageDir, 'game.js'))) {
    throw new Error(`browser tests: ${testPageDir}/game.js is missing; the web tree builds it (scripts/build.sh web)`);
  }
  const server = await serve(pageDir, 0, testCalls ? { over: testPageDir } : {});
  const origin = `http://127.0.0.1:${server.address().port}`;
  const browser = await chromium.launch({
    executablePath: findChromium(),
    headless: true,
    args: [
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--no-first-run', '--disable-quic', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
      '--ignore-gpu-blocklist', ...args,
    ],
  });
  return {
    origin,
    browser,
    async stop() {
      await browser.close().catch(() => {});
      await new Promise((ok) => server.close(ok));
    },
  };
}

// Every game page a test opened is closed once the test ends, passed or failed: a page left running
// draws and plays beside the next test and can starve its start on a small machine.
const openContexts = new Set();
afterEach(async () => {
  const contexts = [...openContexts];
  openContexts.clear();
  await Promise.all(contexts.map((c) => c.close().catch(() => {})));
});

// Opens a fresh page of the game, collecting its console errors and uncaught exceptions. The offline
// worker and copy are kept out unless asked for (`serviceWorkers: 'allow'`): the worker would answer
// from its copy what a test routes or breaks on purpose.
export async function openGame(session, { width = 390, height = 844, path = '/', serviceWorkers = 'block' } = {}) {
  const context = await session.browser.newContext({ viewport: { width, height }, deviceScaleFactor: 1, serviceWorkers });
  openContexts.add(context);
  // Blocked, the page sees no worker support at all, so it keeps no copy (whose downloads and reports
  // would wake the frame clock of a test that waits for a still scene).
  if (serviceWorkers === 'block') await context.addInitScript(() => { delete Navigator.prototype.serviceWorker; });
  const page = await context.newPage();
  const errors = [];
  page.on('console', (msg) => { if (msg.type() === 'error') errors.push(msg.text()); });
  page.on('pageerror', (err) => errors.push(String(err)));
  await page.goto(session.origin + path);
  return { page, context, errors };
}

// Waits until the game says it started (or failed); returns the boot record. A crowded machine may
// take a minute to compile the module while other browsers draw, so the wait is long.
export async function waitForBoot(page, timeout = 120000) {
  await page.waitForFunction(() => window.scorvaneBoot && (window.scorvaneBoot.version || window.scorvaneBoot.error), null, { timeout });
  return page.evaluate(() => ({ version: window.scorvaneBoot.version, error: window.scorvaneBoot.error }));
}
