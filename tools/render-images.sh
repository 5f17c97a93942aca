#!/usr/bin/env bash
# Regenerates resources/images/*.png and the desktop icons in
# packaging/icons/hicolor from tools/image-gen.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target image-gen >/dev/null
QT_QPA_PLATFORM=offscreen "$build/tools/image-gen" "$root/resources/images" "$root/packaging/icons/hicolor"
