#!/usr/bin/env bash
# Runs random programs in the four script languages against Free Pascal and Duktape for as long
# as asked, on new seeds each time, and keeps every divergence with the smallest program that
# still diverges.
#
#   tools/differential.sh [seconds]   (default 600)
#
# DIFF_JOBS runs that many at once (2), each on its own seeds; DIFF_REDUCE gives the reducer of
# each divergence that many seconds (300). Reports go to build/differential/ as
# seed-<N>.txt and seed-<N>-reduced.txt: the diverging targets with their first differing
# value, each target's text and what each emitted. The script fails when anything diverged.
# JOBS limits the build (3).
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-600}
source "$ROOT/tools/common.sh"
install_deps
KELM_BENCH=${KELM_BENCH:-OFF} JOBS=${JOBS:-3} TARGETS=kelm-differential build
OUT=$BUILD_DIR/differential
mkdir -p "$OUT"
jobs=${DIFF_JOBS:-2}
pids=()
for ((j = 0; j < jobs; j++)); do
  # Seeds far apart, from the clock, so runs and jobs do not repeat one another.
  seed=$(( ($(date +%s%N) / 1000 % 1000000000) * 1000 + j * 100000000 + 1 ))
  "$BUILD_DIR/tests/kelm-differential" "$seconds" --seed "$seed" --out "$OUT" --reduce "${DIFF_REDUCE:-300}" &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do
  wait "$pid" || status=1
done
if [ $status -ne 0 ]; then
  echo "divergences kept in $OUT"
fi
exit $status
