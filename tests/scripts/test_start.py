#!/usr/bin/python3
"""scripts/start as a newcomer types it: its help, a game folder named from
another folder, no display. The script runs from a tree of its own in which
the installer, CMake and the launcher are stand-ins that note what they were
asked, so no build is made.

    SOURCE_DIR=<source tree> /usr/bin/python3 test_start.py
"""

import os
import shutil
import subprocess
import tempfile
import unittest

SOURCE_DIR = os.environ.get("SOURCE_DIR", "")

# Each stand-in notes its arguments, one call a line; CMake's build makes the
# launcher, which notes the folder it runs in.
INSTALL_DEPS = """#!/bin/sh
echo "install-deps $*" >>"$CALLS"
"""
CMAKE = """#!/bin/sh
echo "cmake $*" >>"$CALLS"
if [ "$1" = --build ]; then
    mkdir -p "$2"
    printf '#!/bin/sh\\npwd >>"$CALLS"\\n' >"$2/galvorance-launcher"
    chmod +x "$2/galvorance-launcher"
fi
"""


def stand_in(path, text):
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, 0o755)


class Start(unittest.TestCase):
    def setUp(self):
        if not SOURCE_DIR:
            self.skipTest("SOURCE_DIR is not set: run it through ctest")
        self.work = tempfile.mkdtemp(prefix="galvorance-start.")
        self.addCleanup(shutil.rmtree, self.work)
        self.tree = os.path.join(self.work, "tree")
        os.makedirs(os.path.join(self.tree, "scripts"))
        shutil.copy(os.path.join(SOURCE_DIR, "scripts", "start"), os.path.join(self.tree, "scripts"))
        stand_in(os.path.join(self.tree, "scripts", "install-deps"), INSTALL_DEPS)
        tools = os.path.join(self.work, "bin")
        os.mkdir(tools)
        stand_in(os.path.join(tools, "cmake"), CMAKE)
        # Where the command is typed, with a game folder below it.
        self.typed = os.path.join(self.work, "typed")
        os.makedirs(os.path.join(self.typed, "sA", "game"))
        self.calls = os.path.join(self.work, "calls.txt")
        self.env = {"PATH": tools + ":/usr/bin:/bin", "HOME": self.work, "CALLS": self.calls,
                    "DISPLAY": ":99"}

    def start(self, *args, env=None):
        done = subprocess.run([os.path.join(self.tree, "scripts", "start"), *args], cwd=self.typed,
                              env=dict(self.env, **(env or {})), capture_output=True, text=True,
                              timeout=60)
        calls = []
        if os.path.exists(self.calls):
            with open(self.calls) as f:
                calls = f.read().splitlines()
        return done, calls

    def test_what_ends_before_anything_is_installed_or_built(self):
        missing = os.path.join(self.typed, "sA", "missing")
        for args, env, status, output, error in [
                (["--help"], {}, 0, "Usage: scripts/start [GAME_DIR]\n", ""),
                (["-h"], {}, 0, "Usage: scripts/start [GAME_DIR]\n", ""),
                (["--bogus"], {}, 2, "", "Usage: scripts/start [GAME_DIR]\n"),
                (["sA/game", "more"], {}, 2, "", "Usage: scripts/start [GAME_DIR]\n"),
                (["sA/missing"], {}, 1, "", f"scripts/start: no such folder: {missing}\n"),
                (["sA/game"], {"DISPLAY": ""}, 1, "", "No X display (DISPLAY is not set)")]:
            with self.subTest(args=args, env=env):
                done, calls = self.start(*args, env=env)
                self.assertEqual(done.returncode, status, done.stderr)
                self.assertTrue(done.stdout.startswith(output), done.stdout)
                self.assertTrue(done.stderr.startswith(error), done.stderr)
                self.assertEqual(calls, [])

    def test_a_relative_game_folder_is_the_one_below_where_it_was_typed(self):
        done, calls = self.start("sA/game")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(calls[-1], os.path.join(self.typed, "sA", "game"))
        self.assertEqual(calls[0], "install-deps --build")

    def test_a_tree_configured_with_its_tests_keeps_them(self):
        # A new tree is built without the tests; one scripts/test made keeps them.
        for cache, configure in [(None, "cmake -S . -B build -DGALVORANCE_TESTS=OFF"),
                                 ("GALVORANCE_TESTS:BOOL=ON\n", "cmake -S . -B build")]:
            with self.subTest(cache=cache):
                shutil.rmtree(os.path.join(self.tree, "build"), ignore_errors=True)
                if cache:
                    os.mkdir(os.path.join(self.tree, "build"))
                    with open(os.path.join(self.tree, "build", "CMakeCache.txt"), "w") as f:
                        f.write(cache)
                if os.path.exists(self.calls):
                    os.remove(self.calls)
                done, calls = self.start()
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(calls[1], configure)
                # Without a folder it runs beside the stand-in game in build/run.
                self.assertEqual(calls[-1], os.path.join(self.tree, "build", "run"))
                self.assertTrue(os.access(os.path.join(self.tree, "build", "run",
                                                       "Galvorance.x86_64"), os.X_OK))


if __name__ == "__main__":
    unittest.main()
