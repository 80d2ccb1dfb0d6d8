#!/usr/bin/python3
"""Installs the built launcher into temporary roots, validates what a desktop
finds there, and checks that the Debian package holds the same tree.

    BUILD_DIR=<build tree> SOURCE_DIR=<source tree> /usr/bin/python3 test_packaging.py

Everything is written below one temporary directory; the source tree is only
read.  The build tree receives what any `cmake --install` leaves there
(install_manifest.txt).
"""

import configparser
import glob
import os
import shutil
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ET

from PIL import Image, ImageChops

BUILD_DIR = os.environ.get("BUILD_DIR", "")
SOURCE_DIR = os.environ.get("SOURCE_DIR", "")
CMAKE = os.environ.get("CMAKE", "cmake")
CPACK = os.environ.get("CPACK", "cpack")

APP_ID = "com.galvorance.launcher"
EXECUTABLE = "galvorance-launcher"


# Debian's PATH for users (/etc/login.defs, /etc/profile), which the desktop
# session inherits.
DEBIAN_USER_PATH = "/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games"


def installed_files(prefix):
    """The files one installation puts below its prefix, relative to the root."""
    p = prefix.lstrip("/")
    return {
        f"{p}/games/{EXECUTABLE}",
        f"{p}/share/applications/{APP_ID}.desktop",
        f"{p}/share/icons/hicolor/256x256/apps/{APP_ID}.png",
        f"{p}/share/icons/hicolor/512x512/apps/{APP_ID}.png",
        f"{p}/share/metainfo/{APP_ID}.metainfo.xml",
        f"{p}/share/man/man6/{EXECUTABLE}.6.gz",
        f"{p}/share/doc/{EXECUTABLE}/copyright",
        f"{p}/share/doc/{EXECUTABLE}/changelog.gz",
        f"{p}/share/lintian/overrides/{EXECUTABLE}",
    }


def files_below(root):
    found = set()
    for dirpath, _, names in os.walk(root):
        for name in names:
            found.add(os.path.relpath(os.path.join(dirpath, name), root))
    return found


def cache_value(name):
    with open(os.path.join(BUILD_DIR, "CMakeCache.txt"), encoding="utf-8") as f:
        for line in f:
            key, sep, value = line.rstrip("\n").partition("=")
            if sep and key.split(":")[0] == name:
                return value
    raise AssertionError(f"{name} is not in the build's cache")



def tree_languages():
    """The languages data/po/LINGUAS lists."""
    with open(os.path.join(SOURCE_DIR, "data", "po", "LINGUAS")) as f:
        return [line.strip() for line in f if line.strip() and not line.startswith("#")]

