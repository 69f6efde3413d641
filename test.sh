#!/bin/sh
# Installs missing packages, builds into ./build and runs every test headless.
set -eu
cd "$(dirname "$0")"
scripts/build.sh
cd "${BUILD_DIR:-build}"
echo "== start-up benchmark"
QT_QPA_PLATFORM=offscreen ./bin/tarvel_startup_bench 2>/dev/null || true
echo "== tests"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)"
