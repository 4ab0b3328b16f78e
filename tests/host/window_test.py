#!/usr/bin/env python3
"""The desktop host's window test: starts a virtual X server, runs the real host in it twice, and checks
from inside the page that the page loaded, that unknown paths get the entry page with its policy, that
the bridge answers `diagnostics` and refuses what it must (other commands, huge messages, messages from
frames inside the page), that the policy blocks the local machine, that the web view's files are the
player's alone and its process sandboxed where bubblewrap can start, that saves survive a restart, and
that `quit` ends the host with status 0. A picture of the window is kept among the test artefacts.

The host runs the page scripts of the directory named by SCORVANE_JUBILO_TEST_HOOK once the page has
loaded, and writes each script's result (<name>.json, or <name>.error) and a picture (<name>.png)
beside it.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from hosting import QUIT_SCRIPT, Failed, answer, run_host_scripts, run_test, start_xvfb, stop  # noqa: E402,F401

HOST_TIMEOUT_S = 90
# The version the page boots with, from the one place it is written.
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "package.json"), encoding="utf-8") as package:
    VERSION = json.load(package)["version"]

CHECK_SCRIPT = r"""
const deadline = Date.now() + 40000;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
while (!(window.scorvaneBoot && (window.scorvaneBoot.version || window.scorvaneBoot.error)) && Date.now() < deadline) {
  await sleep(100);
}
const boot = window.scorvaneBoot || {};
const out = { href: location.href, bootVersion: boot.version, bootError: boot.error, bridge: typeof window.scorvaneHost,
              size: [window.innerWidth, window.innerHeight] };
const missing = await fetch('/no/such/file');
out.missing = { status: missing.status, type: missing.headers.get('content-type'),
                policy: missing.headers.get('content-security-policy'), text: await missing.text() };
