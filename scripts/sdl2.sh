# SDL2, which reads game controllers, built from Debian's source for the
# programs that carry it inside (scripts/build-linux, scripts/build-windows,
# which source this after debian-sources.sh):
#   sdl_source_version      libsdl2's version apt-get source would fetch, or a
#                           failure unless it is a 2.26 (the system build's)
#   sdl_options             the configure options both builds share: a static
#                           library with the joystick, game controller and
#                           event subsystems alone, no audio, render, haptic,
#                           sensor, power, file system, locale or URL opening
#   fetch_sdl VERSION DIR   the source unpacked into DIR, downloaded into the
#                           current folder
#   sdl_epoch DIR           the date of the source in DIR (its Debian changelog's)
#   sdl_windows_pc PC       SDL's pkg-config file PC for Windows rewritten for a
#                           program with a main of its own (the toolkit's), so
#                           without SDL's main and the GUI subsystem it asks for,
#                           and naming its folder by where PC is, so that the
#                           folder may be copied

sdl_source_version() {
    local version
    version=$(source_version libsdl2)
    case "$version" in
        2.26.*) printf '%s\n' "$version" ;;
        *) echo "Debian's libsdl2 source is '$version', not a 2.26" >&2; return 1 ;;
    esac
}

sdl_options=(--disable-shared --enable-static --disable-dependency-tracking --disable-sdl2-config
    --disable-audio --disable-render --disable-haptic --disable-sensor --disable-power
    --disable-filesystem --disable-locale --disable-misc)

fetch_sdl() {
    apt-get source -qq --download-only "libsdl2=$1"
    dpkg-source --no-check -x "libsdl2_$1.dsc" "$2" >/dev/null
}

sdl_epoch() {
    dpkg-parsechangelog -l "$1/debian/changelog" -STimestamp
}

sdl_windows_pc() {
    sed -i -e 's|^prefix=.*|prefix=${pcfiledir}/../..|' \
        -e 's/ -lmingw32 -lSDL2main / /; s/ -mwindows / /; s/ -Dmain=SDL_main *$/ -DSDL_MAIN_HANDLED/' "$1"
    grep -q -- '-DSDL_MAIN_HANDLED$' "$1" && ! grep -qE -- '-lSDL2main|-mwindows|-Dmain=' "$1" ||
        { echo "$1 is not SDL's pkg-config file for Windows as this script knows it" >&2; return 1; }
}
