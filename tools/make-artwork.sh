#!/bin/sh
# Redraws the program's pictures into shell/resources.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja >/dev/null
ninja -C "$build" tarvel_artwork
QT_QPA_PLATFORM=offscreen "$build/bin/tarvel_artwork" "$root/shell/resources" "$root/components/editor/icons" "$root/components/circuitfile/resources" "$root/components/subcircuits/icons"
# The editor shares the zoom and centring pictures.
for f in zoomin zoomout zoomone zoomfit bringtocenter; do
  cp "$root/shell/resources/$f.png" "$root/components/editor/icons/$f.png"
done
# The project manager's Save As picture is the editor's.
cp "$root/components/editor/icons/saveas.png" "$root/framework/services/icons/saveas.png"
# Decoded before the main window's first frame: rows unfiltered, decoded faster.
python3 "$root/tools/png-unfilter.py" "$root/shell/resources/splash.png" "$root/shell/resources/applogo.png"
