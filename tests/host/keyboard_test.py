#!/usr/bin/env python3
"""The desktop host played by keys under Xvfb: a new player's game started from the title with Tab and
Enter (the practice fight), its first turn played with Space to spin, the arrow keys to draw the line
and Enter to fire, then the stored run checked. The keys are keyboard events sent to the page's window
as WebKit sends typed ones; how many Tabs bring the focus to NEW GAME is asked of the page's test
build in Chromium at the host window's size (keyboard_keys.mjs), since the host carries the player's
page without the test calls. A picture of the fight after the turn is kept among the test artefacts.
"""
import argparse
import json
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fight_test import WINDOW  # noqa: E402
from hosting import PAGE_BASICS, QUIT_SCRIPT, ask_chromium, run_host_scripts, run_test  # noqa: E402

PLAY_SCRIPT = PAGE_BASICS + r"""
const KEYS = { Space: ' ', Enter: 'Enter', Tab: 'Tab', Escape: 'Escape', ArrowRight: 'ArrowRight' };
async function key(code) {
  window.dispatchEvent(new KeyboardEvent('keydown', { code, key: KEYS[code], bubbles: true, cancelable: true }));
  window.dispatchEvent(new KeyboardEvent('keyup', { code, key: KEYS[code], bubbles: true }));
  await sleep(80);
}
// A key pressed again while nothing came of it: a scene change swallows keys, and while the coach
// talks Space and Enter go to its words first.
async function press(code, what, check) {
  for (let attempt = 0; attempt < 24; attempt++) {
    await key(code);
    const until = Date.now() + 1500;
    while (Date.now() < until) { if (check()) return; await sleep(50); }
  }
  throw new Error(what + ': 24 presses of ' + code + ' brought nothing (screen ' + view().screen + ', phase ' + run().phase +
                  ', speech ' + JSON.stringify(view().speech) + ')');
}

await until('the game', () => window.scorvaneBoot && window.scorvaneBoot.module && !document.getElementById('boot-cover'));
const out = { size: [window.innerWidth, window.innerHeight] };
await until('the title', () => view().screen === 'title' && call('scenes', '').phase === 'none');
await sleep(1500);
if (view().pressStart) await press('Space', 'the first key', () => !view().pressStart);
for (let i = 0; i < TITLE.tabs; i++) await key('Tab');
await press('Enter', 'NEW GAME', () => ['gunslinger', 'spin'].includes(run().phase));
out.started = run().phase;
out.practice = !!run().practice;
if (run().phase === 'spin') {
  await until('the fight', () => call('machine', '').shown && calm());
  await sleep(1000);
  const before = run();
  await press('Space', 'the spin', () => run().spins > before.spins || run().phase !== 'spin');
  await until('the reels to stop', calm);
  out.afterSpin = run().phase;
  if (run().phase === 'line') {
    const m = call('machine', '');
    if (view().line.length) await press('Escape', 'the suggested line dropped', () => view().line.length === 0);
    for (let reel = 0; reel < m.reels; reel++) await press('ArrowRight', 'reel ' + reel, () => view().line.length === reel + 1);
    out.line = view().line;
    await press('Enter', 'the line fired', () => run().phase !== 'line');
    await until('the reveal to end', calm);
  }
}
const after = run();
out.phase = after.phase;
out.turns = (after.fight && after.fight.log || []).length;
out.spins = after.spins;
await sleep(800);
return out;
"""


def title_keys(top):
    return ask_chromium(top, "keyboard_keys.mjs", "the title's keys", WINDOW)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--top", required=True)
    parser.add_argument("--artefacts", required=True)
    args = parser.parse_args()

    def body(home, display, problems):
        title = title_keys(args.top)
        hook = os.path.join(home, "hook")
        status, results = run_host_scripts(args.host, display, home, hook, args.artefacts, "keyboard",
                                           {"10-play.js": "const TITLE = %s;\n" % json.dumps(title) + PLAY_SCRIPT,
                                            "20-quit.js": QUIT_SCRIPT}, timeout=240)
        r = results.get("10-play")
        with open(os.path.join(args.artefacts, "keyboard-result.json"), "w") as f:
            json.dump(r, f, indent=2)
        if not isinstance(r, dict):
            problems.append("the play script did not answer: %r" % r)
        else:
            if r.get("size") != [1024, 768]:
                problems.append("the window is %r, not the size the keys were found at" % r.get("size"))
            if r.get("started") != "spin" or not r.get("practice"):
                problems.append("Tab and Enter on the title started %r (practice %r), not the practice fight" %
                                (r.get("started"), r.get("practice")))
            if r.get("spins", 0) < 1:
                problems.append("Space did not spin: %r" % r)
            if r.get("turns", 0) < 1 and r.get("phase") != "map":
                problems.append("no turn was played by keys: %r" % r)
        picture = os.path.join(hook, "10-play.png")
        if os.path.exists(picture):
            shutil.copy(picture, os.path.join(args.artefacts, "keyboard.png"))
        else:
            problems.append("no picture of the fight")
        if status != 0:
            problems.append("quit ended the host with status %s" % status)

    return run_test("host keyboard test", "sj-host-keys-", args.artefacts, body)


if __name__ == "__main__":
    sys.exit(main())
