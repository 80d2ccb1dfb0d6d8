"""The monitor and resolution lists on two monitors with modes of their own, on monitors
that come and go while the window is open, and on an X server without RandR."""

import subprocess
import unittest

from accessibility import AccessibilityBus, module_bus
from launcher import (GAME, OWN_MODE, LauncherRun, Xvfb, add_own_mode, game_options,
                      preferences_file, resolution_entries, test_display, wait_until,
                      write_stand_in_game, xrandr)

bus = None


def setUpModule():
    global bus
    bus = module_bus()


def prefs(device, resolution):
    return preferences_file(device, resolution)


def game_args(width, height, monitor):
    return [GAME] + game_options(width=width, height=height, monitor=monitor)


def size_of(text):
    return text.split("x")


class Lists:
    """A launcher run read over the accessibility bus."""

    def launch(self, stored, display=None, cwd=None):
        run = LauncherRun(self, preferences=stored, env={"STAND_IN_SECONDS": "1"},
                          display=display, cwd=cwd)
        AccessibilityBus.prepare(run, bus)
        write_stand_in_game(run.cwd)
        run.start()
        run.wait_window()
        return run

    def wait_lists(self, run, monitors, resolution, timeout=20):
        """Waits until the monitor list shows monitors (entries, selected) and the
        resolution list resolution (entries, selected); fails with what it shows."""
        def shown():
            lists = bus.view(run)["lists"]
            return ((lists["Monitor:"]["entries"], lists["Monitor:"]["selected"]),
                    (lists["Resolution:"]["entries"], lists["Resolution:"]["selected"]))

        wait_until(lambda: shown() == (monitors, resolution), timeout, interval=0.1)
        self.assertEqual(shown(), (monitors, resolution))

    def shown_texts(self, run):
        """What each list shows, top to bottom."""
        return [c[1] for c in bus.view(run)["controls"] if c[0] == "combo box"]

    def start_game(self, run):
        run.press("Start Game")
        self.assertEqual(run.wait_exit(), 0, run.errors())
        run.wait_for_file(run.path("game-args.txt"), "the game's start")
        return run.read("game-args.txt").decode().splitlines()


class OwnModes(Lists, unittest.TestCase):
    """Monitor 2 offers a size that Monitor 1 lacks."""

    def setUp(self):
        test_display()  # skips the test when there is none
        add_own_mode(self, "DUMMY1")
        self.first, self.second = resolution_entries("DUMMY0"), resolution_entries("DUMMY1")
        # The server's own modes on both, the added one on the second only.
        self.assertGreater(len(self.first), 10)
        self.assertIn(OWN_MODE, self.second)
        self.assertEqual([s for s in self.second if s != OWN_MODE], self.first)

    def test_each_monitor_lists_its_own_modes(self):
        run = self.launch(prefs(0, "1280x720"))
        self.wait_lists(run, (["Monitor 1", "Monitor 2"], "Monitor 1"), (self.first, "1280x720"))
        run.choose("Monitor", 1)
        self.wait_lists(run, (["Monitor 1", "Monitor 2"], "Monitor 2"), (self.second, "1280x720"))

    def test_the_game_gets_the_stored_size_where_the_monitor_offers_it(self):
        first_entry = self.first[0]
        # (case, stored device and size, the game's width, height and monitor)
        cases = [
            ("a size both offer", (0, "1280x720"), (1280, 720, 1)),
            ("the second monitor's own size", (1, OWN_MODE), (*size_of(OWN_MODE), 2)),
            ("the other monitor's size: the first entry", (0, OWN_MODE), (*size_of(first_entry), 1)),
        ]
        for name, (device, stored), expected in cases:
            with self.subTest(name):
                run = self.launch(prefs(device, stored))
                self.assertEqual(self.start_game(run), game_args(*expected))


# The test server's two monitors as it starts them, and a third right of them.
TWO_SIDE_BY_SIDE = ["--output", "DUMMY0", "--mode", "1920x1080", "--pos", "0x0",
                    "--output", "DUMMY1", "--mode", "1920x1080", "--right-of", "DUMMY0"]
THIRD_BESIDE = ["--output", "DUMMY2", "--mode", "1920x1080", "--right-of", "DUMMY1"]


class MonitorsComingAndGoing(Lists, unittest.TestCase):
    """The second monitor is switched off and on while the window is open."""

    def setUp(self):
        test_display()
        add_own_mode(self, "DUMMY1")
        # The server is shared: the second monitor is always switched on again.
        self.addCleanup(xrandr, "--output", "DUMMY1", "--mode", "1920x1080", "--right-of", "DUMMY0")
        self.first, self.second = resolution_entries("DUMMY0"), resolution_entries("DUMMY1")

    def test_switched_off_the_first_monitor_is_chosen(self):
        # (stored size on Monitor 2, the size chosen once it is gone)
        cases = [("1280x720", "1280x720"), (OWN_MODE, self.first[0])]
        for stored, after in cases:
            with self.subTest(stored):
                run = self.launch(prefs(1, stored))
                self.wait_lists(run, (["Monitor 1", "Monitor 2"], "Monitor 2"),
                                (self.second, stored))
                xrandr("--output", "DUMMY1", "--off")
                self.wait_lists(run, (["Monitor 1"], "Monitor 1"), (self.first, after))
                self.assertEqual(self.start_game(run), game_args(*size_of(after), 1))
                xrandr("--output", "DUMMY1", "--mode", "1920x1080", "--right-of", "DUMMY0")

    def test_switched_on_it_can_be_chosen(self):
        xrandr("--output", "DUMMY1", "--off")
        run = self.launch(prefs(1, OWN_MODE))
        self.wait_lists(run, (["Monitor 1"], "Monitor 1"), (self.first, self.first[0]))
        run.focus()
        run.choose("Resolution", self.first.index("1280x720"))
        xrandr("--output", "DUMMY1", "--mode", "1920x1080", "--right-of", "DUMMY0")
        self.wait_lists(run, (["Monitor 1", "Monitor 2"], "Monitor 1"), (self.first, "1280x720"))
        run.choose("Monitor", 1)
        self.wait_lists(run, (["Monitor 1", "Monitor 2"], "Monitor 2"),
                        (self.second, "1280x720"))
        self.assertEqual(self.start_game(run), game_args(1280, 720, 2))



