#!/bin/bash
# Draws a small circuit of the shipped library on the schematic canvas under Xvfb and
# saves a picture of the screen.
#   tools/canvas-screenshot.sh [output.png]      (BUILD_DIR defaults to ./build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
out=$(realpath -m "${1:-$build/canvas-screenshot.png}")
program="$build/testbin/tst_canvasshot"
[ -x "$program" ] || { echo "no $program: build first" >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "Xvfb is missing (see scripts/debian-packages.txt)" >&2; exit 1; }
rm -f "$out"
CANVAS_SHOT="$out" QT_QPA_PLATFORM=xcb "$(dirname "$0")/on-free-display.sh" 900x600x24 "$program"
[ -s "$out" ] || { echo "no picture taken" >&2; exit 1; }
echo "$out"
