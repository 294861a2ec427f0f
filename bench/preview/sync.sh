#!/usr/bin/env bash
# The picture against the sound in the running program: plays MOVIE (one with a root stream) on
# the start screen with its sound on a PulseAudio server of its own (a null sink) for SECONDS,
# with the sound module's log of each frame the stream paces (QUVANTEL_SOUND_SYNC_LOG: the root
# frame entered, the output frames mixed and the output frames heard by the server's playing
# clock). Prints, over the run and over its last ten seconds, how far the stream's place heard
# as each frame is shown is from that frame's own place (its number at the movie's frame rate
# from the stream's start), in milliseconds and frames: positive, the picture leads the sound.
# The sink's monitor is recorded meanwhile (parec); where the sound has onsets after silence
# (a tone burst that starts with a frame every twelve frames, as bench/preview/sync-movie.py
# writes), each onset's time on the wall clock is set against the time its frame was shown. The
# recording's first sample is dated by when parec was started, not by when it began to record,
# so that figure carries an unknown constant: it shows whether the two drift apart, not the lead.
# Usage: bench/preview/sync.sh MOVIE FPS [BUILD_BIN_DIR] [SECONDS]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../tests/support/x-session.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../../tests/support/sound-server.sh"
movie=$(realpath "$1")
fps=$2
bin=${3:-build/bin}
span=${4:-65}
work=$(mktemp -d)
server= program= xvfb_pid=
trap 'kill $program $server $xvfb_pid 2>/dev/null || true; if [ -n "${KEEP_SYNC_LOG:-}" ]; then cp "$work/sync.log" "$KEEP_SYNC_LOG"; fi; rm -rf "$work"' EXIT
session_dir "$work"
unset QT_QPA_PLATFORM
mkdir -p "$XDG_CONFIG_HOME/Quvantel"
start_sound_server "$work" bench || {
    server=$sound_server_pid
    echo "sync: the sound server did not start" >&2
    exit 1
}
server=$sound_server_pid
printf '[Preview]\nMovie=%s\n' "$movie" >"$XDG_CONFIG_HOME/Quvantel/quvantel.conf"

start_x 1280x1024x24 "$work/xvfb.log"
recorded=$(date +%s%3N)
parec -d bench.monitor --latency-msec=5 --raw --format=s16le --rate=44100 --channels=1 \
    >"$work/monitor.raw" 2>"$work/parec.log" &
recorder=$!
QUVANTEL_SOUND_SYNC_LOG=$work/sync.log "$bin/quvantel" >"$work/run.log" 2>&1 &
program=$!
wait_window '主表單\(Quvantel系統\)' $program >/dev/null
sleep "$span"
# The server's own account of how late what the program hands it is heard, to set against the
# module's (mixed less heard) at the end of the log.
pactl list sink-inputs | grep -i latency | sed 's/^[[:space:]]*/server: /'
kill $program $recorder
wait $program $recorder 2>/dev/null || true
python3 - "$work/sync.log" "$fps" "$work/monitor.raw" "$recorded" <<'PY'
import array, sys
rows = [tuple(map(int, l.split())) for l in open(sys.argv[1]) if l.strip()]
fps = float(sys.argv[2])
rate = 44100
# The stream starts with the first frame logged: its place is what was mixed then.
frame0, start = rows[0][0], rows[0][1]
lead = [((f - frame0) * rate / fps - (heard - start), f, ms) for f, mixed, heard, ms in rows]
def show(name, part):
    if not part:
        return
    ms = [1000 * d / rate for d, _, _ in part]
    print(f"{name:24} {len(part):5d} frames  lead mean {sum(ms) / len(ms):7.1f} ms  "
          f"min {min(ms):7.1f}  max {max(ms):7.1f}  ({max(map(abs, ms)) * fps / 1000:.2f} frames at most)")
end = rows[-1][3]
show("whole run", lead)
show("last ten seconds", [r for r in lead if r[2] >= end - 10000])
print(f"last frame logged: {rows[-1][0]} at {(end - rows[0][3]) / 1000:.1f} s; lag mixed-heard at the end: "
      f"{1000 * (rows[-1][1] - rows[-1][2]) / rate:.1f} ms")
# Onsets in the recording: a loud sample after at least 50 ms of silence.
a = array.array('h', open(sys.argv[3], 'rb').read())
t0 = int(sys.argv[4])
onsets, quiet = [], 0
for i, v in enumerate(a):
    if abs(v) > 1000:
        if quiet >= rate // 20:
            onsets.append(t0 + 1000 * i / rate)
        quiet = 0
    else:
        quiet += 1
shown = {f: ms for f, _, _, ms in rows if (f - frame0) % 12 == 0}
pairs = []
for o in onsets:
    f, ms = min(shown.items(), key=lambda kv: abs(kv[1] - o))
    if abs(ms - o) < 500:
        pairs.append((o - ms, ms))
if pairs:
    late = [p for p in pairs if p[1] >= end - 10000]
    for name, part in (("recorded, whole run", pairs), ("recorded, last ten s", late)):
        if part:
            d = [p[0] for p in part]
            print(f"{name:24} {len(d):5d} onsets  recorded - shown: mean {sum(d) / len(d):7.1f} ms  "
                  f"min {min(d):7.1f}  max {max(d):7.1f}")
PY
