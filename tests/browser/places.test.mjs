// Every kind of place on its screen at a phone: a stored run is laid with a fork per place after the
// first outlaw and reopened, then each place is ridden into, its prize boxes tapped open and taken,
// pictured under build/browser/test-artefacts/ and left. Also checks that the crossroads still says
// what it merged once the page is reloaded while it shows. The wide window's looks are places_wide's.
import { test, before, after } from 'node:test';

import { openBrowser } from './lib/browser.mjs';
import { rideThrough } from './lib/places.mjs';

let session;
before(async () => { session = await openBrowser(); });
after(async () => { await session?.stop(); });

// One place of each kind (and the two risky ones whose price shows in the ledger).
const PLACES = ['trading-post', 'general-store', 'fortune-teller', 'undertaker', 'wheelwright', 'blacksmith', 'bank',
  'wishing-well', 'unmarked-door', 'cursed-mine', 'bounty-board', 'train-robbery', 'dynamite-shack', 'crossroads',
  'medicine-show', 'strangers-bargain'];

test('places on their screens at 390x844', () => rideThrough(session, { width: 390, height: 844 }, PLACES));
