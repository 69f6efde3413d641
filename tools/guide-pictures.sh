#!/bin/sh
# Makes the user guide's pictures and the README's lead picture anew from the real program
# (under Xvfb, through the end-to-end tests that take them) and copies them into docs/.
#   tools/guide-pictures.sh        (BUILD_DIR defaults to ./build; build it first)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
[ -f "$build/CTestTestfile.cmake" ] || { echo "no build in $build: run ./test.sh or scripts/build.sh first" >&2; exit 1; }
# CTest runs the tests that leave the other roads' pictures first (a fixture).
(cd "$build" && QT_QPA_PLATFORM=offscreen ctest -R '^guide_pictures_e2e_xvfb$' --output-on-failure)
mkdir -p "$root/docs/guide"
for picture in "$build"/guide/guide-*.png; do
    cp "$picture" "$root/docs/guide/"
done
cp "$build/guide/demo-rc-lowpass.png" "$root/docs/demo-rc-lowpass.png"
echo "pictures copied into $root/docs/guide/ and docs/demo-rc-lowpass.png"
