#!/bin/sh
# Installs what is missing and builds into ./build (or $BUILD_DIR).
#   scripts/build.sh          the whole tree: program, tests, fuzz targets, benchmarks
#   scripts/build.sh stage    only the runnable tree (what ./run.sh starts)
#   scripts/build.sh T1 T2    only those targets
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
[ "${TARVEL_SKIP_INSTALL:-0}" = 1 ] || "$root/scripts/install-debian-packages.sh"
. "$root/scripts/ccache-env.sh"
# Clang, as the sanitizer tree: it builds this tree in about half of g++'s time.
cmake -S "$root" -B "$build" -G Ninja $launcher -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
    -DCMAKE_CXX_COMPILER="${TARVEL_CXX:-clang++}"
# Precompiled headers whose inputs changed behind ninja's back (older times) are marked.
# (Debian's python3 of the package list: it starts at once.)
python=/usr/bin/python3
[ -x "$python" ] || python=python3
"$python" "$root/scripts/pch-inputs.py" "$build"
[ $# -gt 0 ] || set -- all
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target "$@"
