"""The window in the player's language, read as a screen reader reads it; what
the launcher stores, logs and starts the game with stays English."""

import gettext
import os
import subprocess
import tempfile
import unittest

from accessibility import AccessibilityBus, module_bus
from launcher import (DEFAULT_PREFERENCES, GAME, LauncherRun, Xvfb, centred_within, game_options,
                      monitor_areas, preferences_file, wait_until, write_stand_in_game)

PO_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data", "po")


def tree_languages():
    """The languages data/po/LINGUAS lists: each has a catalog in the program."""
    with open(os.path.join(PO_DIR, "LINGUAS")) as f:
        return [line.strip() for line in f if line.strip() and not line.startswith("#")]


LANGUAGES = tree_languages()
# The variables a desktop sets for the language, cleared for each run.
LANGUAGE_VARIABLES = ("LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG")
QUALITIES = ["Low / Fast", "Medium", "High Quality"]

bus = None


def setUpModule():
    global bus
    bus = module_bus()


def catalog(language):
    """The texts of a language's catalog in the tree, as gettext reads them."""
    with tempfile.NamedTemporaryFile(suffix=".mo") as mo:
        subprocess.run(["msgfmt", "-o", mo.name, os.path.join(PO_DIR, language + ".po")], check=True)
        with open(mo.name, "rb") as f:
            return gettext.GNUTranslations(f).gettext


def english(text):
    return text


