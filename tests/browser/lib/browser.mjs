// What every browser test needs: the built page served on 127.0.0.1, and Debian's Chromium driven by
// playwright-core. The browser is found through the CHROMIUM setting or on PATH.
import { existsSync } from 'node:fs';
import { delimiter, join } from 'node:path';
import { createRequire } from 'node:module';

import { serve } from '../../../scripts/serve.mjs';

const require = createRequire(import.meta.url);

export const pageDir = process.env.SJ_PAGE_DIR || join(process.env.SJ_TOP || process.cwd(), 'build/web/page');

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
// `args` adds Chromium switches to the usual ones (a fake audio output, say).
export async function openBrowser({ args = [] } = {}) {
  const { chromium } = require('playwright-core');
  const server = await serve(pageDir);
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

// Opens a fresh page of the game, collecting its console errors and uncaught exceptions.
export async function openGame(session, { width = 390, height = 844, path = '/' } = {}) {
  const context = await session.browser.newContext({ viewport: { width, height }, deviceScaleFactor: 1 });
  const page = await context.newPage();
  const errors = [];
  page.on('console', (msg) => { if (msg.type() === 'error') errors.push(msg.text()); });
  page.on('pageerror', (err) => errors.push(String(err)));
  await page.goto(session.origin + path);
  return { page, context, errors };
}

// Waits until the game says it started (or failed); returns the boot record.
export async function waitForBoot(page, timeout = 30000) {
  await page.waitForFunction(() => window.scorvaneBoot && (window.scorvaneBoot.version || window.scorvaneBoot.error), null, { timeout });
  return page.evaluate(() => ({ version: window.scorvaneBoot.version, error: window.scorvaneBoot.error }));
}
