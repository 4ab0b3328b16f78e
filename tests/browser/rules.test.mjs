// The rules play alike natively and in the page: the same seed and actions give the same run, every
// uid included, compared through the digest of the run each build ends with.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';

import { openBrowser, openGame, waitForBoot } from './lib/browser.mjs';

const SCRIPTS = [
  'seed 7 fight 0 spin fire best',
  'seed 1 heat 1 fight 0 spin fire 0,4,8 spin fire best auto 60',
  'seed -2000000000 heat 3 fight 5 auto 120',
  'seed 424242 heat 2 fight 7 auto 200',
];

function nativeDigest(script) {
  const sim = join(process.env.SJ_BUILD_DIR || 'build/native', 'tools', 'scorvane-sim');
  return execFileSync(sim, ['rules-digest', ...script.split(' ')], { encoding: 'utf8' }).trim();
}

let session;
before(async () => { session = await openBrowser(); });
after(async () => { await session?.stop(); });

test('a fixed action script ends in the same run natively and in the page', async () => {
  const { page, context, errors } = await openGame(session);
  await waitForBoot(page);
  await page.waitForFunction(() => window.scorvaneBoot.module);
  for (const script of SCRIPTS) {
    const native = nativeDigest(script);
    assert.match(native, /^[0-9a-f]{16}$/, `native digest of "${script}"`);
    const inPage = await page.evaluate((s) => window.scorvaneBoot.module.call('rules-digest', s), script);
    assert.equal(inPage, native, `digest of "${script}"`);
  }
  assert.deepEqual(errors, []);
  await context.close();
});
