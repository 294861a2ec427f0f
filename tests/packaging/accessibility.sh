#!/usr/bin/env bash
# Starts the program with Qt's accessibility bridge on an X server and a session bus of their
# own, with the AT-SPI bus, and lets accessibility.py walk it as a screen reader would.
# Usage: accessibility.sh BIN_DIR FORMS_DIR WORK_DIR
set -euo pipefail
bin=$1
forms=$2
work=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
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

export BIN=$bin FORMS=$forms WORK=$work HERE=$here
dbus-run-session -- bash -c '
    /usr/libexec/at-spi-bus-launcher --launch-immediately >"$WORK/at-spi.log" 2>&1 &
    launcher=$!
    QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$BIN/quvantel" >"$WORK/run.log" 2>&1 &
    program=$!
    code=0
    /usr/bin/python3 "$HERE/accessibility.py" "$FORMS" || code=$?
    kill $program $launcher 2>/dev/null || true
    wait $program 2>/dev/null || true
    exit $code
' 2>"$work/dbus.log"
