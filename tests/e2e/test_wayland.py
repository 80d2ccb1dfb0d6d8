"""The launcher in a Wayland session: with XWayland beside it, and on Wayland alone."""

import unittest

from accessibility import AccessibilityBus, module_bus
from launcher import (GAME, TITLE, LauncherRun, command_line, game_options, preferences_file,
                      resolution_entries, shown_windows, wait_until, write_stand_in_game)
from wayland import GnomeShell, Weston

# Not 1920x1080, the stored default, so that only the monitor can have put it in the list.
WIDTH, HEIGHT = 1600, 900
# A monitor at 200 % as players have them, and another beside it.
HIDPI = 3840, 2160
SECOND = 2560, 1440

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


def desktop(scale, transform="normal", size=(WIDTH, HEIGHT)):
    """One weston per output scale, turn and size in device pixels, shared by the
    tests of this module."""
    if (scale, transform, size) not in desktops:
        # Weston takes the output's size in logical pixels.
        weston = Weston(size[0] // scale, size[1] // scale, scale, transform)
        unittest.addModuleCleanup(weston.stop)
        desktops[scale, transform, size] = weston.start()
    return desktops[scale, transform, size]


def gnome_desktop(scale, fractional=False):
    """GNOME Shell in its default layout, on a 3840x2160 monitor with a second one of the
    same maker and model to its right, or in its fractional layout on the first alone;
    started for the first case that needs it."""
    if ("gnome", scale, fractional) not in desktops:
        if not GnomeShell.installed():
            raise unittest.SkipTest("gnome-shell is not installed (scripts/install-deps installs it)")
        gnome = GnomeShell([HIDPI] if fractional else [HIDPI, SECOND], scale, fractional)
        unittest.addModuleCleanup(gnome.stop)
        desktops["gnome", scale, fractional] = gnome.start()
    return desktops["gnome", scale, fractional]


def xwayland_entries(weston):
    """The list of the sizes XWayland's RandR offers (unsorted, the preferred one
    first), as the player sees them on weston's output, turned or not."""
    return resolution_entries("XWAYLAND0", display=weston.x_display,
                              turned=weston.transform != "normal")


class WaylandSession(unittest.TestCase):
    def session_run(self, session, x11, extra=None, monitor=1):
        """A launcher run in a Wayland session, with another monitor than the first stored
        as the player's choice (else no preferences file yet); DISPLAY names XWayland when
        x11 is true."""
        stored = preferences_file(device=monitor - 1) if monitor != 1 else None
        # DISPLAY is dropped below but where x11 is true: a desktop without XWayland names none.
        run = LauncherRun(self, env={"STAND_IN_SECONDS": "1"}, display=session.x_display or "-",
                          preferences=stored)
        for name in ("DISPLAY", "GDK_BACKEND", "GDK_SCALE", "GDK_DPI_SCALE", "WAYLAND_SOCKET"):
            run.env.pop(name, None)
        run.env.update({"XDG_RUNTIME_DIR": session.runtime_dir, "WAYLAND_DISPLAY": session.wayland_display})
        if x11:
            run.env["DISPLAY"] = session.x_display
        run.env.update(extra or {})
        AccessibilityBus.prepare(run, bus)
        write_stand_in_game(run.cwd, prelude=RECORD_ENVIRONMENT)
        return run

    def x11_windows(self, session, run):
        """The launcher's shown windows with its title on XWayland's display."""
        return [w for w, title in shown_windows(session.x_display, run.proc.pid) if title == TITLE]

    def test_start_game_in_a_wayland_session(self):
        # name, desktop, XWayland's DISPLAY given, player's own variables,
        # window on XWayland expected (None: either), the game's size, the monitor chosen
        cases = [
            ("X11 display beside Wayland", lambda: desktop(1), True, {}, True, (WIDTH, HEIGHT), 1),
            ("X11 display beside Wayland, output turned a quarter", lambda: desktop(1, "rotate-90"),
             True, {}, True, (HEIGHT, WIDTH), 1),
            ("Wayland only", lambda: desktop(1), False, {}, False, (WIDTH, HEIGHT), 1),
            ("Wayland only, output turned a quarter", lambda: desktop(1, "rotate-90"), False, {},
             False, (HEIGHT, WIDTH), 1),
            ("Wayland only, desktop at 200 %", lambda: desktop(2, size=HIDPI), False, {}, False,
             HIDPI, 1),
            # GNOME's default layout counts the desktop in device pixels: the toolkit's
            # size of the monitor is its mode already, not the mode divided by the scale.
            ("Wayland only, GNOME at 200 %", lambda: gnome_desktop(2), False, {}, False, HIDPI, 1),
            # Told apart from the first by its place alone.
            ("Wayland only, GNOME at 200 %, the second monitor", lambda: gnome_desktop(2), False,
             {}, False, SECOND, 2),
            # In its fractional layout the toolkit rounds 150 % up to a scale of 2.
            ("Wayland only, GNOME's fractional layout at 150 %", lambda: gnome_desktop(1.5, True),
             False, {}, False, HIDPI, 1),
            ("the player's own GDK_BACKEND", lambda: desktop(1), True, {"GDK_BACKEND": "wayland"},
             None, (WIDTH, HEIGHT), 1),
        ]
        for name, session_of, x11, extra, on_x11, (width, height), monitor in cases:
            with self.subTest(name):
                session = session_of()
                run = self.session_run(session, x11, extra, monitor).start()
                view = bus.view(run)
                size = f"{width}x{height}"
                on_xwayland = session.x_display is not None and bool(self.x11_windows(session, run))
                if on_x11 is not None:
                    self.assertEqual(on_xwayland, on_x11)
                # On XWayland every mode of the output, the preferred one first, then
                # from the largest down; on Wayland alone the output's one current mode.
                entries = xwayland_entries(session) if on_xwayland else [size]
                self.assertGreater(len(entries), 1 if on_xwayland else 0)
                self.assertEqual(view["lists"]["Resolution:"], {"selected": size, "entries": entries})

                bus.click(run, "Start Game")
                self.assertEqual(run.wait_exit(), 0, run.errors())
                options = game_options(width=width, height=height, monitor=monitor)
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

    def test_a_monitor_switched_off_on_wayland(self):
        # The list is refilled from GDK's own handler of the change, where the
        # compositor is asked again while GDK dispatches its events.
        if not GnomeShell.installed():
            self.skipTest("gnome-shell is not installed (scripts/install-deps installs it)")
        gnome = GnomeShell([HIDPI, SECOND], scale=2)
        self.addCleanup(gnome.stop)
        gnome.start()
        run = self.session_run(gnome, False, monitor=2).start()
        self.assertEqual(bus.view(run)["lists"]["Resolution:"],
                         {"selected": "2560x1440", "entries": ["2560x1440"]})

        gnome.switch_off_all_but_first()

        def refilled():
            lists = bus.view(run)["lists"]
            return lists if lists["Monitor:"]["entries"] == ["Monitor 1"] else None

        lists = wait_until(refilled, 20)
        if lists is None:
            run.fail("the monitor list kept the monitor switched off")
        self.assertEqual(lists["Resolution:"], {"selected": "3840x2160", "entries": ["3840x2160"]})
        bus.click(run, "Start Game")
        self.assertEqual(run.wait_exit(), 0, run.errors())
        run.wait_for_file(run.path("game-args.txt"), "the game's start")
        self.assertEqual(run.read("game-args.txt").decode().splitlines(),
                         [GAME] + game_options(width=3840, height=2160, monitor=1))


if __name__ == "__main__":
    unittest.main()
