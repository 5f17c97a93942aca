#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the demo need.
# Idempotent: installs only what is missing and says nothing when all is present.
set -euo pipefail

packages=(
  cmake g++ make ninja-build pkg-config git python3 ccache
  qtbase5-dev qttools5-dev qttools5-dev-tools libqt5svg5-dev qttranslations5-l10n
  libhpdf-dev libpcsclite-dev pcscd pcsc-tools vsmartcard-vpcd
  libmodbus-dev python3-pymodbus
  poppler-utils libpoppler-qt5-dev qpdf libnss3-tools fonts-liberation fonts-dejavu-core
  xvfb x11-apps imagemagick xauth
  dosfstools mtools fusefat
  dpkg-dev lintian desktop-file-utils appstream dbus-daemon
  shared-mime-info libxml2-utils libglib2.0-bin
  clang-14 libclang-rt-14-dev
  libqt5sql5-sqlite libqt5sql5-psql libpq-dev postgresql sqlite3 libssl-dev libzstd-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
