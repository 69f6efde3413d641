#!/bin/bash
# Runs a command on a display of its own: Xvfb picks a free display number itself
# (-displayfd), so programs started side by side never race for one.
#   tools/on-free-display.sh WIDTHxHEIGHTxDEPTH command [arguments...]
# Exits with the command's status; the display goes with it.
set -u
screen=$1
shift
command -v Xvfb >/dev/null || { echo "Xvfb is missing (see scripts/debian-packages.txt)" >&2; exit 1; }
fifo=$(mktemp -u "${TMPDIR:-/tmp}/tarvel-display.XXXXXX")
mkfifo -m 600 "$fifo" || exit 1
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -f "$fifo"' EXIT
trap "exit 143" TERM INT
display=
read -r -t 30 display <"$fifo"
if [ -z "$display" ]; then
    echo "Xvfb did not start" >&2
    exit 1
fi
DISPLAY=":$display" "$@"
