#!/usr/bin/env bash
# Runs every benchmark program one at a time (so they do not disturb each other) with the given
# number of repetitions, keeps each program's whole output, and prints every ratio line, with the
# ones above their goal marked. Usage: tools/bench-all.sh [OUTDIR] [REPETITIONS] [FILTER-REGEX] [K/N]
# K/N starts at the program K/N of the way through the list and wraps round, so that runs made side
# by side on separate cores (0/3, 1/3, 2/3) are not at the same program at the same time.
# REPETITIONS "default" runs each program with its own repetitions (no flag given).
#
# Each program's exit status and seconds go to OUTDIR/status; a program that crashed, failed,
# ran past BENCH_TIMEOUT seconds (default 900: ended, and named as such) or printed no ratio is
# named under the ratios, and the script then exits non-zero. BENCH_BUILD names the build folder
# whose bench/ holds the programs (default: build/ of the checkout).
set -u
here="$(cd "$(dirname "$0")/.." && pwd)"
out="$(realpath -m "${1:-$here/build/bench-runs/$(date +%Y%m%d-%H%M%S)}")"
reps="${2:-5}"
filter="${3:-.}"
start="${4:-0/1}"
limit="${BENCH_TIMEOUT:-900}"
mkdir -p "$out"
cd "${BENCH_BUILD:-$here/build}" || exit 1
export QT_QPA_PLATFORM=offscreen
programs=(bench/bench_*)
count=${#programs[@]}
first=$(( count * ${start%/*} / ${start#*/} ))
repetitions=()
[ "$reps" = default ] || repetitions=(--benchmark_repetitions="$reps")

# What a program's exit status and output say, when something went wrong: empty when it ended
# well and printed a ratio.
verdict() {
  local status=$1 output=$2
  if [ "$status" -eq 124 ]; then
    echo "did not finish within $limit s"
  elif [ "$status" -gt 128 ]; then
    echo "crashed: $(kill -l $(( status - 128 )) 2>/dev/null || echo "signal $(( status - 128 ))")"
  elif [ "$status" -ne 0 ]; then
    echo "failed: exit status $status"
  elif ! grep -q "(goal " "$output"; then
    echo "printed no ratio"
  fi
}

: > "$out/problems"
for (( i = 0; i < count; i++ )); do
  program="${programs[$(( (first + i) % count ))]}"
  name="$(basename "$program")"
  [[ -x "$program" && "$name" =~ $filter ]] || continue
  began=$(date +%s)
  timeout --signal=TERM --kill-after=30 "$limit" "$program" "${repetitions[@]}" > "$out/$name.txt" 2>&1
  status=$?
  seconds=$(( $(date +%s) - began ))
  echo "$name $seconds s" >> "$out/times"
  echo "$name $status $seconds" >> "$out/status"
  problem=$(verdict "$status" "$out/$name.txt")
  [ -z "$problem" ] || echo "$name: $problem" >> "$out/problems"
done
grep -h "(goal " "$out"/bench_*.txt > "$out/ratios"
awk '{ for (i = 1; i < NF; i++) if ($i == "x" && $(i + 1) == "(goal") { r = $(i - 1); g = $(i + 2); \
       if (r + 0 > g + 0) print "MISS  " $0 } }' "$out/ratios" > "$out/misses"
echo "$(wc -l < "$out/ratios") ratios, $(wc -l < "$out/misses") above their goal; in $out"
cat "$out/misses"
if [ -s "$out/problems" ]; then
  echo "$(wc -l < "$out/problems") programs did not end well:"
  cat "$out/problems"
  exit 1
fi
