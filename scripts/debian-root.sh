# Makes Debian roots with debootstrap, from the Debian mirror this machine's
# apt sources name; sourced by scripts/build-linux and tests/e2e/test_portable.py.
#   debian_mirror                       prints the mirror's URI
#   make_root SUITE DIR CACHE [PKG...]  a minbase root of SUITE in DIR with the
#                                       packages (and what they need); downloads
#                                       go through the folder CACHE, which
#                                       roots of one run share
#   in_root DIR COMMAND...              runs a command inside the root, with its
#                                       /proc mounted only in a mount namespace
#                                       of its own

# The URI of the first deb source for the machine's own release, as apt
# itself reads its sources (whichever of its two formats names it).
debian_mirror() {
    local codename uri
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    uri=$(apt-get indextargets --format '$(REPO_URI)' "Codename: $codename" 'Created-By: Packages' |
        head -n 1)
    [ -n "$uri" ] || { echo "no Debian mirror for $codename in apt's sources" >&2; return 1; }
    printf '%s\n' "${uri%/}"
}

make_root() {
    local suite=$1 dir=$2 cache=$3; shift 3
    local include
    include=$(IFS=,; echo "$*")
    mkdir -p "$cache"
    rm -rf "$dir"
    # debootstrap mounts /proc and /sys in the root while it works: in a
    # mount namespace of its own, they go with it however it ends.
    unshare --mount --propagation private -- debootstrap --variant=minbase --merged-usr --cache-dir="$(realpath "$cache")" \
        ${include:+--include="$include"} "$suite" "$dir" "$(debian_mirror)" \
        >"$dir.log" 2>&1 || { tail -n 30 "$dir.log" >&2; return 1; }
    rm -f "$dir.log"
    # apt's lists and the package files are in the shared cache; the root needs neither.
    rm -rf "$dir"/var/cache/apt/archives/*.deb "$dir"/var/lib/apt/lists/*_Packages
}

in_root() {
    local dir=$1; shift
    # A mount namespace of its own: its mounts end with the last process in it,
    # whatever becomes of this one, and never show on the machine's own table.
    unshare --mount --propagation private -- /bin/sh -c '
        dir=$1; shift
        mount -t proc proc "$dir/proc" && exec chroot "$dir" "$@"' sh "$dir" "$@"
}
