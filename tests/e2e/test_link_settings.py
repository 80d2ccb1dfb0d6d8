"""The link settings: checked when the build is configured, shown by the window as given."""

import os
import shutil
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ET

from accessibility import AccessibilityBus, module_bus
from launcher import LauncherRun

SOURCE_DIR = os.environ.get("SOURCE_DIR", "")
CMAKE = os.environ.get("CMAKE", "cmake")

DEFAULTS = {"GALVORANCE_COMMUNITY_URL": "https://discord.gg/galvorance",
            "GALVORANCE_SCOREBOARD_HOST": "scores.galvorance.com",
            "GALVORANCE_WEBSITE_URL": "https://www.galvorance.com"}

# (setting, value) that configuring must refuse; the others keep their defaults.
BAD = [(name, value) for name in ("GALVORANCE_COMMUNITY_URL", "GALVORANCE_WEBSITE_URL") for value in [
    "", "discord.gg/galvorance", "ftp://example.org", "javascript:alert(1)", "https://",
    "https:///path", "//example.org", "HTTPS://example.org", "https://user@example.org/",
    'https://example.org/"); system("rm -rf /', "https://example.org/it's",
    "https://example.org/a\\", "https://example.org/a b", "https://example.org/a\tb",
    "https://example.org/a\nb", "https://example.org/\x01", "https://example.org/\x7f",
    "https://example.org/ü", "https://example.org/<b>", "https://example.org/{x}",
    "https://example.org/%", "https://example.org/%4", "https://example.org/%zz",
    "https://example.org;rm", "https://-example.org", "https://example-.org",
    "https://example..org", "https://example.org.", "https://exa_mple.org",
    "https://example.org:", "https://example.org:0", "https://example.org:65536",
    "https://example.org:123456",
]] + [("GALVORANCE_SCOREBOARD_HOST", value) for value in [
    "", "https://scores.example.org", "scores.example.org/cloud", "scores.example.org?x",
    "scores example.org", 'scores.example.org" "x', "scores.example.org\\", "scores.example.org\n",
    "-scores.example.org", "scores..example.org", ".example.org", "scores.example.org.",
    "scores_1.example.org", "scöres.example.org", "scores.example.org:", "scores.example.org:0",
    "scores.example.org:65536", "scores.example.org:8443:1", "user@scores.example.org",
    "a" * 64 + ".example.org", ".".join(["a" * 63] * 4) + ".org",
]]

GOOD = [
    ("GALVORANCE_COMMUNITY_URL", "http://chat.example.org:8080/invite/a-b_c.d~e?x=1&y=%2F#top"),
    ("GALVORANCE_COMMUNITY_URL", "https://example.org/??=??/??-"),
    ("GALVORANCE_COMMUNITY_URL", "https://example.org/@!$&()*+,=:"),
    ("GALVORANCE_WEBSITE_URL", "https://localhost"),
    ("GALVORANCE_WEBSITE_URL", "https://192.168.0.10:65535/"),
    ("GALVORANCE_SCOREBOARD_HOST", "scores.example.org:8443"),
    ("GALVORANCE_SCOREBOARD_HOST", "a" * 63 + ".example.org"),
    ("GALVORANCE_SCOREBOARD_HOST", "x-1.Example.ORG"),
]

# Not the defaults, with what could break a string literal or an XML file if
# passed on as it is: "??=" (a trigraph), "&", "%", "#" and a port.
CHOSEN = {"GALVORANCE_COMMUNITY_URL": "https://chat.example.org/invite/x??=y?a=1&b=%22#c",
          "GALVORANCE_SCOREBOARD_HOST": "scores.example.org:8443",
          "GALVORANCE_WEBSITE_URL": "http://www.example.org/?from=launcher&lang=en"}

bus = None


def setUpModule():
    global bus
    if not SOURCE_DIR:
        raise unittest.SkipTest("SOURCE_DIR is not set: run it through ctest")
    bus = module_bus()


