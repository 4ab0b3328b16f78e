#!/usr/bin/env python3
"""The desktop host's sound: runs the real host under a virtual X server with GStreamer's fake audio
sink standing in for the speakers, and checks from inside the page that the boot loader's audio context
was taken over and runs without a tap, that sounds play through WebKitGTK's Web Audio (buffers made,
voices started, signal at the output, no refusals, no page errors), and that WebKit decodes one of the
game's WAV samples.

The hook scripts and the virtual X server are those every host test shares (hosting.py).
"""
import argparse
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from hosting import QUIT_SCRIPT, answer, run_host_scripts, run_test  # noqa: E402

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

def run_host(host, display, home, artefacts):
    scripts = {"10-audio.js": AUDIO_SCRIPT, "20-quit.js": QUIT_SCRIPT}
    # The speakers are GStreamer's fake audio sink, which plays in real time into nothing.
    speakers = {"GST_PLUGIN_FEATURE_RANK": "fakeaudiosink:MAX", "PULSE_SERVER": "unix:" + os.path.join(home, "no-pulse")}
    _, results = run_host_scripts(host, display, home, os.path.join(home, "hook"), artefacts, "audio", scripts,
                                  timeout=HOST_TIMEOUT_S, extra_env=speakers, drop_env=("PULSE_",))
    return answer(results, "10-audio", "audio", " (log: %s)" % os.path.join(artefacts, "audio.log"))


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

    def body(home, display, problems):
        result = run_host(args.host, display, home, args.artefacts)
        with open(os.path.join(args.artefacts, "audio-result.json"), "w") as f:
            json.dump(result, f, indent=2)
        problems.extend(check(result))

    return run_test("host audio test", "sj-host-audio-", args.artefacts, body)


if __name__ == "__main__":
    sys.exit(main())
