"""The player's choices on two monitors: loaded at start, changed by keyboard, stored by Exit."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

from launcher import (DEFAULT_PREFERENCES, OWN_MODE, TITLE, LauncherRun, add_own_mode, command_line,
                      game_options, preferences_file, resolution_entries, test_display,
                      value_lines, write_stand_in_game)
from test_start_game import transient_for

DEFAULTS = DEFAULT_PREFERENCES
SECOND = preferences_file(1, "1920x1080", 0, 2)
prefs = preferences_file


def noted(choices, folder, n=1):
    """The per-user file's group of the choices saved for a game folder, the n-th it keeps:
    its name, device and inode, and the preferences.ini it went around as that stands now."""
    status = os.stat(folder)
    try:
        file = os.stat(os.path.join(folder, "preferences.ini"))
        instead_of = b"%d:%d:%d.%09d" % (file.st_dev, file.st_ino, file.st_mtime_ns // 10**9,
                                         file.st_mtime_ns % 10**9)
    except FileNotFoundError:
        instead_of = b"none"
    return (b"[folder-%d]\nfolder=" % n + os.fsencode(os.path.realpath(folder)) + b"\n"
            + b"identity=%d:%d\ninstead-of=" % (status.st_dev, status.st_ino) + instead_of + b"\n"
            + choices)


def temp_names_masked(lines):
    """Log lines with each save's temporary file, whose name no one can foretell, as TEMP."""
    return [re.sub(r"\.[0-9a-f]{16}\.tmp'", ".TEMP'", line) for line in lines]


class Player:
    def play(self, stored, actions, finish="Exit"):
        """Runs the launcher on stored preferences, performs the player's actions by
        keyboard, then ends with "Exit" or the close box; returns the run."""
        run = LauncherRun(self, preferences=stored).start()
        run.wait_window()
        for action in actions:
            if isinstance(action, tuple):
                run.choose(*action)
            else:
                run.press(action)
        if finish == "Exit":
            run.press("Exit")
        else:
            run.close_box()
        self.assertEqual(run.wait_exit(), 0)
        return run


class TwoMonitors(Player, unittest.TestCase):
    def test_stored_second_monitor_is_shown_and_written_back(self):
        run = self.play(SECOND, [])
        self.assertEqual(run.read("preferences.ini"), SECOND)
        self.assertEqual(run.log_texts(), value_lines(1, "1920x1080", 0, 2))

    def test_exit_writes_the_choices_made_by_keyboard(self):
        # (case, stored file, actions: (list, steps) or a button, file after "Exit")
        cases = [
            ("first to second monitor", DEFAULTS, [("Monitor", 1)], prefs(1, "1920x1080", 1, 1)),
            ("second to first monitor", SECOND, [("Monitor", -1)], prefs(0, "1920x1080", 0, 2)),
            ("monitor, fullscreen and quality", None,
             [("Monitor", 1), "Fullscreen", ("Quality", -1)], prefs(1, "1920x1080", 0, 0)),
            ("there and back", SECOND, [("Monitor", -1), ("Monitor", 1), "Fullscreen"],
             prefs(1, "1920x1080", 1, 2)),
            ("reset", b"; kept nowhere\ndevice=1\nfullscreen=0\nquality=0\nresolution=1920x1080\n",
             ["Reset Settings"], DEFAULTS),
            ("changes, then reset", SECOND, [("Monitor", -1), ("Quality", -2), "Reset Settings"],
             DEFAULTS),
        ]
        for name, stored, actions, expected in cases:
            with self.subTest(name):
                run = self.play(stored, actions)
                self.assertEqual(run.read("preferences.ini"), expected)

    def test_close_box_stores_nothing(self):
        # A file that any save would rewrite: a comment, CR LF line ends, keys out of order.
        stored = b"; mine\r\nquality=2\r\nresolution=1920x1080\r\ndevice=1\r\nfullscreen=0\r\n"
        # (case, stored file, actions, file after the close box)
        cases = [("no file: start-up creates it with the defaults", None, [], DEFAULTS),
                 ("no change", stored, [], stored),
                 ("after choices", stored, [("Monitor", -1), "Fullscreen", ("Quality", -1)], stored),
                 ("after reset", stored, ["Reset Settings"], stored)]
        for name, before, actions, after in cases:
            with self.subTest(name):
                run = self.play(before, actions, finish="close box")
                self.assertEqual(run.read("preferences.ini"), after)
                self.assertFalse(os.path.exists(os.path.join(run.home, ".galvorance_launcher")))


