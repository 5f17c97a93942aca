#!/usr/bin/env bash
# Regenerates docs/pdf-table.png and docs/pdf-chart.png: the PDF engine's test
# draws a table and a chart document, and pdftoppm renders one page of each.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/tools/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target tst_makepdf >/dev/null
samples=$(mktemp -d)
trap 'rm -rf "$samples"' EXIT
TEVROK_PDF_SAMPLES="$samples" QT_QPA_PLATFORM=offscreen "$build/tests/reports/tst_makepdf" \
  tablesDocument:Russian chartDocument:Russian >/dev/null
pdftoppm -png -r 50 -f 1 -l 1 -singlefile "$samples/pdf-table.pdf" "$root/docs/pdf-table"
pdftoppm -png -r 50 -f 1 -l 1 -singlefile "$samples/pdf-chart.pdf" "$root/docs/pdf-chart"
