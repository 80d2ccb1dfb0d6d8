"""What a game gets for Windows from scripts/build-windows: the zip beside the
program, its checksums, and the dates inside both.

LAUNCHER names galvorance-launcher.exe, KIT_ZIP the zip the script makes
beside it."""

import os
import re
import struct
import subprocess
import time
import unittest
import zipfile

from kit import KitChecks, source_date

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.normpath(os.path.join(HERE, "..", ".."))
LAUNCHER = os.environ.get("LAUNCHER", "")
KIT_ZIP = os.environ.get("KIT_ZIP", "")

# The DLLs every Windows has, of which alone the program may import: the
# libraries inside it (the C++ runtime, the toolkit, SDL) bring none of their own.
SYSTEM_DLLS = {"advapi32.dll", "comctl32.dll", "comdlg32.dll", "gdi32.dll", "imm32.dll",
               "kernel32.dll", "msvcrt.dll", "ole32.dll", "oleaut32.dll", "setupapi.dll",
               "shell32.dll", "shlwapi.dll", "user32.dll", "uxtheme.dll", "version.dll",
               "winmm.dll", "ws2_32.dll"}

MEMBERS = ["galvorance-launcher-LICENSE.txt", "galvorance-launcher-README.txt",
           "galvorance-launcher-THIRD-PARTY-NOTICES.txt", "galvorance-launcher.exe"]


def read(path):
    with open(path, "rb") as f:
        return f.read()


class TheZip(KitChecks, unittest.TestCase):
    KIT, ARCHIVE, PROGRAM = "windows", KIT_ZIP, LAUNCHER

    def setUp(self):
        if not KIT_ZIP:
            self.skipTest("KIT_ZIP is not set: run the suite through scripts/test")
        self.assertTrue(os.path.exists(KIT_ZIP), f"{KIT_ZIP} is made by scripts/build-windows")
        self.folder = os.path.dirname(KIT_ZIP)

    def text(self, name):
        with zipfile.ZipFile(KIT_ZIP) as kit:
            return kit.read(name).decode()

    def test_the_zip_holds_the_kit_sorted_and_dated_by_the_sources(self):
        with zipfile.ZipFile(KIT_ZIP) as kit:
            entries = kit.infolist()
            self.assertEqual([e.filename for e in entries], MEMBERS)
            self.assertEqual(kit.read("galvorance-launcher.exe"), read(LAUNCHER))
            self.assertEqual(kit.read("galvorance-launcher-LICENSE.txt"),
                             read(os.path.join(SOURCE_DIR, "LICENSE")))
        date = source_date()
        for entry in entries:
            with self.subTest(member=entry.filename):
                # No extra fields, which would carry the files' own times.
                self.assertEqual(entry.extra, b"")
                self.assertEqual(entry.compress_type, zipfile.ZIP_DEFLATED)
                if date is not None:
                    # In UTC, to the even second below (a zip's dates count every second second).
                    self.assertEqual(entry.date_time, time.gmtime(date // 2 * 2)[:6])
        self.assertEqual(len({e.date_time for e in entries}), 1)

    def test_the_program_carries_no_time_of_its_link(self):
        program = read(LAUNCHER)
        header = struct.unpack_from("<I", program, 0x3C)[0]
        self.assertEqual(program[header:header + 4], b"PE\0\0")
        self.assertEqual(struct.unpack_from("<I", program, header + 8)[0], 0)

    def test_the_program_imports_only_dlls_every_windows_has(self):
        headers = subprocess.run(["x86_64-w64-mingw32-objdump", "--private-headers", LAUNCHER],
                                 check=True, capture_output=True, text=True).stdout
        dlls = {name.lower() for name in re.findall(r"^\s*DLL Name: (\S+)$", headers, re.M)}
        self.assertIn("kernel32.dll", dlls)
        self.assertEqual(sorted(dlls - SYSTEM_DLLS), [])

    def check_runtime_sources(self, text, recipe):
        zlib = re.search(r"^    libz-mingw-w64 (\S+)$", text, re.M).group(1)
        self.assertIn(f"\nzlib: {zlib}\n", "\n" + recipe)
        self.assertRegex(text, r"\n    gcc-mingw-w64 \S+\n(.*\n)*    gcc-12 \(= \S+\)\n")


if __name__ == "__main__":
    unittest.main()
