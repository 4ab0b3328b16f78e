// The page's cold start in Chromium from localhost: from the navigation to the game's start (the title
// drawn, the cover starting to fade) over fresh browser contexts (nothing cached), with where the time
// goes: the module's script and code downloaded, and the start itself. Then the same from the offline
// copy (the worker answering every file). Prints medians and the 90th percentiles.
// Run: SJ_PAGE_DIR=build/web/page NODE_PATH=node_modules node bench/browser/boot.bench.mjs [starts]
import { openBrowser } from '../../tests/browser/lib/browser.mjs';

const STARTS = Number(process.argv[2] || 10);
const session = await openBrowser({ testCalls: false });

function summary(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return `median ${sorted[sorted.length >> 1].toFixed(0)} ms, p90 ${sorted[Math.floor(sorted.length * 0.9)].toFixed(0)} ms`;
}

async function oneStart(page) {
  await page.waitForFunction(() => window.scorvaneBoot && window.scorvaneBoot.startedAt !== null, null, { timeout: 60000 });
  return page.evaluate(() => {
    const end = (name) => {
      const entry = performance.getEntriesByType('resource').find((e) => e.name.endsWith('/' + name));
      return entry ? entry.responseEnd : NaN;
    };
    return { started: window.scorvaneBoot.startedAt, script: end('game.js'), code: end('game.wasm') };
  });
}

try {
  const cold = { started: [], script: [], code: [] };
  const warm = [];
  for (let i = 0; i < STARTS; i++) {
    const context = await session.browser.newContext({ viewport: { width: 390, height: 844 }, serviceWorkers: i === 0 ? 'allow' : 'block' });
    const page = await context.newPage();
    await page.goto(session.origin + '/');
    const t = await oneStart(page);
    for (const k of Object.keys(cold)) cold[k].push(t[k]);
    if (i === 0) {
      // The first context keeps its offline copy: its later starts come from the worker.
      await page.waitForFunction(() => window.scorvaneShell && window.scorvaneShell.state().offline.state === 'ready', null, { timeout: 120000 });
      for (let w = 0; w < STARTS; w++) {
        await page.reload();
        warm.push((await oneStart(page)).started);
      }
    }
    await context.close();
  }
  console.log(`cold start to the title: ${summary(cold.started)} (${STARTS} starts)`);
  console.log(`  game.js downloaded by: ${summary(cold.script)}; game.wasm by: ${summary(cold.code)}`);
  console.log(`start from the offline copy: ${summary(warm)}`);
} finally {
  await session.stop();
}