class ValuesAsWritten(Player, unittest.TestCase):
    def test_every_line_of_the_log_is_the_launchers_own(self):
        # A stored text is no path, and an escaped line feed starts no line of its own.
        forged = r"1920x1080\n12:00:00: CMD: ./Galvorance.x86_64 -forged"
        run = self.play(f"device=$HOME\nresolution={forged}\nquality=${{PATH}}\n".encode(), [])
        self.assertEqual(run.log_texts(), value_lines("$HOME", forged, 1, "${PATH}"))
        self.assertEqual(run.read("preferences.ini"), prefs(0, "1920x1080", 0, 1))


class SecondMonitorWithAModeOfItsOwn(Player, unittest.TestCase):
    """Monitor 2 offers a size Monitor 1 lacks; the server is shared, so the mode goes again."""

    def setUp(self):
        test_display()  # skips the test when there is none
        add_own_mode(self, "DUMMY1")

    def test_the_resolution_follows_the_monitor(self):
        own, first = OWN_MODE, resolution_entries("DUMMY0")[0]
        # (case, stored file, actions, file after "Exit")
        cases = [
            ("its own size on the second monitor", prefs(1, own, 0, 2), [], prefs(1, own, 0, 2)),
            ("a size both offer, first to second monitor", prefs(0, "1280x720", 1, 1),
             [("Monitor", 1)], prefs(1, "1280x720", 1, 1)),
            ("second to first monitor", prefs(1, own, 0, 2), [("Monitor", -1)],
             prefs(0, first, 0, 2)),
            ("stored size that only the other monitor offers", prefs(0, own, 1, 1), [],
             prefs(0, first, 1, 1)),
            ("there and back", prefs(1, own, 1, 1), [("Monitor", -1), ("Monitor", 1)],
             prefs(1, first, 1, 1)),
            ("reset from the second monitor", prefs(1, own, 0, 0), ["Reset Settings"], DEFAULTS),
        ]
        for name, stored, actions, expected in cases:
            with self.subTest(name):
                run = self.play(stored, actions)
                self.assertEqual(run.read("preferences.ini"), expected)


class ReadOnlyPreferences(unittest.TestCase):
    def test_exit_stores_the_choices_in_the_per_user_file(self):
        stored = prefs(1, "1920x1080", 1, 1)
        run = LauncherRun(self, preferences=stored)
        # Root ignores file modes; a read-only bind mount in a private mount namespace does not.
        run.wrapper = ["unshare", "--mount", "--propagation", "private", "sh", "-c",
                       'mount --bind "$0" "$0" && mount -o remount,bind,ro "$0" "$0" && exec "$@"',
                       run.path("preferences.ini")]
        run.start()
        run.wait_window()
        run.choose("Quality", 1)
        run.press("Exit")
        self.assertEqual(run.wait_exit(), 0)
        self.assertEqual(run.read("preferences.ini"), stored)
        self.assertEqual(run.read(".galvorance_launcher", run.home),
                         noted(prefs(1, "1920x1080", 1, 2), run.cwd))
        self.assertEqual(run.log_texts(), value_lines(1) + [
            "Error: can't open file 'preferences.ini' (error 30: Read-only file system)",
            "Error: Error saving user configuration data."])


