#!/usr/bin/env python3
"""embed-page, the step that packs the page into the desktop host: it refuses a missing page clearly,
packs every file, and rewrites its outputs only when a page file changed or came."""
import os
import subprocess
import sys
import tempfile


def run(tool, *args):
    return subprocess.run([tool, *args], capture_output=True, text=True, timeout=120)


def main():
    tool = sys.argv[1]
    problems = []
    with tempfile.TemporaryDirectory(prefix="sj-embed-") as top:
        page, out = os.path.join(top, "page"), os.path.join(top, "out")
        os.makedirs(out)
        cpp, blob = os.path.join(out, "table.cpp"), os.path.join(out, "table.bin")

        missing = run(tool, "page", page, cpp, blob)
        if missing.returncode == 0 or "is missing" not in missing.stderr or not missing.stderr.startswith("embed-page: "):
            problems.append("a missing page folder gave %d: %r" % (missing.returncode, missing.stderr))
        os.makedirs(os.path.join(page, "audio", "sfx"))
        with open(os.path.join(page, "boot.js"), "w") as f:
            f.write("boot();\n")
        no_entry = run(tool, "page", page, cpp, blob)
        if no_entry.returncode == 0 or "has no index.html" not in no_entry.stderr:
            problems.append("a page without index.html gave %d: %r" % (no_entry.returncode, no_entry.stderr))

        with open(os.path.join(page, "index.html"), "w") as f:
            f.write("<!doctype html><title>t</title>\n" * 50)
        with open(os.path.join(page, "audio", "sfx", "hit \"1\".wav"), "wb") as f:
            f.write(b"RIFF\x00\x00\x00\x00WAVE" + bytes(range(256)) * 8)
        first = run(tool, "page", page, cpp, blob)
        if first.returncode != 0:
            problems.append("packing failed: %r" % first.stderr)
        text = open(cpp).read()
        for path in ['"/index.html"', '"/boot.js"', '"/audio/sfx/hit \\"1\\".wav"']:
            if path not in text:
                problems.append("the table lacks %s" % path)
        stamps = (os.stat(cpp).st_mtime_ns, os.stat(blob).st_mtime_ns)

        again = run(tool, "page", page, cpp, blob)
        if again.returncode != 0 or (os.stat(cpp).st_mtime_ns, os.stat(blob).st_mtime_ns) != stamps:
            problems.append("an unchanged page rewrote the outputs")

        with open(os.path.join(page, "offline.json"), "w") as f:
            f.write("{}")
        added = run(tool, "page", page, cpp, blob)
        if added.returncode != 0 or '"/offline.json"' not in open(cpp).read():
            problems.append("a new page file did not join the table")
    for p in problems:
        print("embed-page test: " + p, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
