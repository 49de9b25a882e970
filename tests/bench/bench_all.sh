#!/usr/bin/env bash
# Checks tools/bench-all.sh on stand-in benchmark programs: one that prints its ratio and ends
# well, one that crashes after its last benchmark, one that prints no ratio, one that fails and
# one that runs past the time limit. The script keeps every program's exit status, names each
# that did not end well and why, still lists the ratio printed, and exits non-zero.
#   bench_all.sh <bench-all.sh>
set -u
script=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/build/bench"
stand_in() {  # stand_in <name> <body>
  printf '#!/usr/bin/env bash\n%s\n' "$2" > "$dir/build/bench/bench_$1"
  chmod +x "$dir/build/bench/bench_$1"
}
stand_in good 'echo "the good one  0.50 x (goal 1 x)"'
stand_in crash 'echo "the crashing one  0.80 x (goal 1 x)"; kill -SEGV $$'
stand_in silent 'echo "a table and no ratio"'
stand_in failing 'echo "the failing one  2.00 x (goal 1 x)"; exit 3'
stand_in slow 'exec sleep 1000'

BENCH_BUILD="$dir/build" BENCH_TIMEOUT=10 bash "$script" "$dir/out" 1 > "$dir/report" 2>&1
rc=$?
failures=0
check() {  # check <what> <condition...>
  local what=$1; shift
  if ! "$@"; then echo "FAILED: $what"; failures=$((failures + 1)); fi
}
has() { grep -qF -- "$1" "$dir/report"; }
check "exits non-zero" test "$rc" -ne 0
check "names the crash" has "bench_crash: crashed: SEGV"
check "names the silent one" has "bench_silent: printed no ratio"
check "names the failure" has "bench_failing: failed: exit status 3"
check "names the one past the limit" has "bench_slow: did not finish within 10 s"
check "leaves the good one out" bash -c "! grep -q 'bench_good:' '$dir/report'"
check "marks the ratio above its goal" has "MISS  the failing one  2.00 x (goal 1 x)"
check "keeps each exit status" grep -qx "bench_crash 139 [0-9]*" "$dir/out/status"
check "keeps the good one's status" grep -qx "bench_good 0 [0-9]*" "$dir/out/status"
cat "$dir/report"
[ "$failures" -eq 0 ] && echo "all checks passed"
