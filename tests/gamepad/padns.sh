#!/bin/bash
# Runs a command in a private mount namespace whose /dev/input is served by
# fakepadfs, so that the command finds the game controllers the test plugs in
# and nothing of the machine's.
#
# usage (as root): padns.sh FAKEPADFS READY_FILE [PLUGGED] -- CMD [ARGS...]
#
# /dev there is a fresh tmpfs with binds of the host's entries and an empty
# input folder, on which FAKEPADFS is mounted (with eventN already plugged
# for each name in the blank-separated PLUGGED). The daemon ends with this
# namespace's command, so its mount is seen by no other namespace. READY_FILE
# gets the daemon's pid once the folder is served. The command keeps this
# script's pid: the test reaches a pad as /proc/PID/root/dev/input/event0.
set -euo pipefail
# The command gets the caller's PATH (a test may leave it nearly empty);
# the script's own tools are the system's.
if [ "${PADNS_INNER:-}" != 1 ]; then
    export PADNS_PATH=$PATH PADNS_INNER=1 PATH=/usr/sbin:/usr/bin:/sbin:/bin
    exec unshare --mount --propagation private -- "$0" "$@"
fi
caller_path=$PADNS_PATH
unset PADNS_INNER PADNS_PATH
export PATH=/usr/sbin:/usr/bin:/sbin:/bin

fakepadfs=$1 ready=$2
shift 2
plugged=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
    for name in $1; do plugged+=(--plug "$name"); done
    shift
done
[ "${1:-}" = -- ] && shift
[ $# -gt 0 ] || { echo "usage: $0 FAKEPADFS READY_FILE [PLUGGED] -- CMD..." >&2; exit 2; }

stash=$(mktemp -d)
mount --rbind /dev "$stash"
mount -t tmpfs -o mode=0755,nosuid,size=64k padns-dev /dev
for entry in "$stash"/* "$stash"/.[!.]*; do
    [ -e "$entry" ] || [ -L "$entry" ] || continue
    name=${entry##*/}
    [ "$name" = input ] && continue
    if [ -L "$entry" ]; then
        cp -P "$entry" "/dev/$name"
    elif [ -d "$entry" ]; then
        mkdir "/dev/$name" && mount --rbind "$entry" "/dev/$name"
    else
        : > "/dev/$name" && mount --bind "$entry" "/dev/$name"
    fi
done
umount -l "$stash" && rmdir "$stash"
mkdir /dev/input

pid_file=$(mktemp)
rm -f "$pid_file"
"$fakepadfs" --die-with-parent --ready-file "$pid_file" -o allow_other "${plugged[@]}" /dev/input \
    </dev/null >/dev/null 2>&1 &
for _ in $(seq 500); do [ -s "$pid_file" ] && break; sleep 0.01; done
[ -s "$pid_file" ] || { echo "padns: fakepadfs did not start" >&2; exit 1; }
mv "$pid_file" "$ready"
export PATH=$caller_path
exec "$@"
