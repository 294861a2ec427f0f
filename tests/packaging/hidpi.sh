#!/usr/bin/env bash
# The program at device pixel ratio 2 (QT_SCALE_FACTOR=2) on an X server of its own: the start
# screen opens at twice its place and size, in device pixels, and Esc ends the program with exit
# code 0. The screenshot is left in WORK_DIR/start-screen-x2.xwd for a person to look at.
# Usage: hidpi.sh BIN_DIR WORK_DIR
set -euo pipefail
bin=$1
work=$2
rm -rf "$work"
mkdir -p "$work/config"
chmod 700 "$work"
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work LC_ALL=C.UTF-8 QT_SCALE_FACTOR=2
unset QT_QPA_PLATFORM

exec 3<> >(:)
Xvfb -displayfd 3 -screen 0 2800x1800x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
read -r -t 20 display <&3
export DISPLAY=:$display

fail() {
    echo "FAIL: $*"
    exit 1
}

"$bin/quvantel" >"$work/run.log" 2>&1 &
program=$!
start=
for _ in $(seq 100); do
    start=$(xdotool search --onlyvisible --name '^主表單\(Quvantel系統\)$' 2>/dev/null | head -n 1 || true)
    [ -n "$start" ] && break
    sleep 0.1
done
[ -n "$start" ] || { cat "$work/run.log"; fail "no start screen"; }
geometry=$(xdotool getwindowgeometry "$start")
grep -q 'Position: 418,220' <<<"$geometry" || fail "start screen at: $geometry"
grep -q 'Geometry: 1392x1080' <<<"$geometry" || fail "start screen size: $geometry"
xwd -id "$start" -silent >"$work/start-screen-x2.xwd"
xdotool windowfocus --sync "$start"
xdotool key Escape
for _ in $(seq 100); do
    kill -0 $program 2>/dev/null || break
    sleep 0.1
done
kill -0 $program 2>/dev/null && { kill $program; fail "Esc did not end the program"; }
code=0
wait $program || code=$?
[ "$code" -eq 0 ] || { cat "$work/run.log"; fail "exit code $code"; }
echo "device pixel ratio 2: start screen 1392x1080 at 418,220"
