#!/usr/bin/env bash
# Builds the Debian package of the build folder with CPack and checks it: the file list, the
# computed dependencies (dpkg-shlibdeps) with the font packages added, that apt can install it
# here (simulated), and no lintian errors where lintian is installed (its warnings are printed).
# Usage: deb-package.sh BUILD_DIR WORK_DIR LIBDIR
set -euo pipefail
build=$1
work=$2
libdir=$3
rm -rf "$work"
mkdir -p "$work"

fail() {
    echo "FAIL: $*"
    exit 1
}

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 \
    || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/quvantel_*.deb)
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"

expected=$(sort <<EOF2
usr/bin/quvantel
usr/$libdir/quvantel/plugins/libquvantel-flash.so
usr/$libdir/quvantel/plugins/libquvantel-sound.so
usr/share/quvantel/flash檔案/mation.swf
usr/share/applications/quvantel.desktop
usr/share/icons/hicolor/scalable/apps/quvantel.svg
usr/share/metainfo/io.github.quvantel.quvantel.metainfo.xml
usr/share/doc/quvantel/copyright
usr/share/doc/quvantel/changelog.gz
usr/share/man/man1/quvantel.1.gz
EOF2
)
found=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./||' | sort)
[ "$found" = "$expected" ] || { diff <(echo "$expected") <(echo "$found") || true; fail "package files"; }

[ "$(dpkg-deb -f "$deb" Package)" = quvantel ] || fail "package name"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# Whether Depends names the package $1; with $2 = versioned, with a version bound.
depends_on() {
    local entry
    local IFS=,
    for entry in $depends; do
        entry=${entry# }
        if [ "${2:-}" = versioned ]; then
            [[ $entry == "$1 (>= "*")" ]] && return 0
        else
            [ "$entry" = "$1" ] && return 0
        fi
    done
    return 1
}
# From dpkg-shlibdeps: the libraries the program and its module link to, with versions.
for library in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6; do
    depends_on $library versioned || fail "no computed dependency on $library"
done
# Loaded at run time, so added by name.
for package in fonts-dejavu-core fonts-arphic-ukai fonts-noto-cjk; do
    depends_on $package || fail "no dependency on $package"
done

# apt, simulating the install of the package on this machine, finds every dependency.
apt-get --simulate install "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt cannot install it"; }
grep -q '^Inst quvantel ' "$work/apt.log" || { cat "$work/apt.log"; fail "apt would not install it"; }

if command -v lintian >/dev/null; then
    lintian --fail-on error "$deb" \
        >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log"; fail "lintian errors"; }
    grep -v '^running with root privileges' "$work/lintian.log" || true
    echo "lintian: no errors"
else
    echo "lintian is not installed: the package was not linted"
fi
