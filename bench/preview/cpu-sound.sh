#!/usr/bin/env bash
# cpu.sh on a movie with sound, its sound played on a PulseAudio server of its own (a null
# sink, so that the sound is mixed and handed to a device as on a desktop), and the CPU the
# server itself uses meanwhile.
# Usage: bench/preview/cpu-sound.sh MOVIE [BUILD_BIN_DIR] [SECONDS]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../tests/support/sound-server.sh"
movie=$1
bin=${2:-build/bin}
span=${3:-10}
work=$(mktemp -d)
server=
trap 'kill $server 2>/dev/null || true; rm -rf "$work"' EXIT
start_sound_server "$work" bench || {
    server=$sound_server_pid
    echo "cpu-sound: the sound server did not start" >&2
    exit 1
}
server=$sound_server_pid
before=$(awk '{ print $14 + $15 }' /proc/$server/stat)
bash "$(dirname "${BASH_SOURCE[0]}")/cpu.sh" "$bin" "$span" "$movie"
after=$(awk '{ print $14 + $15 }' /proc/$server/stat)
awk -v d=$((after - before)) -v hz="$(getconf CLK_TCK)" -v s=$((2 * span + 2)) \
    'BEGIN { printf "%-22s %8.2f s CPU in %d s = %6.3f%% of one core\n", "sound server", d / hz, s, 100 * d / hz / s }'
