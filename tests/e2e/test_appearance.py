"""What the player sees of the window, from screenshots: at 100 % and at 200 %
(an X server of 3840x2160 pixels of this module's own), and under other themes."""

import os
import signal
import subprocess
import tempfile
import time
import unittest

from PIL import Image, ImageChops, ImageStat

from accessibility import AccessibilityBus, module_bus
from launcher import ARTIFACTS, DEFAULT_PREFERENCES, LauncherRun, Xvfb, test_display

HERE = os.path.dirname(os.path.abspath(__file__))
BACKGROUND = (0xFF, 0xE8, 0xC0)
LINKS = ("Visit our discord server", "See Online Scoreboard", "Galvorance website")
# WCAG AA for text.
READABLE = 4.5

bus = None
large = None


def setUpModule():
    global bus, large
    bus = module_bus()
    large = Xvfb(size="3840x2160").start()
    unittest.addModuleCleanup(large.stop)


def luminance(rgb):
    def linear(c):
        c /= 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (linear(c) for c in rgb[:3])
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    high, low = sorted((luminance(a), luminance(b)), reverse=True)
    return (high + 0.05) / (low + 0.05)


def text_contrast(image):
    """The contrast of the text in image with the window's background: its
    solid underline holds the text's own colour, the one farthest from it."""
    return max(contrast(colour, BACKGROUND) for _, colour in image.getcolors(1 << 16))


def choose(env, scale, theme):
    """env with the scale and the theme (None: the default) chosen, on X11."""
    env = {k: v for k, v in env.items()
           if k not in ("GDK_SCALE", "GDK_DPI_SCALE", "GTK_THEME", "GDK_BACKEND", "WAYLAND_DISPLAY")}
    if scale != 1:
        env["GDK_SCALE"] = str(scale)
    if theme:
        env["GTK_THEME"] = theme
    return env


def stable_screenshot(env, window, timeout=10):
    """The window's pixels once two screenshots in a row agree (drawing is done)."""
    deadline = time.monotonic() + timeout
    last = None
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "shot.png")
        while True:
            subprocess.run(["/usr/bin/import", "-window", str(window), "-depth", "8", path],
                           env=env, check=True, capture_output=True, timeout=20)
            with Image.open(path) as shot:
                image = shot.convert("RGB")
            if last is not None and ImageChops.difference(image, last).getbbox() is None:
                return image
            if time.monotonic() > deadline:
                raise AssertionError("the window's pixels kept changing")
            last = image


def device_box(box, scale, inset=0):
    """A box in logical pixels (x, y, width, height) as a crop box in device pixels."""
    x, y, w, h = (v * scale for v in box)
    return (x + inset, y + inset, x + w - inset, y + h - inset)


def park_pointer(run):
    """Moves the pointer to the screen's corner, away from every control, and
    waits until it is there (a step away first: a move to where the pointer
    already is never ends its wait)."""
    run.xdotool("mousemove", 1, 1, "mousemove", "--sync", 0, 0)


