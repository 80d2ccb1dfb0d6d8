"""A checked check box as the theme draws it with no style sheet of the
launcher's: black text on the launcher's background. Shows one window titled
TITLE and runs until it is killed.
    theme_check.py TITLE
"""

import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402


def styled(widget, css):
    provider = Gtk.CssProvider()
    provider.load_from_data(css.encode())
    widget.get_style_context().add_provider(provider, Gtk.STYLE_PROVIDER_PRIORITY_APPLICATION)


def main(title):
    window = Gtk.Window(title=title)
    styled(window, "* { background-color: #ffe8c0; }")
    check = Gtk.CheckButton(label="Fullscreen Mode")
    check.set_active(True)
    styled(check, "* { color: #000000; }")
    box = Gtk.Box(margin=20)
    box.add(check)
    window.add(box)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    main(sys.argv[1])
