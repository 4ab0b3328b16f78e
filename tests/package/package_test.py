#!/usr/bin/env python3
"""The desktop packages: scripts/package.sh builds a .deb and the AppImage's folder from the built
host; the .deb carries the executable, its desktop entry, icons and AppStream description with the
WebKitGTK 4.1 and GTK 3 packages as dependencies, installs into an empty root with dpkg, and its
installed executable answers the WebKitGTK probe; Debian's checkers accept what it installs."""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

ARGS = None
NAME = "scorvane-jubilo"
APP_ID = "com.emberlane.game"


def run(*cmd, env=None, check=True):
    return subprocess.run(cmd, capture_output=True, text=True, env=env, check=check, timeout=120)


def probe(executable):
    env = dict(os.environ, EMBERLANE_WEBKIT_PROBE="1")
    env.pop("APPDIR", None)
    return subprocess.run([executable], capture_output=True, text=True, env=env, timeout=60, stdin=subprocess.DEVNULL)


class Packages(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="sj-package-")
        out = os.path.join(cls.work, "out")
        made = run(os.path.join(ARGS.top, "scripts/package.sh"), "--out", out, "--host", ARGS.host, "--appimage", check=False)
        if made.returncode != 0:
            raise AssertionError(f"scripts/package.sh failed:\n{made.stderr}")
        debs = [f for f in os.listdir(out) if f.endswith(".deb")]
        assert len(debs) == 1, debs
        cls.deb = os.path.join(out, debs[0])
        cls.appdir = os.path.join(out, NAME + ".AppDir")
        # An empty root with a dpkg database of its own: nothing else is installed there, so the
        # dependencies are named but not looked for.
        cls.root = os.path.join(cls.work, "root")
        os.makedirs(os.path.join(cls.root, "var/lib/dpkg/updates"))
        os.makedirs(os.path.join(cls.root, "var/lib/dpkg/info"))
        open(os.path.join(cls.root, "var/lib/dpkg/status"), "w").close()
        cls.install = run("dpkg", f"--root={cls.root}", "--force-depends", "--force-not-root", "--log=/dev/null",
                          "--force-script-chrootless", "-i", cls.deb, check=False)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def test_control_names_the_game_and_its_webkitgtk_and_gtk(self):
        fields = {f: run("dpkg-deb", "--field", self.deb, f).stdout.strip() for f in ("Package", "Version", "Section", "Depends")}
        self.assertEqual(fields["Package"], NAME)
        with open(os.path.join(ARGS.top, "package.json")) as f:
            version = re.search(r'"version":\s*"([^"]+)"', f.read()).group(1)
        self.assertEqual(fields["Version"], version)
        self.assertEqual(fields["Section"], "games")
        depends = [d.strip().split(" ")[0] for d in fields["Depends"].split(",")]
        for needed in ("libwebkit2gtk-4.1-0", "libgtk-3-0", "libjavascriptcoregtk-4.1-0"):
            self.assertIn(needed, depends)

    def test_installs_into_an_empty_root_and_the_installed_host_answers_the_probe(self):
        self.assertEqual(self.install.returncode, 0, self.install.stderr)
        status = run("dpkg-query", f"--root={self.root}", "-W", "-f=${db:Status-Status}", NAME).stdout
        self.assertEqual(status, "installed")
        for path in (f"usr/games/{NAME}", f"usr/share/applications/{APP_ID}.desktop",
                     f"usr/share/metainfo/{APP_ID}.metainfo.xml", f"usr/share/icons/hicolor/scalable/apps/{APP_ID}.svg",
                     f"usr/share/doc/{NAME}/copyright", f"usr/share/man/man6/{NAME}.6.gz"):
            self.assertTrue(os.path.isfile(os.path.join(self.root, path)), path)
        for size in (16, 24, 32, 48, 64, 128, 256, 512):
            icon = os.path.join(self.root, f"usr/share/icons/hicolor/{size}x{size}/apps/{APP_ID}.png")
            with open(icon, "rb") as f:
                head = f.read(24)
            self.assertEqual(head[:8], b"\x89PNG\r\n\x1a\n", icon)
            self.assertEqual((int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")), (size, size), icon)
        answer = probe(os.path.join(self.root, f"usr/games/{NAME}"))
        self.assertEqual(answer.returncode, 0, answer.stderr)
        self.assertRegex(answer.stdout, r"^\d+\.\d+\n$")
        self.assertEqual(answer.stdout, probe(ARGS.host).stdout, "the packaged host loads the same WebKitGTK")

    def test_the_desktop_entry_and_appstream_description_pass_their_checkers(self):
        desktop = os.path.join(self.root, f"usr/share/applications/{APP_ID}.desktop")
        checked = run("desktop-file-validate", desktop, check=False)
        self.assertEqual((checked.returncode, checked.stdout + checked.stderr), (0, ""))
        with open(desktop) as f:
            entry = f.read()
        self.assertIn(f"Exec={NAME}\n", entry)
        self.assertIn(f"Icon={APP_ID}\n", entry)
        meta = os.path.join(self.root, f"usr/share/metainfo/{APP_ID}.metainfo.xml")
        checked = run("appstreamcli", "validate", "--no-net", meta, check=False)
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
        with open(meta) as f:
            self.assertNotIn("@", f.read(), "the release's version and date are filled in")

    def test_lintian_finds_no_error_or_warning(self):
        if not shutil.which("lintian"):
            self.skipTest("lintian is not installed")
        checked = run("lintian", "--tag-display-limit", "0", self.deb, check=False)
        tags = [line for line in checked.stdout.splitlines() if re.match(r"^[EW]: ", line)]
        self.assertEqual(tags, [])

    def test_the_appimage_folder_starts_the_host_through_apprun(self):
        apprun = os.path.join(self.appdir, "AppRun")
        self.assertTrue(os.access(apprun, os.X_OK))
        for path in (f"{APP_ID}.desktop", f"{APP_ID}.png", ".DirIcon", f"usr/bin/{NAME}"):
            self.assertTrue(os.path.exists(os.path.join(self.appdir, path)), path)
        answer = probe(apprun)
        self.assertEqual(answer.returncode, 0, answer.stderr)
        self.assertRegex(answer.stdout, r"^\d+\.\d+\n$")


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--top", required=True)
    parser.add_argument("--host", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
