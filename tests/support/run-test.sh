#!/usr/bin/env bash
# Runs one test executable for CTest. A test that skipped a function because
# something it needs is missing ends with 77, which CTest reports as skipped
# (SKIP_RETURN_CODE), unless a function failed. With TEVROK_SKIP_LOG set, the
# reasons are appended there, one "test: reason" line each.
set -uo pipefail
log=$(mktemp)
trap 'rm -f "$log"' EXIT
"$@" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
skips=$(sed -n 's/^SKIP   : [^ ]* //p' "$log")
[ "$status" -eq 0 ] && [ -n "$skips" ] || exit "$status"
if [ -n "${TEVROK_SKIP_LOG:-}" ]; then
  name=$(basename "$1")
  sort -u <<<"$skips" | sed "s|^|$name: |" >>"$TEVROK_SKIP_LOG"
fi
exit 77
