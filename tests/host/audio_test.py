#!/usr/bin/env python3
"""The desktop host's sound: runs the real host under a virtual X server with GStreamer's fake audio
sink standing in for the speakers, and checks from inside the page that the boot loader's audio context
was taken over and runs without a tap, that sounds play through WebKitGTK's Web Audio (buffers made,
voices started, signal at the output, no refusals, no page errors), and that WebKit decodes one of the
game's WAV samples.

The hook scripts and the virtual X server are those of the window test (window_test.py).
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_test import Failed, start_xvfb, stop  # noqa: E402

HOST_TIMEOUT_S = 90

AUDIO_SCRIPT = r"""
const deadline = Date.now() + 40000;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const errors = [];
window.addEventListener('error', (e) => errors.push(String(e.message)));
window.addEventListener('unhandledrejection', (e) => errors.push(String(e.reason)));
while (!(window.scorvaneBoot && (window.scorvaneBoot.module || window.scorvaneBoot.error)) && Date.now() < deadline) await sleep(100);
const out = { bootError: window.scorvaneBoot && window.scorvaneBoot.error };
if (out.bootError) return out;
const call = (c) => JSON.parse(window.scorvaneBoot.module.call('audio', JSON.stringify(c)));
// No tap: in the desktop host the context runs by itself.
let facts = call({ do: 'facts' });
while (facts.state !== 'running' && Date.now() < deadline) { await sleep(100); facts = call({ do: 'facts' }); }
out.atBoot = facts;
out.bootContextLeft = window.scorvaneBootAudio === undefined ? 'none made' : window.scorvaneBootAudio === null ? 'adopted' : 'left over';
// The first plays load the samples (a sound whose samples come later than 200 ms is dropped, as it should
// be on a busy machine); the second ones find them ready.
const SOUNDS = ['gunshot', 'tap', 'coin-plop', 'line-step'];
SOUNDS.forEach((sound) => call({ do: 'play', sound }));
await sleep(1500);
out.before = call({ do: 'facts' });
call({ do: 'listen' });
out.plays = SOUNDS.map((sound) => call({ do: 'play', sound }));
// A busy machine may take a while to play them: wait for the output to carry them, up to a limit.
const heardBy = Date.now() + 15000;
out.facts = call({ do: 'facts' });
while (!(out.facts.voices - out.before.voices >= SOUNDS.length && out.facts.peak > 0.01) && Date.now() < heardBy) {
  await sleep(100);
  out.facts = call({ do: 'facts' });
}
try {
  const bytes = await (await fetch('/audio/sfx/pop-1.wav')).arrayBuffer();
  const decoded = await new OfflineAudioContext(1, 4800, 48000).decodeAudioData(bytes);
  out.decoded = { seconds: decoded.duration, channels: decoded.numberOfChannels };
} catch (e) {
  out.decoded = { error: String(e) };
}
out.errors = errors;
return out;
"""

QUIT_SCRIPT = r"""
window.scorvaneHost.invoke('quit');
await new Promise((resolve) => setTimeout(resolve, 20000));
return 'the host is still running';
"""


def run_host(host, display, home, artefacts):
    hook = os.path.join(home, "hook")
    os.makedirs(hook, exist_ok=True)
    with open(os.path.join(hook, "10-audio.js"), "w") as f:
        f.write(AUDIO_SCRIPT)
    with open(os.path.join(hook, "20-quit.js"), "w") as f:
        f.write(QUIT_SCRIPT)
    env = {k: v for k, v in os.environ.items() if not k.startswith(("WAYLAND_", "XDG_", "GDK_", "DBUS_", "PULSE_"))}
    env.update({
        "DISPLAY": display, "GDK_BACKEND": "x11", "HOME": home,
        "XDG_DATA_HOME": os.path.join(home, "data"), "XDG_CACHE_HOME": os.path.join(home, "cache"),
        "XDG_CONFIG_HOME": os.path.join(home, "config"), "XDG_RUNTIME_DIR": os.path.join(home, "runtime"),
        "SCORVANE_JUBILO_TEST_HOOK": hook,
        # The speakers are GStreamer's fake audio sink, which plays in real time into nothing.
        "GST_PLUGIN_FEATURE_RANK": "fakeaudiosink:MAX",
        "PULSE_SERVER": "unix:" + os.path.join(home, "no-pulse"),
    })
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
    log_path = os.path.join(artefacts, "audio.log")
    with open(log_path, "wb") as log:
        process = subprocess.Popen([host], env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                                   start_new_session=True)
        try:
            process.wait(timeout=HOST_TIMEOUT_S)
        except subprocess.TimeoutExpired:
            raise Failed("the host did not end within %d s (log: %s)" % (HOST_TIMEOUT_S, log_path))
        finally:
            stop(process)
    error_path = os.path.join(hook, "10-audio.error")
    if os.path.exists(error_path):
        raise Failed("the page script failed: %s" % open(error_path).read())
    result_path = os.path.join(hook, "10-audio.json")
    if not os.path.exists(result_path):
        raise Failed("the page script never answered (log: %s)" % log_path)
    with open(result_path) as f:
        return json.load(f)


def check(r):
    problems = []

    def expect(condition, message):
        if not condition:
            problems.append(message)

    expect(not r.get("bootError"), "the game did not start: %r" % r.get("bootError"))
    if problems:
        return problems
    expect(r["atBoot"]["state"] == "running", "the audio does not run without a tap: %r" % r["atBoot"])
    expect(r["bootContextLeft"] == "adopted", "the boot loader's audio context was %s" % r["bootContextLeft"])
    expect(all(p == {"ok": True} for p in r["plays"]), "plays answered %r" % r["plays"])
    facts = r["facts"]
    expect(facts["buffers"] > 0 and facts["voices"] - r["before"]["voices"] >= 4, "too little was played: %r" % facts)
    expect(facts["failures"] == 0 and not facts["problem"], "WebKit refused the audio: %r" % facts)
    expect(facts["status"].startswith("running"), "the audio's status reads %r" % facts["status"])
    expect(facts["peak"] > 0.01, "the output carried no signal: %r" % facts)
    decoded = r["decoded"]
    expect("error" not in decoded and decoded.get("seconds", 0) > 0, "WebKit did not decode a sample: %r" % decoded)
    expect(r["errors"] == [], "the page reported errors: %r" % r["errors"])
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--artefacts", required=True)
    args = parser.parse_args()
    os.makedirs(args.artefacts, exist_ok=True)
    home = tempfile.mkdtemp(prefix="sj-host-audio-")
    xvfb = None
    problems = []
    try:
        xvfb, display = start_xvfb()
        result = run_host(args.host, display, home, args.artefacts)
        with open(os.path.join(args.artefacts, "audio-result.json"), "w") as f:
            json.dump(result, f, indent=2)
        problems = check(result)
    except Failed as e:
        problems.append(str(e))
    finally:
        if xvfb:
            stop(xvfb)
        shutil.rmtree(home, ignore_errors=True)
    for p in problems:
        print("host audio test: " + p, file=sys.stderr)
    print("host audio test: %s; artefacts in %s" % ("failed" if problems else "passed", args.artefacts))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
