#!/bin/sh
# A precompiled header whose input changes behind ninja's back is compiled again: the
# tiny project pchproject/ (the tree's helper in cmake/Tarvel.cmake) built as
# scripts/build.sh builds, its header's include changed with an older time.
#   pch_inputs.sh SOURCE_ROOT WORK_DIR
set -eu
root=$1
work=$2
rm -rf "$work"
mkdir -p "$work/include"
header="$work/include/checkvalue.h"
. "$root/scripts/ccache-env.sh"
build() {
    cmake -S "$root/tests/install/pchproject" -B "$work" -G Ninja $launcher \
        -DCMAKE_CXX_COMPILER="${TARVEL_CXX:-clang++}" >/dev/null
    python3 "$root/scripts/pch-inputs.py" "$work"
    cmake --build "$work" || { echo "FAIL: the build after: $1" >&2; exit 1; }
}
expect() {
    out=$("$work/pchcheck") || { echo "FAIL: the program does not start after: $2" >&2; exit 1; }
    [ "$out" = "value $1" ] || { echo "FAIL: after $2 the program says \"$out\", not \"value $1\"" >&2; exit 1; }
}
# This run's own header content: ccache has no header built from it at another time.
run="// run $(date +%s%N) $$"
printf '#define CHECK_VALUE 1\n%s\n' "$run" > "$header"
build "the first build"
expect 1 "the first build"
step="an included header changed to the same size with an older time"
printf '#define CHECK_VALUE 2\n%s\n' "$run" > "$header"
touch -d "2001-01-01 00:00" "$header"
build "$step"
expect 2 "$step"
step="the header's time set back again, its content the same (ccache has it), a source compiled again"
touch -d "2000-01-01 00:00" "$header"
rm -f "$work/CMakeFiles/pchcheck.dir/main.cpp.o"
build "$step"
expect 2 "$step"
step="an unchanged rebuild"
build "$step"
expect 2 "$step"
echo "the precompiled header followed every change"
