#!/usr/bin/env bash
# Starts the real program on an X server of its own (Xvfb, no window manager) and uses it the
# way a person would, with xdotool: the start screen opens at its place, 進入系統 leads to the
# hub, the hub opens the calculator, Esc on the start screen ends the program with exit code 0.
# Then the same executable without its player module beside it: the "Application Error" box
# appears, Enter dismisses it, and the exit code is 1.
# Usage: desktop-run.sh BIN_DIR WORK_DIR
set -euo pipefail
bin=$1
work=$2
rm -rf "$work"
mkdir -p "$work/config"
chmod 700 "$work"
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work LC_ALL=C.UTF-8
unset QT_QPA_PLATFORM

exec 3<> >(:)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
read -r -t 20 display <&3
export DISPLAY=:$display

fail() {
    echo "FAIL: $*"
    xwd -root -silent >"$work/failure.xwd" 2>/dev/null || true
    exit 1
}

# Waits for a visible window with exactly this title; prints its id.
window() {
    local id
    for _ in $(seq 100); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 || true)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    return 1
}

gone() {
    for _ in $(seq 100); do
        if ! xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; then
            return 0
        fi
        sleep 0.1
    done
    return 1
}

click_at() {
    xdotool mousemove --sync "$1" "$2" click 1
}

"$bin/quvantel" >"$work/run.log" 2>&1 &
program=$!
start=$(window '主表單\(Quvantel系統\)') || fail "the start screen did not open"
geometry=$(xdotool getwindowgeometry "$start")
grep -q 'Position: 209,110' <<<"$geometry" || fail "start screen at: $geometry"
grep -q 'Geometry: 696x540' <<<"$geometry" || fail "start screen size: $geometry"
xwd -root -silent >"$work/start-screen.xwd"

# 進入系統: BitBtn1 at 488,448, 97 x 41 inside the window.
click_at $((209 + 488 + 48)) $((110 + 448 + 20))
window 'Quvantel區' >/dev/null || fail "the hub did not open"
gone '主表單\(Quvantel系統\)' || fail "the start screen stayed"

# 簡易計算機: the hub's Button5 at 416,0, 97 x 49.
click_at $((204 + 416 + 48)) $((157 + 24))
window '簡易計算機小程式' >/dev/null || fail "the calculator did not open"
xwd -root -silent >"$work/calculator.xwd"

# 回主表單: back to the start screen, the calculator stays open.
click_at $((204 + 52)) $((157 + 24))
start=$(window '主表單\(Quvantel系統\)') || fail "the start screen did not come back"
window '簡易計算機小程式' >/dev/null || fail "the calculator closed with the hub"

# Esc on the start screen ends the program, the calculator notwithstanding. There is no
# window manager, so the start screen is given the input focus directly.
xdotool windowfocus --sync "$start"
xdotool key Escape
for _ in $(seq 100); do
    kill -0 $program 2>/dev/null || break
    sleep 0.1
done
kill -0 $program 2>/dev/null && { kill $program; fail "Esc did not end the program"; }
code=0
wait $program || code=$?
[ "$code" -eq 0 ] || fail "exit code $code after a normal end"

# Without the player module the program cannot start.
mkdir -p "$work/alone"
cp "$bin/quvantel" "$work/alone/quvantel"
"$work/alone/quvantel" >"$work/alone.log" 2>&1 &
program=$!
box=$(window 'Application Error') || fail "no Application Error box"
xwd -root -silent >"$work/startup-failure.xwd"
xdotool windowfocus --sync "$box"
xdotool key Return
code=0
for _ in $(seq 100); do
    kill -0 $program 2>/dev/null || break
    sleep 0.1
done
kill -0 $program 2>/dev/null && { kill $program; fail "the box did not end the program"; }
wait $program || code=$?
[ "$code" -eq 1 ] || fail "exit code $code after a start-up failure"
echo "1 passed, 0 failed"
