#!/usr/bin/env bash
# Installs the build into a folder of its own (DESTDIR, prefix /usr) and checks the tree: the
# exact file list, the desktop entry and the AppStream metainfo pass their validators, the
# program's lookups find the player module and the movie there (tst_installed_tree, copied
# into the tree's bin folder), and the installed program starts on an X server, carries its
# icon, and ends with exit code 0 on Esc.
# Usage: install-tree.sh BUILD_DIR WORK_DIR PROBE BINDIR LIBDIR DATADIR MANDIR
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/x-session.sh"
build=$1
work=$2
probe=$3
bindir=$4
libdir=$5
datadir=$6
mandir=$7
session_dir "$work"
root=$work/root

fail() {
    echo "FAIL: $*"
    exit 1
}

DESTDIR=$root cmake --install "$build" --prefix /usr >"$work/install.log" \
    || { cat "$work/install.log"; fail "cmake --install"; }

usr=$root/usr
expected=$(sort <<EOF2
$bindir/quvantel
$libdir/quvantel/plugins/libquvantel-flash.so
$libdir/quvantel/plugins/libquvantel-sound.so
$datadir/quvantel/flash檔案/mation.swf
$datadir/applications/quvantel.desktop
$datadir/icons/hicolor/scalable/apps/quvantel.svg
$datadir/metainfo/io.github.quvantel.quvantel.metainfo.xml
$datadir/doc/quvantel/copyright
$datadir/doc/quvantel/changelog.gz
$mandir/man1/quvantel.1.gz
EOF2
)
found=$(cd "$usr" && find . -type f -printf '%P\n' | sort)
[ "$found" = "$expected" ] || { diff <(echo "$expected") <(echo "$found") || true; fail "installed files"; }

desktop-file-validate "$usr/$datadir/applications/quvantel.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net --pedantic "$usr/$datadir/metainfo/io.github.quvantel.quvantel.metainfo.xml" \
    >"$work/appstream.log" 2>&1 || { cat "$work/appstream.log"; fail "appstreamcli validate"; }
appstreamcli validate-tree --no-net "$root" >"$work/appstream-tree.log" 2>&1 \
    || { cat "$work/appstream-tree.log"; fail "appstreamcli validate-tree"; }
gzip -t "$usr/$datadir/doc/quvantel/changelog.gz" || fail "changelog.gz"
man --warnings -l "$usr/$mandir/man1/quvantel.1.gz" 2>&1 >/dev/null | grep . && fail "man page warnings"

cp "$probe" "$usr/$bindir/"
QT_QPA_PLATFORM=offscreen \
    QUVANTEL_INSTALLED_PLUGIN=$usr/$libdir/quvantel/plugins/libquvantel-flash.so \
    QUVANTEL_INSTALLED_MOVIE=$usr/$datadir/quvantel/flash檔案/mation.swf \
    "$usr/$bindir/$(basename "$probe")" || fail "the lookups in the installed tree"
rm "$usr/$bindir/$(basename "$probe")"

unset QT_QPA_PLATFORM
start_x 1280x1024x24 "$work/xvfb.log"
trap 'kill $xvfb_pid 2>/dev/null || true' EXIT

"$usr/$bindir/quvantel" >"$work/run.log" 2>&1 &
program=$!
start=$(wait_window '主表單\(Quvantel系統\)' $program) ||
    { cat "$work/run.log"; fail "the installed program showed no start screen"; }
# The window icon (_NET_WM_ICON), which xprop draws as text art: MAINICON is scalable, so it
# comes in every size Qt offers the window manager, the large ones included.
xprop -id "$start" _NET_WM_ICON >"$work/icon.txt"
sizes=$(grep -o 'Icon ([0-9]* x [0-9]*)' "$work/icon.txt" | tr '\n' ' ')
for side in 16 32 64 128; do
    grep -q "Icon ($side x $side)" "$work/icon.txt" || fail "window icon sizes: $sizes"
done
xdotool windowfocus --sync "$start"
xdotool key Escape
wait_exit $program || fail "Esc did not end the installed program"
[ "$exit_code" -eq 0 ] || { cat "$work/run.log"; fail "exit code $exit_code"; }
echo "installed tree: $(wc -l <<<"$found") files, lookups and start-up pass"
