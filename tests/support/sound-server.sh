# A PulseAudio server of the caller's own, for playing and recording the program's sound; source
# this file.

# start_sound_server DIR SINK: starts a server whose home and runtime folder are under DIR (no
# D-Bus, no module loading after start, anonymous clients on one socket), with one null sink
# named SINK as the default, and exports PULSE_SERVER; its pid is in $sound_server_pid (the
# caller's EXIT trap ends it), its log in DIR/pulseaudio.log. Returns 1 when it does not answer
# within 10 s.
start_sound_server() {
    mkdir -p "$1/home"
    chmod 700 "$1"
    HOME=$1/home XDG_RUNTIME_DIR=$1 pulseaudio -n --daemonize=no --exit-idle-time=-1 \
        --system=false --use-pid-file=false --disallow-module-loading --log-target=stderr \
        -L "module-null-sink sink_name=$2" \
        -L "module-native-protocol-unix socket=$1/pulse.sock auth-anonymous=1" \
        >"$1/pulseaudio.log" 2>&1 &
    sound_server_pid=$!
    export PULSE_SERVER=unix:$1/pulse.sock
    for _ in $(seq 100); do
        pactl info >/dev/null 2>&1 && break
        sleep 0.1
    done
    pactl info >/dev/null 2>&1 || return 1
    pactl set-default-sink "$2"
}
