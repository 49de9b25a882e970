#!/usr/bin/env bash
# Runs generated loop bodies (bench/script_shapes.cpp) in the four script languages against Lua
# 5.4 on new seeds for as long as asked, and keeps the slowest shapes with their texts.
#
#   tools/shapes.sh [seconds]   (default 600)
#
# SHAPES_KEEP keeps that many (20). Findings go to build/shapes/: slowest.txt (per language the
# median and worst ratio of all seeds tried, then the slowest shapes by ratio), shape-<seed>-<n>.txt
# (the shape in language n, 0 PascalScript, 1 C++Script, 2 BasicScript, 3 JScript, and in Lua)
# and disagree-<seed>-<n>.txt for any shape whose sides emitted different values, which fails
# the script (build/tests/kelm-differential --shapes SEED 1 then says which side is wrong, by
# Free Pascal and Duktape). JOBS limits the build (3).
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-600}
source "$ROOT/tools/common.sh"
install_deps
KELM_BENCH=ON JOBS=${JOBS:-3} TARGETS=bench_script_shapes build
OUT=$BUILD_DIR/shapes
mkdir -p "$OUT"
# Seeds from the clock, so runs do not repeat one another.
seed=$(( ($(date +%s%N) / 1000 % 1000000000) * 1000 + 1 ))
"$BUILD_DIR/bench/bench_script_shapes" --search="$seconds" --from="$seed" --keep="${SHAPES_KEEP:-20}" --out="$OUT"
