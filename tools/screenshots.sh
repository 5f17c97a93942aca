#!/usr/bin/env bash
# Regenerates the README's screenshots: the main window under Xvfb, once with a
# Russian and once with an English system locale.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/tools/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target tevrok-vialto >/dev/null

shoot() { # locale output
  LANG=$1 LC_ALL=$1 xvfb-run -a -s "-screen 0 1280x1024x24" bash -c "
    '$build/tevrok-vialto' & app=\$!
    sleep 3
    import -window root -crop 780x1024+250+0 '$2'
    kill \$app"
}
shoot ru_RU.UTF-8 "$root/docs/main-ru.png"
shoot en_US.UTF-8 "$root/docs/main-en.png"