class Appearance(unittest.TestCase):
    def shown(self, scale=1, theme=None, env=None):
        """A launcher run at scale under theme (None: the default), once it is drawn:
        the run, its window's X id, its controls by name (the banner as
        "banner", the snap command as "command") and a screenshot."""
        display = test_display() if scale == 1 else large.display
        run = LauncherRun(self, preferences=DEFAULT_PREFERENCES, display=display, env=env)
        run.env = choose(run.env, scale, theme)
        AccessibilityBus.prepare(run, bus)
        park_pointer(run)
        run.start()
        window = run.wait_window()
        names = {"icon": "banner", "text": "command"}
        controls = {names.get(c["role"], c["name"]): c for c in bus.controls(run)}
        shot = stable_screenshot(run.env, window)
        os.makedirs(ARTIFACTS, exist_ok=True)
        shot.save(os.path.join(ARTIFACTS, f"appearance-{scale * 100}-{theme or 'default'}.png"))
        return run, window, controls, shot

    def theme_check(self, scale, theme):
        """A checked check box as the theme itself draws it, in black on the
        window's background, at scale: its pixels."""
        display = test_display() if scale == 1 else large.display
        env = dict(choose(os.environ, scale, theme), DISPLAY=display, NO_AT_BRIDGE="1")
        title = f"theme check {os.getpid()} {scale} {theme}"
        proc = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "theme_check.py"), title],
                                env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                start_new_session=True)
        try:
            found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", f"^{title}$"],
                                   env=env, capture_output=True, text=True, timeout=30).stdout.split()
            self.assertTrue(found, "the reference check box did not appear")
            shot = stable_screenshot(env, found[0])
        finally:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.wait()
        # The check box sits inside a margin of 20 logical pixels.
        margin = 20 * scale
        return shot.crop((margin, margin, shot.width - margin, shot.height - margin))

    def test_banner_at_200_percent_is_drawn_at_that_size(self):
        _, _, controls, shot = self.shown(1)
        normal = shot.crop(device_box(controls["banner"]["box"], 1))
        _, _, controls, shot = self.shown(2)
        large_banner = shot.crop(device_box(controls["banner"]["box"], 2))

        self.assertEqual(normal.size, (240, 480))
        self.assertEqual(large_banner.size, (480, 960))
        # The same picture ...
        difference = ImageStat.Stat(ImageChops.difference(large_banner.resize(normal.size, Image.BOX),
                                                          normal)).mean
        self.assertLess(max(difference), 8, "the banner at 200 % is not the banner at 100 %")
        # ... with detail of its own: a pixel-doubled one has no 2x2 block of
        # differing pixels.
        pixels = large_banner.load()
        blocks = [(x, y) for y in range(0, 960, 2) for x in range(0, 480, 2)]
        detailed = sum(1 for x, y in blocks
                       if len({pixels[x, y], pixels[x + 1, y], pixels[x, y + 1], pixels[x + 1, y + 1]}) > 1)
        self.assertGreater(detailed, len(blocks) // 2)

    def test_banner_keeps_its_place_at_a_scale_it_is_not_drawn_for(self):
        _, _, controls, shot = self.shown(1)
        normal_box, normal = controls["banner"]["box"], shot.crop(device_box(controls["banner"]["box"], 1))
        _, _, controls, shot = self.shown(3)
        self.assertEqual(controls["banner"]["box"], normal_box)
        enlarged = shot.crop(device_box(controls["banner"]["box"], 3))
        difference = ImageStat.Stat(ImageChops.difference(enlarged.resize(normal.size, Image.BOX),
                                                          normal)).mean
        self.assertLess(max(difference), 8, "the banner at 300 % is not the banner at 100 %")

    def test_snap_command_is_shown_whole(self):
        # Moving to the command's end scrolls nothing: all of it was in view.
        for scale in (1, 2):
            with self.subTest(scale=scale):
                run, window, controls, shot = self.shown(scale, env={"SNAP": "/snap/galvorance/1"})
                box = device_box(controls["command"]["box"], scale)
                # The window focused, the field not: it is drawn so before and after.
                run.goto("Start Game")
                before = stable_screenshot(run.env, window).crop(box)
                run.goto("Command")
                run.key("End")
                run.goto("Start Game")
                after = stable_screenshot(run.env, window).crop(box)
                self.assertIsNone(ImageChops.difference(before, after).getbbox(),
                                  "the command scrolled: its end was out of view")
                # The column's margin stays on its right.
                self.assertLessEqual(box[2] + 10 * scale, shot.width)
                run.kill()

    def test_check_box_is_drawn_as_the_theme_draws_it(self):
        # The start-up's stand-in for the theme's mark must look the same, and
        # where it would not (another scale, another theme) the theme draws it.
        for scale, theme in ((1, None), (1, "Adwaita:dark"), (1, "HighContrast"), (2, None)):
            with self.subTest(scale=scale, theme=theme):
                run, _, controls, shot = self.shown(scale, theme)
                check = shot.crop(device_box(controls["Fullscreen Mode"]["box"], scale))
                reference = self.theme_check(scale, theme)
                self.assertEqual(check.size, reference.size)
                self.assertIsNone(ImageChops.difference(check, reference).getbbox(),
                                  "the check box differs from the theme's own within this box")
                run.kill()

    def test_links_are_readable_on_the_window_under_every_theme(self):
        measured, unchanged = {}, []
        for theme in ("Adwaita", "Adwaita:dark", "HighContrast", "HighContrastInverse"):
            run, window, controls, shot = self.shown(1, theme)
            geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", str(window)],
                                      env=run.env, capture_output=True, text=True, timeout=20).stdout
            fields = dict(line.split("=", 1) for line in geometry.split())
            for link in LINKS:
                box = device_box(controls[link]["box"], 1)
                normal = shot.crop(box)
                # The pointer over the link; its hover colour is a shade of its own.
                x = int(fields["X"]) + (box[0] + box[2]) // 2
                y = int(fields["Y"]) + (box[1] + box[3]) // 2
                run.xdotool("mousemove", "--sync", x, y)
                deadline = time.monotonic() + 10
                while True:
                    hovered = stable_screenshot(run.env, window).crop(box)
                    if ImageChops.difference(hovered, normal).getbbox() or time.monotonic() > deadline:
                        break
                park_pointer(run)
                measured[(theme, link)] = (round(text_contrast(normal), 2), round(text_contrast(hovered), 2))
                if ImageChops.difference(hovered, normal).getbbox() is None:
                    unchanged.append((theme, link))
            run.kill()
        unreadable = {key: value for key, value in measured.items() if min(value) < READABLE}
        self.assertEqual(unreadable, {}, f"contrast (normal, hovered) below {READABLE}:1; all: {measured}")
        self.assertEqual(unchanged, [], "no hover shown: the hovered contrast was not measured")


if __name__ == "__main__":
    unittest.main()
