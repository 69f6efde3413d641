#!/bin/bash
# Runs a command on a display of its own: Xvfb picks a free display number itself
# (-displayfd), so programs started side by side never race for one. The command
# starts once the display answers; a server that stops before that is started again
# (three tries) and the end of its own messages is shown. The server does not reset
# when its last client goes (-noreset): a reset refuses whoever connects meanwhile.
#   tools/on-free-display.sh WIDTHxHEIGHTxDEPTH command [arguments...]
# Exits with the command's status; the display goes with it.
set -u
screen=$1
shift
for tool in Xvfb xdpyinfo; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (see scripts/debian-packages.txt)" >&2; exit 1; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/tarvel-display.XXXXXX") || exit 1
xvfb=
stop() {
    [ -n "$xvfb" ] && { kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; }
    xvfb=
}
trap 'stop; rm -rf "$work"' EXIT
trap "exit 143" TERM INT

# Starts Xvfb; sets display once it answers (ten seconds at most).
start() {
    mkfifo -m 600 "$work/number" || return 1
    Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$work/number" >"$work/log" 2>&1 &
    xvfb=$!
    display=
    read -r -t 30 display <"$work/number"
    rm -f "$work/number"
    [ -n "$display" ] || return 1
    for _ in $(seq 100); do
        kill -0 "$xvfb" 2>/dev/null || return 1
        xdpyinfo -display ":$display" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}

for try in 1 2 3; do
    start && break
    echo "Xvfb (try $try, display :${display:-?}) did not answer; its messages:" >&2
    tail -n 5 "$work/log" | sed 's/^/  /' >&2
    stop
    [ "$try" = 3 ] && exit 1
done
DISPLAY=":$display" "$@"
