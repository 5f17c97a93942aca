#!/usr/bin/env bash
# Runs a fuzz target of fuzz/ (libFuzzer with ASan and UBSan, built by clang in
# build-fuzz/).
#
#   tools/fuzz.sh TARGET SECONDS   fuzz TARGET for SECONDS on its corpus
#   tools/fuzz.sh all SECONDS      each target in turn (the test command's check)
#   tools/fuzz.sh seeds            write the seed corpora again (fuzz/corpus/)
#   tools/fuzz.sh list             the targets
#
# Every run first replays the target's regression inputs (fuzz/regressions/),
# then fuzzes from its seeds (fuzz/corpus/, left unchanged) and the inputs it
# found before (build-fuzz/corpus/). A crash is kept as build-fuzz/crash-*;
# once fixed, copy it to fuzz/regressions/TARGET/. Exit status: 0 when
# nothing was found.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
export LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
targets=(modbus_frame modbus_reply tag_answers logger_file archive_blocks template timezone_text)

usage() { sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'; exit "${1:-0}"; }
[ $# -ge 1 ] || usage 1

configure() {
  [ -f "$build/build.ninja" ] ||
    CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -G Ninja -DTEVROK_FUZZ=ON >/dev/null
}

run_target() {
  local target=$1 seconds=$2
  local binary="$build/fuzz/fuzz-$target" found="$build/corpus/$target"
  mkdir -p "$found"
  local regressions=("$root/fuzz/regressions/$target"/*)
  if [ -e "${regressions[0]}" ]; then
    "$binary" "${regressions[@]}" >"$build/$target-regressions.log" 2>&1 ||
      { cat "$build/$target-regressions.log"; echo "fuzz: $target fails a regression input" >&2; return 1; }
  fi
  echo "fuzz: $target for ${seconds}s"
  "$binary" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$build/$target-" \
    "$found" "$root/fuzz/corpus/$target" >"$build/$target.log" 2>&1 ||
    { tail -n 60 "$build/$target.log"; echo "fuzz: $target found a fault" >&2; return 1; }
  grep -E '^stat::number_of_executed_units|^#[0-9]+ *DONE' "$build/$target.log" | sed "s/^/fuzz: $target: /"
}

case "$1" in
  -h|--help) usage 0 ;;
  list) printf '%s\n' "${targets[@]}" ;;
  seeds)
    configure
    cmake --build "$build" --target fuzz-seeds -- -j2
    rm -rf "$root/fuzz/corpus"
    "$build/fuzz/fuzz-seeds" "$root/fuzz/corpus" ;;
  all)
    seconds=${2:?SECONDS}
    configure
    cmake --build "$build" --target fuzzers -- -j2
    status=0
    for t in "${targets[@]}"; do run_target "$t" "$seconds" || status=1; done
    exit "$status" ;;
  *)
    [[ " ${targets[*]} " == *" $1 "* ]] || { echo "fuzz: no target $1" >&2; usage 1; }
    seconds=${2:?SECONDS}
    configure
    cmake --build "$build" --target "fuzz-$1" -- -j2
    run_target "$1" "$seconds" ;;
esac
