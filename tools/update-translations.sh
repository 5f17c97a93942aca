#!/usr/bin/env bash
# Collects every tr() text of the sources into the English catalogue; new
# entries arrive unfinished and get their English text by hand.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
/usr/lib/qt5/bin/lupdate -silent -locations none -no-obsolete -I . $(for d in base ui app nfc modbus model link session library panels data reports tools; do [ -d "$d" ] && printf "%s " "$d"; done) \
  -ts resources/translations/TevrokVialto_en.ts
