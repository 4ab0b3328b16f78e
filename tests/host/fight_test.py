#!/usr/bin/env python3
"""The desktop host played by pointer input under Xvfb: a new player's game started from the title's
NEW GAME sign (the practice fight) and its first turn played (the big button clicked to spin, a line
swiped across the reels, the big button clicked to fire), then the stored run checked. The clicks are
pointer events dispatched on the game's canvas at the targets' centres, as a mouse sends them; where
the targets stand is asked of the page's test build in Chromium at the host window's size
(wholerun_targets.mjs), since the host carries the player's page without the test calls. Should NEW
GAME lead to the gunslinger picker instead, the gunslinger and the church go through the controller.
A picture of the fight after the turn is kept among the test artefacts.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

from window_test import Failed, start_xvfb, stop

WINDOW = "1024x768"

PLAY_SCRIPT = r"""
const deadline = Date.now() + 150000;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const call = (name, command) => JSON.parse(window.scorvaneBoot.module.call(name, JSON.stringify(command)));
const view = () => call('controller', { do: 'view' });
const run = () => (JSON.parse(localStorage.getItem('emberlane.run') || '{}').run || {});
async function until(what, check) {
  for (;;) {
    const value = check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error('timed out waiting for ' + what + '; view ' + JSON.stringify(view()).slice(0, 300));
    await sleep(50);
  }
}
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
const calm = () => { const v = view(); return !v.revealing && !v.spinning && call('scenes', '').phase === 'none'; };
const op = (name, args = []) => { const a = call('controller', { do: 'invoke', op: name, args }); if (a.error) throw new Error(name + ': ' + a.error); };

await until('the game', () => window.scorvaneBoot && window.scorvaneBoot.module && !document.getElementById('boot-cover'));
const out = { size: [window.innerWidth, window.innerHeight] };
await until('the title', () => view().screen === 'title');
if (view().pressStart) await press(centre(TARGETS.firstTap), 'the first tap', () => !view().pressStart);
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

QUIT_SCRIPT = r"""
window.scorvaneHost.invoke('quit');
await new Promise((resolve) => setTimeout(resolve, 20000));
return 'the host is still running';
"""


def run_host_scripts(host, display, home, hook, artefacts, name, scripts, timeout=90):
    """Runs the host once with the page scripts given ({file name: source}); returns its status and
    each script's answer by name (the text of its error when it failed)."""
    os.makedirs(hook, exist_ok=True)
    for f in os.listdir(hook):
        os.remove(os.path.join(hook, f))
    for file, source in scripts.items():
        with open(os.path.join(hook, file), "w") as f:
            f.write(source)
    env = {k: v for k, v in os.environ.items() if not k.startswith(("WAYLAND_", "XDG_", "GDK_", "DBUS_"))}
    env.update({
        "DISPLAY": display, "GDK_BACKEND": "x11", "HOME": home,
        "XDG_DATA_HOME": os.path.join(home, "data"), "XDG_CACHE_HOME": os.path.join(home, "cache"),
        "XDG_CONFIG_HOME": os.path.join(home, "config"), "XDG_RUNTIME_DIR": os.path.join(home, "runtime"),
        "SCORVANE_JUBILO_TEST_HOOK": hook,
    })
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
    log_path = os.path.join(artefacts, name + ".log")
    with open(log_path, "wb") as log:
        process = subprocess.Popen([host], env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                                   start_new_session=True)
        try:
            status = process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            stop(process)
            raise Failed("%s: the host did not end within %d s (log: %s)" % (name, timeout, log_path))
        finally:
            stop(process)
    results = {}
    for file in scripts:
        base = os.path.join(hook, os.path.splitext(file)[0])
        if os.path.exists(base + ".error"):
            results[os.path.splitext(file)[0]] = "error: " + open(base + ".error").read()
        elif os.path.exists(base + ".json"):
            with open(base + ".json") as f:
                results[os.path.splitext(file)[0]] = json.load(f)
    return status, results


def find_targets(top):
    env = dict(os.environ, NODE_PATH=os.path.join(top, "node_modules"))
    answer = subprocess.run(["node", os.path.join(top, "tests/host/wholerun_targets.mjs"), WINDOW], capture_output=True, text=True,
                            env=env, timeout=120)
    if answer.returncode != 0:
        raise Failed("the targets were not found in Chromium: %s" % answer.stderr[-2000:])
    # The answer is the last line that is JSON (the test helpers it loads may print their own lines).
    lines = [l for l in answer.stdout.strip().splitlines() if l.startswith("{") or l.startswith("[")]
    if not lines:
        raise Failed("the targets were not found in Chromium: it printed %r" % answer.stdout[-2000:])
    return json.loads(lines[-1])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--top", required=True)
    parser.add_argument("--artefacts", required=True)
    args = parser.parse_args()
    os.makedirs(args.artefacts, exist_ok=True)
    home = tempfile.mkdtemp(prefix="sj-host-fight-")
    xvfb = None
    problems = []
    try:
        targets = find_targets(args.top)
        xvfb, display = start_xvfb()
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
    except Failed as e:
        problems.append(str(e))
    finally:
        if xvfb:
            stop(xvfb)
        shutil.rmtree(home, ignore_errors=True)
    for p in problems:
        print("host fight test: " + p, file=sys.stderr)
    print("host fight test: %s; artefacts in %s" % ("failed" if problems else "passed", args.artefacts))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
