#!/bin/sh
# Installs missing packages, builds into ./build and runs every test headless;
# then builds the sanitizer tree ./build-asan (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, libFuzzer) and runs the whole suite there too,
# benchmarks left out, each fuzz target for a bounded time from its corpus.
# The sanitizer tree builds, at a lower priority, while the normal suite runs: that suite
# mostly waits on windows, servers and children, and it passes beside a build.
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
asan_pid=""
asan_log="$build/sanitizer-build.log"
if [ "${SKIP_SANITIZER:-0}" != 1 ]; then
    # its own session, so that a failed normal suite can end it with its compilers
    setsid nice -n 10 python3 "$root/scripts/phase-time.py" "$times" "sanitizer build" \
        env TARVEL_SKIP_INSTALL=1 scripts/build-asan.sh >"$asan_log" 2>&1 &
    asan_pid=$!
fi
stop_asan() {
    [ -z "$asan_pid" ] || kill -TERM "-$asan_pid" 2>/dev/null || true
    [ -z "$asan_pid" ] || wait "$asan_pid" 2>/dev/null || true
}
cd "$build"
echo "== start-up benchmark"
QT_QPA_PLATFORM=offscreen ./bin/tarvel_startup_bench 2>/dev/null || true
echo "== tests"
cd "$root"
if ! phase "normal tests" sh -c "cd '$build' && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(nproc)"; then
    stop_asan
    report
    exit 1
fi
if [ -z "$asan_pid" ]; then
    report
    exit 0
fi
echo "== sanitizer build (begun beside the normal suite)"
if ! wait "$asan_pid"; then
    cat "$asan_log"
    report
    exit 1
fi
tail -n 5 "$asan_log"
echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer, fuzz targets"
status=0
phase "sanitizer tests" sh -c "cd '$asan' && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(nproc) -E 'bench|screenshot|xvfb'" || status=1
report
exit $status
