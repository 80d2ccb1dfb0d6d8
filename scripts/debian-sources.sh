# Debian's source packages, which scripts/build-windows and scripts/build-linux
# build the toolkit from; sourced by both.
#   use_deb_src              adds deb-src lines beside this machine's deb ones
#                            where apt has none (as root, else with sudo)
#   source_version NAME      the version apt-get source would fetch
#   toolkit_source_version   wxwidgets3.2's, or a failure unless it is 3.2.2

use_deb_src() {
    apt-get source --print-uris wxwidgets3.2 >/dev/null 2>&1 && return 0
    local sudo=() lists=/etc/apt/sources.list.d
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    if [ -f $lists/debian.sources ]; then
        sed 's/^Types:.*$/Types: deb-src/' $lists/debian.sources \
            | "${sudo[@]}" tee $lists/galvorance-deb-src.sources >/dev/null
    else
        sed -n 's/^deb /deb-src /p' /etc/apt/sources.list \
            | "${sudo[@]}" tee $lists/galvorance-deb-src.list >/dev/null
    fi
    "$(dirname "${BASH_SOURCE[0]}")/apt-update"
}

# From the name of the .dsc file apt-get source would fetch.
source_version() {
    apt-get source --print-uris "$1" 2>/dev/null \
        | sed -n "s/^'[^']*' $1_\(.*\)\.dsc .*/\1/p"
}

# The launcher is built and tested against this one release of the toolkit.
toolkit_source_version() {
    local version
    version=$(source_version wxwidgets3.2)
    case "$version" in
        3.2.2+*) printf '%s\n' "$version" ;;
        *) echo "Debian's wxwidgets3.2 source is '$version', not 3.2.2" >&2; return 1 ;;
    esac
}
