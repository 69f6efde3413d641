#!/bin/sh
# Installs missing packages, builds the runnable tree into ./build/stage (no tests)
# and starts TarvelGUI.
#   ./run.sh          opens the RC low-pass demo
#   ./run.sh FILE     opens FILE (a project, or a circuit document *.ckt)
set -eu
here=$(pwd)
cd "$(dirname "$0")"
stage="${BUILD_DIR:-build}/stage"
scripts/build.sh stage
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "No display: start TarvelGUI from a desktop session (or try xvfb-run ./run.sh)." >&2
    exit 1
fi
if [ $# -eq 0 ]; then
    set -- "$stage/data/examples/rc_lowpass.trvproj"
else
    # Names given relative to where run.sh was started.
    for arg do
        shift
        case $arg in /* | -*) ;; *) arg="$here/$arg" ;; esac
        set -- "$@" "$arg"
    done
fi
exec "$stage/TarvelGUI" "$@"
