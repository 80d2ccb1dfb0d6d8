import os
import re
import unittest

from launcher import TITLE, LauncherRun

SNAP_COMMAND = "snap connect galvorance-overglinted:joystick"
SNAP_LINE = "SNAP detected, Set executable directory to: "
USER_DATA_LINE = "SNAP_USER_DATA detected, Change working directory to: "
ERROR_BOX = "Galvorance-launcher Error"
STAMP = re.compile(r"^\d\d:\d\d:\d\d: ")

DEFAULTS = b"device=0\nresolution=1920x1080\nfullscreen=1\nquality=1\n"
CREATED_LOG = ["Preferences file not found, creating a new one.",
               "Device     : 0", "Resolution : 1920x1080", "fullscreen : 1", "quality    : 1"]
# Stored in the snap user-data directory, so a load from there shows in the log.
STORED = b"device=0\nresolution=1920x1080\nfullscreen=0\nquality=2\n"
STORED_LOG = ["Device     : 0", "Resolution : 1920x1080", "fullscreen : 0", "quality    : 2"]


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
             [SNAP_LINE + game, USER_DATA_LINE + user_data], True),
            ("look-alike names", look_alikes, (), [], False),
        ]
        for name, env, args, direct, from_user_data in cases:
            with self.subTest(name):
                run, selected = self.run_case(env, args)
                root = run.root
                direct = [line.format(root=root) for line in direct]
                got_direct, got_logged = split_output(run.output())
                # The two snap lines come first, in an order that is not defined.
                self.assertEqual(sorted(got_direct), sorted(direct))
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


class CloseBox(unittest.TestCase):
    def test_window_appears_and_close_box_ends_with_status_zero(self):
        run = LauncherRun(self).start()
        run.wait_window()
        run.close_box()
        self.assertEqual(run.wait_exit(), 0)

    def test_close_box_leaves_preferences_as_they_were(self):
        # Contents that any save would rewrite: a comment, CR LF, keys out of order.
        cases = [("missing, so created with the defaults", None, DEFAULTS),
                 ("stored", b"; mine\r\nquality=2\r\ndevice=0\r\nfullscreen=0\r\n",
                  b"; mine\r\nquality=2\r\ndevice=0\r\nfullscreen=0\r\n")]
        for name, stored, expected in cases:
            with self.subTest(name):
                run = LauncherRun(self, preferences=stored).start()
                run.wait_window()
                run.close_box()
                self.assertEqual(run.wait_exit(), 0)
                self.assertEqual(run.read("preferences.ini"), expected)
                self.assertFalse(os.path.exists(os.path.join(run.home, ".galvorance_launcher")))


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
