#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer)
# and runs them, each on its own corpus, which grows from run to run.
#
#   tools/fuzz.sh [target...|all] [seconds]  (default: all targets, 600 seconds each)
#   tools/fuzz.sh list                       (the targets)
#
# Targets run FUZZ_JOBS at a time (3). Each gets -rss_limit_mb=2048 -timeout=10, and the
# dictionary fuzz/dict/<target>.dict when there is one (the magic numbers and keywords that
# lead the mutations into each reader); FUZZ_OPTIONS
# adds options (e.g. "-fork=1 -ignore_crashes=1" to go on after a finding). Crashing, leaking,
# hanging and too hungry inputs are kept in build-fuzz/fuzz/findings/<target>/; a line per
# target says how many inputs it ran and what it found; the script fails when anything was
# found. JOBS limits the build (3).
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${FUZZ_BUILD_DIR:-$ROOT/build-fuzz}
OUT=$BUILD_DIR/fuzz
TARGETS_ALL=(fuzz_fr3 fuzz_fp3 fuzz_fr3_settings fuzz_frf fuzz_frp fuzz_frexpr fuzz_script_pascal fuzz_script_cpp fuzz_script_basic
             fuzz_script_js fuzz_mask_standard fuzz_mask_regexpr fuzz_grid_import fuzz_spreadsheet fuzz_cell_format
             fuzz_picture fuzz_metafile fuzz_text)

if [ "${1:-}" = list ]; then
  printf '%s\n' "${TARGETS_ALL[@]}"
  exit 0
fi
# The last argument is the run length when it is a number; the others name the targets.
seconds=600
args=("$@")
if [ ${#args[@]} -gt 0 ] && [[ ${args[-1]} =~ ^[0-9]+$ ]]; then
  seconds=${args[-1]}
  unset 'args[-1]'
fi
[ ${#args[@]} -gt 0 ] || args=(all)
targets=()
for target in "${args[@]}"; do
  if [ "$target" = all ]; then
    targets+=("${TARGETS_ALL[@]}")
  elif [[ " ${TARGETS_ALL[*]} " == *" $target "* ]]; then
    targets+=("$target")
  else
    echo "unknown target '$target'; one of: all ${TARGETS_ALL[*]}" >&2
    exit 2
  fi
done

build() {
  export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1
  # The build runs its own tools, instrumented too: their exit is no place for a leak report.
  ASAN_OPTIONS=detect_leaks=0 CC=clang CXX=clang++ \
    cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELM_FUZZ=ON -DKELM_BENCH=OFF >/dev/null
  local what=(kelm-fuzz-seeds "${targets[@]}")
  ASAN_OPTIONS=detect_leaks=0 cmake --build "$BUILD_DIR" -j "${JOBS:-3}" --target "${what[@]}"
}

# Seeds: the tests' own files, the texts under fuzz/seeds/, what kelm-fuzz-seeds writes (among
# them a picture of every kind and the tests' metafiles), the regression files of the readers'
# tests (the metafiles among them), the program's
# bitmaps and cursors, and the office suite's workbooks of the flat sheet.
seed() {
  local corpus=$OUT/corpus
  mkdir -p "$corpus"
  for t in "${TARGETS_ALL[@]}"; do mkdir -p "$corpus/$t"; done
  for d in "$ROOT"/fuzz/seeds/*/; do cp -n "$d"* "$corpus/$(basename "$d")/"; done
  cp -n "$ROOT"/tests/report/fixtures/*.fr3 "$corpus/fuzz_fr3/"
  for pair in pascal:pas cpp:cpp basic:bas js:js; do
    cp -n "$ROOT"/tests/script/languages/*."${pair#*:}" "$corpus/fuzz_script_${pair%%:*}/"
  done
  local ext dir
  for pair in fr3:fuzz_fr3 fp3:fuzz_fp3 frf:fuzz_frf frp:fuzz_frp; do
    ext=${pair%%:*}
    dir=${pair#*:}
    find "$ROOT/tests" -name "*.$ext" -size -64k -exec cp -n {} "$corpus/$dir/" \;
  done
  find "$ROOT/resources/bitmaps" -name '*.bmp' -size -4k | head -20 | xargs -r cp -n -t "$corpus/fuzz_picture/"
  find "$ROOT/resources/cursors" -name '*.cur' | head -5 | xargs -r cp -n -t "$corpus/fuzz_picture/"
  cp -n "$ROOT"/tests/platform/gui/hostile/* "$corpus/fuzz_picture/"
  # Every metafile the tests hold as a file (the hostile ones among them); kelm-fuzz-seeds adds
  # those the tests write record by record.
  find "$ROOT/tests" \( -iname '*.wmf' -o -iname '*.emf' \) -size -1024k -exec cp -n {} "$corpus/fuzz_metafile/" \;
  ASAN_OPTIONS=detect_leaks=0 "$OUT/kelm-fuzz-seeds" "$corpus" "$ROOT"/tests/report/fixtures/*.fr3 >/dev/null
  if [ ! -e "$corpus/fuzz_spreadsheet/sheet.xls" ] && command -v soffice >/dev/null; then
    local tmp
    tmp=$(mktemp -d)
    for fmt in xls xlsx; do
      timeout 300 soffice -env:UserInstallation="file://$tmp/profile" --headless --norestore --convert-to "$fmt" \
        --outdir "$corpus/fuzz_spreadsheet" "$ROOT/fuzz/seeds/fuzz_spreadsheet/sheet.fods" >/dev/null 2>&1 || true
    done
    rm -rf "$tmp"
  fi
}

run_one() {
  local t=$1 log=$OUT/logs/$1.log findings=$OUT/findings/$1
  mkdir -p "$findings" "$OUT/logs"
  local before dict=()
  before=$(find "$findings" -type f | wc -l)
  [ -f "$ROOT/fuzz/dict/$t.dict" ] && dict=(-dict="$ROOT/fuzz/dict/$t.dict")
  # An input that leaks is a finding; what the process keeps for its whole life (the
  # application, cursors, caches) is not, so there is no leak check at exit.
  (cd "$OUT" && ASAN_OPTIONS=${ASAN_OPTIONS:-leak_check_at_exit=0} UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "./$t" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$findings/" "${dict[@]}" ${FUZZ_OPTIONS:-} "$OUT/corpus/$t" >"$log" 2>&1) || true
  local runs found
  # The final statistics; in fork mode (FUZZ_OPTIONS=-fork=N) the last progress line.
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || true)
  [ -n "$runs" ] || runs=$(grep -o '^#[0-9]*' "$log" | tail -1 | tr -d '#' || true)
  found=$(( $(find "$findings" -type f | wc -l) - before ))
  printf '%-20s %12s executions  %3d findings  (%s)\n' "$t" "${runs:-?}" "$found" "$log"
  [ "$found" -eq 0 ] && [ -n "$runs" ]
}

build
seed
mkdir -p "$OUT/logs"
failed=0
pids=()
names=()
for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "${FUZZ_JOBS:-3}" ]; do wait -n || true; done
  run_one "$t" > "$OUT/logs/$t.summary" &
  pids+=($!)
  names+=("$t")
done
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || failed=1
  cat "$OUT/logs/${names[$i]}.summary"
done
exit $failed
