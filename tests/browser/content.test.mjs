// The page reads the same content as the native build: its counts per node kind are the ones
// `scorvane-sim check-content` prints.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';

import { openBrowser, openGame, waitForBoot } from './lib/browser.mjs';

let session;
before(async () => { session = await openBrowser(); });
after(async () => { await session?.stop(); });

test('the page loads the shipped content with the native counts', async () => {
  const sim = join(process.env.SJ_BUILD_DIR || 'build/native', 'tools', 'scorvane-sim');
  const native = execFileSync(sim, ['check-content'], { encoding: 'utf8' });
  assert.match(native, /^content ok\n/);

  const { page, context, errors } = await openGame(session);
  const boot = await waitForBoot(page);
  assert.equal(boot.error, null);
  await page.waitForFunction(() => window.scorvaneBoot.module);
  const counts = await page.evaluate(() => window.scorvaneBoot.module.call('content-counts', ''));
  assert.equal(counts, native.replace(/^content ok\n/, ''));
  assert.match(counts, /^symbol 25$/m);
  assert.deepEqual(errors, []);
  await context.close();
});
