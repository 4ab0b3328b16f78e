#!/usr/bin/env python3
"""The page's side of the desktop host's bridge, compiled as the page compiles it and run under node with
a stand-in window: with the bridge the calls go to it (a failed diagnostics answer becomes one row), and
without it the browser's own ways are used."""
import os
import subprocess
import sys
import tempfile

HARNESS = r"""
const mode = process.argv[2];
global.window = {
  close() { console.log('window.close'); },
  open(url, target, features) { console.log('window.open ' + url + ' ' + target + ' ' + features); },
};
if (mode !== 'browser') {
  window.scorvaneHost = { invoke(command, args) {
    console.log('invoke ' + command + ' ' + JSON.stringify(args));
    if (command === 'diagnostics') {
      return mode === 'answers' ? Promise.resolve([['Webview', '2.50.6'], ['Package', 'AppImage'], 'not a row'])
                                : Promise.reject(new Error('the host is busy'));
    }
    return Promise.reject(new Error('not a Discord invite'));
  } };
}
require(process.argv[3]);
"""

EXPECTED = {
    "answers": ["present 1", "invoke diagnostics {}", 'invoke open_link {"url":"https://discord.gg/abc"}', "invoke quit {}",
                "row Webview = 2.50.6", "row Package = AppImage", "rows 2"],
    "fails": ["present 1", "invoke diagnostics {}", 'invoke open_link {"url":"https://discord.gg/abc"}', "invoke quit {}",
              "row Desktop = couldn't ask (the host is busy)", "rows 1"],
    "browser": ["present 0", "rows 0", "window.open https://discord.gg/abc _blank noopener", "window.close"],
}


def main():
    top, emxx, node = sys.argv[1], sys.argv[2], sys.argv[3]
    env = dict(os.environ, NODE_PATH=os.environ.get("NODE_PATH", "/usr/share/nodejs"))
    problems = []
    with tempfile.TemporaryDirectory(prefix="sj-page-bridge-") as work:
        out = os.path.join(work, "driver.js")
        build = subprocess.run(
            [emxx, "-std=c++20", "-fexceptions", "-I" + top, os.path.join(top, "tests/host/page_bridge_driver.cpp"),
             os.path.join(top, "src/platform/web/host_bridge.cpp"), "--js-library", os.path.join(top, "src/platform/web/host_bridge.js"),
             "-lembind", "-sENVIRONMENT=web,node", "-sSINGLE_FILE=1", "-sEXIT_RUNTIME=0", "-o", out],
            capture_output=True, text=True, env=env, timeout=240)
        if build.returncode != 0:
            print("page bridge test: the driver did not build:\n" + build.stderr, file=sys.stderr)
            return 1
        harness = os.path.join(work, "harness.js")
        with open(harness, "w") as f:
            f.write(HARNESS)
        for mode, expected in EXPECTED.items():
            run = subprocess.run([node, harness, mode, out], capture_output=True, text=True, timeout=60)
            lines = run.stdout.splitlines()
            if run.returncode != 0 or lines != expected:
                problems.append("%s: got %r (stderr %r), expected %r" % (mode, lines, run.stderr[-500:], expected))
    for p in problems:
        print("page bridge test: " + p, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
