#!/bin/sh
# Fuzzes one target of the sanitizer tree for a while and keeps what it finds:
#   tools/fuzz.sh TARGET MINUTES     e.g. tools/fuzz.sh objectloadsave 10
# TARGET is the name of tests/fuzz/<name>.cpp (fuzz_<name> also works). New inputs
# go to build-asan/fuzzwork/fuzz_<name>/corpus; a crash, time-out or out-of-memory
# input is kept as tests/fuzz/corpus/<name>/regress-<kind>-<hash>, which the normal
# suite then replays. JOBS=N runs N fuzzing processes at once. Builds the tree
# first unless NO_BUILD=1.
set -eu
[ $# -eq 2 ] || { echo "usage: $0 TARGET MINUTES" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
name=${1#fuzz_}
minutes=$2
build=${ASAN_BUILD_DIR:-$root/build-asan}
corpus=$root/tests/fuzz/corpus/$name
[ -d "$corpus" ] || { echo "no corpus $corpus: unknown target $name" >&2; exit 2; }
[ "${NO_BUILD:-0}" = 1 ] || "$root/scripts/build-asan.sh" >/dev/null
binary=$build/fuzzbin/fuzz_$name
[ -x "$binary" ] || { echo "no $binary" >&2; exit 1; }
work=$build/fuzzwork/fuzz_$name
mkdir -p "$work/corpus"
jobs=${JOBS:-1}
parallel=""
[ "$jobs" -gt 1 ] && parallel="-jobs=$jobs -workers=$jobs"
export QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES='*=false'
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/scripts/lsan-suppressions.txt:print_suppressions=0}
cd "$work"
rm -f fuzz*.log
start=$(date +%s)
status=0
"$binary" -max_total_time=$((minutes * 60)) -timeout=60 -rss_limit_mb=2048 -malloc_limit_mb=1024 \
    -print_final_stats=1 $parallel -artifact_prefix="$corpus/regress-" \
    "$work/corpus" "$corpus" > "$work/fuzz.log" 2>&1 || status=$?
# With -jobs the workers write fuzz-<n>.log files.
cat "$work"/fuzz*.log > "$work/all.log" 2>/dev/null || true
runs=$(grep -h '^stat::number_of_executed_units' "$work/all.log" | awk '{s += $2} END {print s + 0}')
echo "fuzz_$name: $runs executions in $(( $(date +%s) - start )) s, status $status"
if ls "$corpus"/regress-crash-* "$corpus"/regress-timeout-* "$corpus"/regress-oom-* "$corpus"/regress-leak-* >/dev/null 2>&1; then
    echo "inputs kept in $corpus:"
    ls "$corpus" | grep -E '^regress-(crash|timeout|oom|leak|slow-unit)-' || true
fi
exit $status