class Packaging(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not BUILD_DIR or not SOURCE_DIR:
            raise unittest.SkipTest("BUILD_DIR and SOURCE_DIR are not set: run it through ctest")
        cls.tmp = tempfile.mkdtemp(prefix="galvorance-packaging.")
        cls.env = dict(os.environ, HOME=os.path.join(cls.tmp, "home"))
        os.mkdir(cls.env["HOME"])

        cls.roots = {}
        for prefix in ("/usr", "/usr/local", "/opt/games with space"):
            root = os.path.join(cls.tmp, "root%d" % len(cls.roots))
            cls.run_tool([CMAKE, "--install", BUILD_DIR, "--prefix", prefix],
                         env=dict(cls.env, DESTDIR=root))
            cls.roots[prefix] = root
        cls.usr = os.path.join(cls.roots["/usr"], "usr")

        packages = os.path.join(cls.tmp, "packages")
        cls.run_tool([CPACK, "-G", "DEB", "-B", packages], cwd=BUILD_DIR)
        debs = glob.glob(os.path.join(packages, "*.deb"))
        if len(debs) != 1:
            raise AssertionError(f"cpack made {debs}, not one .deb")
        cls.deb = debs[0]
        cls.unpacked = os.path.join(cls.tmp, "unpacked")
        cls.run_tool(["dpkg-deb", "-x", cls.deb, cls.unpacked])

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    @classmethod
    def run_tool(cls, argv, **kwargs):
        kwargs.setdefault("env", cls.env)
        result = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                text=True, **kwargs)
        if result.returncode != 0:
            raise AssertionError(f"{argv} exited {result.returncode}:\n{result.stdout}")
        return result.stdout

    def desktop_entry(self, root):
        parser = configparser.RawConfigParser(interpolation=None, delimiters=("=",))
        parser.optionxform = str
        parser.read(os.path.join(root, f"share/applications/{APP_ID}.desktop"), encoding="utf-8")
        return parser["Desktop Entry"]

    def test_install_puts_the_files_below_destdir_and_prefix(self):
        for prefix, root in self.roots.items():
            with self.subTest(prefix=prefix):
                self.assertEqual(files_below(root), installed_files(prefix))
                binary = os.path.join(root, prefix.lstrip("/"), "games", EXECUTABLE)
                self.assertTrue(os.access(binary, os.X_OK))

    def test_the_game_directory_is_installed_and_packaged(self):
        # A desktop refuses to start an entry whose working directory is missing,
        # and a machine may have nothing but the package.
        game_dir = cache_value("GALVORANCE_GAME_DIR")
        self.assertEqual(self.desktop_entry(self.usr)["Path"], game_dir)
        for prefix, root in self.roots.items():
            with self.subTest(prefix=prefix):
                self.assertTrue(os.path.isdir(os.path.join(root, game_dir.lstrip("/"))))
        listing = self.run_tool(["dpkg-deb", "--contents", self.deb])
        directories = {line.split(None, 5)[5] for line in listing.splitlines() if line.startswith("d")}
        self.assertIn("." + game_dir.rstrip("/") + "/", directories)
        # Debian packages may not ship /opt.
        self.assertFalse([d for d in directories if d.startswith("./opt/")], directories)

    def test_desktop_entry_starts_the_launcher_in_the_game_directory(self):
        path = os.path.join(self.usr, f"share/applications/{APP_ID}.desktop")
        report = subprocess.run(["desktop-file-validate", path], stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True, env=self.env)
        self.assertEqual((report.returncode, report.stdout), (0, ""))

        entry = self.desktop_entry(self.usr)
        self.assertEqual(entry["Type"], "Application")
        self.assertEqual(entry["Exec"], EXECUTABLE)
        self.assertEqual(entry["Icon"], APP_ID)
        self.assertEqual(entry["Path"], cache_value("GALVORANCE_GAME_DIR"))
        self.assertIn("Game", entry["Categories"].split(";"))
        self.assertEqual(entry["Terminal"], "false")
        # A menu shows it in the player's language, from the launcher's catalogs.
        self.assertEqual(entry["Comment[de]"],
                         "Monitor, Auflösung und Qualität wählen und Galvorance starten")
        for language in tree_languages():
            for key in ("GenericName", "Comment", "Keywords"):
                self.assertIn(f"{key}[{language}]", entry)
        self.assertNotIn("Name[de]", entry)
        # The program is found where a desktop on Debian looks for it.
        found = [d for d in DEBIAN_USER_PATH.split(":")
                 if os.access(os.path.join(self.unpacked, d.lstrip("/"), entry["Exec"]), os.X_OK)]
        self.assertEqual(found, ["/usr/games"])

    def test_metainfo_is_valid_and_names_the_desktop_entry(self):
        path = os.path.join(self.usr, f"share/metainfo/{APP_ID}.metainfo.xml")
        self.run_tool(["appstreamcli", "validate", "--no-net", "--pedantic", path])
        # The tree check also looks up the launchable's desktop entry and the icon.
        self.run_tool(["appstreamcli", "validate-tree", "--no-net", "--pedantic", self.usr])

        component = ET.parse(path).getroot()
        self.assertEqual(component.get("type"), "desktop-application")
        self.assertEqual(component.findtext("id"), APP_ID)
        self.assertEqual(component.findtext("launchable"), f"{APP_ID}.desktop")
        self.assertEqual(component.find("launchable").get("type"), "desktop-id")
        self.assertEqual(component.findtext("url[@type='homepage']"),
                         cache_value("GALVORANCE_WEBSITE_URL"))
        summaries = {e.get("{http://www.w3.org/XML/1998/namespace}lang"): e.text
                     for e in component.iter("summary")}
        self.assertEqual(set(summaries), {None, *tree_languages()})
        self.assertEqual(summaries["de"], "Anzeigeeinstellungen wählen und Galvorance starten")
        version = self.run_tool(["dpkg-deb", "-f", self.deb, "Version"]).strip()
        self.assertEqual([r.get("version") for r in component.iter("release")], [version])

    def test_icon_is_the_window_icon_at_256_pixels(self):
        installed = Image.open(os.path.join(self.usr, f"share/icons/hicolor/256x256/apps/{APP_ID}.png"))
        self.assertEqual(installed.format, "PNG")
        self.assertEqual(installed.size, (256, 256))
        rgba = installed.convert("RGBA")
        self.assertEqual(rgba.getextrema()[3], (255, 255))
        # Same pixels as the XPM compiled into the program: one artwork, not two.
        xpm = Image.open(os.path.join(SOURCE_DIR, "resources", "icon.xpm")).convert("RGB")
        self.assertEqual(xpm.size, (256, 256))
        differing = ImageChops.difference(rgba.convert("RGB"), xpm).getbbox()
        self.assertIsNone(differing, "pixels differ from resources/icon.xpm within this box")

    def test_manual_page_names_the_files_and_the_environment(self):
        page = os.path.join(self.usr, f"share/man/man6/{EXECUTABLE}.6.gz")
        # Piped, man renders plain text; groff's warnings go to stderr.
        rendered = subprocess.run(["man", "--warnings", "-l", page], env=self.env,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.assertEqual((rendered.returncode, rendered.stderr), (0, ""))
        for name in ("GALVORANCE-LAUNCHER(6)", "FILES", "ENVIRONMENT", "EXIT STATUS",
                     "preferences.ini", "~/.galvorance_launcher", "/etc/galvorance_launcher.conf",
                     "SNAP_USER_DATA", "SNAP ", cache_value("GALVORANCE_GAME_DIR")):
            with self.subTest(name=name):
                self.assertIn(name, rendered.stdout)

    def test_lintian_finds_no_error_and_no_warning(self):
        report = subprocess.run(["lintian", "--pedantic", "--info", self.deb], env=self.env,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        problems = [line for line in report.stdout.splitlines() if line[:2] in ("E:", "W:")]
        self.assertEqual(problems, [], report.stdout)
        # Exit status 1 would mean a tag at error level; more means lintian itself failed.
        self.assertEqual(report.returncode, 0, report.stdout)

    def test_icon_at_512_pixels_is_drawn_at_that_size(self):
        large = Image.open(os.path.join(self.usr, f"share/icons/hicolor/512x512/apps/{APP_ID}.png"))
        self.assertEqual(large.format, "PNG")
        self.assertEqual(large.size, (512, 512))
        rgba = large.convert("RGBA")
        self.assertEqual(rgba.getextrema()[3], (255, 255))
        # Not the 256-pixel icon enlarged: its edges are drawn at the finer step.
        normal = Image.open(os.path.join(self.usr, f"share/icons/hicolor/256x256/apps/{APP_ID}.png"))
        doubled = normal.convert("RGB").resize((512, 512), Image.NEAREST)
        self.assertIsNotNone(ImageChops.difference(rgba.convert("RGB"), doubled).getbbox())

    def test_debian_package_holds_the_installed_tree(self):
        fields = {name: self.run_tool(["dpkg-deb", "-f", self.deb, name]).strip()
                  for name in ("Package", "Section", "Architecture", "Depends", "Maintainer")}
        self.assertEqual(fields["Package"], EXECUTABLE)
        self.assertEqual(fields["Section"], "games")
        self.assertNotEqual(fields["Maintainer"], "")
        # Dependencies come from the executable's libraries.
        self.assertIn("libwxgtk3.2", fields["Depends"])
        # The game controllers' library, Debian's.
        self.assertIn("libsdl2-2.0-0", fields["Depends"])

        self.assertEqual(files_below(self.unpacked), installed_files("/usr"))
        for name in installed_files("/usr"):
            with self.subTest(file=name):
                packaged = os.path.join(self.unpacked, name)
                if name == f"usr/games/{EXECUTABLE}":
                    # The package's copy is stripped; it must still run as a program.
                    self.assertTrue(os.access(packaged, os.X_OK))
                    with open(packaged, "rb") as f:
                        self.assertEqual(f.read(4), b"\x7fELF")
                    continue
                with open(packaged, "rb") as a, open(os.path.join(self.roots["/usr"], name), "rb") as b:
                    self.assertEqual(a.read(), b.read())


if __name__ == "__main__":
    unittest.main(verbosity=2)
