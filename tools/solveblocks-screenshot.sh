#!/bin/bash
# Shows the solve block editor with a transient and an AC block beside the statement
# palette under Xvfb and saves a picture of the screen.
#   tools/solveblocks-screenshot.sh [output.png]      (BUILD_DIR defaults to ./build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
out=$(realpath -m "${1:-$build/solveblocks.png}")
program="$build/testbin/solveblocks_picture"
[ -x "$program" ] || { echo "no $program: build first" >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "Xvfb is missing (see scripts/debian-packages.txt)" >&2; exit 1; }
rm -f "$out"
QT_QPA_PLATFORM=xcb "$(dirname "$0")/on-free-display.sh" 1024x768x24 "$program" "$out"
[ -s "$out" ] || { echo "no picture taken" >&2; exit 1; }
echo "$out"
