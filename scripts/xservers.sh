# Starts and stops the test run's own X servers; sourced by the scripts.
#   start_xvfb [WxH]   one monitor, 1920x1080 or WxH, on a free display; sets XVFB_DISPLAY
#   start_dual_xorg    two 1920x1080 monitors side by side (Xorg dummy); sets DUAL_DISPLAY
#   stop_xservers      stops every server started here, by its own process id

XSERVER_PIDS=()
XSERVER_DIR=${XSERVER_DIR:-$(mktemp -d /tmp/galvorance-x.XXXXXX)}

# Reads the display number the server writes to the given fd file once it is ready.
_wait_display() {
    local file=$1 pid=$2
    for _ in $(seq 1 100); do
        if [ -s "$file" ]; then head -n1 "$file"; return 0; fi
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

start_xvfb() {
    local size=${1:-1920x1080}
    local fdfile=$XSERVER_DIR/xvfb-$size.display
    exec {xvfb_fd}>"$fdfile"
    Xvfb -displayfd "$xvfb_fd" -screen 0 "${size}x24" -nolisten tcp -noreset \
        >"$XSERVER_DIR/xvfb-$size.log" 2>&1 &
    XSERVER_PIDS+=($!)
    local number
    number=$(_wait_display "$fdfile" $!) || { echo "Xvfb did not start" >&2; return 1; }
    exec {xvfb_fd}>&-
    XVFB_DISPLAY=:$number
    export XVFB_DISPLAY
}

start_dual_xorg() {
    local conf fdfile=$XSERVER_DIR/xorg.display
    conf=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/dummy-xorg.conf
    exec {xorg_fd}>"$fdfile"
    Xorg -displayfd "$xorg_fd" -noreset -nolisten tcp -config "$conf" \
        -logfile "$XSERVER_DIR/xorg.log" >"$XSERVER_DIR/xorg.out" 2>&1 &
    XSERVER_PIDS+=($!)
    local number
    number=$(_wait_display "$fdfile" $!) || { echo "Xorg (dummy) did not start; see $XSERVER_DIR/xorg.log" >&2; return 1; }
    exec {xorg_fd}>&-
    DUAL_DISPLAY=:$number
    DISPLAY=$DUAL_DISPLAY xrandr --output DUMMY0 --mode 1920x1080
    DISPLAY=$DUAL_DISPLAY xrandr --addmode DUMMY1 1920x1080
    DISPLAY=$DUAL_DISPLAY xrandr --output DUMMY1 --mode 1920x1080 --right-of DUMMY0
    # Until a client probes the outputs again, GTK is told of the first monitor only.
    DISPLAY=$DUAL_DISPLAY xrandr >/dev/null
    export DUAL_DISPLAY
}

stop_xservers() {
    local pid
    for pid in "${XSERVER_PIDS[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${XSERVER_PIDS[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    XSERVER_PIDS=()
}
