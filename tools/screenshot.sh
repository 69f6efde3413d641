#!/bin/bash
# Starts the staged TarvelGUI under Xvfb and saves a picture of the screen once
# the main window is up, and a second one (<output>-menu.png) with the View menu
# open. Fails when the program ends early or the picture is blank.
#   tools/screenshot.sh [output.png]      (BUILD_DIR defaults to ./build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
out=$(realpath -m "${1:-$build/screenshot.png}")
program="$build/stage/TarvelGUI"
[ -x "$program" ] || { echo "no $program: build first (./test.sh or ./run.sh)" >&2; exit 1; }
for tool in xvfb-run import xwininfo convert; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (see scripts/debian-packages.txt)" >&2; exit 1; }
done
rm -f "$out" "${out%.png}-menu.png"

xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    # No window manager here to maximise the window: give it the whole screen.
    QT_QPA_PLATFORM=xcb "$1" -qwindowgeometry 1280x800+0+0 & pid=$!
    for _ in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || { echo "TarvelGUI ended before its window appeared" >&2; exit 1; }
        # The main window has a title and the program as its class; the splash has no title.
        xwininfo -root -tree | grep -qE "\"[^\"]+\": \(\"TarvelGUI\" \"TarvelGUI\"\)" && break
        sleep 0.2
    done
    sleep 1
    import -window root "$2"
    # Then with the View menu open (its title sits at about 62,13 on this screen).
    python3 "$3/xinput.py" click 62 13 && sleep 0.7 && import -window root "${2%.png}-menu.png" || true
    kill "$pid"
    wait "$pid" 2>/dev/null || true
' screenshot "$program" "$out" "$root/tools"

[ -s "$out" ] || { echo "no picture taken" >&2; exit 1; }
spread=$(convert "$out" -format "%[fx:standard_deviation]" info:)
if awk -v s="$spread" 'BEGIN { exit !(s < 0.01) }'; then
    echo "the picture $out is blank" >&2
    exit 1
fi
echo "$out"
