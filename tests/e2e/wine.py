"""Windows programs under Wine, for the tests of the Windows build.

A WineSession belongs to one test run: an Xvfb of its own (or, for two
monitors, an Xorg with the dummy driver), openbox managing
it (without a window manager, key presses sent to Wine's windows are often
lost) and a Wine prefix in a temporary directory, never the real home's. The
launcher runs through LauncherRun with Wine as its wrapper: Wine's loader
becomes the program, so the process id LauncherRun knows is the one Wine puts
in the window's _NET_WM_PID.

Run as a script, it runs one program in a session of its own and returns its
exit status; ctest uses it so for the in-process tests:
    wine.py PROGRAM [ARGUMENT...]
"""

import os
import pwd
import shutil
import subprocess
import sys
import tempfile

from Xlib import X, display as xdisplay

from launcher import Xvfb, wait_until

WINE = os.environ.get("WINE", "/usr/lib/wine/wine64")
WINESERVER = os.path.join(os.path.dirname(WINE), "wineserver")


# The dummy driver's configuration that scripts/xservers.sh starts Xorg with.
DUMMY_CONF = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                          "dummy-xorg.conf")


class TwoMonitorXorg:
    """An Xorg of a session's own with the dummy driver and two monitors (needs root)."""

    def start(self):
        self.root = tempfile.mkdtemp(prefix="galvorance-xorg.")
        conf = os.path.realpath(DUMMY_CONF)
        read, write = os.pipe()
        self.proc = subprocess.Popen(["Xorg", "-displayfd", str(write), "-noreset", "-nolisten", "tcp",
                                      "-config", conf, "-logfile", os.path.join(self.root, "xorg.log")],
                                     pass_fds=(write,), stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL, start_new_session=True)
        os.close(write)
        with os.fdopen(read) as numbers:
            number = numbers.readline().strip()
        if not number:
            self.stop()
            raise RuntimeError("Xorg (dummy) did not start")
        self.display = ":" + number
        for args in (["--output", "DUMMY0", "--mode", "1920x1080"],
                     ["--addmode", "DUMMY1", "1920x1080"],
                     ["--output", "DUMMY1", "--mode", "1920x1080", "--right-of", "DUMMY0"], []):
            subprocess.run(["xrandr", "--display", self.display, *args], check=True,
                           capture_output=True, timeout=20)
        return self

    def stop(self):
        self.proc.terminate()
        self.proc.wait(timeout=20)
        shutil.rmtree(self.root, ignore_errors=True)


class WineSession:
    def __init__(self, size="1920x1080", monitors=1):
        self.size = size
        self.monitors = monitors
        self.root = None
        self.server = None
        self.wm = None

    def start(self, timeout=120):
        self.root = tempfile.mkdtemp(prefix="galvorance-wine.")
        self.prefix = os.path.join(self.root, "prefix")
        home = os.path.join(self.root, "home")
        os.makedirs(home)
        self.server = (TwoMonitorXorg() if self.monitors == 2 else Xvfb(size=self.size)).start()
        self.display = self.server.display
        self.env = {"WINEPREFIX": self.prefix, "WINEARCH": "win64", "WINEDEBUG": "-all",
                    # No .NET or browser engine: the launcher needs neither, and
                    # Wine would offer to download them.
                    "WINEDLLOVERRIDES": "mscoree,mshtml="}
        base = dict(os.environ, DISPLAY=self.display, HOME=home, **self.env)
        self._start_wm(base)
        boot = subprocess.run([WINE, "wineboot", "--init"], env=base, capture_output=True,
                              timeout=timeout)
        if boot.returncode != 0:
            self.stop()
            raise RuntimeError(f"wineboot failed: {boot.stderr.decode(errors='replace')[-2000:]}")
        self._use_cjk_fonts(base, timeout)
        return self

    def _use_cjk_fonts(self, env, timeout):
        """Gives the prefix the Japanese interface font that a Japanese Windows
        has (Wine has none, and otherwise draws its labels in whichever face
        the system's fonts make the default sans), in one import: Noto Sans
        CJK JP stands in for it. Wine's font links would not do: the first
        program under a new code page or DPI puts back Wine's own."""
        lines = ["REGEDIT4", "", r"[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]",
                 '"MS UI Gothic"="Noto Sans CJK JP"']
        path = os.path.join(self.root, "cjk-fonts.reg")
        with open(path, "w") as f:
            f.write("\r\n".join(lines) + "\r\n")
        # Wine's reg once failed this import on a loaded machine with no word
        # of why: it is asked again a few times, and what it says is kept.
        said = []
        for _ in range(3):
            done = subprocess.run([WINE, "reg", "import", windows_path(path)], env=env,
                                  capture_output=True, timeout=timeout)
            if done.returncode == 0:
                return
            said.append(f"status {done.returncode}: {done.stdout.decode(errors='replace')}"
                        f"{done.stderr.decode(errors='replace')[-1000:]}")
        self.stop()
        raise RuntimeError("reg import of the CJK fonts failed:\n" + "\n".join(said))

    def _start_wm(self, env, tries=3):
        """openbox on the session's display; one that ends at once (seen once in
        many runs, right after its server started) is started again, and its
        own words are kept for the error."""
        log = os.path.join(self.root, "openbox.log")
        for _ in range(tries):
            with open(log, "ab") as out:
                self.wm = subprocess.Popen(["openbox"], env=env, stdout=out, stderr=out,
                                           start_new_session=True)
            if wait_until(lambda: self.wm.poll() is not None or self._wm_ready(), timeout=20) \
                    and self.wm.poll() is None:
                return
            self.wm.kill()
            self.wm.wait()
        with open(log, errors="replace") as f:
            said = f.read()[-2000:]
        self.stop()
        raise RuntimeError(f"openbox did not start: {said}")

    def _wm_ready(self):
        d = xdisplay.Display(self.display)
        try:
            root = d.screen().root
            return root.get_full_property(d.intern_atom("_NET_SUPPORTING_WM_CHECK"),
                                          X.AnyPropertyType) is not None
        finally:
            d.close()

    def stop(self):
        if self.root is None:
            return
        if os.path.isdir(self.prefix):
            # Ends every process of this prefix (the games the tests started
            # among them) and its server.
            env = dict(os.environ, **self.env)
            subprocess.run([WINESERVER, "--kill"], env=env, capture_output=True, timeout=60)
            subprocess.run([WINESERVER, "--wait"], env=env, capture_output=True, timeout=60)
        if self.wm is not None:
            self.wm.kill()
            self.wm.wait()
        if self.server is not None:
            self.server.stop()
        shutil.rmtree(self.root, ignore_errors=True)
        self.root = None

    def set_dpi(self, dpi):
        """The resolution Windows gives the screen, for programs started after this
        (96 is 100 %)."""
        env = dict(os.environ, DISPLAY=self.display, **self.env)
        subprocess.run([WINE, "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels",
                        "/t", "REG_DWORD", "/d", str(dpi), "/f"],
                       env=env, check=True, capture_output=True, timeout=60)

    def user_config_dir(self):
        """Where Windows keeps the user's roaming application data (%APPDATA%)."""
        user = pwd.getpwuid(os.getuid()).pw_name
        return os.path.join(self.prefix, "drive_c", "users", user, "AppData", "Roaming")


def windows_path(path):
    """A Linux path as Wine's programs see it: drive Z: is the root."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def main(argv):
    session = WineSession().start()
    try:
        env = dict(os.environ, DISPLAY=session.display, **session.env)
        return subprocess.run([WINE, *argv], env=env).returncode
    finally:
        session.stop()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
