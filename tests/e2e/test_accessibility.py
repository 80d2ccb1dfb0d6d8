"""The window driven as a screen reader drives it, over the accessibility bus."""

import unittest

from accessibility import AccessibilityBus, module_bus
from launcher import DEFAULT_PREFERENCES, LauncherRun, preferences_file

bus = None


def setUpModule():
    global bus
    bus = module_bus()


class ScreenReader(unittest.TestCase):
    def test_exit_pressed_by_a_screen_reader_ends_the_launcher(self):
        # Nothing but the press arrives: no input event follows that would
        # wake the toolkit to destroy the closed window.
        stored = preferences_file(fullscreen=0, quality=2)
        for button in ("Exit", "Reset Settings"):
            with self.subTest(button=button):
                run = LauncherRun(self, preferences=stored)
                AccessibilityBus.prepare(run, bus)
                run.start()
                bus.view(run)
                bus.click(run, button)
                if button == "Reset Settings":
                    bus.click(run, "Exit")
                self.assertEqual(run.wait_exit(timeout=10), 0)
                self.assertEqual(run.read("preferences.ini"),
                                 stored if button == "Exit" else DEFAULT_PREFERENCES)


if __name__ == "__main__":
    unittest.main()
