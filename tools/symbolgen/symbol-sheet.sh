#!/bin/sh
# Draws every shipped symbol side by side under Xvfb and saves the window as a PNG.
#   symbol-sheet.sh <build folder> [out.png]
set -e
build=${1:?usage: symbol-sheet.sh <build folder> [out.png]}
out=${2:-$build/symbol-sheet.png}
case $out in /*) ;; *) out=$PWD/$out ;; esac
ninja -C "$build" tst_symbols >/dev/null
TARVEL_SYMBOL_SHEET=$out QT_QPA_PLATFORM=xcb \
  "$(dirname "$0")/../on-free-display.sh" 1920x1600x24 "$build/testbin/tst_symbols" symbolSheet
echo "$out"
