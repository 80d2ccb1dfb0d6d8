"""The Windows build under Wine, driven as a player would: the first start,
the game's start by keyboard, a game that cannot start, the per-user file,
one launcher per folder.

LAUNCHER names galvorance-launcher.exe, STAND_IN the stand-in game built
with it (tests/windows/stand_in_game.cpp), which a test copies into the
launcher's working directory as Galvorance.exe."""

import os
import re
import shutil
import signal
import subprocess
import time
import unittest

from launcher import (LOADED_START_SECONDS, LauncherRun, centred_within, command_line,
                      game_options, monitor_areas, preferences_file, value_lines)
from test_appearance import BACKGROUND, stable_screenshot
from test_one_per_folder import MapWatch
from wine import WINE, WineSession, windows_path

STAND_IN = os.environ.get("STAND_IN", "")
GAME = "Galvorance.exe"
OPTIONS = game_options()

SESSION = None


def setUpModule():
    global SESSION
    if not STAND_IN:
        raise unittest.SkipTest("STAND_IN is not set: run the suite through scripts/test")
    SESSION = WineSession().start()


def tearDownModule():
    if SESSION is not None:
        SESSION.stop()


def windows_lines(text):
    """A text file as Windows programs write it: each line ends in CR LF."""
    return text.replace(b"\n", b"\r\n")


# The four lines of a first start, as the toolkit writes them on Windows.
DEFAULTS = windows_lines(preferences_file())


def read_lines(path):
    with open(path, encoding="utf-8") as f:
        return f.read().splitlines()


class WindowsRun(LauncherRun):
    """The launcher under the session's Wine, on its display."""

    def __init__(self, test, session=None, **kwargs):
        session = session or SESSION
        kwargs.setdefault("wrapper", [WINE])
        super().__init__(test, display=session.display, **kwargs)
        self.env.update(session.env)
        # The games a test starts end soon on their own; Wine puts them in
        # sessions of their own, and the session's end stops what is left.
        self.env["STAND_IN_SECONDS"] = "5"

    def put_game(self):
        shutil.copy(STAND_IN, self.path(GAME))

    def focus(self):
        # Under openbox Wine's window is active once mapped; the toolkit then
        # puts the focus on the monitor list.
        self.wait_for(lambda: self.active_window() == self.window, "the window becoming active")
        self.sync()
        self.focused = "Monitor"

    def active_window(self):
        d = self.x()
        value = d.screen().root.get_full_property(d.intern_atom("_NET_ACTIVE_WINDOW"), 0)
        return value.value[0] if value and len(value.value) else None


def pieces(pixels):
    """The 8-connected pieces of a set of (x, y) pixels, each with its box."""
    seen, found = set(), []
    for start in pixels:
        if start in seen:
            continue
        seen.add(start)
        stack, piece = [start], []
        while stack:
            x, y = stack.pop()
            piece.append((x, y))
            for near in ((x + dx, y + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1)):
                if near in pixels and near not in seen:
                    seen.add(near)
                    stack.append(near)
        xs, ys = [x for x, _ in piece], [y for _, y in piece]
        found.append((piece, (min(xs), min(ys), max(xs) + 1, max(ys) + 1)))
    return found


