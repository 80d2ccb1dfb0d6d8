"""Wayland desktops for the end-to-end tests.

Weston runs on its headless backend with XWayland beside it, in a runtime
directory of its own; GNOME Shell headless on virtual monitors. On Wayland
there is no X server to send keys through, so the tests read and press the
window's controls over the accessibility bus (accessibility.py).
"""

import os
import re
import shutil
import subprocess
import tempfile
import warnings

from launcher import stop_group, wait_until


def read_log(path):
    """A compositor's log so far, for an error's text; empty when there is none."""
    try:
        with open(path, errors="replace") as f:
            return f.read()
    except OSError:
        return ""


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
        return read_log(self.log)

    def stop(self):
        stop_group(self.proc)
        self.proc = None
        if self.runtime_dir:
            shutil.rmtree(self.runtime_dir, ignore_errors=True)
            self.runtime_dir = None


# A system bus of the compositor's own: GNOME Shell will not run without one,
# and the machine's may be absent or another's.
SYSTEM_BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path={socket}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""

DISPLAY_CONFIG = ("org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig",
                  "org.gnome.Mutter.DisplayConfig")
CURRENT_STATE = "(ua((ssss)a(siiddada{sv})a{sv})a(iiduba(ssss)a{sv})a{sv})"


def gio():
    """GLib's D-Bus client, imported where a test needs it."""
    with warnings.catch_warnings():
        # PyGObject's importer predates the one Python asks for.
        warnings.simplefilter("ignore", ImportWarning)
        from gi.repository import Gio, GLib
    return Gio, GLib


