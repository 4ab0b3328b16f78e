#!/usr/bin/env python3
"""The desktop host's cold start under Xvfb: from launching the executable to the title drawn and the
boot cover starting to fade (the page's `scorvaneBoot.startedAt`), each start in a fresh home (no web
cache, no saves), with where the time goes: the host and its web process up to the page's navigation,
then the page's own start. Prints medians and the 90th percentiles.

Run: python3 bench/host/cold_start.py --host build/native/host/scorvane-jubilo [--starts 10]
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(TOP, "tests", "host"))
from hosting import QUIT_SCRIPT, Failed, host_environment, start_xvfb, stop  # noqa: E402

# Answers when the game has started: the page's clock origin and start, both on the wall clock.
STARTED_SCRIPT = r"""
const deadline = Date.now() + 60000;
while (!(window.scorvaneBoot && (window.scorvaneBoot.startedAt != null || window.scorvaneBoot.error)) && Date.now() < deadline) {
  await new Promise((resolve) => setTimeout(resolve, 5));
}
const boot = window.scorvaneBoot || {};
if (boot.error) throw new Error('the page did not start: ' + boot.error);
if (boot.startedAt == null) throw new Error('the page did not start within 60 s');
const marked = (name) => {
  const entry = performance.getEntriesByName(name)[0];
  return entry ? performance.timeOrigin + entry.startTime : null;
};
return { origin: performance.timeOrigin, started: performance.timeOrigin + boot.startedAt, script: marked('sj-code-loaded'),
         faces: marked('sj-faces-loaded'), module: marked('sj-module-ready') };
"""


def one_start(host, display):
    home = tempfile.mkdtemp(prefix="sj-cold-")
    try:
        hook = os.path.join(home, "hook")
        os.makedirs(hook)
        for name, source in (("10-started.js", STARTED_SCRIPT), ("20-quit.js", QUIT_SCRIPT)):
            with open(os.path.join(hook, name), "w") as f:
                f.write(source)
        env = host_environment(display, home, hook)
        launched = time.time() * 1000
        process = subprocess.Popen([host], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, start_new_session=True)
        try:
            process.wait(timeout=90)
        except subprocess.TimeoutExpired:
            raise Failed("the host did not end within 90 s")
        finally:
            stop(process)
        error = os.path.join(hook, "10-started.error")
        if os.path.exists(error):
            raise Failed(open(error).read())
        with open(os.path.join(hook, "10-started.json")) as f:
            answer = json.load(f)
        since = lambda key: answer[key] - launched if answer.get(key) else float("nan")
        return since("origin"), since("script"), since("faces"), since("module"), since("started")
    finally:
        shutil.rmtree(home, ignore_errors=True)


def summary(values):
    ordered = sorted(v for v in values if v == v)
    if not ordered:
        return "not reported by the web view"
    return "median %.0f ms, p90 %.0f ms" % (statistics.median(ordered), ordered[min(len(ordered) - 1, int(len(ordered) * 0.9))])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--starts", type=int, default=10)
    args = parser.parse_args()
    xvfb, display = start_xvfb()
    try:
        starts = [one_start(args.host, display) for _ in range(args.starts)]
        page, script, faces, module, started = zip(*starts)
        print("host cold start to the title, %d starts under Xvfb (times from the launch)" % args.starts)
        print("  the page's navigation:   " + summary(page))
        print("  game.js run:             " + summary(script))
        print("  the fonts loaded:        " + summary(faces))
        print("  the module compiled:     " + summary(module))
        print("  the title drawn:         " + summary(started))
    except Failed as failure:
        print("cold start failed: %s" % failure, file=sys.stderr)
        return 1
    finally:
        stop(xvfb)
    return 0


if __name__ == "__main__":
    sys.exit(main())
