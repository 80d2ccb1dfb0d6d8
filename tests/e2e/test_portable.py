"""The launcher a game ships in its folder (scripts/build-linux), as a player
starts it there: on the oldest system it is built for and on the newest, each
a Debian root made by debootstrap for this run that holds GTK 3 and no
toolkit of ours; the program in a game folder of the root, run with the
root's own libraries by a user who is not root, on the test run's X server.
Also what the program asks of a system: its libraries and their versions.

Also what ships with it: the tarball, its checksums and the program's debug
information beside it.

PORTABLE_LAUNCHER names the program, PORTABLE_ARCHIVE its tarball, PORTABLE_CACHE
the folder of downloaded packages the roots share; LAUNCHER, when set, the
build of the same sources against Debian's own toolkit, whose window this one
must match.
"""

import glob
import os
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile
import time
import unittest
from concurrent.futures import ThreadPoolExecutor

from PIL import Image

from launcher import (DEFAULT_PREFERENCES, GAME, RECORD_OWN_STATE, LauncherRun, command_line,
                      foreign_descriptors, game_options, kill_group, value_lines,
                      write_stand_in_game)
from kit import KitChecks, named, source_date
from test_appearance import BACKGROUND, stable_screenshot
from test_robustness import build_id, check_crash_line

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.normpath(os.path.join(HERE, "..", ".."))
PORTABLE = os.environ.get("PORTABLE_LAUNCHER", "")
ARCHIVE = os.environ.get("PORTABLE_ARCHIVE", "")
CACHE = os.environ.get("PORTABLE_CACHE", os.path.join(SOURCE_DIR, "build-linux", "packages"))

# The players' systems: what a desktop with GTK 3 has, by each one's names
# (there dconf, which GTK brings, configures only with a session bus beside it).
SYSTEMS = {
    "bullseye": ["libgtk-3-0", "libxrandr2", "libpng16-16", "dbus-x11"],
    "trixie": ["libgtk-3-0t64", "libxrandr2", "libpng16-16t64", "dbus-x11"],
}
# The player's user and group in every root (nobody).
PLAYER = 65534

# The newest C library version the program may ask for (the oldest system's),
# and the libraries every GTK 3 desktop has: GTK's own stack, X11 and the C
# library; the C++ runtime is inside the program.
NEWEST_GLIBC = (2, 28)
DESKTOP_LIBRARIES = {
    "libgtk-3.so.0", "libgdk-3.so.0", "libpangocairo-1.0.so.0", "libpango-1.0.so.0",
    "libpangoft2-1.0.so.0", "libharfbuzz.so.0", "libatk-1.0.so.0", "libcairo-gobject.so.2",
    "libcairo.so.2", "libgdk_pixbuf-2.0.so.0", "libgio-2.0.so.0", "libgobject-2.0.so.0",
    "libglib-2.0.so.0", "libgmodule-2.0.so.0", "libgthread-2.0.so.0", "libfontconfig.so.1",
    "libfreetype.so.6", "libX11.so.6", "libXrandr.so.2", "libXext.so.6", "libpng16.so.16",
    "libz.so.1", "libc.so.6", "libm.so.6", "libpthread.so.0", "libdl.so.2", "librt.so.1",
    "ld-linux-x86-64.so.2",
}

CREATED_LOG = ["Preferences file not found, creating a new one."] + value_lines()

roots = {}


def make_root(system, folder):
    """A minbase root of the system with its desktop libraries, through the
    debootstrap helper the build uses; returns its path."""
    path = os.path.join(folder, system)
    subprocess.run(["/bin/bash", "-c", 'source "$0"; make_root "$@"',
                    os.path.join(SOURCE_DIR, "scripts", "debian-root.sh"),
                    system, path, os.path.join(CACHE, system), *SYSTEMS[system]],
                   check=True, timeout=1800)
    os.chmod(os.path.join(path, "tmp"), 0o1777)
    return path


