# What a game ships beside the launcher, made the same way on every run of one
# commit; sourced by scripts/build-linux and scripts/build-windows.
#   source_date_epoch ROOT          the date the builds and archives carry:
#                                   SOURCE_DATE_EPOCH when given, else the
#                                   commit's, else the release date in
#                                   CMakeLists.txt (a tree that is no checkout)
#   source_commit ROOT              the commit the kit's text names:
#                                   GALVORANCE_SOURCE_COMMIT when given (a copy
#                                   of a checkout's files), else the checkout's,
#                                   "with uncommitted changes" after it where
#                                   its tracked files differ from it
#   fill_template FILE KEY=VALUE... FILE with each @KEY@ replaced by VALUE
#   append_licence TITLE FILE       a licence's text under a heading
#   pack_tarball ARCHIVE DIR EPOCH  DIR's files in a .tar.gz, sorted, owned by
#                                   root, writable by the owner only, dated EPOCH
#   pack_zip ARCHIVE DIR EPOCH      the same as a .zip
#   write_sums ARCHIVE...           SHA256SUMS beside them, naming them alone

source_date_epoch() {
    local root=$1 epoch date top
    if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
        epoch=$SOURCE_DATE_EPOCH
    elif top=$(git -c safe.directory="$root" -C "$root" rev-parse --show-toplevel 2>/dev/null) &&
            [ "$top" -ef "$root" ]; then
        epoch=$(git -c safe.directory="$root" -C "$root" log -1 --format=%ct)
    else
        # Noon, as the Debian changelog dates the release.
        date=$(sed -n 's/^set(GALVORANCE_RELEASE_DATE "\([0-9-]*\)".*/\1/p' "$root/CMakeLists.txt")
        epoch=$(date -u -d "$date 12:00:00" +%s)
    fi
    [[ $epoch =~ ^[0-9]+$ ]] || { echo "SOURCE_DATE_EPOCH is '$epoch', not a count of seconds" >&2; return 1; }
    printf '%s\n' "$epoch"
}

source_commit() {
    local root=$1 top commit
    if [ -n "${GALVORANCE_SOURCE_COMMIT:-}" ]; then
        commit=$GALVORANCE_SOURCE_COMMIT
    elif top=$(git -c safe.directory="$root" -C "$root" rev-parse --show-toplevel 2>/dev/null) &&
            [ "$top" -ef "$root" ]; then
        commit=$(git -c safe.directory="$root" -C "$root" rev-parse HEAD)
        if [ -n "$(git -c safe.directory="$root" -C "$root" status --porcelain --untracked-files=no)" ]; then
            commit="$commit with uncommitted changes"
        fi
    else
        commit="none (not a git checkout)"
    fi
    [[ $commit =~ ^([0-9a-f]{40}( with uncommitted changes)?|none \(not a git checkout\))$ ]] ||
        { echo "GALVORANCE_SOURCE_COMMIT is '$commit', not a commit's id" >&2; return 1; }
    printf '%s\n' "$commit"
}

fill_template() {
    local text pair
    text=$(<"$1"); shift
    # "&" in a value stays itself.
    shopt -u patsub_replacement 2>/dev/null || true
    for pair in "$@"; do
        text=${text//"@${pair%%=*}@"/"${pair#*=}"}
    done
    printf '%s\n' "$text"
}

append_licence() {
    printf '\n\n%s\n%s\n\n' "$1" "${1//?/=}"
    cat -- "$2"
}

# The members are the regular files directly in DIR.
kit_members() {
    find "$1" -mindepth 1 -maxdepth 1 -type f -printf '%f\n' | LC_ALL=C sort
}

pack_tarball() {
    local archive=$1 dir=$2 epoch=$3 members
    mapfile -t members < <(kit_members "$dir")
    tar --create --format=gnu --directory="$dir" --owner=0 --group=0 --numeric-owner \
        --mode='u=rwX,go=rX' --mtime="@$epoch" -- "${members[@]}" | gzip -9n >"$archive.part"
    mv -f -- "$archive.part" "$archive"
}

pack_zip() {
    local archive=$1 dir=$2 epoch=$3 members
    mapfile -t members < <(kit_members "$dir")
    python3 - "$archive.part" "$dir" "$epoch" "${members[@]}" <<'PYTHON'
import os, sys, time, zipfile
archive, folder, epoch, members = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4:]
# A zip's dates start in 1980, count every second second and name no time
# zone: the epoch's in UTC.
stamp = time.gmtime(max(epoch, 315532800) // 2 * 2)[:6]
with zipfile.ZipFile(archive, "w") as kit:
    for name in members:
        entry = zipfile.ZipInfo(name, date_time=stamp)
        entry.compress_type = zipfile.ZIP_DEFLATED
        entry.create_system = 3
        entry.external_attr = 0o100644 << 16
        with open(os.path.join(folder, name), "rb") as f:
            kit.writestr(entry, f.read(), compresslevel=9)
PYTHON
    mv -f -- "$archive.part" "$archive"
}

write_sums() {
    local dir file names=()
    dir=$(dirname -- "$1")
    for file in "$@"; do
        names+=("$(basename -- "$file")")
    done
    (cd "$dir" && sha256sum -- "${names[@]}" >SHA256SUMS.part && mv -f SHA256SUMS.part SHA256SUMS)
}
