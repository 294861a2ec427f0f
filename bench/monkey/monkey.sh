#!/usr/bin/env bash
# Random clicks and keys across the real program's windows on an X server of its own, the
# program started again whenever it ends by itself with status 0 (bench/monkey/monkey.py).
# Usage: bench/monkey/monkey.sh [BIN_DIR] [EVENTS | SECONDSs] [SEED]
#   bench/monkey/monkey.sh build/bin 100000 7      100,000 events with seed 7
#   bench/monkey/monkey.sh build-sanitize/bin 60s   60 seconds with a seed drawn now
# Exit status 0 when the program never failed; 1 with the seed and event count to replay.
# The program's settings and output live in a temporary folder, removed unless a run failed.
set -euo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/../../tests/support/x-session.sh"
bin=${1:-build/bin}
limit=${2:-60s}
seed=${3:-$((RANDOM * 32768 + RANDOM))}
if ! [[ $limit =~ ^[0-9]+s?$ && $seed =~ ^[0-9]+$ ]]; then
    sed -n 's/^# \{0,1\}//; 4,6p' "${BASH_SOURCE[0]}" >&2
    exit 2
fi
if [ ! -x "$bin/quvantel" ]; then
    echo "monkey: no program at $bin/quvantel" >&2
    exit 2
fi
work=$(mktemp -d)
xvfb_pid=
keep=
trap 'kill $xvfb_pid 2>/dev/null || true; [ -n "$keep" ] || rm -rf "$work"' EXIT
session_dir "$work"
export HOME=$work
unset QT_QPA_PLATFORM
# The sanitizer build reports as the tests have it (tests/CMakeLists.txt); a plain build
# ignores these.
export ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0
export LSAN_OPTIONS=suppressions=$here/../../tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

start_x 1280x1024x24 "$work/xvfb.log"
echo "monkey: $bin/quvantel, $limit, seed $seed"
status=0
/usr/bin/python3 "$here/monkey.py" "$bin/quvantel" "$limit" "$seed" "$work" || status=$?
if [ "$status" -ne 0 ]; then
    keep=1
    echo "monkey: the program's output is in $work/program.log"
fi
exit "$status"