def setUpModule():
    if not PORTABLE:
        raise unittest.SkipTest("PORTABLE_LAUNCHER is not set: run it through scripts/test")
    if os.geteuid() != 0:
        raise unittest.SkipTest("making and entering the roots needs root")
    # What a run that was killed left behind; its mounts went with it.
    for leftover in glob.glob(os.path.join(os.path.dirname(CACHE), "galvorance-roots.*")):
        shutil.rmtree(leftover, ignore_errors=True)
    folder = tempfile.mkdtemp(prefix="galvorance-roots.", dir=os.path.dirname(CACHE))
    unittest.addModuleCleanup(shutil.rmtree, folder, ignore_errors=True)
    start = time.monotonic()
    with ThreadPoolExecutor(len(SYSTEMS)) as pool:
        made = {system: pool.submit(make_root, system, folder) for system in SYSTEMS}
        roots.update({system: future.result() for system, future in made.items()})
    # What the run's budget spends on them.
    print(f"Made the roots of {', '.join(SYSTEMS)} in {time.monotonic() - start:.0f} s",
          file=sys.stderr)


# Runs the program inside the root as the player: /proc and the X server's
# socket folder are there only in a mount namespace of the launcher's own,
# which ends with it (and the games it starts); every exec keeps the process id.
ENTER = """root=$1 cwd=$2 display=$3 home=$4 runtime=$5; shift 5
mount -t proc proc "$root/proc" && mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix" &&
exec chroot --userspec=65534:65534 --groups=65534 "$root" /usr/bin/env -i -C "$cwd" \
    DISPLAY="$display" HOME="$home" XDG_RUNTIME_DIR="$runtime" PATH=/usr/bin:/bin \
    NO_AT_BRIDGE=1 "$@"
"""


class RootRun(LauncherRun):
    """A run of the portable launcher in a game folder inside a root."""

    def __init__(self, test, system, **kwargs):
        self.system_root = roots[system]
        saved = tempfile.tempdir
        tempfile.tempdir = os.path.join(self.system_root, "tmp")
        try:
            super().__init__(test, program="./galvorance-launcher", **kwargs)
        finally:
            tempfile.tempdir = saved
        shutil.copy(PORTABLE, self.path("galvorance-launcher"))
        runtime = os.path.join(self.root, "runtime")
        os.mkdir(runtime, 0o700)
        os.makedirs(os.path.join(self.system_root, "tmp", ".X11-unix"), exist_ok=True)
        for folder in (self.root, self.cwd, self.home, runtime):
            os.chown(folder, PLAYER, PLAYER)
        self.wrapper = ["unshare", "--mount", "--propagation", "private", "--",
                        "/bin/sh", "-c", ENTER, "sh", self.system_root, self.inside(self.cwd),
                        self.display, self.inside(self.home), self.inside(runtime)]

    def inside(self, path):
        """A path of the root as its own processes see it."""
        return "/" + os.path.relpath(path, self.system_root)


