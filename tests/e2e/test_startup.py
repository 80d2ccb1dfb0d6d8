import os
import re
import signal
import unittest

from launcher import DEFAULT_PREFERENCES, TITLE, LauncherRun, preferences_file, value_lines

SNAP_COMMAND = "snap connect galvorance-overglinted:joystick"
SNAP_LINE = "SNAP detected, Set executable directory to: "
USER_DATA_LINE = "SNAP_USER_DATA detected, Change working directory to: "
ERROR_BOX = "Galvorance-launcher Error"
STAMP = re.compile(r"^\d\d:\d\d:\d\d: ")

DEFAULTS = DEFAULT_PREFERENCES
CREATED_LOG = ["Preferences file not found, creating a new one."] + value_lines()
# Stored in the snap user-data directory, so a load from there shows in the log.
STORED = preferences_file(fullscreen=0, quality=2)
STORED_LOG = value_lines(fullscreen=0, quality=2)


def split_output(lines):
    """Lines written straight to standard output, and the texts of time-stamped log records."""
    direct, logged = [], []
    for line in lines:
        if STAMP.match(line):
            logged.append(line[10:])
        else:
            direct.append(line)
    return direct, logged


class SnapVariables(unittest.TestCase):
    def run_case(self, env, args=()):
        """Starts the launcher, walks the whole focus chain once, closes it with the close box."""
        run = LauncherRun(self, args=args)
        os.makedirs(os.path.join(run.root, "user data"))
        run.env.update({k: v.format(root=run.root) for k, v in env.items()})
        with open(os.path.join(run.root, "user data", "preferences.ini"), "wb") as f:
            f.write(STORED)
        run.start()
        run.wait_window()
        self.assertEqual(run.visible_windows(), [TITLE])
        run.focus()
        run.key(*["Tab"] * len(run.CHAIN))
        # The command field, when there is one, selects its text as the focus passes.
        selected = run.selection()
        run.close_box()
        self.assertEqual(run.wait_exit(), 0)
        return run, selected

    def test_start_up_lines_working_directory_and_gamepad_hint(self):
        game = "{root}/game dir=1"
        user_data = "{root}/user data"
        look_alikes = {"SNAPX": game, "MY_SNAP": game, "snap": game, "Snap": game,
                       "SNAP_USER_DATA_X": user_data, "snap_user_data": user_data,
                       "XSNAP_USER_DATA": user_data}
        # (case, environment, arguments, lines straight to stdout, runs in the user-data directory)
        cases = [
            ("none", {}, (), [], False),
            ("unknown arguments", {}, ("--fullscreen", "SNAP=/x"), [], False),
            ("only SNAP, value with '='", {"SNAP": game}, (), [SNAP_LINE + game], False),
            ("only SNAP_USER_DATA", {"SNAP_USER_DATA": user_data}, (),
             [USER_DATA_LINE + user_data], True),
            ("both", {"SNAP": game, "SNAP_USER_DATA": user_data}, (),
             [USER_DATA_LINE + user_data, SNAP_LINE + game], True),
            ("look-alike names", look_alikes, (), [], False),
        ]
        for name, env, args, direct, from_user_data in cases:
            with self.subTest(name):
                run, selected = self.run_case(env, args)
                root = run.root
                direct = [line.format(root=root) for line in direct]
                got_direct, got_logged = split_output(run.output())
                # The two snap lines come first, the working directory's first.
                self.assertEqual(got_direct, direct)
                self.assertEqual(run.output()[:len(direct)], got_direct)
                self.assertEqual(got_logged, STORED_LOG if from_user_data else CREATED_LOG)
                if "SNAP" in env:
                    self.assertEqual(selected, SNAP_COMMAND)
                else:
                    self.assertNotEqual(selected, SNAP_COMMAND, "gamepad hint without SNAP")
                # Where the working directory ended up: the file is read, or created, there.
                self.assertEqual(run.read("preferences.ini", os.path.join(root, "user data")), STORED)
                if from_user_data:
                    self.assertFalse(os.path.exists(run.path("preferences.ini")))
                else:
                    self.assertEqual(run.read("preferences.ini"), DEFAULTS)

    def test_unusable_user_data_directory_is_shown_in_a_box_before_the_window(self):
        # The failure is recorded before the log goes to standard output, so the
        # toolkit shows it in a box; once it is closed, the launcher starts in the
        # directory it was started in.
        for name, user_data in [("missing", "{root}/no such dir"), ("empty", "")]:
            with self.subTest(name):
                run = LauncherRun(self)
                user_data = user_data.format(root=run.root)
                run.env["SNAP_USER_DATA"] = user_data
                run.start()
                box = run.wait_window(title=ERROR_BOX)
                self.assertEqual(run.visible_windows(), [ERROR_BOX])
                run.xdotool("windowfocus", "--sync", box)
                run.key("Return")
                run.wait_window()
                self.assertEqual(run.visible_windows(), [TITLE])
                run.close_box()
                self.assertEqual(run.wait_exit(), 0)
                self.assertEqual(run.output()[0], USER_DATA_LINE + user_data)
                self.assertEqual(run.log_texts()[1:], CREATED_LOG)
                self.assertEqual(run.read("preferences.ini"), DEFAULTS)


