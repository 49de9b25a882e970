#!/usr/bin/env bash
# Times CI as a fresh machine with two cores runs it: .ci/run on a fresh clone of this
# checkout's HEAD, restricted to two cores (taskset, two build and test jobs), with the
# compiler cache off, so every file compiles as on a new machine. Prints the build's and the
# tests' wall minutes and CPU minutes (user + system), then runs the tests again on every core
# for the wall time of a test run there.
#
#   tools/ci-time.sh [folder]    # the clone goes in folder (default: a new temporary one)
#
# CORES=0,1 picks the cores; KEEP=1 keeps the clone. Packages must be installed already
# (.ci/run installs what is missing, which would be timed too).
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
CORES=${CORES:-0,1}
NCORES=$(tr ',' '\n' <<<"$CORES" | wc -l)
WORK=${1:-$(mktemp -d /tmp/kelm-ci-time-XXXXXX)}
mkdir -p "$WORK"
CLONE=$WORK/kelm
LOG=$WORK/ci.log

rm -rf "$CLONE"
git clone -q --no-local "$ROOT" "$CLONE"
git -C "$CLONE" log -1 --format='commit %h %s'

clock_ticks=$(getconf CLK_TCK)
# The CPU seconds of the waited-for children of a process (fields 16 and 17 of its stat).
children_cpu() { awk -v t="$clock_ticks" '{ sub(/^.*\) /, ""); printf "%.1f", ($14 + $15) / t }' "/proc/$1/stat"; }

now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }'; }
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
cpu_before=$(children_cpu $$)
start=$(now)
# .ci/run execs test.sh, whose shell waits for the build before it starts CTest: the moment
# CTest prints its first line, that shell's children's CPU is the build's.
(
  cd "$CLONE"
  exec env CI=true JOBS="$NCORES" CCACHE_DISABLE=1 taskset -c "$CORES" bash .ci/run
) >"$LOG" 2>&1 &
run=$!
build_wall="" build_cpu=""
while kill -0 "$run" 2>/dev/null; do
  if [ -z "$build_wall" ] && grep -q '^Test project' "$LOG" 2>/dev/null; then
    build_wall=$(since "$start")
    build_cpu=$(children_cpu "$run" 2>/dev/null || echo "?")
  fi
  sleep 0.5
done
set +e
wait "$run"
rc=$?
set -e
total_wall=$(since "$start")
# The run's whole CPU: what this shell's waited-for children grew by.
total_cpu=$(awk -v a="$(children_cpu $$)" -v b="$cpu_before" 'BEGIN { printf "%.1f", a - b }')
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
tail -n 3 "$LOG"

minutes() { awk -v s="$1" 'BEGIN { if (s == "" || s == "?") print "?"; else printf "%.1f min (%.0f s)", s / 60, s }'; }
if [ -n "$build_wall" ]; then
  test_wall=$(awk -v a="$total_wall" -v b="$build_wall" 'BEGIN { printf "%.1f", a - b }')
  test_cpu=$(awk -v a="$total_cpu" -v b="$build_cpu" 'BEGIN { printf "%.1f", a - b }')
else
  test_wall="" test_cpu=""
fi
echo
echo "on $NCORES cores (taskset -c $CORES), .ci/run exit $rc:"
echo "build  wall $(minutes "$build_wall")  cpu $(minutes "$build_cpu")"
echo "tests  wall $(minutes "$test_wall")  cpu $(minutes "$test_cpu")"
echo "total  wall $(minutes "$total_wall")  cpu $(minutes "$total_cpu")"

if [ "$rc" -eq 0 ]; then
  all=$(nproc)
  t0=$(now)
  (cd "$CLONE/build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$all" >"$WORK/ctest-all.log" 2>&1) || rc=$?
  echo "tests on all $all cores: wall $(minutes "$(since "$t0")") ($(grep 'tests passed' "$WORK/ctest-all.log"))"
fi
[ -n "${KEEP:-}" ] || rm -rf "$CLONE"
echo "log: $LOG"
exit "$rc"
