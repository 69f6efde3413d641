#!/bin/sh
# Installs missing packages, builds into ./build and starts TarvelGUI.
set -eu
cd "$(dirname "$0")"
scripts/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display: start TarvelGUI from a desktop session (or try xvfb-run ./run.sh)." >&2
fi
exec "${BUILD_DIR:-build}/stage/TarvelGUI" "$@"
