#!/usr/bin/env python3
"""The desktop host played by pointer input under Xvfb: a new player's game started from the title's
NEW GAME sign (the practice fight) and its first turn played (the big button clicked to spin, a line
swiped across the reels, the big button clicked to fire), then the stored run checked. The clicks are
pointer events dispatched on the game's canvas at the targets' centres, as a mouse sends them; where
the targets stand is asked of the page's test build in Chromium at the host window's size
(wholerun_targets.mjs), since the host carries the player's page without the test calls. Should NEW
GAME lead to the gunslinger picker instead, the gunslinger and the church go through the controller.
A picture of the fight after the turn is kept among the test artefacts. Then, in a new player's home,
the title's EXIT sign is clicked and the host must end with status 0.
"""
import argparse
import json
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from hosting import PAGE_BASICS, QUIT_SCRIPT, ask_chromium, run_host_scripts, run_test  # noqa: E402

WINDOW = "1024x768"

# What both page scripts use: the basics and pointer input on the canvas.
PAGE_TOOLS = PAGE_BASICS + r"""
const canvas = () => document.getElementById('game');
function send(type, x, y, buttons) {
  const r = canvas().getBoundingClientRect();
  const target = type === 'pointerup' ? window : canvas();
  target.dispatchEvent(new PointerEvent(type, { bubbles: true, clientX: r.left + x, clientY: r.top + y, pointerId: 1,
                                                pointerType: 'mouse', isPrimary: true, button: 0, buttons }));
}
const centre = (b) => [b.x + b.w / 2, b.y + b.h / 2];
async function tap([x, y]) { send('pointermove', x, y, 0); send('pointerdown', x, y, 1); await sleep(60); send('pointerup', x, y, 0); }
async function drag(points) {
  send('pointermove', points[0][0], points[0][1], 0);
  send('pointerdown', points[0][0], points[0][1], 1);
  for (let i = 1; i < points.length; i++) {
    const [ax, ay] = points[i - 1], [bx, by] = points[i];
    for (let s = 1; s <= 6; s++) { send('pointermove', ax + (bx - ax) * s / 6, ay + (by - ay) * s / 6, 1); await sleep(30); }
  }
  send('pointerup', points[points.length - 1][0], points[points.length - 1][1], 0);
}
// A tap made again while nothing came of it: a scene change holds the screens deaf and drops it.
async function press(at, what, check) {
  for (let attempt = 0; attempt < 6; attempt++) {
    await tap(at);
    const until = Date.now() + 5000;
    while (Date.now() < until) { if (check()) return; await sleep(50); }
  }
  throw new Error(what + ': six taps brought nothing (screen ' + view().screen + ', phase ' + run().phase + ', meta ' +
                  localStorage.getItem('emberlane.meta') + ')');
}
const op = (name, args = []) => { const a = call('controller', { do: 'invoke', op: name, args }); if (a.error) throw new Error(name + ': ' + a.error); };
async function atTitle() {
  await until('the game', () => window.scorvaneBoot && window.scorvaneBoot.module && !document.getElementById('boot-cover'));
  await until('the title', () => view().screen === 'title');
  if (view().pressStart) await press(centre(TARGETS.firstTap), 'the first tap', () => !view().pressStart);
}
"""

PLAY_SCRIPT = PAGE_TOOLS + r"""
const out = { size: [window.innerWidth, window.innerHeight] };
await atTitle();
// A new player's NEW GAME starts the practice fight; one past it picks a gunslinger first.
await press(centre(TARGETS.newGame), 'NEW GAME', () => ['gunslinger', 'spin'].includes(run().phase));
out.started = run().phase;
out.practice = !!run().practice;
if (run().phase === 'gunslinger') {
  op('rideAs', ['cowboy']);
  op('leaveChurch', [false]);
  op('rideOut');
}
await until('the fight', () => run().phase === 'spin' && call('machine', '').shown && calm());
await sleep(1000);
// In the practice the rodeo clown speaks first, each word waiting for a tap (the first shows it whole)
// until he points at the lever.
for (let i = 0; i < 20 && run().practice; i++) {
  const at = view().coach;
  op('advanceSpeech');
  op('advanceSpeech');
  await sleep(100);
  if (view().coach === at) break;
}
const before = run();
await press(centre(TARGETS.big), 'the spin', () => run().spins > before.spins || view().revealing);
await until('the reels to stop', calm);
out.afterSpin = run().phase;
if (run().phase === 'line') {
  const m = call('machine', '');
  const middle = Math.floor(m.rows / 2);
  await drag(Array.from({ length: m.reels }, (_, r) => m.cells[r * m.rows + middle]));
  await until('the line', () => view().line.length === m.reels);
  out.line = view().line;
  await press(centre(TARGETS.big), 'the line fired', () => run().phase !== 'line');
  await until('the reveal to end', calm);
}
const after = run();
out.phase = after.phase;
out.turns = (after.fight && after.fight.log || []).length;
out.spins = after.spins;
await sleep(800);
return out;
"""

# The title's EXIT sign clicked: the host ends with status 0 and the script never answers.
EXIT_SCRIPT = PAGE_TOOLS + r"""
await atTitle();
await sleep(500);
await tap(centre(TARGETS.exit));
await sleep(20000);
return 'EXIT left the host running';
"""


def find_targets(top):
    return ask_chromium(top, "wholerun_targets.mjs", "the targets", WINDOW)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--top", required=True)
    parser.add_argument("--artefacts", required=True)
    args = parser.parse_args()

    def body(home, display, problems):
        targets = find_targets(args.top)
        hook = os.path.join(home, "hook")
        status, results = run_host_scripts(args.host, display, home, hook, args.artefacts, "fight",
                                           {"10-play.js": "const TARGETS = %s;\n" % json.dumps(targets) + PLAY_SCRIPT,
                                            "20-quit.js": QUIT_SCRIPT}, timeout=240)
        r = results.get("10-play")
        with open(os.path.join(args.artefacts, "fight-result.json"), "w") as f:
            json.dump(r, f, indent=2)
        if not isinstance(r, dict):
            problems.append("the play script did not answer: %r" % r)
        else:
            if r.get("size") != [1024, 768]:
                problems.append("the window is %r, not the size the targets were found at" % r.get("size"))
            if r.get("started") not in ("gunslinger", "spin"):
                problems.append("NEW GAME started %r" % r.get("started"))
            if r.get("afterSpin") not in ("line", "spin", "bonus"):
                problems.append("the spin left the run in %r" % r.get("afterSpin"))
            if r.get("turns", 0) < 1 and r.get("phase") != "map":
                problems.append("no turn was played: %r" % r)
        picture = os.path.join(hook, "10-play.png")
        if os.path.exists(picture):
            shutil.copy(picture, os.path.join(args.artefacts, "fight.png"))
        else:
            problems.append("no picture of the fight")
        if status != 0:
            problems.append("quit ended the host with status %s" % status)
        # A new player's title in a home of its own: the EXIT sign ends the game.
        status, results = run_host_scripts(args.host, display, os.path.join(home, "exit"), os.path.join(home, "exit-hook"),
                                           args.artefacts, "exit",
                                           {"10-exit.js": "const TARGETS = %s;\n" % json.dumps(targets) + EXIT_SCRIPT}, timeout=120)
        if results.get("10-exit") is not None:
            problems.append("the EXIT sign: %r" % results.get("10-exit"))
        if status != 0:
            problems.append("EXIT ended the host with status %s" % status)

    return run_test("host fight test", "sj-host-fight-", args.artefacts, body)


if __name__ == "__main__":
    sys.exit(main())
