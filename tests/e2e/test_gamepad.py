"""The launcher driven by a game controller alone: evdev pads of the test's
own (gamepad.py), read by the launcher as it reads any pad, and the window
read back over the accessibility bus."""

import os
import unittest

from Xlib import X

from accessibility import AccessibilityBus, module_bus
from gamepad import PadNamespace
from launcher import (DEFAULT_PREFERENCES, RECORD_OWN_STATE, LauncherRun, foreign_descriptors,
                      game_options, kill_group, resolution_entries, wait_until,
                      write_stand_in_game)
from test_links import isolate_desktop

# The game notes its descriptors twice: by kind, and by what each names. Its
# tools are found even where the launcher's PATH is nearly empty.
NAMES = r"""PATH=/usr/bin:/bin
for fd in /proc/$$/fd/*; do
  printf '%s %s\n' "${fd##*/}" "$(readlink "$fd")"
done > "${0%/*}/game-fd-names.txt"
"""

bus = None


def setUpModule():
    global bus
    bus = module_bus()


def read_lines(path):
    with open(path) as f:
        return f.read().splitlines()


class Gamepad(unittest.TestCase):
    def launch(self, game=True, plugged=("event0",), preferences=DEFAULT_PREFERENCES,
               browser=True):
        """A launcher with a pad plugged in (or none), on the accessibility bus
        (or, without a browser, on none), its window shown and, where a pad is
        plugged, that pad opened."""
        self.pads = PadNamespace(self)
        run = LauncherRun(self, preferences=preferences, wrapper=self.pads.wrapper(plugged))
        if game:
            write_stand_in_game(run.cwd, prelude=NAMES + RECORD_OWN_STATE)
        path = os.environ["PATH"]
        if browser:
            AccessibilityBus.prepare(run, bus)
        else:
            isolate_desktop(run)
        run.start()
        run.env["PATH"] = path
        self.addCleanup(kill_group, run.proc.pid)
        self.pads.wait_served(run)
        run.wait_window()
        run.focus()
        if plugged:
            self.wait_opened(run)
        return run

    def wait_opened(self, run):
        run.wait_for(lambda: self.pads.readers(run), "the pad's opening")

    def view(self, run):
        return bus.view(run)

    def wait_view(self, run, check, what):
        """The window's view once check(view) holds."""
        seen = [None]

        def holds():
            seen[0] = self.view(run)
            return check(seen[0])

        if not wait_until(holds, timeout=10, interval=0.05):
            run.fail(f"{what} did not happen; the window shows {seen[0]}")
        return seen[0]

    def focused(self, run):
        found = [(c["role"], c["name"]) for c in bus.controls(run) if c["focused"]]
        return found[0] if found else None

    def wait_focus(self, run, name):
        if not wait_until(lambda: self.focused(run) == ("push button", name), timeout=10):
            run.fail(f"the focus did not reach {name!r}; it is on {self.focused(run)}")

    def game_args(self, run):
        run.wait_for_file(run.path("game-args.txt"), "the game's start")
        return read_lines(run.path("game-args.txt"))[1:]

    def test_the_pad_alone_picks_every_choice_and_starts_the_game(self):
        run = self.launch()
        pad = self.pads.pad(run)
        self.addCleanup(pad.close)
        sizes = resolution_entries("DUMMY0", display=run.display)
        at = sizes.index("1920x1080")
        smaller = sizes[at + 1]
        width, height = smaller.split("x")
        # (what the pad does, what the window then shows)
        steps = [
            # The first input only puts the focus on "Start Game".
            ("D-pad down", lambda: pad.push("down"), None, "Start Game"),
            # Down past "Exit" wraps to the monitor list, then the resolutions.
            ("D-pad down twice", lambda: (pad.push("down"), pad.push("down")), None, "Exit"),
            ("D-pad down twice more", lambda: (pad.push("down"), pad.push("down")),
             lambda v: v["lists"]["Resolution:"]["selected"] == "1920x1080", None),
            ("D-pad right on the resolutions", lambda: pad.push("right"),
             lambda v: v["lists"]["Resolution:"]["selected"] == smaller, None),
            ("D-pad down, A on the check box", lambda: (pad.push("down"), pad.tap("A")),
             lambda v: v["checks"]["Fullscreen Mode"] is False, None),
            ("the stick down to the quality, and right",
             lambda: (pad.axis("LY", 30000), pad.axis("LY", 0),
                      pad.axis("LX", 30000), pad.axis("LX", 0)),
             lambda v: v["lists"]["Quality Preset:"]["selected"] == "High Quality", None),
            ("the stick up and D-pad left on the check box: still off",
             lambda: (pad.axis("LY", -30000), pad.axis("LY", 0), pad.push("left")),
             lambda v: (v["checks"]["Fullscreen Mode"] is False
                        and v["lists"]["Quality Preset:"]["selected"] == "High Quality"), None),
        ]
        for name, act, shows, focus in steps:
            with self.subTest(step=name):
                act()
                if shows:
                    self.wait_view(run, shows, name)
                if focus:
                    self.wait_focus(run, focus)
        self.assertIsNone(run.proc.poll())
        pad.tap("START")
        self.assertEqual(self.game_args(run),
                         game_options(fullscreen=0, width=width, height=height, quality="High"))
        self.assertEqual(run.wait_exit(), 0)
        # The game holds no device of the launcher's, nor anything else of it.
        names = dict(line.split(" ", 1) for line in read_lines(run.path("game-fd-names.txt")))
        self.assertEqual([n for n in names.values() if n.startswith("/dev/input")], [])
        self.assertEqual(foreign_descriptors(run.read("game-fds.txt").decode()), {})

    def start_button_pixels(self, run):
        box = next(c[2:] for c in self.view(run)["controls"] if c[:2] == ["push button", "Start Game"])
        window = run.x().create_resource_object("window", run.window)
        return window.get_image(*box, X.ZPixmap, 0xffffffff).data

    def test_a_then_a_starts_the_game_with_the_choices_shown(self):
        run = self.launch()
        unfocused = self.start_button_pixels(run)
        with self.pads.pad(run) as pad:
            pad.tap("A")
            self.wait_focus(run, "Start Game")
            # With the focus the button shows its ring, as after a key press:
            # focused without one, it would look as before.
            if not wait_until(lambda: self.start_button_pixels(run) != unfocused, timeout=10):
                run.fail("the focus ring did not show on Start Game")
            pad.tap("A")
            self.assertEqual(self.game_args(run), game_options())
        self.assertEqual(run.wait_exit(), 0)

    def test_b_changes_nothing_and_closes_the_missing_games_message(self):
        stored = DEFAULT_PREFERENCES.replace(b"quality=1", b"quality=2")
        run = self.launch(game=False, preferences=stored)
        before = self.view(run)
        with self.pads.pad(run) as pad:
            pad.tap("B")
            self.wait_focus(run, "Start Game")
            pad.tap("B")
            pad.tap("B")
            run.sync()
            self.assertEqual(self.view(run), before)
            self.assertIsNone(run.proc.poll())
            for answer in ("B", "A"):
                with self.subTest(answer=answer):
                    pad.tap("START")
                    message = run.wait_window(title="Start Game")
                    run.window = None
                    run.wait_window()
                    pad.tap(answer)
                    run.wait_for(lambda: "Start Game" not in run.visible_windows(),
                                 "the message going away")
                    self.assertNotEqual(message, run.window)
                    # The window has the focus back, on the button, for another try.
                    self.wait_focus(run, "Start Game")
        self.assertIsNone(run.proc.poll(), "the launcher ended")
        self.assertEqual(run.read("preferences.ini"), stored)

    def test_the_address_dialog_is_answered_with_a_or_b(self):
        run = self.launch(browser=False)
        with self.pads.pad(run) as pad:
            # "Start Game", then up to the last link.
            pad.tap("A")
            pad.push("up")
            for answer in ("B", "A"):
                with self.subTest(answer=answer):
                    pad.tap("A")
                    run.wait_window(title="Open the page")
                    run.window = None
                    run.wait_window()
                    pad.tap(answer)
                    run.wait_for(lambda: "Open the page" not in run.visible_windows(),
                                 "the dialog going away")
            # The focus is back on the link: down from it is "Start Game".
            pad.push("down")
            pad.tap("A")
            self.assertEqual(self.game_args(run), game_options())
        self.assertEqual(run.wait_exit(), 0)

    def test_a_pad_plugged_in_late_drives_and_one_pulled_out_breaks_nothing(self):
        run = self.launch(plugged=())
        self.assertEqual(self.pads.readers(run), [])
        self.pads.plug(run)
        self.wait_opened(run)
        with self.pads.pad(run) as pad:
            pad.push("down")
            self.wait_focus(run, "Start Game")
            # Held, the direction repeats past the first step; pulled out
            # while held, the repeat stops with the pad.
            pad.hat("down")
            first_steps = [("push button", "Start Game"), ("push button", "Reset Settings")]
            if not wait_until(lambda: self.focused(run) not in first_steps, timeout=10):
                run.fail("a held D-pad did not repeat")
        self.pads.pull(run)
        run.wait_for(lambda: not self.pads.readers(run), "the pad's closing")
        run.sync()
        self.assertIsNone(run.proc.poll())
        self.pads.plug(run)
        self.wait_opened(run)
        # The pad keeps its state, as hardware does: let go of the direction
        # first. Plugged in again, it drives; moving the focus changed no choice.
        with self.pads.pad(run) as pad:
            pad.hat("centre")
            pad.tap("START")
            self.assertEqual(self.game_args(run), game_options())
        self.assertEqual(run.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
