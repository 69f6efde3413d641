#!/bin/sh
# Installs missing packages, builds into ./build and runs every test headless;
# then builds the sanitizer tree ./build-asan (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, libFuzzer) and runs the whole suite there too,
# benchmarks left out, each fuzz target for a bounded time from its corpus.
#   SKIP_SANITIZER=1 ./test.sh   the normal tree only
set -eu
cd "$(dirname "$0")"
root=$(pwd)
scripts/build.sh
cd "${BUILD_DIR:-build}"
echo "== start-up benchmark"
QT_QPA_PLATFORM=offscreen ./bin/tarvel_startup_bench 2>/dev/null || true
echo "== tests"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)"
[ "${SKIP_SANITIZER:-0}" = 1 ] && exit 0
cd "$root"
scripts/build-asan.sh
cd "${ASAN_BUILD_DIR:-build-asan}"
echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer, fuzz targets"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" -E 'bench|screenshot|xvfb'
