#!/usr/bin/env bash
# cpu.sh on a movie with sound, its sound played on a PulseAudio server of its own (a null
# sink, so that the sound is mixed and handed to a device as on a desktop), and the CPU the
# server itself uses meanwhile.
# Usage: bench/preview/cpu-sound.sh MOVIE [BUILD_BIN_DIR] [SECONDS]
set -euo pipefail
movie=$1
bin=${2:-build/bin}
span=${3:-10}
work=$(mktemp -d)
server=
trap 'kill $server 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$work/home"
chmod 700 "$work"
HOME=$work/home XDG_RUNTIME_DIR=$work pulseaudio -n --daemonize=no --exit-idle-time=-1 \
    --system=false --use-pid-file=false --log-target=stderr \
    -L "module-null-sink sink_name=bench" \
    -L "module-native-protocol-unix socket=$work/pulse.sock auth-anonymous=1" \
    >"$work/pulseaudio.log" 2>&1 &
server=$!
export PULSE_SERVER=unix:$work/pulse.sock
for _ in $(seq 100); do
    pactl info >/dev/null 2>&1 && break
    sleep 0.1
done
before=$(awk '{ print $14 + $15 }' /proc/$server/stat)
bash "$(dirname "${BASH_SOURCE[0]}")/cpu.sh" "$bin" "$span" "$movie"
after=$(awk '{ print $14 + $15 }' /proc/$server/stat)
awk -v d=$((after - before)) -v hz="$(getconf CLK_TCK)" -v s=$((2 * span + 2)) \
    'BEGIN { printf "%-22s %8.2f s CPU in %d s = %6.3f%% of one core\n", "sound server", d / hz, s, 100 * d / hz / s }'