class ReadOnlyGameFolder(unittest.TestCase):
    """The launcher started in a game folder the player cannot write to, with a writable HOME."""

    def start_read_only(self, run):
        # The folder is mounted read-only over itself; the shell then enters the mount.
        run.wrapper = ["unshare", "--mount", "--propagation", "private", "sh", "-c",
                       'mount --bind "$0" "$0" && mount -o remount,bind,ro "$0" "$0" '
                       '&& cd "$0" && exec "$@"', run.cwd]
        run.start()
        run.wait_window()

    def test_the_choice_of_one_run_reaches_the_game_in_the_next(self):
        def cannot_write(name):
            return [f"Error: can't open file '{name}' (error 30: Read-only file system)",
                    "Error: Error saving user configuration data."]

        def saving(run, stored):
            # Where no file stands, the save fails on the new file it writes first.
            return cannot_write("preferences.ini" if stored else "preferences.ini.TEMP")

        def creating(run):
            return ["Preferences file not found, creating a new one.", *saving(run, None),
                    "Error: can't open file 'preferences.ini' (error 2: No such file or directory)"]

        # (case, the folder's preferences.ini, the choices shown first, those after one step
        # down the quality list, the game's options for them)
        cases = [("no preferences.ini", None, {}, {"quality": 2}, game_options(quality="High")),
                 ("an old preferences.ini", prefs(0, "1920x1080", 0, 0),
                  {"fullscreen": 0, "quality": 0}, {"fullscreen": 0, "quality": 1},
                  game_options(fullscreen=0, quality="Medium"))]
        for name, stored, shown, chosen, options in cases:
            with self.subTest(name):
                first = LauncherRun(self, preferences=stored, env={"STAND_IN_SECONDS": "0"})
                # The game in the folder hands over to a recording stand-in outside it.
                recorder = write_stand_in_game(first.root, name="recorder")
                write_stand_in_game(first.cwd, prelude=f'exec "{recorder}" "$@"\n')

                self.start_read_only(first)
                first.choose("Quality", 1)
                first.press("Exit")
                self.assertEqual(first.wait_exit(), 0)
                self.assertEqual(temp_names_masked(first.log_texts()), (creating(first) if stored is None else [])
                                 + value_lines(**shown) + saving(first, stored))
                saved = noted(prefs(0, "1920x1080", **{"fullscreen": 1, **chosen}), first.cwd)
                self.assertEqual(first.read(".galvorance_launcher", first.home), saved)

                second = LauncherRun(self, cwd=first.cwd,
                                     env={"HOME": first.home, "STAND_IN_SECONDS": "0"})
                self.start_read_only(second)
                second.press("Start Game")
                second.wait_for_file(os.path.join(first.root, "game-args.txt"), "the game's start")
                self.assertEqual(second.wait_exit(), 0)
                with open(os.path.join(first.root, "game-args.txt")) as f:
                    self.assertEqual(f.read().splitlines()[1:], options)
                self.assertEqual(temp_names_masked(second.log_texts()), value_lines(**chosen) + saving(second, stored)
                                 + [command_line(options=options)])
                self.assertEqual(first.read(".galvorance_launcher", first.home), saved)
                if stored is None:
                    self.assertFalse(os.path.exists(first.path("preferences.ini")))
                else:
                    self.assertEqual(first.read("preferences.ini"), stored)

class NowhereToSave(unittest.TestCase):
    """The game folder and the home both read-only: the player is told, and the launcher
    goes on as it would have."""

    MESSAGE = "Choices not saved"

    def start_read_only(self, run):
        # Both folders mounted read-only over themselves; the shell then enters the game's.
        run.wrapper = ["unshare", "--mount", "--propagation", "private", "sh", "-c",
                       'for d in "$0" "$1"; do mount --bind "$d" "$d" && '
                       'mount -o remount,bind,ro "$d" "$d" || exit 1; done; '
                       'cd "$0" && shift && exec "$@"', run.cwd, run.home]
        run.start()
        return run.wait_window()

    def dismiss(self, run, launcher):
        message = run.wait_window(title=self.MESSAGE)
        run.window = launcher
        self.assertEqual(transient_for(run, message), launcher)
        run.xdotool("windowfocus", "--sync", message)
        run.key("Return")

    def test_exit_and_start_game_tell_why_and_go_on(self):
        stored = prefs(0, "1920x1080", 0, 0)
        for button in ("Exit", "Start Game"):
            with self.subTest(button):
                run = LauncherRun(self, preferences=stored, env={"STAND_IN_SECONDS": "0"})
                recorder = write_stand_in_game(run.root, name="recorder")
                write_stand_in_game(run.cwd, prelude=f'exec "{recorder}" "$@"\n')
                launcher = self.start_read_only(run)
                run.choose("Quality", 1)
                run.press(button)
                self.dismiss(run, launcher)
                self.assertEqual(run.wait_exit(), 0)
                if button == "Start Game":
                    run.wait_for_file(os.path.join(run.root, "game-args.txt"), "the game's start")
                self.assertEqual(run.read("preferences.ini"), stored)
                self.assertFalse(os.path.exists(os.path.join(run.home, ".galvorance_launcher")))
                user_file = os.path.join(run.home, ".galvorance_launcher")
                self.assertEqual(temp_names_masked(run.log_texts()), value_lines(0, "1920x1080", 0, 0) + [
                    "Error: can't open file 'preferences.ini' (error 30: Read-only file system)",
                    "Error: Error saving user configuration data.",
                    f"Error: can't open file '{user_file}.TEMP' (error 30: Read-only file system)",
                    f"Error: The choices could not be saved in '{user_file}' either."]
                    + ([command_line(options=game_options(fullscreen=0, quality="Medium"))]
                       if button == "Start Game" else []))

    def test_a_first_start_says_nothing(self):
        run = LauncherRun(self)
        self.start_read_only(run)
        self.assertEqual(run.visible_windows(), [TITLE])
        run.close_box()
        self.assertEqual(run.wait_exit(), 0)
        self.assertFalse(os.path.exists(run.path("preferences.ini")))


