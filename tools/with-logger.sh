#!/usr/bin/env bash
# Puts a simulated logger on pcscd's virtual contactless reader.
#
#   tools/with-logger.sh [OPTIONS] [SCENARIO] [-- COMMAND [ARG...]]
#
# Starts a pcscd when none serves the vpcd readers, then logger-sim on SCENARIO
# (a scenario file, or "demo" for the built-in demo logger), then COMMAND. When
# COMMAND ends (without one: at Ctrl-C) it stops what it started, and only that:
# a pcscd that was already running stays. Without SCENARIO only pcscd is
# provided. The exit status is COMMAND's.
#
# Options:
#   --reader N      vpcd reader 0 ("Virtual PCD 00 00", default) or 1
#   --frames FILE   record every APDU and answer in FILE
#   --sim PATH      the logger-sim program (default: $LOGGER_SIM, else
#                   ${BUILD_DIR:-build}/tools/logger-sim/logger-sim)
#
# For CTest fixtures, which start and stop pcscd in separate tests:
#   tools/with-logger.sh [--sim PATH] --fixture-up DIR
#   tools/with-logger.sh --fixture-down DIR
# --fixture-up starts a pcscd when none serves the readers and notes it in DIR
# (when it cannot, it fails under CI=true and otherwise leaves the tests to
# skip); --fixture-down stops the pcscd noted there, if any.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
sim=${LOGGER_SIM:-${BUILD_DIR:-$root/build}/tools/logger-sim/logger-sim}
reader=0
frames=""
scenario=""
fixture=""
fixture_dir=""
command=()
started_pcscd=""
started_sim=""
work=""

say() { echo "with-logger: $*" >&2; }
die() { say "$*"; exit 1; }

usage() {
  sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'
  exit "${1:-0}"
}

while [ $# -gt 0 ]; do
  case "$1" in
    --reader) reader=${2:?--reader needs 0 or 1}; shift 2 ;;
    --frames) frames=${2:?--frames needs a file}; shift 2 ;;
    --sim) sim=${2:?--sim needs a path}; shift 2 ;;
    --fixture-up|--fixture-down) fixture=$1; fixture_dir=${2:?$1 needs a directory}; shift 2 ;;
    -h|--help) usage 0 ;;
    --) shift; command=("$@"); break ;;
    -*) say "unknown option $1"; usage 1 ;;
    *) [ -z "$scenario" ] || usage 1; scenario=$1; shift ;;
  esac
done
case "$reader" in 0|1) ;; *) die "--reader is 0 or 1" ;; esac

sudo=""
# A test fixture must never wait for a password.
[ "$(id -u)" -eq 0 ] || sudo=$([ -n "$fixture" ] && echo "sudo -n" || echo "sudo")

served() { "$sim" --probe --reader "$reader"; }

pid_alive() { [ -n "$1" ] && kill -0 "$1" 2>/dev/null; }

# Starts pcscd in the foreground of its own session, so that it outlives a
# fixture's setup step, and prints its PID.
start_pcscd() {
  local log=$1
  if [ -e /run/pcscd/pcscd.comm ]; then
    local running
    running=$(cat /run/pcscd/pcscd.pid 2>/dev/null || true)
    pid_alive "$running" &&
      die "a pcscd (PID $running) runs without the vpcd readers; is vsmartcard-vpcd installed?"
    # Only one pcscd may run, and it refuses to start over a dead one's socket.
    $sudo rm -f /run/pcscd/pcscd.comm /run/pcscd/pcscd.pid
  fi
  $sudo setsid pcscd --foreground </dev/null >"$log" 2>&1 &
  local pid=$!
  for _ in $(seq 100); do
    if served; then echo "$pid"; return 0; fi
    pid_alive "$pid" || break
    sleep 0.1
  done
  kill "$pid" 2>/dev/null || true
  die "pcscd did not bring up the vpcd readers: $(tail -n 5 "$log" 2>/dev/null)"
}

stop_pid() {
  local pid=$1
  pid_alive "$pid" || return 0
  $sudo kill "$pid" 2>/dev/null || true
  for _ in $(seq 50); do pid_alive "$pid" || return 0; sleep 0.1; done
  $sudo kill -9 "$pid" 2>/dev/null || true
}

if [ "$fixture" = --fixture-down ]; then
  if [ -s "$fixture_dir/pcscd.pid" ]; then
    stop_pid "$(cat "$fixture_dir/pcscd.pid")"
    rm -f "$fixture_dir/pcscd.pid"
    say "stopped the pcscd started for the tests"
  fi
  exit 0
fi

[ -x "$sim" ] || die "no logger-sim at $sim (build it: cmake --build build --target logger-sim)"

if [ "$fixture" = --fixture-up ]; then
  mkdir -p "$fixture_dir"
  rm -f "$fixture_dir/pcscd.pid"
  if served; then
    say "a pcscd already serves the vpcd readers"
  elif (start_pcscd "$fixture_dir/pcscd.log") >"$fixture_dir/pcscd.pid"; then
    say "started pcscd (PID $(cat "$fixture_dir/pcscd.pid"))"
  else
    rm -f "$fixture_dir/pcscd.pid"
    [ "${CI:-}" != true ] || exit 1
    say "the tests that need the virtual reader will be skipped"
  fi
  exit 0
fi

cleanup() {
  [ -z "$started_sim" ] || stop_pid "$started_sim"
  [ -z "$started_pcscd" ] || stop_pid "$started_pcscd"
  [ -z "$work" ] || rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

work=$(mktemp -d)
if ! served; then
  started_pcscd=$(start_pcscd "$work/pcscd.log")
  say "started pcscd (PID $started_pcscd)"
fi

if [ -n "$scenario" ]; then
  "$sim" --check "$scenario" || exit 1
  sim_args=(--reader "$reader")
  [ -z "$frames" ] || sim_args+=(--frames "$frames")
  "$sim" "${sim_args[@]}" "$scenario" >"$work/sim.log" 2>&1 &
  started_sim=$!
  for _ in $(seq 100); do
    grep -q "card in the reader" "$work/sim.log" && break
    pid_alive "$started_sim" || die "logger-sim stopped: $(cat "$work/sim.log")"
    sleep 0.1
  done
  grep -q "card in the reader" "$work/sim.log" ||
    say "the reader has not taken the simulated card yet; is another card in reader $reader?"
  say "logger-sim (PID $started_sim) plays $scenario on reader $reader"
fi

if [ ${#command[@]} -eq 0 ]; then
  say "press Ctrl-C to stop"
  if [ -n "$started_sim" ]; then wait "$started_sim"; else while :; do sleep 3600; done; fi
  exit 0
fi
status=0
"${command[@]}" || status=$?
exit "$status"