def find_banner(image):
    """The top-left corner of the 100 % banner in a screenshot, or None."""
    with Image.open(os.path.join(SOURCE_DIR, "resources", "left.png")) as banner:
        banner = banner.convert("RGB")
    first = banner.crop((0, 0, banner.width, 1)).tobytes()
    for y in range(image.height - banner.height + 1):
        row = image.crop((0, y, image.width, y + 1)).tobytes()
        x = row.find(first)
        while x >= 0 and x % 3:
            x = row.find(first, x + 1)
        if x >= 0:
            box = (x // 3, y, x // 3 + banner.width, y + banner.height)
            if image.crop(box).tobytes() == banner.tobytes():
                return box[:2]
    return None


class PlayersSystems(unittest.TestCase):
    def start(self, system, game=False):
        # A descriptor the launcher inherits, as from a desktop that leaks one.
        inherited, writer = os.pipe()
        self.addCleanup(os.close, inherited)
        self.addCleanup(os.close, writer)
        run = RootRun(self, system, pass_fds=[inherited])
        if game:
            # The stand-in notes its open descriptors first.
            write_stand_in_game(run.cwd, prelude=RECORD_OWN_STATE)
        run.start()
        # A started game stays in the launcher's process group.
        self.addCleanup(kill_group, run.proc.pid)
        run.wait_window()
        return run

    def test_the_first_start_writes_the_defaults_and_logs_the_four_lines(self):
        for system in SYSTEMS:
            with self.subTest(system=system):
                run = self.start(system)
                # The player's own process, on the system's own toolkit.
                with open(f"/proc/{run.proc.pid}/status") as f:
                    self.assertIn(f"Uid:\t{PLAYER}\t{PLAYER}\t", f.read())
                with open(f"/proc/{run.proc.pid}/maps") as f:
                    gtk = {line.split()[-1] for line in f if "/libgtk-3.so" in line}
                self.assertTrue(gtk, "no GTK 3 in the launcher")
                self.assertTrue(all(path.startswith(run.system_root + "/") for path in gtk), gtk)
                run.close_box()
                self.assertEqual(run.wait_exit(), 0)
                self.assertEqual(run.log_texts(), CREATED_LOG)
                self.assertEqual(run.read("preferences.ini"), DEFAULT_PREFERENCES)
                self.assertEqual(os.stat(run.path("preferences.ini")).st_uid, PLAYER)
                # Nothing the system lacks, not even a warning of the toolkit's.
                self.assertEqual(run.errors(), "")

    def test_start_game_starts_the_game_with_the_five_options(self):
        for system in SYSTEMS:
            with self.subTest(system=system):
                run = self.start(system, game=True)
                run.press("Start Game")
                self.assertEqual(run.wait_exit(), 0)
                run.wait_for_file(run.path("game-args.txt"), "the game's start")
                self.assertEqual(run.read("game-args.txt").decode().splitlines(),
                                 [GAME] + game_options())
                self.assertEqual(run.read("game-cwd.txt").decode().splitlines(),
                                 [run.inside(run.cwd)])
                self.assertIn(command_line(), run.log_texts())
                # With or without the C library's way to close them at the
                # start (2.34), the launcher's descriptors stay its own.
                self.assertEqual(foreign_descriptors(run.read("game-fds.txt").decode()), {})

    def test_a_missing_game_is_reported_and_the_window_stays(self):
        for system in SYSTEMS:
            with self.subTest(system=system):
                run = self.start(system)
                launcher = run.window
                run.press("Start Game")
                message = run.wait_window(title="Start Game")
                run.xdotool("windowfocus", "--sync", message)
                run.key("Return")
                run.wait_for(lambda: "Start Game" not in run.visible_windows(),
                             "the message going away")
                self.assertIsNone(run.proc.poll(), "the launcher ended")
                run.window = launcher
                run.close_box()
                self.assertEqual(run.wait_exit(), 0)
                self.assertIn("Error: The game cannot be started: ./Galvorance.x86_64 was not found "
                              f"in {run.inside(run.cwd)}.", run.log_texts())

    def shown(self, run):
        """The window's size and a screenshot of it, once drawn; closes it."""
        window = run.wait_window()
        shot = stable_screenshot(run.env, window)
        hints = run.x().create_resource_object("window", window).get_wm_normal_hints()
        run.close_box()
        self.assertEqual(run.wait_exit(), 0)
        self.assertEqual((hints.min_width, hints.min_height), shot.size)
        self.assertEqual((hints.max_width, hints.max_height), shot.size)
        return shot

    def test_the_window_has_the_size_and_look_of_the_system_build(self):
        # On this machine the two builds draw the same pixels; in the roots
        # their own fonts and theme draw the texts, which set the window's
        # width, but the banner stays pixel for pixel in its place, the
        # background stays, and the window's size stays within a bound.
        if not os.environ.get("LAUNCHER"):
            self.skipTest("LAUNCHER is not set")
        # In the player's language too: its toolkit reads the built-in catalogs alike.
        for language in ("de_DE.UTF-8", "ja_JP.UTF-8"):
            with self.subTest(language=language):
                env = {"LANG": language}
                system_shot = self.shown(LauncherRun(self, preferences=DEFAULT_PREFERENCES,
                                                     env=env).start())
                portable = self.shown(LauncherRun(self, preferences=DEFAULT_PREFERENCES, env=env,
                                                  program=PORTABLE).start())
                self.assertEqual(portable.tobytes(), system_shot.tobytes(),
                                 f"the portable launcher's window differs in {language}")
        system_build = self.shown(LauncherRun(self, preferences=DEFAULT_PREFERENCES).start())
        portable = self.shown(LauncherRun(self, preferences=DEFAULT_PREFERENCES,
                                          program=PORTABLE).start())
        self.assertEqual(portable.tobytes(), system_build.tobytes(),
                         "the portable launcher's window differs on this machine")
        corner = find_banner(system_build)
        self.assertIsNotNone(corner, "no banner in the window")
        for system in SYSTEMS:
            with self.subTest(system=system):
                run = RootRun(self, system, preferences=DEFAULT_PREFERENCES).start()
                shot = self.shown(run)
                for side, system_side in zip(shot.size, system_build.size):
                    self.assertLess(abs(side / system_side - 1), 0.05, (shot.size, system_build.size))
                self.assertEqual(find_banner(shot), corner)
                self.assertEqual(shot.getpixel((shot.width - 1, shot.height - 1)), BACKGROUND)


class Crash(unittest.TestCase):
    def test_a_crash_names_the_build_and_the_stack_which_the_debug_file_maps(self):
        if not PORTABLE:
            self.skipTest("PORTABLE_LAUNCHER is not set")
        check_crash_line(self, PORTABLE,
                         os.path.join(os.path.dirname(PORTABLE), "galvorance-launcher.debug"))


def readelf(*args):
    return subprocess.run(["readelf", "--wide", *args, PORTABLE], check=True,
                          capture_output=True, text=True).stdout


def version(text):
    return tuple(int(part) for part in text.split("."))


class WhatItNeeds(unittest.TestCase):
    def setUp(self):
        if not PORTABLE:
            self.skipTest("PORTABLE_LAUNCHER is not set")

    def test_only_libraries_every_gtk_desktop_has(self):
        needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^]]+)\]", readelf("--dynamic"))
        self.assertIn("libgtk-3.so.0", needed)
        self.assertEqual(sorted(set(needed) - DESKTOP_LIBRARIES), [])
        self.assertFalse(re.search(r"\(R(UN)?PATH\)", readelf("--dynamic")), "a search path inside")

    def test_no_newer_interfaces_than_the_oldest_system_has(self):
        # Its C++ runtime is inside: of the C++ runtime's versions it asks for none.
        versions = set(re.findall(r"Name: (\S+)", readelf("--version-info")))
        glibc = [version(v[len("GLIBC_"):]) for v in versions if re.fullmatch(r"GLIBC_[0-9.]+", v)]
        self.assertTrue(glibc, "no C library versions found")
        self.assertLessEqual(max(glibc), NEWEST_GLIBC)
        self.assertLessEqual({v for v in versions if not re.fullmatch(r"GLIBC_[0-9.]+", v)},
                             {"PNG16_0"})

    def test_stripped_and_without_the_build_machines_paths(self):
        self.assertNotIn(".symtab", readelf("--sections"))
        with open(PORTABLE, "rb") as f:
            data = f.read()
        for path in (SOURCE_DIR, "build-linux", "/opt/wx", "/wx/src", "/opt/sdl", "/sdl/src",
                     "/sdl/build"):
            self.assertNotIn(path.encode(), data)
        # The root's own folders of the sources and the build, as a text's start.
        self.assertEqual(re.findall(rb"(?:^|[^\w.-])/(?:src|build)/[^\0]*", data), [])

    def test_a_crash_address_maps_to_a_line_through_the_debug_file(self):
        debug = os.path.join(os.path.dirname(PORTABLE), "galvorance-launcher.debug")
        # The program names it (followed by its checksum, which is no text).
        link = subprocess.run(["readelf", "--string-dump=.gnu_debuglink", PORTABLE], check=True,
                              capture_output=True).stdout
        self.assertIn(b"]  galvorance-launcher.debug\n", link)
        self.assertEqual(build_id(debug), build_id(PORTABLE))
        # An address of the launcher's own code, as a player's backtrace gives it.
        symbols = subprocess.run(["nm", "--defined-only", "--demangle", debug], check=True,
                                 capture_output=True, text=True).stdout
        address, name = re.search(r"^([0-9a-f]+) T (MainFrame::\S+\(\))$", symbols, re.M).groups()
        lines = subprocess.run(["addr2line", "--functions", "--demangle", "-e", debug, "0x" + address],
                               check=True, capture_output=True, text=True).stdout.splitlines()
        self.assertEqual(lines[0], name)
        self.assertRegex(lines[1], r"^(\./)?MainFrame\.cpp:[1-9][0-9]*$")


