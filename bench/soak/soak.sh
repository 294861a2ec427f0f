#!/usr/bin/env bash
# The start screen playing its preview for a long time, on an X server of its own: the
# program's resident memory (VmRSS) and CPU time (utime + stime) sampled every few seconds.
# Usage: bench/soak/soak.sh [BIN_DIR] [SECONDS] [INTERVAL]    (defaults: build/bin 3600 5)
# Prints the RSS after the first minute and at the end, the growth between them, the share of
# one core used in the first and in the last minute, and their ratio; the samples go to
# SOAK_SAMPLES when that names a file. SOAK_MOVIE names another movie to play (a movie with
# sound, say, with PULSE_SERVER naming a sound server). Exit status 1 when the program ended
# during the run.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../tests/support/x-session.sh"
bin=${1:-build/bin}
span=${2:-3600}
interval=${3:-5}
if [ "$span" -lt 120 ]; then
    echo "soak: a run needs at least 120 s: a first and a last minute" >&2
    exit 2
fi
if [ ! -x "$bin/quvantel" ]; then
    echo "soak: no program at $bin/quvantel" >&2
    exit 2
fi
work=$(mktemp -d)
program= xvfb_pid=
trap 'kill $program $xvfb_pid 2>/dev/null || true; rm -rf "$work"' EXIT
session_dir "$work"
export HOME=$work
if [ -n "${SOAK_MOVIE:-}" ]; then
    mkdir -p "$XDG_CONFIG_HOME/Quvantel"
    printf '[Preview]\nMovie=%s\n' "$(realpath "$SOAK_MOVIE")" >"$XDG_CONFIG_HOME/Quvantel/quvantel.conf"
fi
unset QT_QPA_PLATFORM

start_x 1280x1024x24 "$work/xvfb.log"
"$bin/quvantel" >"$work/run.log" 2>&1 &
program=$!
wait_window '主表單\(Quvantel系統\)' $program >/dev/null || {
    echo "soak: the start screen did not open" >&2
    cat "$work/run.log" >&2
    exit 1
}

ticks=$(getconf CLK_TCK)
samples=$work/samples
# sample: seconds since the start screen opened, VmRSS in KiB, utime + stime in clock ticks.
# The fields of /proc/PID/stat are counted after the command name's closing parenthesis, as
# the name itself may hold spaces.
sample() {
    local rss stat
    rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$program/status") || return 1
    stat=$(cat "/proc/$program/stat") || return 1
    stat=${stat##*) }
    read -r -a fields <<<"$stat"
    # utime and stime are fields 14 and 15 of the whole line, 12 and 13 after the name.
    echo "$(($(date +%s%N) / 1000000 - began_ms)) $rss $((fields[11] + fields[12]))" >>"$samples"
}
began_ms=$(($(date +%s%N) / 1000000))
sample
while :; do
    sleep "$interval"
    if ! kill -0 "$program" 2>/dev/null || ! sample; then
        echo "soak: the program ended after $(($(date +%s) - began_ms / 1000)) s" >&2
        cat "$work/run.log" >&2
        exit 1
    fi
    [ "$(($(date +%s%N) / 1000000 - began_ms))" -lt "$((span * 1000))" ] || break
done
if [ -n "${SOAK_SAMPLES:-}" ]; then cp "$samples" "$SOAK_SAMPLES"; fi

# The first minute runs from the first sample to the first one at or past 60 s; the last
# minute from the last sample at least 60 s before the end to the end.
awk -v ticks="$ticks" '
    { t[NR] = $1 / 1000; rss[NR] = $2; cpu[NR] = $3 }
    END {
        for (a = 1; a < NR && t[a] < 60; a++) {}
        for (b = NR; b > 1 && t[NR] - t[b] < 60; b--) {}
        first = (cpu[a] - cpu[1]) / ticks / (t[a] - t[1]) * 100
        last = (cpu[NR] - cpu[b]) / ticks / (t[NR] - t[b]) * 100
        growth = rss[NR] - rss[a]
        printf "soak: %d samples over %.0f s\n", NR, t[NR]
        printf "soak: RSS after the first minute %d KiB, at the end %d KiB, growth %+d KiB\n",
            rss[a], rss[NR], growth
        printf "soak: CPU first minute %.2f%% of one core, last minute %.2f%%, ratio %.3f\n",
            first, last, (first > 0 ? last / first : 0)
        met = growth < 1024 && last <= first * 1.1 && last >= first * 0.9
        printf "soak: goal (growth under 1024 KiB, CPU within 10%%): %s\n", met ? "met" : "missed"
    }' "$samples"
