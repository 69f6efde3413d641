#!/bin/bash
# Starts the staged TarvelGUI under Xvfb and saves a picture of the screen once
# the main window is up, and a second one (<output>-menu.png) with the View menu
# open. Fails unless the main window (title "… - TarvelGUI", class TarvelGUI) is
# mapped, covers the screen and is the topmost window in the picture, unless the
# View menu then shows above it, or when a picture is blank.
#   tools/screenshot.sh [output.png]      (BUILD_DIR defaults to ./build)
#   SCREENSHOT_PROGRAM=... starts another program in TarvelGUI's place (the check's own test)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
out=$(realpath -m "${1:-$build/screenshot.png}")
program=${SCREENSHOT_PROGRAM:-$build/stage/TarvelGUI}
[ -x "$program" ] || { echo "no $program: build first (./test.sh or ./run.sh)" >&2; exit 1; }
for tool in Xvfb import xwininfo convert; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (see scripts/debian-packages.txt)" >&2; exit 1; }
done
rm -f "$out" "${out%.png}-menu.png"

"$(dirname "$0")/on-free-display.sh" 1280x800x24 bash -c '
    set -u
    # "id x y w h" of each mapped top-level window, topmost first (xwininfo lists them so;
    # with "own" of class TarvelGUI only).
    windows() {
        xwininfo -root -children | sed -n "s/^ *\(0x[0-9a-f]*\) .*/\1/p" | while read -r id; do
            info=$(xwininfo -id "$id" 2>/dev/null) || continue
            grep -q "Map State: IsViewable" <<<"$info" || continue
            if [ "${1:-}" = own ]; then
                xprop -id "$id" WM_CLASS 2>/dev/null | grep -q "\"TarvelGUI\"" || continue
            fi
            echo "$id $(sed -n -e "s/.*Absolute upper-left X: *//p" -e "s/.*Absolute upper-left Y: *//p" \
                -e "s/.*Width: *//p" -e "s/.*Height: *//p" <<<"$info" | tr "\n" " ")"
        done
    }
    # No window manager here to maximise the window: give it the whole screen.
    QT_QPA_PLATFORM=xcb "$1" -qwindowgeometry 1280x800+0+0 & pid=$!
    main=""
    for _ in $(seq $((${SCREENSHOT_WAIT:-20} * 5))); do
        kill -0 "$pid" 2>/dev/null || { echo "TarvelGUI ended before its window appeared" >&2; exit 1; }
        # The main window has a title and the program as its class; the splash has no title.
        main=$(xwininfo -root -tree | sed -n "s/^ *\(0x[0-9a-f]*\) \"[^\"]* - TarvelGUI\": (\"TarvelGUI\" \"TarvelGUI\").*/\1/p" | head -1)
        [ -n "$main" ] && xwininfo -id "$main" | grep -q "Map State: IsViewable" && break
        main=""
        sleep 0.2
    done
    fail() { echo "$1" >&2; kill "$pid"; wait "$pid" 2>/dev/null; exit 1; }
    [ -n "$main" ] || fail "no TarvelGUI main window (title \"… - TarvelGUI\") was mapped within ${SCREENSHOT_WAIT:-20} s"
    sleep 1
    top=$(windows | awk "\$4 >= 200 && \$5 >= 200" | head -1)
    read -r id x y w h <<<"$top"
    [ "$id" = "$main" ] || fail "the TarvelGUI main window $main is not the topmost window (that is: $top)"
    [ "$x" -le 0 ] && [ "$y" -le 0 ] && [ "$w" -ge 1280 ] && [ "$h" -ge 800 ] \
        || fail "the TarvelGUI main window does not cover the screen: ${w}x${h}+${x}+${y}"
    import -window root "$2"
    # Then with the View menu open (its title sits at about 62,13 on this screen): a
    # popup of the program above the main window, just below the menu bar.
    python3 "$3/xinput.py" click 62 13 || fail "cannot click the View menu"
    menu=""
    for _ in $(seq 25); do
        menu=$(windows own | awk -v main="$main" "\$1 == main { exit }
            \$2 >= 0 && \$2 < 200 && \$3 > 10 && \$3 < 60 && \$5 > 50 { print; exit }")
        [ -n "$menu" ] && break
        sleep 0.2
    done
    [ -n "$menu" ] || fail "the View menu did not open above the TarvelGUI main window"
    sleep 0.5
    import -window root "${2%.png}-menu.png"
    echo "$menu" > "${2%.png}-menu.geometry"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
' screenshot "$program" "$out" "$root/tools"

# blank PICTURE: true when the picture is one colour.
blank() {
    local spread
    spread=$(convert "$1" -format "%[fx:standard_deviation]" info:)
    awk -v s="$spread" 'BEGIN { exit !(s < 0.01) }'
}
menu="${out%.png}-menu.png"
[ -s "$out" ] && [ -s "$menu" ] || { echo "no picture taken" >&2; exit 1; }
if blank "$out"; then
    echo "the picture $out is blank" >&2
    exit 1
fi
read -r _ mx my mw mh < "${out%.png}-menu.geometry"
rm -f "${out%.png}-menu.geometry"
geometry="${mw}x${mh}+${mx}+${my}"
crops=$(mktemp -d)
trap 'rm -rf "$crops"' EXIT
convert "$out" -crop "$geometry" +repage "$crops/before.png"
convert "$menu" -crop "$geometry" +repage "$crops/menu.png"
changed=$(compare -metric AE "$crops/before.png" "$crops/menu.png" null: 2>&1 || true)
if blank "$crops/menu.png" || awk -v c="${changed%% *}" -v a=$((mw * mh)) 'BEGIN { exit !(c + 0 < a / 4) }'; then
    echo "the picture $menu does not show the View menu at $geometry" >&2
    exit 1
fi
echo "$out"
