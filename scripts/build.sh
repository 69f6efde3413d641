#!/bin/sh
# Installs what is missing and builds the whole tree into ./build (or $BUILD_DIR).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/install-debian-packages.sh"
# Paths below the checkout count as relative, so fresh clones share the cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
launcher=""
command -v ccache >/dev/null 2>&1 && launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
cmake -S "$root" -B "$build" -G Ninja $launcher -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}"
cmake --build "$build" -j "$(nproc)"
