#!/usr/bin/env bash
# The preview's sound on a real sound server: a PulseAudio server of the test's own with a null
# sink, the real program on Xvfb playing a movie whose MP3 stream (written by FFmpeg) is a 440 Hz
# tone. The sink's monitor, recorded for two seconds, holds the tone; with the start screen
# hidden behind the hub it holds silence, and the tone again once it is back; with the setting
# Preview/Sound off, silence.
# Without a sound server the program plays on and says so in one line.
# Usage: real-sound.sh BIN_DIR WORK_DIR
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/x-session.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../support/sound-server.sh"
bin=$(cd "$1" && pwd)
work=$2
session_dir "$work"
unset QT_QPA_PLATFORM
for tool in pulseaudio parec ffmpeg python3; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

fail() {
    echo "FAIL: $*"
    for log in "$work"/*.log; do echo "--- $log"; tail -n 20 "$log"; done
    exit 1
}

pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
}
trap cleanup EXIT

start_x 1280x1024x24 "$work/xvfb.log"
pids+=("$xvfb_pid")

started=0
start_sound_server "$work" quvantel_test && started=1
pids+=("$sound_server_pid")
((started)) || fail "the sound server did not start"

movie=$work/tone.swf
ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=frequency=440:duration=60 -c:a libmp3lame \
    "$movie" || fail "ffmpeg could not write the movie"
settings() {
    mkdir -p "$XDG_CONFIG_HOME/Quvantel"
    printf '[Preview]\nMovie=%s\nSound=%s\n' "$movie" "$1" >"$XDG_CONFIG_HOME/Quvantel/quvantel.conf"
}

# record NAME: two seconds of the sink's monitor, then the loudness and the pitch found in it.
# Two seconds counted in samples, not by the clock: parec may take a while to start on a loaded
# machine; the timeout only bounds a recording that stalls.
record() {
    { timeout 20 parec -d quvantel_test.monitor --raw --format=s16le --rate=44100 --channels=2 \
        2>"$work/parec.log" || true; } | head -c $((2 * 44100 * 4)) >"$work/$1.raw" || true
    python3 - "$work/$1.raw" <<'PY'
import array, math, sys
a = array.array('h', open(sys.argv[1], 'rb').read())
left = a[0::2]
n = len(left)
rms = math.sqrt(sum(v * v for v in left) / n) if n else 0
# The pitch from the median time between rising crossings: the recording may catch the
# near-silent start of the stream or a gap, whose noise would cross zero at random. A rising
# crossing counts once the signal has gone from below -T to above +T (hysteresis).
T = 300
ups, side = [], 0
for i in range(n):
    if left[i] < -T:
        side = -1
    elif left[i] > T and side < 0:
        side = 1
        ups.append(i)
periods = sorted(b - a for a, b in zip(ups, ups[1:]))
hz = 44100 / periods[len(periods) // 2] if periods else 0
print(f"{n} {rms:.1f} {hz:.1f}")
PY
}

click_at() {
    xdotool mousemove --sync "$1" "$2" click 1
}

settings true
"$bin/quvantel" >"$work/run.log" 2>&1 &
program=$!
pids+=("$program")
wait_window '主表單\(Quvantel系統\)' "$program" >/dev/null || fail "the start screen did not open"
sleep 1
read -r frames rms hz <<<"$(record playing)"
echo "start screen shown: $frames frames, rms $rms, $hz Hz"
(( frames > 44100 )) || fail "recorded only $frames frames"
python3 -c "import sys; sys.exit(0 if float('$rms') > 1000 and abs(float('$hz') - 440) < 15 else 1)" \
    || fail "no 440 Hz tone while the start screen plays (rms $rms, $hz Hz)"

# 進入系統: BitBtn1 at 488,448, 97 x 41 inside the start screen at 209,110.
click_at $((209 + 488 + 48)) $((110 + 448 + 20))
wait_window 'Quvantel區' >/dev/null || fail "the hub did not open"
wait_gone '主表單\(Quvantel系統\)' || fail "the start screen stayed"
sleep 0.5
read -r frames rms hz <<<"$(record hidden)"
echo "start screen hidden: $frames frames, rms $rms"
python3 -c "import sys; sys.exit(0 if float('$rms') < 50 else 1)" \
    || fail "sound while the start screen is hidden (rms $rms)"

# 回主表單 on the hub (its Button1 at 0,0, 105 x 49, the hub at 204,157): the tone goes on.
click_at $((204 + 52)) $((157 + 24))
wait_window '主表單\(Quvantel系統\)' >/dev/null || fail "the start screen did not come back"
sleep 0.5
read -r frames rms hz <<<"$(record again)"
echo "start screen shown again: rms $rms, $hz Hz"
python3 -c "import sys; sys.exit(0 if float('$rms') > 1000 and abs(float('$hz') - 440) < 15 else 1)" \
    || fail "no tone once the start screen is back (rms $rms, $hz Hz)"
kill "$program"
wait "$program" 2>/dev/null || true
[ "$(grep -c 'preview sound' "$work/run.log" || true)" -eq 0 ] || fail "sound warnings: $(cat "$work/run.log")"

settings false
"$bin/quvantel" >"$work/off.log" 2>&1 &
program=$!
pids+=("$program")
wait_window '主表單\(Quvantel系統\)' "$program" >/dev/null || fail "the start screen did not open"
sleep 1
read -r frames rms hz <<<"$(record off)"
echo "Preview/Sound off: rms $rms"
python3 -c "import sys; sys.exit(0 if float('$rms') < 50 else 1)" || fail "sound with Preview/Sound off"
kill "$program"
wait "$program" 2>/dev/null || true

# No server: the movie plays on; one line says why.
settings true
PULSE_SERVER=unix:$work/none.sock "$bin/quvantel" >"$work/none.log" 2>&1 &
program=$!
pids+=("$program")
wait_window '主表單\(Quvantel系統\)' "$program" >/dev/null || fail "no start screen without a server"
sleep 2
kill -0 "$program" 2>/dev/null || fail "the program ended without a sound server"
[ "$(grep -c 'preview sound' "$work/none.log" || true)" -eq 1 ] && [ "$(wc -l <"$work/none.log")" -eq 1 ] \
    || fail "without a server, expected one line: $(cat "$work/none.log")"
kill "$program"
wait "$program" 2>/dev/null || true
echo "1 passed, 0 failed"
