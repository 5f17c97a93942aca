#!/usr/bin/env bash
# Regenerates the report pictures in docs/: tevrok-vialto-report writes the
# reports of the demo logger (as a USB alarm logger) and of the profile logger
# of the tests, and pdftoppm renders one page of each kind.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target logger-sim tevrok-vialto-report >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sed 's/^model = 12$/model = 2/' "$root/tools/demo/demo.scenario" >"$work/demo.scenario"
for logger in demo:"$work/demo.scenario" profile:"$root/tests/data/golden/profile.scenario"; do
  name=${logger%%:*}
  mkdir -p "$work/$name"
  "$build/tools/logger-sim/logger-sim" --usb-dir "$work/$name/usb" "${logger#*:}"
  "$build/tools/report/tevrok-vialto-report" "$work/$name/usb/ARCHIVE.BIN" --out "$work/$name" --pdf-only >/dev/null
done
render() { pdftoppm -png -r 50 -f "$2" -l "$2" -singlefile "$work/$1"/*.pdf "$root/docs/$3"; }
render demo 1 report-pdf-title
render demo 2 report-pdf-chart
render demo 3 report-pdf-archive
render profile 1 report-pdf-profile
