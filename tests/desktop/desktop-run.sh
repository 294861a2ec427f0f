#!/usr/bin/env bash
# Starts the real program on an X server of its own (Xvfb, no window manager) and uses it the
# way a person would, with xdotool: the start screen opens at its place, 進入系統 leads to the
# hub, the hub opens the calculator, Esc on the start screen ends the program with exit code 0.
# Then the same executable without its player module beside it: the "Application Error" box
# appears, Enter dismisses it, and the exit code is 1.
# Usage: desktop-run.sh BIN_DIR WORK_DIR
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/x-session.sh"
bin=$1
work=$2
session_dir "$work"
unset QT_QPA_PLATFORM

start_x 1280x1024x24 "$work/xvfb.log"
trap 'kill $xvfb_pid 2>/dev/null || true' EXIT

fail() {
    echo "FAIL: $*"
    xwd -root -silent >"$work/failure.xwd" 2>/dev/null || true
    exit 1
}

click_at() {
    xdotool mousemove --sync "$1" "$2" click 1
}

"$bin/quvantel" >"$work/run.log" 2>&1 &
program=$!
start=$(wait_window '主表單\(Quvantel系統\)') || fail "the start screen did not open"
geometry=$(xdotool getwindowgeometry "$start")
grep -q 'Position: 209,110' <<<"$geometry" || fail "start screen at: $geometry"
grep -q 'Geometry: 696x540' <<<"$geometry" || fail "start screen size: $geometry"
xwd -root -silent >"$work/start-screen.xwd"

# 進入系統: BitBtn1 at 488,448, 97 x 41 inside the window.
click_at $((209 + 488 + 48)) $((110 + 448 + 20))
wait_window 'Quvantel區' >/dev/null || fail "the hub did not open"
wait_gone '主表單\(Quvantel系統\)' || fail "the start screen stayed"

# 簡易計算機: the hub's Button5 at 416,0, 97 x 49.
click_at $((204 + 416 + 48)) $((157 + 24))
wait_window '簡易計算機小程式' >/dev/null || fail "the calculator did not open"
xwd -root -silent >"$work/calculator.xwd"

# 回主表單: back to the start screen, the calculator stays open.
click_at $((204 + 52)) $((157 + 24))
start=$(wait_window '主表單\(Quvantel系統\)') || fail "the start screen did not come back"
wait_window '簡易計算機小程式' >/dev/null || fail "the calculator closed with the hub"

# Esc on the start screen ends the program, the calculator notwithstanding. There is no
# window manager, so the start screen is given the input focus directly.
xdotool windowfocus --sync "$start"
xdotool key Escape
wait_exit $program || fail "Esc did not end the program"
[ "$exit_code" -eq 0 ] || fail "exit code $exit_code after a normal end"

# Without the player module the program cannot start.
mkdir -p "$work/alone"
cp "$bin/quvantel" "$work/alone/quvantel"
"$work/alone/quvantel" >"$work/alone.log" 2>&1 &
program=$!
box=$(wait_window 'Application Error') || fail "no Application Error box"
xwd -root -silent >"$work/startup-failure.xwd"
xdotool windowfocus --sync "$box"
xdotool key Return
wait_exit $program || fail "the box did not end the program"
[ "$exit_code" -eq 1 ] || fail "exit code $exit_code after a start-up failure"
echo "1 passed, 0 failed"
