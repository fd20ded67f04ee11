#!/usr/bin/env bash
# Installs the build into a temporary prefix and uses it as a user and a C programmer would: the installed
# VKXMX9 creates its database from the installed program-folder files, a C program builds against the installed
# libDVX through pkg-config, and the desktop entry and software-centre metadata are valid.
# Arguments: build folder, source folder.
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d /tmp/mx9-install.XXXXXX)
pid=
cleanup() {
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill "$pid"; wait "$pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; fail "install"; }
libdir=$(sed -n 's/^libdir=\${prefix}\///p' "$(find "$prefix" -name libdvx.pc | head -n 1)")
[ -n "$libdir" ] || fail "libdvx.pc not installed"

# What a user and a C caller find in the prefix.
for f in bin/VKXMX9 bin/MX9_Converter bin/mx9-sensorfile "$libdir/libDVX.so" "$libdir/liblink.so" include/mx9/libDVX.h include/mx9/link.h \
         "$libdir/pkgconfig/libdvx.pc" "$libdir/pkgconfig/link.pc" share/vkxmx9/SET.INI share/vkxmx9/Adressen.CDT share/vkxmx9/translations/captions_en/Adressen.CDT \
         share/applications/example.valmor.VKXMX9.desktop share/metainfo/example.valmor.VKXMX9.metainfo.xml \
         share/icons/hicolor/scalable/apps/example.valmor.VKXMX9.svg share/mime/packages/example.valmor.VKXMX9.xml \
         lib/udev/rules.d/70-mx9-link-adapter.rules lib/udev/mx9-link-adapter-id; do
    [ -e "$prefix/$f" ] || fail "$f is not installed"
done
ls "$prefix"/share/vkxmx9/translations/*_en.qm >/dev/null 2>&1 || fail "no translations installed"
ls "$prefix"/share/vkxmx9/SysReports/*.FRIM >/dev/null 2>&1 || fail "no system templates installed"
[ "$(readlink -f "$prefix/$libdir/libDVX.so")" != "$prefix/$libdir/libDVX.so" ] || fail "libDVX.so is no link"
[[ "$(objdump -p "$prefix/$libdir/libDVX.so")" =~ SONAME\ +libDVX\.so\.16 ]] || fail "libDVX soname"
[[ "$(objdump -p "$prefix/$libdir/liblink.so")" =~ SONAME\ +liblink\.so\.13 ]] || fail "liblink soname"

# The installed program on a fresh settings folder, in a window on a private X server: it copies the SET.INI
# template, says that it creates its database (answered with Enter, as a user would) and creates it with the
# system templates of the installed program folder.
data=$work/data
mkdir -p "$data"
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
exec 3>&-
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "no X server"
export DISPLAY=:$(cat "$work/display")
stop_xvfb() { kill "$xvfb" 2>/dev/null || true; }
trap 'stop_xvfb; cleanup' EXIT
# The installed program, not the build tree's libraries.
env -u LD_LIBRARY_PATH -u QT_QPA_PLATFORM MX9_DATA_ROOT="$data" "$prefix/bin/VKXMX9" >"$work/program.log" 2>&1 &
pid=$!
settings=$data/ValmorGmbH/MX9_Version3
db=$settings/MX9.s3db
templates=0
answered=
for _ in $(seq 1 900); do
    if [ -f "$db" ]; then
        templates=$(sqlite3 "file:$db?mode=ro" "SELECT COUNT(*) FROM Reports WHERE Text LIKE 'SYS%';" 2>/dev/null || echo 0)
        [ "${templates:-0}" -gt 0 ] && break
    elif [ -z "$answered" ]; then
        # The message box, once it is shown (a window can go again between search and key).
        window=$(xdotool search --onlyvisible --name 'MX9' 2>/dev/null | head -n 1 || true)
        if [ -n "$window" ] && xdotool key --window "$window" Return 2>/dev/null; then answered=1; fi
    fi
    kill -0 "$pid" 2>/dev/null || { cat "$work/program.log"; fail "the installed program ended"; }
    sleep 0.2
done
[ "${templates:-0}" -gt 0 ] || { cat "$work/program.log"; fail "no database with the system templates in $settings"; }
[ -s "$settings/SET.INI" ] || fail "SET.INI was not copied into the settings folder"
kill "$pid"; wait "$pid" 2>/dev/null || true; pid=
stop_xvfb

# A C program against the installed library, through pkg-config. A library built with AddressSanitizer needs
# its runtime first in the program, so the C programs of such a build are built with it too.
export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
sanitize=()
if objdump -p "$prefix/$libdir/libDVX.so" | grep -q 'NEEDED.*libasan'; then sanitize=(-fsanitize=address); fi
cc "${sanitize[@]}" -o "$work/dvx_caller" "$source/tests/install/dvx_caller.c" $(pkg-config --cflags --libs libdvx) \
    -Wl,-rpath,"$prefix/$libdir" || fail "building a C caller with pkg-config"
version=$(env -u LD_LIBRARY_PATH "$work/dvx_caller")
[ "$version" = 16 ] || fail "dvx_version() is $version"
cc "${sanitize[@]}" -o "$work/link_caller" -x c - $(pkg-config --cflags --libs link) <<'C' || fail "building against link"
#include <link.h>
int main(void) { return 0; }
C

# Desktop entry, software-centre metadata and file kinds.
desktop-file-validate "$prefix/share/applications/example.valmor.VKXMX9.desktop" || fail "desktop entry"
appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/example.valmor.VKXMX9.metainfo.xml" ||
    fail "AppStream metadata"
xmllint --noout "$prefix/share/mime/packages/example.valmor.VKXMX9.xml" || fail "MIME types"
echo "installed prefix checked"