# The tarball's members and their modes.
KIT = {"galvorance-launcher": 0o755, "galvorance-launcher-LICENSE.txt": 0o644,
       "galvorance-launcher-README.txt": 0o644, "galvorance-launcher-THIRD-PARTY-NOTICES.txt": 0o644}


class WhatShips(KitChecks, unittest.TestCase):
    """The tarball as a game's developer gets it from a plain scripts/build-linux."""
    KIT, ARCHIVE, PROGRAM = "linux", ARCHIVE, PORTABLE

    def setUp(self):
        if not ARCHIVE:
            self.skipTest("PORTABLE_ARCHIVE is not set")
        self.folder = os.path.dirname(ARCHIVE)

    def text(self, name):
        with tarfile.open(ARCHIVE) as tar:
            return tar.extractfile(name).read().decode()

    def debug_archive(self):
        """The debug archive this build wrote, or None: only a Release build
        of a commit without changes writes one."""
        commit = named(self.text("galvorance-launcher-README.txt"), "Commit")
        if not re.fullmatch(r"[0-9a-f]{40}", commit):
            return None
        return ARCHIVE[:-len(".tar.gz")] + "-debug.tar.gz"

    def test_the_tarball_holds_the_kit_sorted_owned_by_root_and_dated_by_the_sources(self):
        with open(ARCHIVE, "rb") as f:
            header = f.read(10)
        # gzip -n: neither the file's name nor a time in its header.
        self.assertEqual((header[3] & 0x08, header[4:8]), (0, bytes(4)))
        with tarfile.open(ARCHIVE) as tar:
            members = tar.getmembers()
            self.assertEqual([m.name for m in members], sorted(KIT))
            for member in members:
                with self.subTest(member=member.name):
                    self.assertTrue(member.isfile())
                    self.assertEqual((member.uid, member.gid, member.uname, member.gname),
                                     (0, 0, "", ""))
                    self.assertEqual(member.mode, KIT[member.name])
            self.assertEqual({m.mtime for m in members} - {source_date() or members[0].mtime},
                             set())
            with open(PORTABLE, "rb") as f:
                self.assertEqual(tar.extractfile("galvorance-launcher").read(), f.read())
            with open(os.path.join(SOURCE_DIR, "LICENSE"), "rb") as f:
                self.assertEqual(tar.extractfile("galvorance-launcher-LICENSE.txt").read(), f.read())

    def debug_archives(self):
        debug = self.debug_archive()
        return [debug] if debug else []

    def test_the_debug_archive_holds_the_programs_debug_file(self):
        debug = self.debug_archive()
        if not debug:
            self.skipTest("a build of changed sources writes no debug archive")
        self.assertEqual(glob.glob(ARCHIVE[:-len(".tar.gz")] + "*-debug.tar.gz"), [debug])
        folder = tempfile.mkdtemp(prefix="galvorance-debug.")
        self.addCleanup(shutil.rmtree, folder)
        with tarfile.open(debug) as tar:
            self.assertEqual(tar.getnames(), ["galvorance-launcher.debug"])
            tar.extractall(folder)
        debug_file = os.path.join(folder, "galvorance-launcher.debug")
        self.assertEqual(build_id(debug_file), build_id(PORTABLE))
        with open(debug_file, "rb") as packed, open(os.path.join(self.folder,
                                                                 "galvorance-launcher.debug"),
                                                    "rb") as beside:
            self.assertEqual(packed.read(), beside.read())

    def check_runtime_sources(self, text, recipe):
        gcc, gcc_version = re.search(r"^    gcc-(\d+) (\S+)$", text, re.M).groups()
        self.assertIn(f"\nlibstdc++-{gcc}-dev {gcc_version}\n", recipe)
        self.assertIn(f"\nlibgcc-{gcc}-dev {gcc_version}\n", recipe)


if __name__ == "__main__":
    unittest.main()
