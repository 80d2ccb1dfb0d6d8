"""The player's choices on two monitors: loaded at start, changed by keyboard, stored by Exit."""

import unittest

from launcher import OWN_MODE, LauncherRun, add_own_mode, test_display, xrandr_sizes

DEFAULTS = b"device=0\nresolution=1920x1080\nfullscreen=1\nquality=1\n"
SECOND = b"device=1\nresolution=1920x1080\nfullscreen=0\nquality=2\n"


def prefs(device, resolution, fullscreen, quality):
    return f"device={device}\nresolution={resolution}\nfullscreen={fullscreen}\nquality={quality}\n".encode()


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
        self.assertEqual(run.log_texts(), ["Device     : 1", "Resolution : 1920x1080",
                                           "fullscreen : 0", "quality    : 2"])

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

    def test_close_box_leaves_the_file_as_it_was(self):
        # A file that any save would rewrite: a comment and CR LF line ends.
        stored = b"# mine\r\ndevice=1\r\nresolution=1920x1080\r\nfullscreen=0\r\nquality=2\r\n"
        cases = [("no change", []),
                 ("after choices", [("Monitor", -1), "Fullscreen", ("Quality", -1)]),
                 ("after reset", ["Reset Settings"])]
        for name, actions in cases:
            with self.subTest(name):
                run = self.play(stored, actions, finish="close box")
                self.assertEqual(run.read("preferences.ini"), stored)


class SecondMonitorWithAModeOfItsOwn(Player, unittest.TestCase):
    """Monitor 2 offers a size Monitor 1 lacks; the server is shared, so the mode goes again."""

    def setUp(self):
        test_display()  # skips the test when there is none
        add_own_mode(self, "DUMMY1")

    def test_the_resolution_follows_the_monitor(self):
        own, first = OWN_MODE, xrandr_sizes("DUMMY0")[0]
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
        stored = b"device=1\nresolution=1920x1080\nfullscreen=1\nquality=1\n"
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
        self.assertEqual(run.read(".galvorance_launcher", run.home), prefs(1, "1920x1080", 1, 2))
        self.assertEqual(run.log_texts(), [
            "Device     : 1", "Resolution : 1920x1080", "fullscreen : 1", "quality    : 1",
            "Error: can't open file 'preferences.ini' (error 30: Read-only file system)",
            "Error: Error saving user configuration data."])


if __name__ == "__main__":
    unittest.main()