def definitions(settings):
    return [f"-D{name}={value}" for name, value in settings.items()]


class ConfigureChecks(unittest.TestCase):
    def check(self, settings):
        return subprocess.run([CMAKE, *definitions(settings), "-P",
                               os.path.join(SOURCE_DIR, "scripts", "link-settings.cmake")],
                              capture_output=True, text=True, timeout=60)

    def test_the_checks_refuse_what_is_no_address_or_host_name(self):
        self.assertEqual(self.check(DEFAULTS).returncode, 0, self.check(DEFAULTS).stderr)
        for name, value in BAD:
            with self.subTest(name=name, value=value):
                result = self.check(dict(DEFAULTS, **{name: value}))
                self.assertNotEqual(result.returncode, 0, "accepted")
                self.assertIn("CMake Error", result.stderr)
                self.assertIn(f" {name} is '", " ".join(result.stderr.split()))

    def test_the_checks_let_addresses_and_host_names_pass(self):
        for name, value in GOOD:
            with self.subTest(name=name, value=value):
                result = self.check(dict(DEFAULTS, **{name: value}))
                self.assertEqual(result.returncode, 0, result.stderr)

    def test_configuring_with_a_bad_setting_fails_and_writes_no_links(self):
        build = tempfile.mkdtemp(prefix="galvorance-links.")
        self.addCleanup(shutil.rmtree, build, ignore_errors=True)
        value = 'https://example.org/"; int evil = ("'
        result = subprocess.run([CMAKE, "-S", SOURCE_DIR, "-B", build, "-DGALVORANCE_TESTS=OFF",
                                 f"-DGALVORANCE_COMMUNITY_URL={value}"],
                                capture_output=True, text=True, timeout=300)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn(f"GALVORANCE_COMMUNITY_URL is '{value}', which is no web address",
                      " ".join(result.stderr.split()))
        self.assertFalse(os.path.exists(os.path.join(build, "generated", "links.h")))


class ChosenLinks(unittest.TestCase):
    def test_the_window_links_to_the_addresses_the_build_was_given(self):
        # A launcher of its own, built with -Werror like the suite's, from the chosen settings.
        build = tempfile.mkdtemp(prefix="galvorance-links.")
        self.addCleanup(shutil.rmtree, build, ignore_errors=True)
        for step in ([CMAKE, "-S", SOURCE_DIR, "-B", build, "-DGALVORANCE_TESTS=OFF",
                      "-DGALVORANCE_WERROR=ON", *definitions(CHOSEN)],
                     [CMAKE, "--build", build, "--target", "galvorance-launcher", "desktop-metadata",
                      "-j", str(min(8, os.cpu_count() or 1))]):
            result = subprocess.run(step, capture_output=True, text=True, timeout=900)
            self.assertEqual(result.returncode, 0, result.stdout[-3000:] + result.stderr[-3000:])

        run = LauncherRun(self, program=os.path.join(build, "galvorance-launcher"))
        AccessibilityBus.prepare(run, bus)
        run.start()
        self.assertEqual(bus.view(run)["links"], {
            "Visit our discord server": CHOSEN["GALVORANCE_COMMUNITY_URL"],
            "See Online Scoreboard":
                f"https://{CHOSEN['GALVORANCE_SCOREBOARD_HOST']}/cloud/scoreboard.php?initial",
            "Galvorance website": CHOSEN["GALVORANCE_WEBSITE_URL"],
        })
        run.wait_window()
        run.close_box()
        self.assertEqual(run.wait_exit(), 0)

        # The website is also the metainfo's homepage.
        metainfo = os.path.join(build, "data", "share", "metainfo", "com.galvorance.launcher.metainfo.xml")
        self.assertEqual(ET.parse(metainfo).getroot().findtext("url[@type='homepage']"),
                         CHOSEN["GALVORANCE_WEBSITE_URL"])


if __name__ == "__main__":
    unittest.main()