const entry = await fetch('/index.html');
out.entry = { text: await entry.text(), policy: entry.headers.get('content-security-policy') };
out.strayPercent = {};
for (const path of ['/%', '/a%2', '/%zz']) {
  try {
    const answer = await fetch(path);
    out.strayPercent[path] = { status: answer.status, policy: !!answer.headers.get('content-security-policy'),
                               entry: (await answer.text()).includes('<title>Scorvane Jubilo</title>') };
  } catch (e) { out.strayPercent[path] = String(e); }
}
const wasm = await fetch('/game.wasm');
out.wasmType = wasm.headers.get('content-type');
async function attempt(command, args) {
  try { return { ok: await window.scorvaneHost.invoke(command, args) }; }
  catch (e) { return { error: e && e.message !== undefined ? e.message : String(e) }; }
}
out.diagnostics = await attempt('diagnostics');
out.badLink = await attempt('open_link', { url: 'https://example.com/abc' });
out.unknownCommand = await attempt('read_file', { path: '/etc/passwd' });
out.hugeMessage = await attempt('open_link', { url: 'x'.repeat(120000) });
// The bridge answers the top frame alone: a frame inside the page reaches the channel but not the host.
out.keyInSight = '__scorvaneHostKey' in window;
try { out.keyless = { ok: await window.webkit.messageHandlers.scorvaneHost.postMessage('{"cmd":"diagnostics"}') }; }
catch (e) { out.keyless = { error: e && e.message !== undefined ? e.message : String(e) }; }
const frame = document.createElement('iframe');
document.body.appendChild(frame);
await sleep(200);
const inner = frame.contentWindow;
out.frameBridge = typeof inner.scorvaneHost;
const innerChannel = inner.webkit && inner.webkit.messageHandlers && inner.webkit.messageHandlers.scorvaneHost;
if (!innerChannel) out.frameMessage = 'no channel';
else {
  try { out.frameMessage = { ok: await innerChannel.postMessage('{"cmd":"diagnostics"}') }; }
  catch (e) { out.frameMessage = { error: e && e.message !== undefined ? e.message : String(e) }; }
}
frame.remove();
const violations = [];
document.addEventListener('securitypolicyviolation', (e) => { violations.push([e.blockedURI, e.effectiveDirective || e.violatedDirective]); });
out.foreign = {};
for (const url of ['http://127.0.0.1:9/', 'http://127.0.0.1/', 'http://ipc.localhost/', 'http://localhost/']) {
  try { await fetch(url); out.foreign[url] = 'reached'; } catch (e) { out.foreign[url] = 'refused'; }
}
await sleep(300);
out.foreignViolations = violations;
out.savedBefore = localStorage.getItem('host-test.save');
localStorage.setItem('host-test.save', 'kept ' + SAVE_TOKEN);
out.savedNow = localStorage.getItem('host-test.save');
// The picture is taken once the boot cover has faded out and gone and the game's frame is on screen.
while (document.getElementById('boot-cover') && Date.now() < deadline) await sleep(100);
await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
await sleep(500);
return out;
"""

def run_host(host, display, home, hook, artefacts, name, save_token):
    scripts = {"10-check.js": "const SAVE_TOKEN = %s;\n" % json.dumps(save_token) + CHECK_SCRIPT, "20-quit.js": QUIT_SCRIPT}
    status, results = run_host_scripts(host, display, home, hook, artefacts, name, scripts, timeout=HOST_TIMEOUT_S)
    for f in os.listdir(hook):
        if not f.endswith(".js"):
            shutil.copy(os.path.join(hook, f), os.path.join(artefacts, name + "-" + f))
    return status, answer(results, "10-check", name, " (status %s; log: %s.log)" % (status, os.path.join(artefacts, name)))


def check(condition, message, problems):
    if not condition:
        problems.append(message)


def check_first(status, r, problems):
    check(status == 0, "quit ended the host with status %s, not 0" % status, problems)
    check(r["href"] == "scorvane://game/index.html", "the page is at %r" % r["href"], problems)
    check(r["bridge"] == "object", "the page sees no bridge object", problems)
    check(r["size"] == [1024, 768], "the window opened at %r, not 1024 x 768" % r["size"], problems)
    check(r["bootVersion"] == VERSION and not r["bootError"],
          "the game did not start (version %r, error %r)" % (r["bootVersion"], r["bootError"]), problems)
    missing = r["missing"]
    check(missing["status"] == 200 and missing["text"] == r["entry"]["text"] and "<title>Scorvane Jubilo</title>" in missing["text"],
          "/no/such/file was not answered with the entry page: %r" % missing, problems)
    check((missing["type"] or "").startswith("text/html"), "/no/such/file has content type %r" % missing["type"], problems)
    policy = missing["policy"] or ""
    check(policy.startswith("default-src 'self'; img-src 'self' data: blob:;") and "connect-src 'self' data: ipc:" in policy
          and "'sha256-" in policy, "/no/such/file carries the policy %r" % policy, problems)
    for path, answer in r["strayPercent"].items():
        check(answer == {"status": 200, "policy": True, "entry": True}, "%s was not answered with the entry page: %r" % (path, answer),
              problems)
    check(r["wasmType"] == "application/wasm", "game.wasm is served as %r" % r["wasmType"], problems)
    diagnostics = r["diagnostics"].get("ok")
    check(isinstance(diagnostics, list) and all(isinstance(row, list) and len(row) == 2 for row in diagnostics or []),
          "diagnostics did not answer rows: %r" % r["diagnostics"], problems)
    rows = dict(tuple(row) for row in diagnostics or [])
    check("Webview" in rows, "diagnostics has no Webview row: %r" % diagnostics, problems)
    check(rows.get("Package") == "installed (deb/rpm or built from source)", "diagnostics Package row: %r" % rows.get("Package"), problems)
    labels = [row[0] for row in diagnostics or []]
    check(labels[1:3] == ["Webview", "OS"] and "Session" in labels, "diagnostics rows out of order: %r" % labels, problems)
    check(r["badLink"] == {"error": "not a Discord invite"}, "open_link took a foreign link: %r" % r["badLink"], problems)
    check("error" in r["unknownCommand"], "the bridge ran an unknown command: %r" % r["unknownCommand"], problems)
    check(r["hugeMessage"] == {"error": "the host's bridge got a message of 120037 bytes; the most it reads is 65536"},
          "a huge bridge message: %r" % r["hugeMessage"], problems)
    check(r["keyInSight"] is False, "the bridge's key is left where page scripts see it", problems)
    check(r["keyless"] == {"error": "the host answers only the game's top frame"}, "a message without the key: %r" % r["keyless"], problems)
    check(r["frameBridge"] == "undefined", "a frame inside the page has a bridge: %r" % r["frameBridge"], problems)
    check(r["frameMessage"] in ("no channel", {"error": "the host answers only the game's top frame"}),
          "a frame inside the page commanded the host: %r" % r["frameMessage"], problems)
    for url, outcome in r["foreign"].items():
        check(outcome == "refused", "the page reached %s" % url, problems)
    blocked = {uri.rstrip("/") for uri, directive in r["foreignViolations"] if directive == "connect-src"}
    for url in ("http://127.0.0.1:9", "http://127.0.0.1", "http://ipc.localhost", "http://localhost"):
        check(url in blocked, "the policy did not block %s: %r" % (url, r["foreignViolations"]), problems)
    check("http://ipc.localhost" not in policy and "http://ipc.invalid" in policy,
          "the policy's bridge origin can resolve: %r" % policy, problems)
    expected = "on (bubblewrap)" if bubblewrap_starts() else None
    sandbox = rows.get("Web sandbox", "")
    check(sandbox == expected if expected else sandbox.startswith("off ("), "diagnostics Web sandbox row: %r" % sandbox, problems)
    check(r["savedBefore"] is None and r["savedNow"] == "kept first", "storage: %r / %r" % (r["savedBefore"], r["savedNow"]), problems)


def bubblewrap_starts():
    """Whether bubblewrap can make its namespaces here, as the host finds out for WebKit's sandbox."""
    if not (os.path.isfile("/usr/bin/bwrap") and os.path.isfile("/usr/bin/xdg-dbus-proxy")):
        return False
    trial = subprocess.run(["/usr/bin/bwrap", "--ro-bind", "/", "/", "--unshare-all", "--die-with-parent", "--", "true"],
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return trial.returncode == 0


def check_private(home, problems):
    """The saves and the web view's other files are the player's alone."""
    for top in ("data", "cache"):
        root = os.path.join(home, top, "com.emberlane.game")
        if not os.path.isdir(root):
            problems.append("the web view made no folder %s" % root)
            continue
        for folder, dirs, files in os.walk(root):
            for name, wanted in [(folder, 0o700)] + [(os.path.join(folder, f), 0o600) for f in files]:
                if os.path.islink(name):
                    continue
                mode = os.lstat(name).st_mode & 0o777
                if mode & 0o077:
                    problems.append("%s is open to others (%o)" % (name, mode))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--artefacts", required=True)
    args = parser.parse_args()

    def body(home, display, problems):
        hook = os.path.join(home, "hook")
        status, first = run_host(args.host, display, home, hook, args.artefacts, "first", "first")
        with open(os.path.join(args.artefacts, "first-result.json"), "w") as f:
            json.dump(first, f, indent=2)
        check_first(status, first, problems)
        check_private(home, problems)
        shutil.copy(os.path.join(hook, "10-check.png"), os.path.join(args.artefacts, "window.png")) \
            if os.path.exists(os.path.join(hook, "10-check.png")) else problems.append("no picture of the window")
        # A second start finds what the first one stored: the saves' folder and origin are stable.
        status, second = run_host(args.host, display, home, hook, args.artefacts, "second", "second")
        check(status == 0, "the second start ended with status %s" % status, problems)
        check(second["savedBefore"] == "kept first", "the second start lost the save: %r" % second["savedBefore"], problems)

    return run_test("host window test", "sj-host-test-", args.artefacts, body)


if __name__ == "__main__":
    sys.exit(main())
