"""What the tests of the Linux tarball and of the Windows zip share: the date
a build gives, the link settings of a plain build, and one table of what each
kit's checksums, text and notice must hold, checked by KitChecks."""
import glob
import hashlib
import os
import re
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.normpath(os.path.join(HERE, "..", ".."))


LINK_SETTINGS = ("GALVORANCE_COMMUNITY_URL", "GALVORANCE_SCOREBOARD_HOST", "GALVORANCE_WEBSITE_URL")


def default_settings():
    """The settings a kit's text names by their variables, as CMakeLists.txt
    sets their defaults: the three link settings and the sanitizers."""
    with open(os.path.join(SOURCE_DIR, "CMakeLists.txt")) as f:
        cmake = f.read()
    settings = {name: re.search(rf'set\({name} "([^"]*)"', cmake).group(1) for name in LINK_SETTINGS}
    settings["GALVORANCE_SANITIZE"] = re.search(r'option\(GALVORANCE_SANITIZE "[^"]*" (\w+)\)',
                                                cmake).group(1)
    return settings


def source_commit():
    """The commit a kit's text names: GALVORANCE_SOURCE_COMMIT, else the
    checkout's, with a note of changes to its files; None outside a checkout."""
    if os.environ.get("GALVORANCE_SOURCE_COMMIT"):
        return os.environ["GALVORANCE_SOURCE_COMMIT"]
    git = ["git", "-c", f"safe.directory={SOURCE_DIR}", "-C", SOURCE_DIR]
    head = subprocess.run(git + ["rev-parse", "HEAD"], capture_output=True, text=True)
    if head.returncode != 0:
        return None
    changes = subprocess.run(git + ["status", "--porcelain", "--untracked-files=no"],
                             capture_output=True, text=True, check=True).stdout
    return head.stdout.strip() + (" with uncommitted changes" if changes else "")


def source_date():
    """The date the build gives the program and the archive's members:
    SOURCE_DATE_EPOCH, else the commit's; None outside a checkout."""
    if os.environ.get("SOURCE_DATE_EPOCH"):
        return int(os.environ["SOURCE_DATE_EPOCH"])
    git = subprocess.run(["git", "-c", f"safe.directory={SOURCE_DIR}", "-C", SOURCE_DIR,
                          "log", "-1", "--format=%ct"], capture_output=True, text=True)
    return int(git.stdout) if git.returncode == 0 else None


def check_checksums(test, archive, pattern, others=()):
    """SHA256SUMS beside the archive names it and the others alone, and no
    archive of another version (matching pattern) stands beside it."""
    folder = os.path.dirname(archive)
    lines = ""
    for path in (archive, *others):
        with open(path, "rb") as f:
            lines += f"{hashlib.sha256(f.read()).hexdigest()}  {os.path.basename(path)}\n"
    with open(os.path.join(folder, "SHA256SUMS")) as f:
        test.assertEqual(f.read(), lines)
    test.assertEqual(glob.glob(os.path.join(folder, pattern)), [archive])


def named(text, label):
    """The value a kit's text gives after "label:"."""
    return re.search(rf"^{re.escape(label)}: +(.+)$", text, re.M).group(1)


def check_settings(test, text, program):
    """The text names what a plain build is made from: the commit, the Release
    type and the default settings, the link settings carried by the program."""
    settings = dict(re.findall(r"^(GALVORANCE_\w+): +(\S+)$", text, re.M))
    test.assertEqual(settings, default_settings())
    test.assertEqual(named(text, "Build type"), "Release")
    test.assertEqual(named(text, "Commit"), source_commit() or "none (not a git checkout)")
    with open(program, "rb") as f:
        carried = f.read()
    for name in LINK_SETTINGS:
        test.assertIn(settings[name].encode(), carried)


# What each kit's archive, text and notice hold: the points both are checked
# on, one row per kit.
KITS = {
    "linux": {
        "archives": "galvorance-launcher-*-linux-x86_64.tar.gz",
        "needed": ("GTK 3", "2.28", "working directory", "Path="),
        "licences": (),
        "toolkit_recipes": os.path.join("deps", "*", "recipe.txt"),
        "sdl_recipes": os.path.join("deps", "*", "sdl", "*", "recipe.txt"),
        "toolkit_sources": ("wxwidgets3.2",),
    },
    "windows": {
        "archives": "galvorance-launcher-*.zip",
        "needed": ("64-bit", "DLLs every Windows has", "working directory", "Start in"),
        "licences": ("PNG Reference Library License version 2",
                     "Permission is granted to anyone to use this software for any purpose",
                     "winpthreads"),
        "toolkit_recipes": os.path.join("deps", "*", "recipe.txt"),
        "sdl_recipes": os.path.join("deps", "sdl", "*", "recipe.txt"),
        "toolkit_sources": ("wxwidgets3.2", "libpng1.6"),
    },
}

# The licences of what both kits carry: the toolkit, the C++ runtime, SDL.
LICENCES = ("wxWindows Library Licence, Version 3.1", "GNU LIBRARY GENERAL PUBLIC LICENSE",
            "GNU GENERAL PUBLIC LICENSE\n                       Version 3",
            "GCC RUNTIME LIBRARY EXCEPTION\n\nVersion 3.1")
SDL_LICENCE = (r"\nSDL's licence\n=+\n\nCopyright \(C\) [^\n]*\n(.*\n)*"
               r"This software is provided 'as-is'")


def only_recipe(test, folder, pattern):
    """The text of the one recipe matching pattern under folder."""
    recipes = glob.glob(os.path.join(folder, pattern))
    test.assertEqual(len(recipes), 1, recipes)
    with open(recipes[0]) as f:
        return f.read()


class KitChecks:
    """The checks of KITS for a test case that names its row (KIT), its archive
    (ARCHIVE), its program (PROGRAM) and reads a member's text (text())."""

    def debug_archives(self):
        """The archives beside ARCHIVE that SHA256SUMS names too."""
        return []

    def test_the_checksums_name_this_archive_alone_and_no_other_version_stands_beside(self):
        check_checksums(self, self.ARCHIVE, KITS[self.KIT]["archives"], self.debug_archives())

    def test_the_text_says_what_it_needs_how_a_game_starts_it_and_its_settings(self):
        text = self.text("galvorance-launcher-README.txt")
        for needed in KITS[self.KIT]["needed"]:
            self.assertIn(needed, text)
        check_settings(self, text, self.PROGRAM)

    def test_the_notice_names_what_is_inside_its_licences_and_the_sources_built(self):
        row = KITS[self.KIT]
        text = self.text("galvorance-launcher-THIRD-PARTY-NOTICES.txt")
        for licence in LICENCES + row["licences"]:
            self.assertIn(licence, text)
        self.assertRegex(text, SDL_LICENCE)
        # The Debian sources by the versions the libraries were built from,
        # SDL's apart from the toolkit's, with a recipe of its own.
        folder = os.path.dirname(self.ARCHIVE)
        recipe = only_recipe(self, folder, row["toolkit_recipes"])
        for package in row["toolkit_sources"]:
            with self.subTest(package=package):
                version = re.search(rf"^    {re.escape(package)} (\S+)$", text, re.M).group(1)
                self.assertIn(f"\n{package} {version}: ", "\n" + recipe)
        sdl = re.search(r"^    libsdl2 (\S+)$", text, re.M).group(1)
        self.assertIn(f"\nlibsdl2 {sdl}: ", "\n" + only_recipe(self, folder, row["sdl_recipes"]))
        self.check_runtime_sources(text, recipe)
