// One of each look of the places at a wide window, ridden into on a laid run as at a phone (the places
// test): cards in their box, tiles, growing, a grown machine, and the crossroads reopened. A wide window
// draws slowly in software, so only these.
import { test, before, after } from 'node:test';

import { openBrowser } from './lib/browser.mjs';
import { rideThrough } from './lib/places.mjs';

let session;
before(async () => { session = await openBrowser(); });
after(async () => { await session?.stop(); });

const WIDE = ['general-store', 'blacksmith', 'wheelwright', 'dynamite-shack', 'crossroads'];

test('places on their screens at 1280x720', () => rideThrough(session, { width: 1280, height: 720 }, WIDE));