class MonitorsComingBack(Lists, unittest.TestCase):
    """The second monitor is chosen; monitors go and come back while the window is open."""

    def setUp(self):
        test_display()
        add_own_mode(self, "DUMMY1")
        # The server is shared: both are always put back as it starts them.
        self.addCleanup(xrandr, *TWO_SIDE_BY_SIDE)
        self.second = resolution_entries("DUMMY1")
        self.two = ["Monitor 1", "Monitor 2"]

    def test_the_returned_first_monitor_is_numbered_as_a_fresh_start_numbers_it(self):
        run = self.launch(prefs(1, OWN_MODE))
        self.wait_lists(run, (self.two, "Monitor 2"), (self.second, OWN_MODE))
        xrandr("--output", "DUMMY0", "--off")
        self.wait_lists(run, (["Monitor 1"], "Monitor 1"), (self.second, OWN_MODE))
        # Back to the left: a program started now counts it as monitor 1 again.
        xrandr("--output", "DUMMY0", "--mode", "1920x1080", "--left-of", "DUMMY1")
        self.wait_lists(run, (self.two, "Monitor 2"), (self.second, OWN_MODE))
        self.assertEqual(self.start_game(run), game_args(*size_of(OWN_MODE), 2))
        self.assertEqual(run.preferences(), prefs(1, OWN_MODE).decode())

        again = self.launch(None, cwd=run.cwd)
        self.wait_lists(again, (self.two, "Monitor 2"), (self.second, OWN_MODE))

    def test_every_monitor_off_then_on_the_chosen_one_is_chosen_again(self):
        run = self.launch(prefs(1, OWN_MODE))
        self.wait_lists(run, (self.two, "Monitor 2"), (self.second, OWN_MODE))
        xrandr("--output", "DUMMY0", "--off", "--output", "DUMMY1", "--off")
        # The screen shrinks to its least, which GTK then offers as the one monitor.
        wait_until(lambda: self.shown_texts(run)[:2] == ["Monitor 1", "64x64"])
        xrandr(*TWO_SIDE_BY_SIDE)
        self.wait_lists(run, (self.two, "Monitor 2"), (self.second, OWN_MODE))
        self.assertEqual(self.start_game(run), game_args(*size_of(OWN_MODE), 2))


class ThreeMonitors(Lists, unittest.TestCase):
    """A third monitor right of the two; the first is switched off while the window is open."""

    def setUp(self):
        test_display()
        add_own_mode(self, "DUMMY1")
        # The server is shared: the two are always put back, the third switched off.
        self.addCleanup(xrandr, *TWO_SIDE_BY_SIDE, "--output", "DUMMY2", "--off")
        # Connects the output, which then offers the server's own modes.
        xrandr("--addmode", "DUMMY2", "1920x1080", check=False)
        xrandr(*TWO_SIDE_BY_SIDE, *THIRD_BESIDE)
        self.second, self.third = resolution_entries("DUMMY1"), resolution_entries("DUMMY2")
        self.assertIn(OWN_MODE, self.second)
        self.assertNotIn(OWN_MODE, self.third)

    def test_the_chosen_monitor_stays_chosen_in_its_new_place(self):
        three = ["Monitor 1", "Monitor 2", "Monitor 3"]
        # (stored device and size, its sizes, the entry it has once the first is off)
        cases = [((1, OWN_MODE), self.second, "Monitor 1"),
                 ((2, "1280x720"), self.third, "Monitor 2")]
        for (device, size), sizes, after in cases:
            with self.subTest(device=device):
                xrandr(*TWO_SIDE_BY_SIDE, *THIRD_BESIDE)
                run = self.launch(prefs(device, size))
                self.wait_lists(run, (three, three[device]), (sizes, size))
                xrandr("--output", "DUMMY0", "--off")
                self.wait_lists(run, (three[:2], after), (sizes, size))
                self.assertEqual(self.start_game(run),
                                 game_args(*size_of(size), three.index(after) + 1))


class WithoutRandr(Lists, unittest.TestCase):
    def test_the_toolkit_gives_the_monitor_size(self):
        server = Xvfb("-extension", "RANDR").start()
        self.addCleanup(server.stop)
        self.assertNotEqual(subprocess.run(["xrandr", "--display", server.display],
                                           capture_output=True, timeout=20).returncode, 0)
        run = self.launch(prefs(0, "1920x1080"), display=server.display)
        self.wait_lists(run, (["Monitor 1"], "Monitor 1"), (["1600x900"], "1600x900"))
        self.assertEqual(self.start_game(run), game_args(1600, 900, 1))


if __name__ == "__main__":
    unittest.main()