class LogLines(unittest.TestCase):
    def test_the_start_up_lines_are_out_while_the_window_is_open_and_survive_sigterm(self):
        # A session that logs out ends the launcher with SIGTERM.
        run = LauncherRun(self).start()
        run.wait_window()
        self.assertEqual(split_output(run.output()), ([], CREATED_LOG))
        run.proc.send_signal(signal.SIGTERM)
        self.assertEqual(run.wait_exit(), -signal.SIGTERM)
        self.assertEqual(split_output(run.output()), ([], CREATED_LOG))


class WindowGeometry(unittest.TestCase):
    def test_the_window_keeps_its_size_and_is_centred_as_fitted(self):
        # What a window manager is told and a player sees: the window cannot be
        # resized (minimum = maximum = its size), offers no minimise or maximise,
        # stays above other windows, and it is centred as fitted to its texts
        # (down, the toolkit counts the title bar it expects a window manager
        # to add).
        from Xlib import X
        from Xlib import display as xdisplay

        run = LauncherRun(self).start()
        run.wait_window()
        d = xdisplay.Display(run.display)
        try:
            screen = d.screen()
            window = d.create_resource_object("window", run.window)
            geometry = window.get_geometry()
            corner = screen.root.translate_coords(window, 0, 0)
            hints = window.get_wm_normal_hints()
            motif = window.get_full_property(d.intern_atom("_MOTIF_WM_HINTS"), X.AnyPropertyType)
            state = window.get_full_property(d.intern_atom("_NET_WM_STATE"), X.AnyPropertyType)
            states = [d.get_atom_name(a) for a in state.value] if state else []
            size = (geometry.width, geometry.height)
            monitor = (screen.width_in_pixels, screen.height_in_pixels)
        finally:
            d.close()

        self.assertTrue(hints.flags & 0x10 and hints.flags & 0x20, "no minimum and maximum size")
        self.assertEqual((hints.min_width, hints.min_height), size)
        self.assertEqual((hints.max_width, hints.max_height), size)
        self.assertLessEqual(abs(2 * corner.x + size[0] - monitor[0]), 2, (corner.x, size, monitor))
        self.assertLessEqual(abs(2 * corner.y + size[1] - monitor[1]), 0.05 * monitor[1],
                             (corner.y, size, monitor))

        # _MOTIF_WM_HINTS: flags, functions, decorations (the window manager's buttons).
        self.assertIsNotNone(motif, "the window tells the window manager nothing of its decorations")
        # The "all" bit would turn each list into the ones left out.
        flags, functions, decorations = list(motif.value)[:3]
        self.assertEqual(flags & 0x3, 0x3)
        every, move, resize, minimise, maximise, close = 0x1, 0x4, 0x2, 0x8, 0x10, 0x20
        self.assertEqual(functions & (every | move | resize | minimise | maximise | close), move | close)
        every, border, title, menu, minimise_box, maximise_box = 0x1, 0x2, 0x8, 0x10, 0x20, 0x40
        self.assertEqual(decorations & (every | border | title | menu | minimise_box | maximise_box),
                         border | title | menu)
        self.assertIn("_NET_WM_STATE_ABOVE", states)

        run.close_box()
        self.assertEqual(run.wait_exit(), 0)


class WindowIcon(unittest.TestCase):
    def test_the_window_carries_the_launcher_icon(self):
        # What a desktop shows: the icon as the window manager reads it, pixel
        # for pixel the artwork that is installed for the desktop entry.
        from PIL import Image
        from Xlib import display as xdisplay

        run = LauncherRun(self).start()
        run.wait_window()
        d = xdisplay.Display(run.display)
        try:
            window = d.create_resource_object("window", run.window)
            prop = window.get_full_property(d.intern_atom("_NET_WM_ICON"), 0)
        finally:
            d.close()
        self.assertIsNotNone(prop, "the window has no icon")
        values = list(prop.value)
        icons = {}
        while values:
            width, height = values[0], values[1]
            icons[(width, height)] = values[2:2 + width * height]
            values = values[2 + width * height:]
        self.assertIn((256, 256), icons)
        argb = icons[(256, 256)]
        self.assertTrue(all(p >> 24 == 0xFF for p in argb), "the icon has transparent pixels")

        here = os.path.dirname(os.path.abspath(__file__))
        artwork = Image.open(os.path.join(here, "..", "..", "resources", "galvorance-launcher.png"))
        expected = [0xFF000000 | r << 16 | g << 8 | b
                    for r, g, b in artwork.convert("RGB").getdata()]
        self.assertEqual(argb, expected)
        run.close_box()
        self.assertEqual(run.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
