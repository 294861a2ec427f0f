#!/usr/bin/env bash
# The start-up benchmark (not a test). On an X server of its own (Xvfb -noreset, no window
# manager) it starts Quvantel and the floor program (bench/startup/floor.cpp: six windows with
# Chinese captions, the least a Qt 6 Widgets program of this shape does) in turns, RUNS times
# each, and reports for both the time from exec to the first complete paint of the start
# window and the resident memory one second later (min / median / max), then the instructions
# to the end of the first paint counted by callgrind (the first dump is taken after the first
# image Qt puts into a window, xcb_shm_put_image or xcb_put_image: Qt's own flush is not an
# exported symbol), and Quvantel's ratios to the floor.
# grpn (a GTK 2 calculator), when installed, takes its turn too, as a small non-Qt program.
# Usage: bench/startup/run.sh [BUILD_DIR [RUNS]]   (BUILD_DIR defaults to build, RUNS to 10)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../tests/support/x-session.sh"
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
build=${1:-build}
runs=${2:-10}
bin=$build/bin
for program in quvantel startup-floor startup-probe; do
    [ -x "$bin/$program" ] || { echo "build $program first (cmake --build $build)"; exit 1; }
done
work=$(mktemp -d)
session_dir "$work"
export LANG=C.UTF-8
unset QT_QPA_PLATFORM

start_x 1280x1024x24 "$work/xvfb.log"
trap 'kill $xvfb_pid 2>/dev/null || true; rm -rf "$work"' EXIT

programs=(floor quvantel)
declare -A command=([floor]=$bin/startup-floor [quvantel]=$bin/quvantel)
if command -v grpn >/dev/null; then
    programs+=(grpn)
    command[grpn]=$(command -v grpn)
fi
# One start of each first, so all run with warm caches.
for program in "${programs[@]}"; do
    "$bin/startup-probe" "${command[$program]}" >/dev/null
done
for ((run = 0; run < runs; ++run)); do
    for program in "${programs[@]}"; do
        "$bin/startup-probe" "${command[$program]}" >>"$work/$program"
    done
done

# min median max of column $2 of file $1
stats() {
    cut -d' ' -f"$2" "$1" | sort -n | awk '{ v[NR] = $1 } END {
        m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "%s %s %s\n", v[1], m, v[NR] }'
}
median() { stats "$1" "$2" | cut -d' ' -f2; }

instructions() {
    local out=$work/callgrind.$1
    "$bin/startup-probe" valgrind --tool=callgrind --callgrind-out-file="$out" \
        --dump-after='xcb_shm_put_image*' --dump-after='xcb_put_image*' "$bin/$1" \
        >/dev/null 2>"$work/valgrind.$1.log"
    # The first dump ends with the first image put into a window: the first paint.
    grep -m1 '^summary:' "$out.1" | awk '{ print $2 }'
}

echo "start-up, $runs runs each, taking turns (Xvfb -noreset, no window manager)"
printf '%-10s %28s %30s\n' "" "first paint ms min/med/max" "RSS MiB one s later min/med/max"
for program in "${programs[@]}"; do
    read -r tmin tmed tmax < <(stats "$work/$program" 1)
    read -r rmin rmed rmax < <(stats "$work/$program" 2)
    printf '%-10s %10.1f %8.1f %8.1f %12.1f %8.1f %8.1f\n' "$program" "$tmin" "$tmed" "$tmax" \
        "$(bc -l <<<"$rmin / 1024")" "$(bc -l <<<"$rmed / 1024")" "$(bc -l <<<"$rmax / 1024")"
done
if command -v valgrind >/dev/null; then
    floor_ir=$(instructions startup-floor)
    quvantel_ir=$(instructions quvantel)
    printf 'instructions to the first paint (callgrind): floor %s, quvantel %s\n' \
        "$floor_ir" "$quvantel_ir"
    ir_ratio=$(bc -l <<<"$quvantel_ir / $floor_ir")
else
    echo "valgrind is not installed: no instruction counts"
    ir_ratio=
fi
printf 'quvantel / floor: time %.3f (goal 1.10), memory %.3f (goal 1.20)' \
    "$(bc -l <<<"$(median "$work/quvantel" 1) / $(median "$work/floor" 1)")" \
    "$(bc -l <<<"$(median "$work/quvantel" 2) / $(median "$work/floor" 2)")"
[ -n "$ir_ratio" ] && printf ', instructions %.3f (goal 1.15)' "$ir_ratio"
echo