def start_read_only(run, env=None):
    """Starts the run in its folder mounted read-only over itself; returns its window."""
    run.wrapper = ["unshare", "--mount", "--propagation", "private", "sh", "-c",
                   'mount --bind "$0" "$0" && mount -o remount,bind,ro "$0" "$0" '
                   '&& cd "$0" && exec "$@"', run.cwd]
    run.env.update(env or {})
    run.start()
    return run.wait_window()


def latin1_locale(test):
    """A German locale in ISO-8859-1, made for the test: (LOCPATH, its name)."""
    path = tempfile.mkdtemp(prefix="galvorance-locale.")
    test.addCleanup(shutil.rmtree, path, ignore_errors=True)
    subprocess.run(["localedef", "-i", "de_DE", "-f", "ISO-8859-1",
                    os.path.join(path, "de_DE.ISO-8859-1")], check=True, capture_output=True)
    return path, "de_DE.ISO-8859-1"


class WhichFolder(unittest.TestCase):
    """One folder, whatever its length, its name's bytes or the locale, for the lock and the
    per-user file's note; and two folders never one."""

    def test_two_long_folders_are_two(self):
        first = LauncherRun(self)
        # Two folders of more than 1,100 bytes, read-only, so that the notes tell them apart.
        long_tail = os.path.join(*(["f" * 200] * 6))
        folders = [os.path.join(first.root, name, long_tail) for name in ("a", "b")]
        for folder in folders:
            os.makedirs(folder)
        self.assertGreater(len(folders[0]), 1100)
        shared = {"HOME": first.home, "XDG_RUNTIME_DIR": first.runtime}
        runs = [LauncherRun(self, cwd=folder, env=shared) for folder in folders]
        for run in runs:
            start_read_only(run)  # the second one too: a window of its own
        for run, steps in zip(runs, (1, -1)):
            run.choose("Quality", steps)
            run.press("Exit")
            self.assertEqual(run.wait_exit(), 0)
        for folder, quality in zip(folders, (2, 0)):
            again = LauncherRun(self, cwd=folder, env=shared)
            start_read_only(again)
            again.press("Exit")
            self.assertEqual(again.wait_exit(), 0)
            self.assertEqual(again.log_texts()[:4], value_lines(quality=quality))

    def test_a_name_that_is_no_utf8_under_two_locales(self):
        locpath, latin1 = latin1_locale(self)
        first = LauncherRun(self)
        folder = os.path.join(os.fsencode(first.root), b"Spiele \xe9")
        os.mkdir(folder)
        # (locale, the step down the quality list, the quality shown at the start)
        starts = [(latin1, 1, 1), ("C.UTF-8", -2, 2), (latin1, 0, 0)]
        for locale, steps, shown in starts:
            with self.subTest(locale=locale, shown=shown):
                run = LauncherRun(self, cwd=os.fsdecode(folder), env={"HOME": first.home})
                start_read_only(run, env={"LOCPATH": locpath, "LC_ALL": locale})
                if steps:
                    run.choose("Quality", steps)
                run.press("Exit")
                self.assertEqual(run.wait_exit(), 0)
                self.assertEqual([t for t in run.log_texts() if " : " in t],
                                 value_lines(quality=shown))
        # One entry, noted the same way under both.
        with open(os.path.join(first.home, ".galvorance_launcher"), "rb") as f:
            self.assertEqual(f.read().count(b"[folder-"), 1)

    def test_a_folder_name_starts_no_log_line(self):
        first = LauncherRun(self)
        folder = os.path.join(first.root, "game\n12:00:00: CMD: forged")
        os.mkdir(folder)
        holder = LauncherRun(self, cwd=folder, env={"XDG_RUNTIME_DIR": first.runtime})
        holder.start().wait_window()
        later = LauncherRun(self, cwd=folder, env={"XDG_RUNTIME_DIR": first.runtime})
        later.start()
        self.assertEqual(later.wait_exit(), 0)
        self.assertEqual(later.log_texts(), [
            "The launcher already runs in " + folder.replace("\n", "\\n")
            + "; it has been brought to the front."])


if __name__ == "__main__":
    unittest.main()
