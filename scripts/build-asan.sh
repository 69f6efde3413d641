#!/bin/sh
# Builds the sanitizer tree (clang, AddressSanitizer + UndefinedBehaviorSanitizer,
# libFuzzer fuzz targets) into ./build-asan (or $ASAN_BUILD_DIR).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ASAN_BUILD_DIR:-$root/build-asan}
"$root/scripts/install-debian-packages.sh"
# Paths below the checkout count as relative, so fresh clones share the cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
launcher=""
command -v ccache >/dev/null 2>&1 && launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
cmake -S "$root" -B "$build" -G Ninja $launcher -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
    -DTARVEL_SANITIZE=ON -DTARVEL_FUZZ=ON ${FUZZ_SECONDS:+-DTARVEL_FUZZ_SECONDS=$FUZZ_SECONDS}
cmake --build "$build" -j "${JOBS:-$(nproc)}"
