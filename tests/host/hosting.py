"""What the desktop host's tests share: a virtual X server, the real host started in it with the page
scripts of a hook directory (the host runs each once the page has loaded and writes its answer,
<name>.json or <name>.error, and a picture, <name>.png, beside it), and the frame of a test that
reports its problems and always stops what it started.
"""
import json
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

XVFB_TIMEOUT_S = 15

# What every page script starts from: the clock it must finish by, the game's page calls, the
# controller's view, the stored run, a polling wait and whether the fight is at rest.
PAGE_BASICS = r"""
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
const calm = () => { const v = view(); return !v.revealing && !v.spinning && call('scenes', '').phase === 'none'; };
"""

# Asks the host to end; a host still running 20 s later is reported by the script's answer.
QUIT_SCRIPT = r"""
window.scorvaneHost.invoke('quit');
await new Promise((resolve) => setTimeout(resolve, 20000));
return 'the host is still running';
"""


class Failed(Exception):
    pass


def start_xvfb():
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x900x24", "-nolisten", "tcp", "-noreset"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, start_new_session=True)
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + XVFB_TIMEOUT_S
    while not number.endswith(b"\n"):
        left = deadline - time.monotonic()
        ready, _, _ = select.select([read_end], [], [], max(left, 0))
        if not ready:
            stop(xvfb)
            raise Failed("Xvfb did not report its display within %d s" % XVFB_TIMEOUT_S)
        chunk = os.read(read_end, 64)
        if not chunk:
            stop(xvfb)
            raise Failed("Xvfb stopped before it reported a display: %s" % xvfb.stderr.read().decode(errors="replace"))
        number += chunk
    os.close(read_end)
    return xvfb, ":" + number.decode().strip()


def stop(process):
    if process.poll() is not None:
        return
    try:
        os.killpg(process.pid, signal.SIGTERM)
        process.wait(timeout=5)
    except (ProcessLookupError, subprocess.TimeoutExpired):
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        process.wait(timeout=5)


def host_environment(display, home, hook, extra=None, drop=()):
    """The host's environment: the desktop's own session variables left out, every folder it writes
    under `home`, the page scripts taken from `hook`."""
    prefixes = ("WAYLAND_", "XDG_", "GDK_", "DBUS_") + tuple(drop)
    env = {k: v for k, v in os.environ.items() if not k.startswith(prefixes)}
    env.update({
        "DISPLAY": display, "GDK_BACKEND": "x11", "HOME": home,
        "XDG_DATA_HOME": os.path.join(home, "data"), "XDG_CACHE_HOME": os.path.join(home, "cache"),
        "XDG_CONFIG_HOME": os.path.join(home, "config"), "XDG_RUNTIME_DIR": os.path.join(home, "runtime"),
        "SCORVANE_JUBILO_TEST_HOOK": hook,
    })
    env.update(extra or {})
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
    return env


def run_host_scripts(host, display, home, hook, artefacts, name, scripts, timeout=90, extra_env=None, drop_env=()):
    """Runs the host once with the page scripts given ({file name: source}) and waits for it to end;
    returns its status and each script's answer by name (the text of its error, after "error: ", when
    it failed; absent when it never answered). The host's log is kept as <name>.log among the artefacts."""
    os.makedirs(hook, exist_ok=True)
    for f in os.listdir(hook):
        os.remove(os.path.join(hook, f))
    for file, source in scripts.items():
        with open(os.path.join(hook, file), "w") as f:
            f.write(source)
    env = host_environment(display, home, hook, extra_env, drop_env)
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


def answer(results, script, name, log_hint=""):
    """The answer of one page script, or Failed when it failed or never answered."""
    r = results.get(script)
    if r is None:
        raise Failed("%s: the page script never answered%s" % (name, log_hint))
    if isinstance(r, str) and r.startswith("error: "):
        raise Failed("%s: the page script failed: %s" % (name, r[len("error: "):]))
    return r


def ask_chromium(top, script, what, *args):
    """Runs one of the tests' node scripts against the page's test build in Chromium and returns the
    last line it printed that is JSON (the helpers it loads may print their own lines)."""
    env = dict(os.environ, NODE_PATH=os.path.join(top, "node_modules"))
    answer = subprocess.run(["node", os.path.join(top, "tests/host", script)] + list(args), capture_output=True, text=True,
                            env=env, timeout=120)
    lines = [l for l in answer.stdout.strip().splitlines() if l.startswith("{") or l.startswith("[")]
    if answer.returncode != 0 or not lines:
        raise Failed("%s were not found in Chromium: %s" % (what, (answer.stderr or answer.stdout)[-2000:]))
    return json.loads(lines[-1])


def run_test(label, prefix, artefacts, body):
    """Runs `body(home, display, problems)` with a virtual X server and a scratch home, both removed at
    the end whatever happens; prints the problems and the verdict and returns the process status."""
    os.makedirs(artefacts, exist_ok=True)
    home = tempfile.mkdtemp(prefix=prefix)
    xvfb = None
    problems = []
    try:
        xvfb, display = start_xvfb()
        body(home, display, problems)
    except Failed as e:
        problems.append(str(e))
    finally:
        if xvfb:
            stop(xvfb)
        shutil.rmtree(home, ignore_errors=True)
    for p in problems:
        print("%s: %s" % (label, p), file=sys.stderr)
    print("%s: %s; artefacts in %s" % (label, "failed" if problems else "passed", artefacts))
    return 1 if problems else 0
