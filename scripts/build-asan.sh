#!/bin/sh
# Builds the sanitizer tree (clang, AddressSanitizer + UndefinedBehaviorSanitizer,
# libFuzzer fuzz targets) into ./build-asan (or $ASAN_BUILD_DIR): what its suite runs.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ASAN_BUILD_DIR:-$root/build-asan}
[ "${TARVEL_SKIP_INSTALL:-0}" = 1 ] || "$root/scripts/install-debian-packages.sh"
. "$root/scripts/ccache-env.sh"
cmake -S "$root" -B "$build" -G Ninja $launcher -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
    -DTARVEL_SANITIZE=ON -DTARVEL_FUZZ=ON ${FUZZ_SECONDS:+-DTARVEL_FUZZ_SECONDS=$FUZZ_SECONDS}
# Precompiled headers whose inputs changed behind ninja's back (older times) are marked.
# (Debian's python3 of the package list: it starts at once.)
python=/usr/bin/python3
[ -x "$python" ] || python=python3
"$python" "$root/scripts/pch-inputs.py" "$build"
[ $# -gt 0 ] || set -- all
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target "$@"
