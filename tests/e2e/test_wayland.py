"""The launcher in a Wayland session: with XWayland beside it, and on Wayland alone."""

import unittest

from accessibility import AccessibilityBus, module_bus
from launcher import (GAME, TITLE, LauncherRun, command_line, game_options, resolution_entries,
                      shown_windows, write_stand_in_game)
from wayland import Weston

# Not 1920x1080, the stored default, so that only the monitor can have put it in the list.
WIDTH, HEIGHT = 1600, 900

# Run before the stand-in's own lines: it keeps the environment it was given.
RECORD_ENVIRONMENT = 'env -0 > "$(dirname "$0")/game-env.bin"\n'

# Variables the stand-in's shell sets up for itself.
SHELL_OWN = {"PWD", "OLDPWD", "SHLVL", "_"}

desktops = {}
bus = None


def setUpModule():
    global bus
    if not Weston.installed():
        raise unittest.SkipTest("weston is not installed (scripts/install-deps installs it)")
    bus = module_bus()


def desktop(scale, transform="normal"):
    """One compositor per output scale and turn, shared by the tests of this module."""
    if (scale, transform) not in desktops:
        # Weston takes the output's size in logical pixels.
        weston = Weston(WIDTH // scale, HEIGHT // scale, scale, transform)
        unittest.addModuleCleanup(weston.stop)
        desktops[scale, transform] = weston.start()
    return desktops[scale, transform]


def xwayland_entries(weston, turned):
    """The list of the sizes XWayland's RandR offers (unsorted, the preferred one
    first), as the player sees them on a turned output."""
    return resolution_entries("XWAYLAND0", display=weston.x_display, turned=turned)


class WaylandSession(unittest.TestCase):
    def session_run(self, weston, x11, extra=None):
        """A launcher run in weston's session; DISPLAY names XWayland when x11 is true."""
        run = LauncherRun(self, env={"STAND_IN_SECONDS": "1"}, display=weston.x_display)
        for name in ("DISPLAY", "GDK_BACKEND", "GDK_SCALE", "GDK_DPI_SCALE", "WAYLAND_SOCKET"):
            run.env.pop(name, None)
        run.env.update({"XDG_RUNTIME_DIR": weston.runtime_dir, "WAYLAND_DISPLAY": weston.wayland_display})
        if x11:
            run.env["DISPLAY"] = weston.x_display
        run.env.update(extra or {})
        AccessibilityBus.prepare(run, bus)
        write_stand_in_game(run.cwd, prelude=RECORD_ENVIRONMENT)
        return run

    def x11_windows(self, weston, run):
        """The launcher's shown windows with its title on XWayland's display."""
        return [w for w, title in shown_windows(weston.x_display, run.proc.pid) if title == TITLE]

    def test_start_game_in_a_wayland_session(self):
        # name, output scale and turn, XWayland's DISPLAY given, player's own variables,
        # window on XWayland expected (None: either), the game's size
        cases = [
            ("X11 display beside Wayland", (1, "normal"), True, {}, True, (WIDTH, HEIGHT)),
            ("X11 display beside Wayland, output turned a quarter", (1, "rotate-90"), True, {},
             True, (HEIGHT, WIDTH)),
            ("Wayland only", (1, "normal"), False, {}, False, (WIDTH, HEIGHT)),
            ("Wayland only, desktop at 200 %", (2, "normal"), False, {}, False, (WIDTH, HEIGHT)),
            ("the player's own GDK_BACKEND", (1, "normal"), True, {"GDK_BACKEND": "wayland"}, None,
             (WIDTH, HEIGHT)),
        ]
        for name, (scale, transform), x11, extra, on_x11, (width, height) in cases:
            with self.subTest(name):
                weston = desktop(scale, transform)
                run = self.session_run(weston, x11, extra).start()
                view = bus.view(run)
                size = f"{width}x{height}"
                on_xwayland = bool(self.x11_windows(weston, run))
                if on_x11 is not None:
                    self.assertEqual(on_xwayland, on_x11)
                # On XWayland every mode of the output, the preferred one first, then
                # from the largest down; on Wayland alone the toolkit's one size.
                entries = xwayland_entries(weston, transform != "normal") if on_xwayland else [size]
                self.assertGreater(len(entries), 1 if on_xwayland else 0)
                self.assertEqual(view["lists"]["Resolution:"], {"selected": size, "entries": entries})

                bus.click(run, "Start Game")
                self.assertEqual(run.wait_exit(), 0, run.errors())
                options = game_options(width=width, height=height)
                self.assertIn(command_line(GAME, options), run.log_texts())
                run.wait_for_file(run.path("game-args.txt"), "the game's start")
                self.assertEqual(run.read("game-args.txt").decode().splitlines(), [GAME] + options)
                self.assertIn(f"resolution={size}\n", run.preferences())

                # The game gets the player's environment: the backend is chosen
                # without a GDK_BACKEND, and nothing the player set is changed.
                entries = run.read("game-env.bin").decode().split("\0")
                game_env = dict(e.split("=", 1) for e in entries if e)
                self.assertEqual(game_env.get("GDK_BACKEND"), extra.get("GDK_BACKEND"))
                given = {k: v for k, v in run.env.items() if k not in SHELL_OWN}
                self.assertEqual({k: game_env.get(k) for k in given}, given)

if __name__ == "__main__":
    unittest.main()
