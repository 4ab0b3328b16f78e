// The controller in the page: operations invoked by name play a fight turn by turn, the view state and
// the stored run move with them, the sounds asked for are the ones of the moment, and a misspelt
// operation is a clear error.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';

import { openBrowser, openGame, waitForBoot } from './lib/browser.mjs';

let session;
before(async () => { session = await openBrowser(); });
after(async () => { await session?.stop(); });

async function call(page, name, command) {
  const text = await page.evaluate(([n, c]) => window.scorvaneBoot.module.call(n, JSON.stringify(c)), [name, command]);
  return JSON.parse(text);
}

async function op(page, name, args = []) {
  const answer = await call(page, 'controller', { do: 'invoke', op: name, args });
  assert.equal(answer.error, undefined, `${name}: ${answer.error}`);
}

const view = (page) => call(page, 'controller', { do: 'view' });
const stored = (page) => call(page, 'state', { do: 'get' });

test('a fight is played through the controller, and the run is stored as it goes', async () => {
  const { page, errors } = await openGame(session);
  const boot = await waitForBoot(page);
  assert.equal(boot.error, null);
  await page.waitForFunction(() => window.scorvaneBoot.module);

  // A player who has had the practice starts at the gunslinger, rides as the cowboy and skips the gifts.
  await call(page, 'state', { do: 'meta', meta: { tutored: true } });
  await op(page, 'startRun', [4242]);
  assert.equal((await view(page)).screen, 'run');
  assert.equal((await stored(page)).run.phase, 'gunslinger');
  await op(page, 'rideAs', ['cowboy']);
  await op(page, 'leaveChurch', [false]);
  assert.equal((await stored(page)).run.phase, 'map');
  await call(page, 'controller', { do: 'sounds' });
  await op(page, 'tapOutlaw', ['outlaw:0']);
  await op(page, 'tapOutlaw', ['outlaw:0']);
  assert.deepEqual((await call(page, 'controller', { do: 'sounds' })).map((s) => s.id), ['ui-hit', 'walk-gravel', 'gallop']);

  for (let turn = 0; turn < 3; turn++) {
    const before = await stored(page);
    if (before.run.phase !== 'spin') break;
    await op(page, 'spinView');
    let v = await view(page);
    assert.equal(v.revealing, true, 'the spin is revealed');
    await op(page, 'revealDone');
    v = await view(page);
    assert.equal(v.revealing, false);
    const run = (await stored(page)).run;
    if (run.phase !== 'line') break;
    // The line: one cell a reel along the middle row, fired when complete.
    const cells = Array.from({ length: run.reels }, (_, reel) => reel * run.rows + 1);
    await op(page, 'setLine', [cells]);
    assert.deepEqual((await view(page)).line, cells);
    await op(page, 'fireIfComplete');
    assert.equal((await view(page)).revealing, true, 'the fired line is revealed');
    for (let i = 0; i < 20 && (await view(page)).revealing; i++) await op(page, 'revealDone');
    const after = await stored(page);
    assert.ok(after.run.spins > before.run.spins, 'the turn was played and stored');
  }

  const wrong = await call(page, 'controller', { do: 'invoke', op: 'spinn', args: [] });
  assert.match(wrong.error, /^invoke: unknown operation "spinn"/);
  assert.deepEqual(errors, []);
});
