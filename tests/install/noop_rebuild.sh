#!/bin/sh
# Configuring and building the staged tree again, as scripts/build.sh stage does, with
# nothing changed: ninja has no work to do.
#   noop_rebuild.sh SOURCE_ROOT BUILD_DIR
set -eu
root=$1
build=$2
cmake -S "$root" -B "$build" >/dev/null
python3 "$root/scripts/pch-inputs.py" "$build"
out=$(cmake --build "$build" --target stage 2>&1) || { echo "$out"; exit 1; }
echo "$out" | tail -20
case $out in
*"ninja: no work to do."*) ;;
*) echo "FAIL: an unchanged tree was built again (above)" >&2; exit 1 ;;
esac
