"""Picking a monitor in the list shows its number on that monitor for a moment:
on the two-monitor server, at 100 % and 200 %, and never without the player's
pick or with one monitor."""

import os
import subprocess
import unittest

from PIL import Image

from accessibility import AccessibilityBus, module_bus
from launcher import (GAME, LauncherRun, Xvfb, centred_within, game_options, monitor_areas,
                      preferences_file, wait_until, write_stand_in_game, xrandr)

# The window's own colours: its text colour as the plate, its background as the figures.
PLATE = (0x00, 0x00, 0x00)
FIGURES = (0xFF, 0xE8, 0xC0)

bus = None


def setUpModule():
    global bus
    bus = module_bus()


def near(colour, other, tolerance=24):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, other))


class Identify(unittest.TestCase):
    def launch(self, stored=preferences_file(), display=None, env=None):
        run = LauncherRun(self, preferences=stored, display=display,
                          env={"STAND_IN_SECONDS": "1", **(env or {})})
        write_stand_in_game(run.cwd)
        run.start()
        run.wait_window()
        return run

    def wait_badge_on(self, run, area):
        """Waits until the launcher shows one window besides its own, centred
        within area (x, y, width, height); returns its id and box."""
        def centred():
            badges = list(run.other_windows().items())
            return badges[0] if len(badges) == 1 and centred_within(badges[0][1], area) else None

        found = wait_until(centred)
        if found is None:
            run.fail(f"the number was not shown centred on the monitor at {area}; "
                     f"other windows: {run.other_windows()}")
        return found

    def assert_no_badge(self, run, when):
        run.sync()
        self.assertEqual(run.other_windows(), {}, when)

    def test_a_pick_shows_the_number_on_that_monitor_and_it_goes_by_itself(self):
        first, second = monitor_areas()[:2]
        # (how the player picks Monitor 2: on the closed list, or in the open one)
        cases = [("Down on the closed list", ["Down"]),
                 ("Return in the open list", ["space", "Down", "Return"])]
        for name, keys in cases:
            with self.subTest(name):
                stored = preferences_file(device=0)
                run = self.launch(stored)
                run.focus()
                self.assert_no_badge(run, "at start-up")
                run.key(*keys)
                window, _ = self.wait_badge_on(run, second)
                attributes = run.x().create_resource_object("window", window).get_attributes()
                # Past the window manager: no taskbar or window-list entry, no focus.
                self.assertTrue(attributes.override_redirect)
                self.assertEqual(run.x().get_input_focus().focus.id, run.window)
                # Nothing stored by the pick.
                self.assertEqual(run.read("preferences.ini"), stored)

                # The list has kept the keyboard focus and is closed: Up picks
                # Monitor 1, and the number moves there at once.
                run.key("Up")
                self.wait_badge_on(run, first)
                run.key("Down")
                self.wait_badge_on(run, second)
                run.wait_for(lambda: not run.other_windows(), "the number going by itself")

                run.press("Start Game")
                self.assertEqual(run.wait_exit(), 0, run.errors())
                run.wait_for_file(run.path("game-args.txt"), "the game's start")
                self.assertEqual(run.read("game-args.txt").decode().splitlines(),
                                 [GAME] + game_options(monitor=2))

    def test_a_click_on_the_number_takes_it_away_and_leaves_the_focus(self):
        first, second = monitor_areas()[:2]
        run = self.launch()
        run.focus()
        run.key("Down")
        window, (x, y, width, height) = self.wait_badge_on(run, second)
        run.xdotool("mousemove", x + width // 2, y + height // 2, "click", "1")
        self.assert_no_badge(run, "after the click")
        self.assertEqual(run.x().get_input_focus().focus.id, run.window)
        run.key("Up")
        self.wait_badge_on(run, first)

    def test_no_number_without_a_pick_of_the_player(self):
        run = LauncherRun(self, preferences=preferences_file(device=1))
        AccessibilityBus.prepare(run, bus)
        run.start()
        run.wait_window()
        self.assert_no_badge(run, "with the stored Monitor 2 loaded")
        run.press("Reset Settings")
        self.assert_no_badge(run, "after Reset Settings")
        # The server is shared: the second monitor is always switched on again.
        self.addCleanup(xrandr, "--output", "DUMMY1", "--mode", "1920x1080", "--right-of", "DUMMY0")
        for switch, monitors in [(["--off"], ["Monitor 1"]),
                                 (["--mode", "1920x1080", "--right-of", "DUMMY0"],
                                  ["Monitor 1", "Monitor 2"])]:
            xrandr("--output", "DUMMY1", *switch)
            run.wait_for(lambda: bus.view(run)["lists"]["Monitor:"]["entries"] == monitors,
                         f"the monitor list refilled with {monitors}")
            self.assert_no_badge(run, f"after the refill with {monitors}")

    def test_with_one_monitor_a_pick_shows_nothing(self):
        server = Xvfb().start()
        self.addCleanup(server.stop)
        run = self.launch(display=server.display)
        run.focus()
        # Picked again in the open list: the one entry is all there is.
        run.key("space", "Return")
        self.assert_no_badge(run, "with one monitor")

    def test_the_number_is_light_on_dark_and_drawn_at_the_monitor_s_resolution(self):
        boxes, shots = {}, {}
        for scale in (1, 2):
            run = self.launch(env={"GDK_SCALE": str(scale)})
            run.focus()
            run.key("Down")
            window, boxes[scale] = self.wait_badge_on(run, monitor_areas()[1])
            shots[scale] = self.pixels(run, window)
            run.kill()
        # The same size on the monitor at both scales.
        self.assertEqual((boxes[2][2], boxes[2][3]), (2 * boxes[1][2], 2 * boxes[1][3]))
        edges = {}
        for scale, image in shots.items():
            pixels = list(image.getdata())
            plate = sum(near(p, PLATE) for p in pixels) / len(pixels)
            figures = sum(near(p, FIGURES) for p in pixels) / len(pixels)
            # Mostly plate, with the figures (and the rim) in the light colour.
            self.assertGreater(plate, 0.5, f"plate at {scale}x")
            self.assertGreater(figures, 0.1, f"figures at {scale}x")
            edges[scale] = sum(not near(p, PLATE) and not near(p, FIGURES) for p in pixels)
        # Drawn at 200 %, the figures' anti-aliased outline is twice as long and
        # as thin as at 100 %; an enlarged 100 % drawing has it twice as thick too.
        self.assertLess(edges[2], 3 * edges[1], edges)

    def pixels(self, run, window):
        path = os.path.join(run.root, "badge.png")
        subprocess.run(["/usr/bin/import", "-window", str(window), "-depth", "8", path],
                       env=run.env, check=True, capture_output=True, timeout=20)
        with Image.open(path) as image:
            return image.convert("RGB")


if __name__ == "__main__":
    unittest.main()
