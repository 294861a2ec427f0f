# Helpers for driving the real program on an X server of its own; source this file.
# Every wait gives up after 10 s.

# session_dir DIR: empties DIR and makes it the program's own world: its settings under
# DIR/config, its runtime folder DIR itself (mode 700, as Qt asks), the C.UTF-8 locale.
session_dir() {
    rm -rf "$1"
    mkdir -p "$1/config"
    chmod 700 "$1"
    export XDG_CONFIG_HOME=$1/config XDG_RUNTIME_DIR=$1 LC_ALL=C.UTF-8
}

# start_x SCREEN LOG: starts Xvfb with a screen of SCREEN (WxHxDEPTH) on a free display and
# exports DISPLAY; its pid is in $xvfb_pid (the caller's EXIT trap ends it). -noreset keeps the
# server from resetting, and dropping its clients' state, when its last client leaves.
start_x() {
    exec {x_ready}<> >(:)
    Xvfb -displayfd "$x_ready" -screen 0 "$1" -nolisten tcp -noreset >"$2" 2>&1 &
    xvfb_pid=$!
    local display
    read -r -t 20 display <&"$x_ready"
    export DISPLAY=:$display
}

# wait_window TITLE [PID]: prints the id of a visible window whose title matches the regular
# expression TITLE exactly; gives up early when the process PID has ended.
wait_window() {
    local id
    for _ in $(seq 100); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 || true)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        if [ -n "${2:-}" ] && ! kill -0 "$2" 2>/dev/null; then
            return 1
        fi
        sleep 0.1
    done
    return 1
}

# wait_gone TITLE: waits until no visible window has that title.
wait_gone() {
    for _ in $(seq 100); do
        if ! xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; then
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# wait_exit PID: waits for the process, a child of this shell, to end and puts its exit code in
# $exit_code; ends it and fails when it is still running.
wait_exit() {
    for _ in $(seq 100); do
        kill -0 "$1" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$1" 2>/dev/null; then
        kill "$1"
        return 1
    fi
    exit_code=0
    wait "$1" || exit_code=$?
}
