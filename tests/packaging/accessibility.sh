#!/usr/bin/env bash
# Starts the program with Qt's accessibility bridge on a display server and a session bus of
# their own, with the AT-SPI bus, and lets accessibility.py walk it and use it as a screen
# reader would; the program must then end with exit code 0. PLATFORM is x11 (Xvfb) or wayland
# (weston's headless compositor, with Qt's Wayland platform).
# Usage: accessibility.sh PLATFORM BIN_DIR FORMS_DIR WORK_DIR
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/x-session.sh"
platform=$1
bin=$2
forms=$3
work=$4
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
session_dir "$work"
unset DISPLAY WAYLAND_DISPLAY

case $platform in
x11)
    start_x 1280x1024x24 "$work/xvfb.log"
    server=$xvfb_pid
    export QT_QPA_PLATFORM=xcb
    ;;
wayland)
    weston --backend=headless-backend.so --socket=wayland-test --idle-time=0 \
        >"$work/weston.log" 2>&1 &
    server=$!
    for _ in $(seq 100); do
        [ -S "$work/wayland-test" ] && break
        sleep 0.1
    done
    [ -S "$work/wayland-test" ] || { cat "$work/weston.log"; echo "FAIL: no compositor"; exit 1; }
    export WAYLAND_DISPLAY=wayland-test QT_QPA_PLATFORM=wayland
    ;;
*)
    echo "unknown platform $platform"
    exit 2
    ;;
esac
trap 'kill $server 2>/dev/null || true' EXIT

export BIN=$bin FORMS=$forms WORK=$work HERE=$here
dbus-run-session -- bash -c '
    /usr/libexec/at-spi-bus-launcher --launch-immediately >"$WORK/at-spi.log" 2>&1 &
    launcher=$!
    QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$BIN/quvantel" >"$WORK/run.log" 2>&1 &
    program=$!
    code=0
    /usr/bin/python3 "$HERE/accessibility.py" "$FORMS" || code=$?
    for _ in $(seq 100); do
        kill -0 $program 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 $program 2>/dev/null; then
        kill $program
        echo "FAIL: 關閉系統 did not end the program"
        code=1
    fi
    exit_code=0
    wait $program || exit_code=$?
    if [ "$exit_code" -ne 0 ]; then
        cat "$WORK/run.log"
        echo "FAIL: exit code $exit_code"
        code=1
    fi
    kill $launcher 2>/dev/null || true
    exit $code
' 2>"$work/dbus.log"
