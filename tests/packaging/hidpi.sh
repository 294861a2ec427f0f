#!/usr/bin/env bash
# The program at device pixel ratio 2 (QT_SCALE_FACTOR=2) on an X server of its own: the start
# screen opens at twice its place and size, in device pixels, and Esc ends the program with exit
# code 0. The screenshot is left in WORK_DIR/start-screen-x2.xwd for a person to look at.
# Usage: hidpi.sh BIN_DIR WORK_DIR
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/x-session.sh"
bin=$1
work=$2
session_dir "$work"
export QT_SCALE_FACTOR=2
unset QT_QPA_PLATFORM

start_x 2800x1800x24 "$work/xvfb.log"
trap 'kill $xvfb_pid 2>/dev/null || true' EXIT

fail() {
    echo "FAIL: $*"
    exit 1
}

"$bin/quvantel" >"$work/run.log" 2>&1 &
program=$!
start=$(wait_window '主表單\(Quvantel系統\)' $program) || { cat "$work/run.log"; fail "no start screen"; }
geometry=$(xdotool getwindowgeometry "$start")
grep -q 'Position: 418,220' <<<"$geometry" || fail "start screen at: $geometry"
grep -q 'Geometry: 1392x1080' <<<"$geometry" || fail "start screen size: $geometry"
xwd -id "$start" -silent >"$work/start-screen-x2.xwd"
xdotool windowfocus --sync "$start"
xdotool key Escape
wait_exit $program || fail "Esc did not end the program"
[ "$exit_code" -eq 0 ] || { cat "$work/run.log"; fail "exit code $exit_code"; }
echo "device pixel ratio 2: start screen 1392x1080 at 418,220"
