#!/bin/bash
# Draws a small circuit with a text box, element-property boxes and a global-parameter
# box on the schematic canvas under Xvfb and saves a picture of the screen.
#   tools/boxes-screenshot.sh [output.png]      (BUILD_DIR defaults to ./build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
out=$(realpath -m "${1:-$build/boxes-screenshot.png}")
program="$build/testbin/tst_boxesshot"
[ -x "$program" ] || { echo "no $program: build first" >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "Xvfb is missing (see scripts/debian-packages.txt)" >&2; exit 1; }
rm -f "$out"
BOXES_SHOT="$out" QT_QPA_PLATFORM=xcb "$(dirname "$0")/on-free-display.sh" 900x600x24 "$program"
[ -s "$out" ] || { echo "no picture taken" >&2; exit 1; }
echo "$out"
