"""The window driven as a screen reader drives it, over the accessibility bus."""

import unittest

from launcher import LauncherRun
from wayland import AccessibilityBus

bus = None


def setUpModule():
    global bus
    bus = AccessibilityBus().start()
    unittest.addModuleCleanup(bus.stop)


class ScreenReader(unittest.TestCase):
    def test_exit_pressed_by_a_screen_reader_ends_the_launcher(self):
        # Nothing but the press arrives: no input event follows that would
        # wake the toolkit to destroy the closed window.
        stored = "device=0\nresolution=1920x1080\nfullscreen=0\nquality=2\n"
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
                self.assertEqual(run.preferences(),
                                 stored if button == "Exit" else
                                 "device=0\nresolution=1920x1080\nfullscreen=1\nquality=1\n")


if __name__ == "__main__":
    unittest.main()
