#!/bin/sh
# Staging shipped data (cmake/StageData.cmake) never loses a staged file changed since the
# build put it there: it is kept beside; unchanged files are not copied again.
#   stage_data.sh SOURCE_ROOT WORK_DIR
set -eu
root=$1
work=$2
rm -rf "$work"
mkdir -p "$work/src/examples" "$work/dest"
stage() {
    cmake -DSRC="$work/src" -DDEST="$work/dest" -DRECORD="$work/sums" -DSTAMP="$work/stamp" \
        -P "$root/cmake/StageData.cmake"
}
fail() { echo "FAIL: $1" >&2; ls -lR "$work/dest" >&2; exit 1; }
echo "demo 1" > "$work/src/examples/demo.trvproj"
echo "other" > "$work/src/examples/other.trvproj"
stage
[ "$(cat "$work/dest/examples/demo.trvproj")" = "demo 1" ] || fail "the first staging copied nothing"
touch -d "2001-01-01" "$work/dest/examples/other.trvproj"
# a user's save over the staged demo, then a new shipped demo
echo "user's work" > "$work/dest/examples/demo.trvproj"
echo "demo 2" > "$work/src/examples/demo.trvproj"
stage
[ "$(cat "$work/dest/examples/demo.trvproj")" = "demo 2" ] || fail "the new shipped demo was not staged"
kept=$(ls "$work/dest/examples/" | grep '^demo-changed-.*\.trvproj$' || true)
[ -n "$kept" ] && [ "$(cat "$work/dest/examples/$kept")" = "user's work" ] || fail "the user's work was not kept"
[ "$(stat -c %Y "$work/dest/examples/other.trvproj")" = "$(date -d 2001-01-01 +%s)" ] \
    || fail "an unchanged file was copied again"
# the shipped demo changed again: what the build put there last is replaced, nothing kept
echo "demo 3" > "$work/src/examples/demo.trvproj"
stage
[ "$(cat "$work/dest/examples/demo.trvproj")" = "demo 3" ] || fail "the third demo was not staged"
[ "$(ls "$work/dest/examples/" | grep -c changed)" = 1 ] || fail "a file the build put there was kept as changed"
rm -rf "$work"
echo "staging kept the user's change and copied only what changed"
