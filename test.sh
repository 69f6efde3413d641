#!/bin/sh
# Installs missing packages, builds into ./build and runs every test headless;
# then builds the sanitizer tree ./build-asan (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, libFuzzer) and runs the whole suite there too,
# benchmarks left out, each fuzz target for a bounded time from its corpus.
#   SKIP_SANITIZER=1 ./test.sh   the normal tree only
# At its end it prints the wall and CPU time of each phase.
set -eu
cd "$(dirname "$0")"
root=$(pwd)
build=${BUILD_DIR:-build}
asan=${ASAN_BUILD_DIR:-build-asan}
times=$(mktemp)
trap 'rm -f "$times"' EXIT

# phase NAME COMMAND...: runs COMMAND, notes its wall and CPU time (children included).
phase() {
    name=$1
    shift
    python3 "$root/scripts/phase-time.py" "$times" "$name" "$@"
}

report() {
    echo "== phase times (wall, user CPU, system CPU)"
    cat "$times"
}

phase install scripts/install-debian-packages.sh
phase "normal build" env TARVEL_SKIP_INSTALL=1 scripts/build.sh all
cd "$build"
echo "== start-up benchmark"
QT_QPA_PLATFORM=offscreen ./bin/tarvel_startup_bench 2>/dev/null || true
echo "== tests"
cd "$root"
if ! phase "normal tests" sh -c "cd '$build' && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(nproc)"; then
    report
    exit 1
fi
if [ "${SKIP_SANITIZER:-0}" = 1 ]; then
    report
    exit 0
fi
phase "sanitizer build" env TARVEL_SKIP_INSTALL=1 scripts/build-asan.sh
echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer, fuzz targets"
status=0
phase "sanitizer tests" sh -c "cd '$asan' && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(nproc) -E 'bench|screenshot|xvfb'" || status=1
report
exit $status
