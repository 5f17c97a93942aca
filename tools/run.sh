#!/usr/bin/env bash
# Installs what is missing, builds the application and starts it with a
# simulated logger on pcscd's virtual reader.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/tools/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja
cmake --build "$build" --target tevrok-vialto logger-sim
# The built-in demo: a simulated logger held to the first virtual reader.
exec "$root/tools/with-logger.sh" --sim "$build/tools/logger-sim/logger-sim" demo -- "$build/tevrok-vialto" "$@"