def button_labels(image):
    """The dark pixels on each button face of the window's lower half: the faces
    are its large near-white areas."""
    width, height = image.size
    px = image.load()
    white = {(x, y) for y in range(height // 2, height) for x in range(width)
             if min(px[x, y]) >= 235}
    labels = []
    for piece, (x0, y0, x1, y1) in pieces(white):
        if len(piece) >= 600:
            labels.append({(x, y) for y in range(y0 + 2, y1 - 2) for x in range(x0 + 2, x1 - 2)
                           if sum(px[x, y]) < 3 * 128})
    return labels


def boxes(label):
    """The pieces of a label that are hollow rectangles, as a font draws a
    character it lacks."""
    return [box for piece, box in pieces(label)
            if box[2] - box[0] >= 4 and box[3] - box[1] >= 6
            and len(piece) <= 2 * (box[2] - box[0] + box[3] - box[1])]


class FirstStart(unittest.TestCase):
    def test_a_first_start_writes_the_four_lines(self):
        run = WindowsRun(self).start()
        run.wait_window()
        # Loaded before the window is shown; the close box stores nothing.
        self.assertEqual(run.read("preferences.ini"), DEFAULTS)
        run.close_box()
        self.assertEqual(run.wait_exit(), 0)
        self.assertEqual(run.read("preferences.ini"), DEFAULTS)
        self.assertEqual(run.log_texts(),
                         ["Preferences file not found, creating a new one."] + value_lines())
        self.assertFalse(os.path.exists(os.path.join(SESSION.user_config_dir(),
                                                     "galvorance_launcher.ini")))


class StartGame(unittest.TestCase):
    def test_tab_then_space_or_return_starts_the_game_with_its_five_options(self):
        for key in ["space", "Return"]:
            with self.subTest(key=key):
                run = WindowsRun(self)
                run.put_game()
                run.start().wait_window()
                run.goto("Start Game")
                run.key(key)
                self.assertEqual(run.wait_exit(), 0)

                run.wait_for_file(run.path("game-args.txt"), "the game's start")
                self.assertEqual(read_lines(run.path("game-args.txt")), [GAME] + OPTIONS)
                self.assertEqual(read_lines(run.path("game-cwd.txt")), [windows_path(run.cwd)])
                self.assertEqual(run.read("preferences.ini"), DEFAULTS)
                self.assertEqual([t for t in run.log_texts() if t.startswith("CMD: ")],
                                 [command_line(GAME)])

    def test_the_keyboard_reaches_the_lists_and_the_check_box(self):
        run = WindowsRun(self, preferences=DEFAULTS)
        run.put_game()
        run.start().wait_window()
        run.choose("Quality", 1)
        run.press("Fullscreen")
        run.press("Start Game")
        self.assertEqual(run.wait_exit(), 0)

        run.wait_for_file(run.path("game-args.txt"), "the game's start")
        options = game_options(fullscreen=0, quality="High")
        self.assertEqual(read_lines(run.path("game-args.txt")), [GAME] + options)
        self.assertEqual(run.read("preferences.ini"),
                         windows_lines(preferences_file(fullscreen=0, quality=2)))

    def test_a_game_that_cannot_start_is_reported_and_the_launcher_stays(self):
        cases = [("missing", lambda path: None, "Galvorance.exe was not found"),
                 ("a folder", os.mkdir, "Galvorance.exe is not a file"),
                 ("no program", lambda path: open(path, "w").close(),
                  "Galvorance.exe could not be run")]
        for name, prepare, reason in cases:
            with self.subTest(game=name):
                run = WindowsRun(self, preferences=DEFAULTS)
                prepare(run.path(GAME))
                launcher = run.start().wait_window()
                run.press("Start Game")
                message = run.wait_window(title="Start Game")
                run.window = launcher
                self.assertEqual(run.x().create_resource_object("window", message)
                                 .get_wm_transient_for().id, launcher)
                # The message's OK button has the focus.
                run.window = message
                run.key("Return")
                run.window = launcher
                run.wait_for(lambda: "Start Game" not in run.visible_windows(),
                             "the message going away")
                self.assertIsNone(run.proc.poll(), "the launcher ended")
                self.assertIn(launcher, [w for w, _ in run.shown_windows()])
                self.assertFalse(os.path.exists(run.path("game-args.txt")), "a game was started")

                # Put in place, the game starts from the same launcher: the
                # button has the keyboard focus back.
                if os.path.isdir(run.path(GAME)):
                    os.rmdir(run.path(GAME))
                run.put_game()
                run.wait_for(lambda: run.active_window() == launcher, "the window active again")
                run.key("space")
                self.assertEqual(run.wait_exit(), 0)
                run.wait_for_file(run.path("game-args.txt"), "the game's start")
                self.assertEqual(read_lines(run.path("game-args.txt")), [GAME] + OPTIONS)
                texts = run.log_texts()
                self.assertIn("Error: The game cannot be started: " + reason + ".", texts)
                self.assertEqual([t for t in texts if t.startswith("CMD: ")],
                                 [command_line(GAME)] * (2 if "run" in reason else 1))


    def test_the_game_beside_the_launcher_is_found_as_windows_finds_it(self):
        # Windows looks beside the program that starts another before it
        # looks in the working directory.
        run = WindowsRun(self)
        folder = os.path.join(run.root, "game")
        os.makedirs(folder)
        run.program = shutil.copy(run.program, folder)
        shutil.copy(STAND_IN, os.path.join(folder, GAME))
        run.start().wait_window()
        run.press("Start Game")
        self.assertEqual(run.wait_exit(), 0)
        args = os.path.join(folder, "game-args.txt")
        run.wait_for_file(args, "the game's start")
        self.assertEqual(read_lines(args), [GAME] + OPTIONS)
        self.assertEqual(read_lines(os.path.join(folder, "game-cwd.txt")),
                         [windows_path(run.cwd)])


class Language(unittest.TestCase):
    def test_the_player_reads_their_language_and_the_game_gets_what_it_always_got(self):
        # Wine takes the user's interface language from LC_ALL (LANG alone
        # leaves it English where the system has no such locale). Japanese
        # shows that the catalogs' UTF-8 is read as such.
        titles = {"C": "Start Game", "de_DE.UTF-8": "Spiel starten", "ja_JP.UTF-8": "ゲームを開始"}
        results = {}
        for language, title in titles.items():
            run = WindowsRun(self, preferences=DEFAULTS, env={"LC_ALL": language})
            launcher = run.start().wait_window()
            if language == "ja_JP.UTF-8":
                # Each button's label is drawn, in glyphs and not in boxes.
                labels = button_labels(stable_screenshot(run.env, launcher))
                self.assertEqual(len(labels), 3, "the three buttons' faces")
                for label in labels:
                    self.assertTrue(label, f"a button without its label: {run.screenshot(self.id())}")
                    self.assertLess(len(boxes(label)), 3, f"boxes: {run.screenshot(self.id())}")
            run.press("Start Game")
            # The message box's title is the button's name, in the player's language.
            run.wait_window(title=title)
            run.key("Return")
            run.window = launcher
            run.wait_for(lambda: len(run.visible_windows()) == 1, "the message going away")
            run.put_game()
            run.wait_for(lambda: run.active_window() == launcher, "the window active again")
            run.key("space")
            self.assertEqual(run.wait_exit(), 0)
            run.wait_for_file(run.path("game-args.txt"), "the game's start")
            results[language] = (run.read("preferences.ini"), run.log_texts(), run.errors(),
                                 read_lines(run.path("game-args.txt")))
        self.assertEqual(results["de_DE.UTF-8"], results["C"])
        self.assertEqual(results["ja_JP.UTF-8"], results["C"])
        preferences, texts, _, args = results["C"]
        self.assertEqual(preferences, DEFAULTS)
        self.assertEqual(args, [GAME] + OPTIONS)
        self.assertIn("Error: The game cannot be started: Galvorance.exe was not found.", texts)


def layout(shot):
    """What a screenshot of the window shows of its layout, in pixels: the
    banner's box (the first run of columns that are not the background, from
    the left) and the first list's top edge and width (the first row right of
    the banner, below the heading, with a line longer than any word: its
    border)."""
    width, height = shot.size
    pixels = shot.load()
    drawn = [any(pixels[x, y] != BACKGROUND for y in range(height)) for x in range(width)]
    left = drawn.index(True)
    right = drawn.index(False, left)
    rows = [y for y in range(height) if any(pixels[x, y] != BACKGROUND for x in range(left, right))]
    banner = (left, rows[0], right - left, rows[-1] + 1 - rows[0])
    # Wider than any word of the heading.
    longest_word = banner[2] // 2
    for y in range(banner[1] + 1, height):
        run, longest = 0, 0
        for x in range(right, width):
            run = run + 1 if pixels[x, y] != BACKGROUND else 0
            longest = max(longest, run)
        if longest > longest_word:
            return {"banner": banner, "list top": y, "list width": longest}
    raise AssertionError("no list right of the banner")


def drawn_layout(run, window, timeout=30):
    """The window's layout and size once its banner is drawn: a loaded Wine
    may hold a half-painted window still for two screenshots. The banner is
    twice as tall as it is wide; a part of the window painted first is not."""
    deadline = time.monotonic() + timeout
    while True:
        shot = stable_screenshot(run.env, window)
        try:
            found = layout(shot)
        except (AssertionError, ValueError):
            # Nothing but the background yet, or no list beside the banner.
            if time.monotonic() > deadline:
                raise
            continue
        if found["banner"][3] > found["banner"][2] or time.monotonic() > deadline:
            return found, shot.size


class Scale(unittest.TestCase):
    def test_at_150_percent_the_window_is_laid_out_half_as_large_again(self):
        # Declared aware of each monitor's DPI, the program lays itself out:
        # every size and space grows with the DPI. Text is drawn by the
        # system's fonts, whose hinting does not scale linearly: the sizes it
        # sets are held to a proportion, the others to a pixel.
        self.addCleanup(SESSION.set_dpi, 96)
        shown = {}
        for dpi in (96, 144):
            SESSION.set_dpi(dpi)
            run = WindowsRun(self, preferences=DEFAULTS).start()
            window = run.wait_window()
            shown[dpi] = drawn_layout(run, window)
            run.close_box()
            self.assertEqual(run.wait_exit(), 0)
        (normal, normal_size), (scaled, scaled_size) = shown[96], shown[144]
        details = f"96 dpi: {shown[96]}, 144 dpi: {shown[144]}"
        # The banner is drawn at exactly 1.5 times its size.
        self.assertEqual(scaled["banner"][2:], (360, 720), details)
        self.assertEqual(normal["banner"][2:], (240, 480), details)
        # The margins around it, and the list's width, by the DPI.
        margin = normal["banner"][0]
        for name, normal_value, scaled_value in (
                ("left margin", margin, scaled["banner"][0]),
                ("top margin", normal["banner"][1], scaled["banner"][1]),
                ("list width", normal["list width"], scaled["list width"])):
            self.assertAlmostEqual(scaled_value, 1.5 * normal_value, delta=1, msg=f"{name}: {details}")
        # Above the list, two margins and the heading's line.
        line, scaled_line = (normal["list top"] - 2 * margin,
                             scaled["list top"] - 2 * scaled["banner"][0])
        self.assertAlmostEqual(scaled_line, 1.5 * line, delta=1, msg=f"the heading's line: {details}")
        for normal_side, scaled_side in zip(normal_size, scaled_size):
            self.assertLess(abs(scaled_side / normal_side - 1.5), 0.02, details)


class PerUserFile(unittest.TestCase):
    def test_choices_the_working_directory_cannot_take_go_to_the_per_user_file(self):
        user_file = os.path.join(SESSION.user_config_dir(), "galvorance_launcher.ini")
        self.addCleanup(lambda: os.path.exists(user_file) and os.remove(user_file))
        stored = windows_lines(preferences_file(quality=0))
        run = WindowsRun(self, preferences=stored)
        # Root ignores file modes, and Wine's server, not the launcher's
        # process, opens the files, so a mount namespace of the launcher's own
        # would not do either; an immutable file stops root too.
        immutable = run.path("preferences.ini")
        subprocess.run(["chattr", "+i", immutable], check=True)
        self.addCleanup(subprocess.run, ["chattr", "-i", immutable], check=True)
        run.start().wait_window()
        run.choose("Quality", 2)
        run.press("Exit")
        self.assertEqual(run.wait_exit(), 0)
        self.assertEqual(run.read("preferences.ini"), stored)
        with open(user_file, "rb") as f:
            # With the game folder they belong to, its backslashes escaped.
            # What tells it apart: its name as Windows compares names; and the
            # file it went around (volume, index, time of writing).
            folder = windows_path(os.path.realpath(run.cwd)).replace("\\", "\\\\")
            group = (b"[folder-1]\nfolder=" + folder.encode() + b"\nidentity="
                     + folder.upper().encode() + b"\ninstead-of=")
            self.assertRegex(f.read(), re.escape(windows_lines(group)) + rb"[0-9:]+\r\n"
                             + re.escape(windows_lines(preferences_file(quality=2))) + rb"\Z")
        self.assertEqual(run.log_texts(), value_lines(quality=0) + [
            "Error: can't open file 'preferences.ini' (error 5: Access denied.)",
            "Error: Error saving user configuration data."])


def short_name(run, folder, name):
    """The 8.3 name that Windows gives a file in a folder, as cmd's dir /x lists it.
    On a loaded machine Wine's cmd now and then prints nothing at all: it is
    asked again, a few times, before that counts as no name."""
    answers = []
    for _ in range(5):
        listed = subprocess.run([WINE, "cmd", "/c", "dir", "/x", folder], env=run.env,
                                capture_output=True, text=True, errors="replace", timeout=60)
        for line in listed.stdout.splitlines():
            fields = line.split()
            if fields[-1:] == [name] and len(fields) >= 2 and fields[-2] != "<DIR>":
                return fields[-2]
        answers.append(f"status {listed.returncode}:\n{listed.stdout}{listed.stderr}")
        if listed.stdout.strip():
            break
    raise AssertionError(f"no short name for {name} in:\n" + "\n".join(answers))


class OnePerFolder(unittest.TestCase):
    def first_launcher(self):
        """A launcher in C:\\Games\\Galvorance, as Windows names the folder."""
        folder = os.path.join(SESSION.prefix, "drive_c", "Games", "Galvorance")
        if not os.path.isdir(folder):
            os.makedirs(folder)
            self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        run = WindowsRun(self, cwd=folder)
        run.start().wait_window()
        run.wait_for_file(run.path("preferences.ini"), "the first start's preferences.ini")
        return run

    def test_the_folder_is_one_however_it_is_spelt(self):
        # Windows' start sets the working directory as it is written.
        for spelling in ["c:\\GAMES\\galvorance\\", "C:/Games/Galvorance", "short"]:
            with self.subTest(folder=spelling):
                first = self.first_launcher()
                if spelling == "short":
                    spelling = "C:\\Games\\" + short_name(first, "C:\\Games", "Galvorance")
                second = WindowsRun(self, wrapper=[WINE, "start", "/wait", "/d", spelling, "/unix"])
                second.start()
                self.assertEqual(second.wait_exit(), 0)
                self.assertEqual(len(first.shown_windows()), 1)
                first.kill()

    def test_a_minimised_launcher_comes_back(self):
        first = self.first_launcher()
        first.xdotool("windowminimize", first.window)
        first.wait_for(lambda: not first.shown_windows(), "the window minimised")
        second = WindowsRun(self, cwd=first.cwd)
        second.start()
        self.assertEqual(second.wait_exit(), 0)
        first.wait_for(lambda: first.shown_windows(), "the window back")
        self.assertEqual(second.log_texts(), ["The launcher already runs in C:\\Games\\Galvorance; "
                                              "it has been brought to the front."])


    def test_a_holder_that_does_not_serve_its_event_loop(self):
        # Stopped as one still starting would be, the holder is waited for
        # through a start as slow as on a loaded machine; one that hangs is
        # given up on once the wait's bound has passed.
        first = self.first_launcher()
        line = "The launcher already runs in C:\\Games\\Galvorance; it has been brought to the front."
        for name in ["a slow start", "a holder that hangs"]:
            with self.subTest(name):
                os.kill(first.proc.pid, signal.SIGSTOP)
                self.addCleanup(os.kill, first.proc.pid, signal.SIGCONT)
                later = WindowsRun(self, cwd=first.cwd)
                later.start()
                if name == "a slow start":
                    time.sleep(LOADED_START_SECONDS)
                    os.kill(first.proc.pid, signal.SIGCONT)
                    self.assertEqual(later.wait_exit(), 0)
                    self.assertEqual(later.log_texts(), [line])
                else:
                    later.wait_window(timeout=40)
                    os.kill(first.proc.pid, signal.SIGCONT)
                    self.assertIn("The launcher that holds C:\\Games\\Galvorance does not answer; "
                                  "this one runs on its own.", later.log_texts())
                    later.kill()
                self.assertEqual(len(first.shown_windows()), 1)


class MonitorNumber(unittest.TestCase):
    def test_a_pick_shows_the_number_within_that_monitor(self):
        session = WineSession(monitors=2).start()
        self.addCleanup(session.stop)
        first, second = monitor_areas(session.display)[:2]
        run = WindowsRun(self, session=session, preferences=DEFAULTS)
        run.put_game()
        launcher = run.start().wait_window()
        run.focus()

        def shown_within(area):
            def centred():
                badges = list(run.other_windows().values())
                return len(badges) == 1 and centred_within(badges[0], area)
            run.wait_for(centred, f"the number within the monitor at {area}")

        run.key("Down")
        shown_within(second)
        self.assertEqual(run.active_window(), launcher)
        # The list has kept the keyboard focus: Up picks Monitor 1, and the
        # number moves there at once.
        run.key("Up")
        shown_within(first)
        run.key("Down")
        shown_within(second)
        # Another launcher in the folder brings the window forward and leaves
        # the number alone: not shown anew (which activates it), and gone by
        # itself as before.
        [badge] = run.other_windows()
        watch = MapWatch(self, session.display)
        later = WindowsRun(self, session=session, cwd=run.cwd)
        later.start()
        self.assertEqual(later.wait_exit(), 0)
        run.wait_for(lambda: not run.other_windows(), "the number going by itself")
        self.assertNotIn(badge, watch.mapped())
        self.assertEqual(run.active_window(), launcher)

        run.press("Start Game")
        self.assertEqual(run.wait_exit(), 0)
        run.wait_for_file(run.path("game-args.txt"), "the game's start")
        self.assertEqual(read_lines(run.path("game-args.txt")), [GAME] + game_options(monitor=2))

    def test_with_one_monitor_a_pick_shows_no_number(self):
        run = WindowsRun(self, preferences=DEFAULTS)
        launcher = run.start().wait_window()
        run.focus()
        # Windows tells of a pick in the open list even when it is the entry
        # already chosen, the one there is.
        run.key("alt+Down", "Return")
        self.assertEqual([window for window, _ in run.shown_windows()], [launcher])
        run.press("Exit")
        self.assertEqual(run.wait_exit(), 0)
        self.assertEqual(run.read("preferences.ini"), DEFAULTS)


if __name__ == "__main__":
    unittest.main()
