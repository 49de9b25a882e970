#!/usr/bin/env bash
# Runs every benchmark program one at a time (so they do not disturb each other) with the given
# number of repetitions, keeps each program's whole output, and prints every ratio line, with the
# ones above their goal marked. Usage: tools/bench-all.sh [OUTDIR] [REPETITIONS] [FILTER-REGEX] [K/N]
# K/N starts at the program K/N of the way through the list and wraps round, so that runs made side
# by side on separate cores (0/3, 1/3, 2/3) are not at the same program at the same time.
set -u
here="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$here/build/bench-runs/$(date +%Y%m%d-%H%M%S)}"
reps="${2:-5}"
filter="${3:-.}"
start="${4:-0/1}"
mkdir -p "$out"
cd "$here/build" || exit 1
export QT_QPA_PLATFORM=offscreen
programs=(bench/bench_*)
count=${#programs[@]}
first=$(( count * ${start%/*} / ${start#*/} ))
for (( i = 0; i < count; i++ )); do
  program="${programs[$(( (first + i) % count ))]}"
  name="$(basename "$program")"
  [[ -x "$program" && "$name" =~ $filter ]] || continue
  began=$(date +%s)
  "$program" --benchmark_repetitions="$reps" \
    > "$out/$name.txt" 2>&1
  echo "$name $(( $(date +%s) - began )) s" >> "$out/times"
done
grep -h "(goal " "$out"/bench_*.txt > "$out/ratios"
awk '{ for (i = 1; i < NF; i++) if ($i == "x" && $(i + 1) == "(goal") { r = $(i - 1); g = $(i + 2); \
       if (r + 0 > g + 0) print "MISS  " $0 } }' "$out/ratios" > "$out/misses"
echo "$(wc -l < "$out/ratios") ratios, $(wc -l < "$out/misses") above their goal; in $out"
cat "$out/misses"