class GnomeShell:
    """GNOME Shell headless on virtual monitors of the given sizes in device pixels, side
    by side from the left, the first one primary, each at the given scale: in its default
    layout, where the desktop counts device pixels, or in its fractional one, where it
    counts logical pixels. It runs without XWayland (the launcher's native Wayland path
    needs none), with session and system buses, a home and a runtime directory of its own."""

    def __init__(self, sizes=((3840, 2160),), scale=2, fractional=False):
        self.sizes, self.scale, self.fractional = list(sizes), scale, fractional
        self.x_display = None
        self.procs = []
        self.runtime_dir = None

    @staticmethod
    def installed():
        return shutil.which("gnome-shell") is not None

    def start(self, timeout=30, attempts=3):
        """Starts the shell, again where it hangs: at its start it forks to start the input
        method daemon, and the child, which runs script code before the program, now and
        then hangs there, and the shell with it (its main loop waits on the child), so that
        it never answers. Generous timeout: a first start on a machine may also fill its
        font caches."""
        for _ in range(attempts):
            state = self._start_once(timeout)
            if state is not None:
                self._apply_scale(self._connection, state, len(self.sizes))
                return self
            failure = f"gnome-shell did not answer on its display ({self._last}):\n{self.log_text()}"
            self.stop()
        raise RuntimeError(failure)

    def _start_once(self, timeout):
        """The shell's display state once it answers; None when it does not in time."""
        self.runtime_dir = tempfile.mkdtemp(prefix="galvorance-gnome.")
        self.log = os.path.join(self.runtime_dir, "gnome-shell.log")
        self.wayland_display = f"galvorance-gnome-{os.getpid()}"
        home = os.path.join(self.runtime_dir, "home")
        os.mkdir(home)
        system_config = os.path.join(self.runtime_dir, "system-bus.conf")
        with open(system_config, "w") as f:
            f.write(SYSTEM_BUS_CONFIG.format(socket=os.path.join(self.runtime_dir, "system-bus")))
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "DBUS_SESSION_BUS_ADDRESS",
                            "DBUS_SYSTEM_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "XDG_CONFIG_HOME",
                            "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME")}
        env.update({"XDG_RUNTIME_DIR": self.runtime_dir, "HOME": home})
        if self.fractional:
            # The settings from a file of this home's, which the shell reads at its start.
            settings = os.path.join(home, ".config", "glib-2.0", "settings")
            os.makedirs(settings)
            with open(os.path.join(settings, "keyfile"), "w") as f:
                f.write("[org/gnome/mutter]\nexperimental-features=['scale-monitor-framebuffer']\n")
            env["GSETTINGS_BACKEND"] = "keyfile"
        env["DBUS_SYSTEM_BUS_ADDRESS"] = self._bus(["--config-file=" + system_config], env)
        self.session_bus = env["DBUS_SESSION_BUS_ADDRESS"] = self._bus(["--session"], env)
        with open(self.log, "w") as log:
            self.procs.append(subprocess.Popen(
                ["gnome-shell", "--wayland", "--headless", "--no-x11",
                 *(f"--virtual-monitor={width}x{height}" for width, height in self.sizes),
                 f"--wayland-display={self.wayland_display}"],
                env=env, stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                start_new_session=True))
        self.proc = self.procs[-1]
        self._connection = self._connect()
        self._last = "no Wayland socket"

        def answered():
            if self.proc.poll() is not None:
                raise RuntimeError(f"gnome-shell ended with status {self.proc.returncode}:\n"
                                   f"{self.log_text()}")
            if not os.path.exists(os.path.join(self.runtime_dir, self.wayland_display)):
                return None
            try:
                return self._state(self._connection)
            except gio()[1].Error as error:
                self._last = error.message
                return None

        return wait_until(answered, timeout, interval=0.1)

    def _bus(self, args, env):
        proc = subprocess.Popen(["dbus-daemon", "--nofork", "--print-address=1", *args],
                                env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                text=True, start_new_session=True)
        self.procs.append(proc)
        address = proc.stdout.readline().strip()
        if not address:
            raise RuntimeError(f"dbus-daemon {' '.join(args)} did not start")
        return address

    def _connect(self):
        Gio, _ = gio()
        return Gio.DBusConnection.new_for_address_sync(
            self.session_bus, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)

    @staticmethod
    def _call(connection, method, args=None, reply=None):
        Gio, GLib = gio()
        return connection.call_sync(*DISPLAY_CONFIG, method, args,
                                    GLib.VariantType(reply) if reply else None,
                                    Gio.DBusCallFlags.NONE, 10000, None).unpack()

    def _state(self, connection):
        return self._call(connection, "GetCurrentState", reply=CURRENT_STATE)

    def switch_off_all_but_first(self):
        """The first monitor alone stays on, as the display settings leave it."""
        self._apply_scale(self._connection, self._state(self._connection), 1)

    def _apply_scale(self, connection, state, count):
        """The first count monitors on, at their current modes and the scale, as the
        display settings would set them for this session."""
        _, GLib = gio()
        serial, monitors, _, _ = state
        if len(monitors) != len(self.sizes):
            raise RuntimeError(f"gnome-shell shows {len(monitors)} monitors, not {len(self.sizes)}")
        logical_monitors, x, offers = [], 0, []
        for (connector, *_), modes, _ in monitors[:count]:
            mode, width, scales = next((m[0], m[1], m[5]) for m in modes if m[6].get("is-current"))
            # The shell offers the scales that give whole logical pixels, such as 1.5 for 150 %.
            scale = min(scales, key=lambda offered: abs(offered - self.scale))
            offers.append(scales)
            logical_monitors.append((x, 0, scale, 0, not logical_monitors, [(connector, mode, {})]))
            x += round(width / scale) if self.fractional else width
        temporary = 1
        self._call(connection, "ApplyMonitorsConfig", GLib.Variant(
            "(uua(iiduba(ssa{sv}))a{sv})", (serial, temporary, logical_monitors, {})))
        _, _, logical, properties = self._state(connection)
        if [round(m[2], 3) for m in logical] != [self.scale] * count:
            raise RuntimeError(f"gnome-shell kept its monitors at {logical}, offering {offers}")
        logical_layout, physical_layout = 1, 2
        wanted = logical_layout if self.fractional else physical_layout
        if properties.get("layout-mode") != wanted:
            raise RuntimeError(f"gnome-shell lays its monitors out in mode {properties.get('layout-mode')}")

    def log_text(self):
        return read_log(self.log)

    def stop(self):
        for proc in reversed(self.procs):
            stop_group(proc)
            if proc.stdout:
                proc.stdout.close()
        self.procs = []
        if self.runtime_dir:
            shutil.rmtree(self.runtime_dir, ignore_errors=True)
            self.runtime_dir = None

