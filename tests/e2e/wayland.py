"""A Wayland desktop for the end-to-end tests.

Weston runs on its headless backend with XWayland beside it, in a runtime
directory of its own. On Wayland there is no X server to send keys through, so
the tests read and press the window's controls over the accessibility bus
(accessibility.py).
"""

import os
import re
import shutil
import subprocess
import tempfile

from launcher import stop_group, wait_until


class Weston:
    """A headless Wayland compositor of width x height device pixels, with XWayland;
    transform is weston's name of the output's turn ("rotate-90")."""

    def __init__(self, width=1920, height=1080, scale=1, transform="normal"):
        self.width, self.height, self.scale, self.transform = width, height, scale, transform
        self.proc = None
        self.runtime_dir = None

    @staticmethod
    def installed():
        return shutil.which("weston") is not None

    def start(self, timeout=20):
        # mkdtemp makes it 0700, as a runtime directory must be.
        self.runtime_dir = tempfile.mkdtemp(prefix="galvorance-wayland.")
        self.log = os.path.join(self.runtime_dir, "weston.log")
        self.wayland_display = f"galvorance-{os.getpid()}-{self.scale}-{self.transform}"
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET")}
        env["XDG_RUNTIME_DIR"] = self.runtime_dir
        self.proc = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", "--xwayland", "--no-config",
             "--idle-time=0", f"--socket={self.wayland_display}", f"--width={self.width}",
             f"--height={self.height}", f"--scale={self.scale}", f"--transform={self.transform}",
             f"--log={self.log}"],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT,
            start_new_session=True)
        # XWayland's display is chosen by weston and named in its log; the
        # X server itself starts on the first X client.
        def offered():
            if self.proc.poll() is not None:
                raise RuntimeError(f"weston ended with status {self.proc.returncode}:\n{self.log_text()}")
            found = re.search(r"xserver listening on display (:\d+)", self.log_text())
            if found and os.path.exists(os.path.join(self.runtime_dir, self.wayland_display)):
                return found.group(1)
            return None

        self.x_display = wait_until(offered, timeout)
        if self.x_display is None:
            raise RuntimeError(f"weston did not offer XWayland:\n{self.log_text()}")
        return self

    def log_text(self):
        try:
            with open(self.log, errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def stop(self):
        stop_group(self.proc)
        self.proc = None
        if self.runtime_dir:
            shutil.rmtree(self.runtime_dir, ignore_errors=True)
            self.runtime_dir = None
