"""The launcher on a desktop scaled to 200 %: one 1920x1080 monitor, GDK_SCALE=2."""

import os
import subprocess
import unittest

from accessibility import AccessibilityBus, module_bus
from launcher import ARTIFACTS, GAME, LauncherRun, game_options, preferences_file, write_stand_in_game

MONITOR = "1920x1080"
GAME_ARGS = [GAME] + game_options()

bus = None


def setUpModule():
    global bus
    bus = module_bus()


class ScaledDesktop(unittest.TestCase):
    def scaled_run(self, scale, stored=MONITOR):
        run = LauncherRun(self, preferences=preferences_file(resolution=stored), env={"STAND_IN_SECONDS": "1"})
        for name in ("GDK_SCALE", "GDK_DPI_SCALE", "WAYLAND_DISPLAY", "GDK_BACKEND"):
            run.env.pop(name, None)
        if scale != 1:
            run.env["GDK_SCALE"] = str(scale)
        AccessibilityBus.prepare(run, bus)
        write_stand_in_game(run.cwd)
        return run.start()

    def test_resolution_list_in_device_pixels(self):
        # The monitor's pixels whatever the scale; a size stored at 100 % stays
        # selected at 200 %, and the logical size is no entry to select.
        for scale in (1, 2):
            for stored in (MONITOR, "960x540"):
                with self.subTest(scale=scale, stored=stored):
                    run = self.scaled_run(scale, stored)
                    run.wait_window()
                    view = bus.view(run)
                    self.assertEqual(view["lists"]["Resolution:"],
                                     {"selected": MONITOR, "entries": [MONITOR]})

                    run.press("Start Game")
                    self.assertEqual(run.wait_exit(), 0, run.errors())
                    run.wait_for_file(run.path("game-args.txt"), "the game's start")
                    self.assertEqual(run.read("game-args.txt").decode().splitlines(), GAME_ARGS)
                    self.assertEqual(run.read("preferences.ini"), preferences_file(resolution=MONITOR))

    def test_window_at_200_percent_is_the_same_layout_twice_as_large(self):
        sizes, layouts = {}, {}
        for scale in (1, 2):
            run = self.scaled_run(scale)
            window = run.wait_window()
            view = bus.view(run)
            geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", str(window)],
                                      env=run.env, capture_output=True, text=True,
                                      timeout=20).stdout
            fields = dict(line.split("=", 1) for line in geometry.split())
            sizes[scale] = (int(fields["WIDTH"]), int(fields["HEIGHT"]))
            os.makedirs(ARTIFACTS, exist_ok=True)
            subprocess.run(["/usr/bin/import", "-window", str(window), "-depth", "8",
                            os.path.join(ARTIFACTS, f"scale-{scale * 100}.png")],
                           env=run.env, capture_output=True, timeout=20)

            # Nothing sticks out of the window or is cut off by its edge.
            fx, fy, fw, fh = view["frame"]
            for role, name, x, y, w, h in view["controls"]:
                with self.subTest(scale=scale, control=f"{role} {name!r}"):
                    self.assertTrue(fx <= x and fy <= y and x + w <= fx + fw and y + h <= fy + fh,
                                    f"{[x, y, w, h]} outside the window {view['frame']}")
            # In the toolkit's logical pixels the window is laid out as at 100 %.
            layouts[scale] = (view["frame"], view["controls"])
            run.kill()

        self.assertEqual(layouts[2], layouts[1])
        self.assertEqual(sizes[2], (2 * sizes[1][0], 2 * sizes[1][1]))


if __name__ == "__main__":
    unittest.main()
