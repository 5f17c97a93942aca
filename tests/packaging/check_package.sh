#!/usr/bin/env bash
# check_package.sh BUILD_DIR VERSION LOGGER_SIM DEMO_SCENARIO
# Builds the package, checks what it holds and what it depends on, runs the
# unpacked programs and lintian. Exit 77 (skipped) when a packaging tool is
# missing, unless CI=true.
set -euo pipefail
build=$1 version=$2 sim=$3 demo=$4

for tool in dpkg-deb lintian desktop-file-validate appstreamcli xmllint update-mime-database gio; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing (tools/install-deps.sh installs it)"
    [ "${CI:-}" = true ] && exit 1
    exit 77
  fi
done

fail() { echo "FAIL: $*"; exit 1; }
deb=$build/tevrok-vialto_${version}_$(dpkg --print-architecture).deb

rm -f "$deb"
cmake --build "$build" --target package >/dev/null
[ -f "$deb" ] || fail "the package target made no $deb"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root/unpacked"
unpacked=$root/unpacked

for f in usr/bin/tevrok-vialto usr/bin/tevrok-vialto-inspect \
         usr/share/applications/tevrok-vialto.desktop \
         usr/share/mime/packages/tevrok-vialto.xml \
         usr/share/metainfo/com.tevrok.Vialto.metainfo.xml \
         usr/share/icons/hicolor/48x48/apps/tevrok-vialto.png \
         usr/share/icons/hicolor/256x256/apps/tevrok-vialto.png \
         usr/share/man/man1/tevrok-vialto.1.gz usr/share/man/man1/tevrok-vialto-inspect.1.gz \
         usr/share/doc/tevrok-vialto/copyright usr/share/doc/tevrok-vialto/changelog.gz \
         etc/tevrok-vialto/tevrok-vialto-report.ini.example; do
  [ -f "$unpacked/$f" ] || fail "$f is not in the package"
done
# The simulator is a developer tool in its own component; an active report
# file would put a password on every machine.
[ ! -e "$unpacked/usr/bin/logger-sim" ] || fail "the package holds the simulator"
[ ! -e "$unpacked/etc/tevrok-vialto/tevrok-vialto-report.ini" ] || fail "the package holds an active report file"
grep -q '^owner_password=' "$unpacked/etc/tevrok-vialto/tevrok-vialto-report.ini.example" &&
  fail "the example sets a password"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# Every library the programs load comes from a package in Depends, and the
# reader service is one too.
needed=$(objdump -p "$unpacked"/usr/bin/* | awk '/NEEDED/ {print $2}' | sort -u)
packages=pcscd
# The native libraries only: another architecture's copy (libc6-i386's
# /lib32/libc.so.6, say) may be installed beside them.
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
for so in $needed; do
  owner=$(dpkg -S "*/$multiarch/$so" | awk -F': ' -v so="/$so" 'substr($2, length($2) - length(so) + 1) == so {print $1; exit}')
  [ -n "$owner" ] || fail "no installed package holds $so"
  packages="$packages ${owner%%:*}"
done
for p in $packages; do
  [[ ", $depends," == *", $p"[\ ,]* ]] || fail "Depends lacks $p"
done
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package version is not $version"

desktop-file-validate "$unpacked/usr/share/applications/tevrok-vialto.desktop"
appstreamcli validate --no-net "$unpacked/usr/share/metainfo/com.tevrok.Vialto.metainfo.xml"

# The command-line programs run where no desktop is installed: none links QtWidgets.
for tool in tevrok-vialto-report tevrok-vialto-library tevrok-vialto-inspect tevrok-vialto-configure; do
  [ -e "$unpacked/usr/bin/$tool" ] || continue
  libs=$(ldd "$unpacked/usr/bin/$tool") || fail "ldd $tool"
  grep -q 'libQt5Widgets' <<<"$libs" && fail "$tool links QtWidgets"
done

# The unpacked programs, with no display, as from a terminal.
[ "$(env -u DISPLAY -u WAYLAND_DISPLAY "$unpacked/usr/bin/tevrok-vialto" --version)" = "tevrok-vialto $version" ] ||
  fail "tevrok-vialto --version"
env -u DISPLAY -u WAYLAND_DISPLAY LC_ALL=C.UTF-8 "$unpacked/usr/bin/tevrok-vialto" --help | grep -q -- '--version' ||
  fail "tevrok-vialto --help"
[ "$("$unpacked/usr/bin/tevrok-vialto-inspect" --version)" = "tevrok-vialto-inspect $version" ] ||
  fail "tevrok-vialto-inspect --version"
# The demo logger as its USB twin writes its volume.
sed 's/^model = 12$/model = 2/' "$demo" > "$root/usb.scenario"
"$sim" --usb-dir "$root/volume" "$root/usb.scenario"
"$unpacked/usr/bin/tevrok-vialto-inspect" "$root/volume/ARCHIVE.BIN" > "$root/archive.json"
grep -q '"archive"' "$root/archive.json" || fail "the unpacked inspector printed no archive"
status=0
"$unpacked/usr/bin/tevrok-vialto-inspect" "$root/missing.bin" 2>/dev/null || status=$?
[ "$status" = 1 ] || fail "the unpacked inspector accepted a missing file ($status)"

# The logger files' MIME type, looked up as a file manager does (GIO) in a
# database built from the system's types and ours: the volume's files in any
# case and a saved download are ours, other .bin files are not, and the menu
# entry opens ours with the file's path.
logger_type=application/x-tevrok-vialto-logger
mime_xml=$unpacked/usr/share/mime/packages/tevrok-vialto.xml
xmllint --noout "$mime_xml"
mkdir -p "$root/share/mime/packages" "$root/home" "$root/named"
cp /usr/share/mime/packages/freedesktop.org.xml "$mime_xml" "$root/share/mime/packages/"
# It also says the folder is off the search path, which is the point here.
update-mime-database "$root/share/mime" >/dev/null 2>&1
content_type() {
  XDG_DATA_DIRS=$root/share XDG_DATA_HOME=$root/home gio info -a standard::content-type "$1" |
    sed -n 's/^ *standard::content-type: //p'
}
for f in ARCHIVE.BIN settings.bin fa004410_14032025_182000_ARCHIVE.BIN firmware.bin; do
  cp "$root/volume/ARCHIVE.BIN" "$root/named/$f"
done
for f in ARCHIVE.BIN settings.bin fa004410_14032025_182000_ARCHIVE.BIN; do
  [ "$(content_type "$root/named/$f")" = "$logger_type" ] || fail "$f is not taken for $logger_type"
done
[ "$(content_type "$root/named/firmware.bin")" != "$logger_type" ] || fail "any .bin file is taken for a logger file"
desktop=$unpacked/usr/share/applications/tevrok-vialto.desktop
grep -qx "MimeType=$logger_type;" "$desktop" || fail "the menu entry does not open $logger_type"
grep -qx 'Exec=tevrok-vialto %f' "$desktop" || fail "the menu entry does not pass the file"

lintian --fail-on error --tag-display-limit 0 "$deb"
echo "package checked: $deb"
