#!/usr/bin/python3
"""The version the project() line of CMakeLists.txt gives is the one the
window's title names: a copy of the sources with the next version, configured.

    SOURCE_DIR=<source tree> CMAKE=<cmake> /usr/bin/python3 test_version.py
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE_DIR = os.environ.get("SOURCE_DIR", "")
CMAKE = os.environ.get("CMAKE", "cmake")

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from launcher import project_version  # noqa: E402


def sources_only(folder, names):
    # The build trees and the repository stand only at the top.
    if os.path.samefile(folder, SOURCE_DIR):
        return [name for name in names if name.startswith(("build", ".git"))]
    return []


class VersionChange(unittest.TestCase):
    def setUp(self):
        if not SOURCE_DIR:
            self.skipTest("SOURCE_DIR is not set: run it through ctest")

    def test_the_title_follows_a_change_of_the_project_version(self):
        work = tempfile.mkdtemp(prefix="galvorance-version.")
        self.addCleanup(shutil.rmtree, work)
        copy = os.path.join(work, "src")
        shutil.copytree(SOURCE_DIR, copy, ignore=sources_only)
        lists = os.path.join(copy, "CMakeLists.txt")
        with open(lists) as f:
            text = f.read()
        current = project_version(lists)
        major, minor, patch = current.split(".")
        bumped = f"{major}.{minor}.{int(patch) + 1}"
        text, count = re.subn(r"^(project\(\S+ VERSION )\S+", rf"\g<1>{bumped}", text, flags=re.M)
        self.assertEqual(count, 1)
        with open(lists, "w") as f:
            f.write(text)
        build = os.path.join(work, "build")
        configured = subprocess.run([CMAKE, "-S", copy, "-B", build, "-DGALVORANCE_TESTS=OFF"],
                                    capture_output=True, text=True, timeout=120)
        self.assertEqual(configured.returncode, 0, configured.stderr)
        with open(os.path.join(build, "generated", "version.h")) as f:
            header = f.read()
        self.assertIn(f'#define GALVORANCE_TITLE "Galvorance Game Launcher {bumped}"\n', header)
        self.assertNotIn(current, header)


if __name__ == "__main__":
    unittest.main()
