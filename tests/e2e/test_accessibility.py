"""The window driven as a screen reader drives it, over the accessibility bus."""

import unittest

from accessibility import AccessibilityBus, module_bus
from launcher import DEFAULT_PREFERENCES, LauncherRun, preferences_file, wait_until

HINT = "To enable gamepad support, please use this command:"

# What a screen reader finds, top to bottom: role, name, what labels it. Each
# list by its own label; the rest by its own text; nothing by the heading.
TREE = [
    ("icon", "", []),
    ("label", "Graphic Options", []),
    ("label", "Monitor:", []),
    ("combo box", "Monitor 1", ["Monitor:"]),
    ("label", "Resolution:", []),
    ("combo box", "1920x1080", ["Resolution:"]),
    ("check box", "Fullscreen Mode", []),
    ("label", "Quality Preset:", []),
    ("combo box", "Medium", ["Quality Preset:"]),
    ("push button", "Visit our discord server", []),
    ("push button", "See Online Scoreboard", []),
    ("push button", "Galvorance website", []),
    ("push button", "Start Game", []),
    ("push button", "Reset Settings", []),
    ("push button", "Exit", []),
]
# Inside a snap the command field follows the links, labelled by the hint above it.
SNAP_TREE = TREE[:12] + [("label", HINT, []), ("text", "", [HINT])] + TREE[12:]

bus = None


def setUpModule():
    global bus
    bus = module_bus()


def rows(controls):
    return [(c["role"], c["name"], c["labelled_by"]) for c in controls]


class ScreenReader(unittest.TestCase):
    def read_run(self, snap):
        run = LauncherRun(self, preferences=DEFAULT_PREFERENCES)
        if snap:
            run.env["SNAP"] = run.root
        AccessibilityBus.prepare(run, bus)
        return run.start()

    def test_every_control_is_announced_with_its_own_label(self):
        for snap, tree in ((False, TREE), (True, SNAP_TREE)):
            with self.subTest(snap=snap):
                run = self.read_run(snap)
                self.assertEqual(rows(bus.controls(run)), tree)
                run.kill()

    def test_tab_walks_the_controls_in_the_order_they_are_seen(self):
        # The labels take no focus: the chain is the controls', top to bottom,
        # and wraps back to the first. GTK marks no list as focused for a
        # screen reader (its inner button has the focus), so on a list nothing
        # is focused at all.
        for snap, tree in ((False, TREE), (True, SNAP_TREE)):
            with self.subTest(snap=snap):
                run = self.read_run(snap)
                run.wait_window()
                chain = [None if role == "combo box" else (role, name)
                         for role, name, _ in tree if role not in ("icon", "label")]
                self.assertEqual(len(chain), len(run.chain()))
                run.focus()
                for step, expected in enumerate(chain + chain[:2]):
                    if step:
                        run.key("Tab")
                    self.assertEqual(self.focused(run, expected), expected, f"after {step} Tab presses")
                run.kill()

    def focused(self, run, expected, timeout=5):
        """The focused control's role and name (None: no control), once it is the
        expected one or the time is up."""
        def focused():
            found = [(c["role"], c["name"]) for c in bus.controls(run) if c["focused"]]
            return found[0] if found else None

        wait_until(lambda: focused() == expected, timeout, interval=0.1)
        return focused()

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
