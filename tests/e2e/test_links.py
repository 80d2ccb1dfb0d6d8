import os
import unittest

from launcher import LauncherRun, WindowManager, kill_group, shown_windows

BROWSER_TITLE = "Stand-in browser"

# Opens one small window for the address it is given, as a browser opens a
# page, and notes the address; it ends with its X connection, or after a
# minute should nobody end it.
STAND_IN_BROWSER = f"""#!/usr/bin/python3
import os, signal, sys
from Xlib import X, Xatom, display
d = display.Display()
w = d.screen().root.create_window(100, 100, 400, 300, 0, X.CopyFromParent,
                                  background_pixel=d.screen().white_pixel)
w.set_wm_name({BROWSER_TITLE!r})
w.change_property(d.intern_atom("_NET_WM_PID"), Xatom.CARDINAL, 32, [os.getpid()])
w.map()
d.sync()
here = os.path.dirname(sys.argv[0])
with open(os.path.join(here, "browser-pid.txt"), "w") as f:
    f.write(str(os.getpid()))
with open(os.path.join(here, "opened.txt"), "w") as f:
    f.write(" ".join(sys.argv[1:]))
signal.alarm(60)
while True:
    d.next_event()
"""


def isolate_desktop(run, tools=None):
    """Leaves the launcher only the page openers a test gives it: a PATH with
    nothing but tools (a directory), and no desktop's list of web handlers.
    The toolkit asks GIO's handlers first, then xdg-open on PATH."""
    bin_dir = tools or os.path.join(run.root, "bin")
    os.makedirs(bin_dir, exist_ok=True)
    share = os.path.join(run.root, "share")
    os.makedirs(share)
    # The MIME database alone, which GTK needs for its icons.
    os.symlink("/usr/share/mime", os.path.join(share, "mime"))
    for name in ("XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "GNOME_DESKTOP_SESSION_ID",
                 "KDE_FULL_SESSION", "DBUS_SESSION_BUS_ADDRESS", "BROWSER"):
        run.env.pop(name, None)
    run.env.update({"PATH": bin_dir, "XDG_DATA_DIRS": share,
                    "XDG_DATA_HOME": os.path.join(run.home, ".local", "share"),
                    "XDG_CONFIG_HOME": os.path.join(run.home, ".config"),
                    "XDG_CONFIG_DIRS": os.path.join(run.root, "etc")})
    return bin_dir


def start_launcher(test, run):
    """Starts the launcher with its isolated PATH; the driving tools keep the
    test's own. What the launcher starts is killed at cleanup."""
    path = os.environ["PATH"]
    run.start()
    run.env["PATH"] = path
    test.addCleanup(kill_group, run.proc.pid)
    return run.wait_window()


def browser_window(run, tools):
    """The stand-in browser's window, once it has one."""
    try:
        with open(os.path.join(tools, "browser-pid.txt")) as f:
            pid = int(f.read())
    except (FileNotFoundError, ValueError):
        return None
    return next((window for window, _ in shown_windows(run.display, pid)), None)


class Links(unittest.TestCase):
    def test_without_a_browser_the_address_is_shown_to_copy(self):
        run = LauncherRun(self)
        isolate_desktop(run)
        launcher = start_launcher(self, run)
        run.goto("Discord")
        run.key("space")

        message = run.wait_window(title="Open the page")
        run.window = launcher
        # The field takes the focus and selects the address; typing into it
        # changes nothing, so the selection is still the whole address.
        run.xdotool("windowfocus", "--sync", message)
        run.key("x", "BackSpace")
        url = run.selection()
        self.assertTrue(url and url.startswith("https://"), url)

        run.key("Return")
        run.wait_for(lambda: "Open the page" not in run.visible_windows(),
                     "the message going away")
        # Still usable: the focus is back on the link, and Exit ends the run.
        run.focus()
        run.focused = "Discord"
        run.press("Exit")
        self.assertEqual(run.wait_exit(), 0)
        self.assertTrue([t for t in run.log_texts() if t.startswith("Error: ") and f'"{url}"' in t],
                        run.log_texts())
        self.assertIn("device=", run.preferences())


class LinksUnderAWindowManager(unittest.TestCase):
    def test_the_opened_page_is_above_the_launcher(self):
        wm = WindowManager(self)
        run = LauncherRun(self, display=wm.display)
        tools = isolate_desktop(run)
        opener = os.path.join(tools, "xdg-open")
        with open(opener, "w") as f:
            f.write(STAND_IN_BROWSER)
        os.chmod(opener, 0o755)
        launcher = start_launcher(self, run)
        run.wait_for(lambda: launcher in wm.stacking(), "openbox managing the launcher")
        self.assertIn("_NET_WM_STATE_ABOVE", wm.state(launcher))

        run.goto("Website")
        run.key("space")
        run.wait_for(lambda: browser_window(run, tools) in wm.stacking(), "the page's window")
        browser = browser_window(run, tools)

        def above(upper, lower):
            order = wm.stacking()
            return upper in order and lower in order and order.index(upper) > order.index(lower)

        run.wait_for(lambda: above(browser, launcher), "the page above the launcher")
        self.assertNotIn("_NET_WM_STATE_ABOVE", wm.state(launcher))
        with open(os.path.join(tools, "opened.txt")) as f:
            self.assertTrue(f.read().startswith("https://"))

        # A click brings the launcher back to the front; it is still running.
        # The click lands right of the links, where the page's window (placed
        # at the screen's corner) does not reach.
        geometry = run.x().create_resource_object("window", launcher).get_geometry()
        run.xdotool("mousemove", "--window", launcher, geometry.width - 30, geometry.height // 2,
                    "click", "1")
        run.wait_for(lambda: above(launcher, browser), "the launcher back in front")
        self.assertIsNone(run.proc.poll())


if __name__ == "__main__":
    unittest.main()