class Languages(unittest.TestCase):
    def shown(self, env, preferences=DEFAULT_PREFERENCES):
        """The window of a run in the given language environment, as the
        accessibility tree shows it, and the run (still running)."""
        run = LauncherRun(self, preferences=preferences)
        for name in LANGUAGE_VARIABLES:
            run.env.pop(name, None)
        run.env.update(env)
        AccessibilityBus.prepare(run, bus)
        run.start()
        return bus.view(run), run

    def assertSpeaks(self, env, say):
        """The window's buttons, check box, lists and labels are in the language of say."""
        view, run = self.shown(env)
        run.wait_window()
        self.assertEqual(sorted(view["buttons"]),
                         sorted(say(t) for t in ("Start Game", "Reset Settings", "Exit",
                                                 "Visit our discord server", "See Online Scoreboard",
                                                 "Galvorance website")))
        self.assertEqual(list(view["checks"]), [say("Fullscreen Mode")])
        self.assertEqual(view["lists"][say("Quality Preset:")],
                         {"selected": say("Medium"), "entries": [say(q) for q in QUALITIES]})
        self.assertEqual(view["lists"][say("Monitor:")]["selected"], say("Monitor %d") % 1)
        self.assertIn(say("Resolution:"), view["lists"])
        labels = [name for role, name, *_ in view["controls"] if role == "label"]
        self.assertIn(say("Graphic Options"), labels)
        # Fitted to its texts, each of which shows whole, on the monitor.
        frame_width, frame_height = view["frame"][2:]
        [(_, _, monitor_width, monitor_height)] = monitor_areas()
        self.assertLessEqual(frame_width, monitor_width)
        self.assertLessEqual(frame_height, monitor_height)
        for role, name, x, y, width, height in view["controls"]:
            self.assertLessEqual(x + width, frame_width, f"{role} {name!r} is cut off")
        run.close_box()
        self.assertEqual(run.wait_exit(), 0)
        # Neither GTK nor the toolkit complains about a locale that is not installed.
        self.assertEqual(run.errors(), "")
        return run

    def test_each_language_with_a_catalog_is_shown_in_it(self):
        for language in LANGUAGES:
            with self.subTest(language=language):
                self.assertSpeaks({"LANG": language + ".UTF-8"}, catalog(language))

    def test_english_where_no_catalog_matches(self):
        # C, POSIX and English locales; languages without a catalog, and
        # regions of a language whose catalog is another region's.
        cases = [{}, {"LANG": "C"}, {"LC_ALL": "POSIX"}, {"LANG": "C.UTF-8"},
                 {"LANG": "en_GB.UTF-8"}, {"LANG": "sv_SE.UTF-8"}, {"LANG": "pt_PT.UTF-8"}]
        for env in cases:
            with self.subTest(env=env):
                self.assertSpeaks(env, english)

    def test_the_language_is_chosen_as_gettext_chooses_it(self):
        # LANGUAGE first (its first language that has a catalog; English
        # has none, so gettext goes on past it), then LC_ALL, LC_MESSAGES
        # and LANG.
        cases = [({"LANGUAGE": "fr", "LANG": "de_DE.UTF-8"}, "fr"),
                 ({"LANGUAGE": "sv:ja:de", "LANG": "de_DE.UTF-8"}, "ja"),
                 ({"LANGUAGE": "en:de", "LANG": "de_DE.UTF-8"}, "de"),
                 ({"LANGUAGE": "en", "LANG": "de_DE.UTF-8"}, None),
                 # Under the C locale gettext reads no LANGUAGE; under C.UTF-8 it does.
                 ({"LANGUAGE": "fr", "LANG": "C"}, None),
                 ({"LANGUAGE": "fr", "LC_ALL": "POSIX"}, None),
                 ({"LANGUAGE": "de", "LC_ALL": "C.UTF-8"}, "de"),
                 # Portugal's Portuguese only where Brazil's is named.
                 ({"LANGUAGE": "pt_PT:pt_BR", "LANG": "pt_PT.UTF-8"}, "pt_BR"),
                 ({"LANG": "zh_HK.UTF-8"}, "zh_TW"),
                 ({"LC_ALL": "ru_RU.UTF-8", "LC_MESSAGES": "pl_PL.UTF-8", "LANG": "de_DE.UTF-8"}, "ru"),
                 ({"LC_MESSAGES": "pl_PL.UTF-8", "LANG": "de_DE.UTF-8"}, "pl"),
                 ({"LANG": "ko_KR.UTF-8", "LC_TIME": "de_DE.UTF-8"}, "ko")]
        for env, language in cases:
            with self.subTest(env=env):
                self.assertSpeaks(env, catalog(language) if language else english)

    def test_the_window_is_centred_as_fitted_to_its_texts(self):
        # German with the gamepad hint makes the widest window; without a
        # window manager the launcher's own placing is what the player sees.
        server = Xvfb(size="1024x768").start()
        self.addCleanup(server.stop)
        run = LauncherRun(self, display=server.display)
        for name in LANGUAGE_VARIABLES:
            run.env.pop(name, None)
        run.env.update({"LANG": "de_DE.UTF-8", "SNAP": "/snap/galvorance/1"})
        run.start()
        window = run.x().create_resource_object("window", run.wait_window())
        [monitor] = monitor_areas(server.display)

        def box():
            geometry = window.get_geometry()
            origin = window.translate_coords(run.x().screen().root, 0, 0)
            return (-origin.x, -origin.y, geometry.width, geometry.height)

        # Across exactly; down, the toolkit counts the title bar it expects a
        # window manager to add.
        def centred():
            x, y, width, height = box()
            return (centred_within((x, 0, width, monitor[3]), monitor)
                    and 0 <= y and y + height <= monitor[3]
                    and abs(2 * y + height - monitor[3]) <= 0.05 * monitor[3])

        if not wait_until(centred):
            self.fail(f"the window at {box()} is not centred on the monitor at {monitor}")
        run.close_box()
        self.assertEqual(run.wait_exit(), 0)

    def test_what_the_launcher_stores_logs_and_sends_is_english_in_every_language(self):
        # The same choices, made in English and in German: preferences.ini,
        # standard output and error and the game's arguments are the same bytes.
        stored = preferences_file(device=0, resolution="1920x1080", fullscreen=0, quality=2)
        results = {}
        for env in ({"LANG": "C"}, {"LANG": "de_DE.UTF-8"}):
            run = LauncherRun(self, preferences=stored)
            for name in LANGUAGE_VARIABLES:
                run.env.pop(name, None)
            run.env.update(env)
            write_stand_in_game(run.cwd)
            run.start()
            self.addCleanup(run.kill)
            run.wait_window()
            run.press("Start Game")
            self.assertEqual(run.wait_exit(), 0)
            run.wait_for_file(run.path("game-args.txt"), "the game's start")
            # The time stamps too read as they always have.
            for line in run.output():
                self.assertRegex(line, r"^\d\d:\d\d:\d\d: |^[A-Z]")
            results[env["LANG"]] = (run.preferences(), run.log_texts(), run.errors(),
                                    run.read("game-args.txt").decode())
        english_run, german_run = results["C"], results["de_DE.UTF-8"]
        self.assertEqual(german_run, english_run)
        self.assertEqual(english_run[0], stored.decode())
        self.assertEqual(english_run[3].splitlines(),
                         [GAME] + game_options(fullscreen=0, quality="High"))
        self.assertIn("quality    : 2", english_run[1])


if __name__ == "__main__":
    unittest.main()
