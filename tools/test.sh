#!/usr/bin/env bash
# Installs what is missing, builds everything, runs every test through CTest
# and each fuzz target briefly, and says last what was skipped and why.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/tools/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja
cmake --build "$build"
# Each skipped test notes why (tests/support/run-test.sh); the last line says it.
export TEVROK_SKIP_LOG="$build/skipped-tests.txt"
rm -f "$TEVROK_SKIP_LOG"
status=0
ctest --test-dir "$build" --output-on-failure || status=$?
# Each fuzz target a few seconds on its corpus and its regression inputs.
if command -v clang++-14 >/dev/null || [ "${CI:-}" = true ]; then
  "$root/tools/fuzz.sh" all "${FUZZ_SECONDS:-6}" || status=$?
else
  echo "fuzz targets: clang++-14 is missing" >>"$TEVROK_SKIP_LOG"
fi
skipped=$([ -s "$TEVROK_SKIP_LOG" ] && cut -d: -f1 "$TEVROK_SKIP_LOG" | sort -u | wc -l || echo 0)
if [ "$skipped" -eq 0 ]; then
  echo "Skipped: 0 tests."
else
  echo "Skipped: $skipped tests, because: $(sort -u "$TEVROK_SKIP_LOG" | paste -sd ';' | sed 's/;/; /g')"
fi
exit "$status"
