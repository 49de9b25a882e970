# Shared by run.sh and test.sh: install what is missing, then configure and build.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}

install_deps() {
  local missing=()
  while read -r pkg; do
    pkg=${pkg%%#*}; pkg=$(echo "$pkg" | xargs)
    [ -z "$pkg" ] && continue
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
    fi
  done < "$ROOT/tools/deps.txt"
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

build() {
  export CCACHE_BASEDIR="$ROOT"
  export CCACHE_NOHASHDIR=1
  local type=${BUILD_TYPE:-Release}
  # CI runs the tests, not the benchmarks: the benchmark programs (one per file, each linking
  # every library) build unless CI is set. KELM_BENCH=ON or OFF chooses either way.
  local bench=ON
  [ "${CI:-}" = true ] && bench=OFF
  bench=${KELM_BENCH:-$bench}
  # CI builds without a warm compiler cache, where precompiling the headers most test files
  # share saves most of the tests' compile time; a build through a warm cache keeps hitting it
  # without (cmake/Kelm.cmake, KELM_PCH). KELM_PCH=ON or OFF chooses either way.
  local pch=OFF
  [ "${CI:-}" = true ] && pch=ON
  pch=${KELM_PCH:-$pch}
  # A compile reading a precompiled header is cached only with these two relaxed.
  [ "$pch" = ON ] && export CCACHE_SLOPPINESS=pch_defines,time_macros
  # CI builds the libraries only for one run of the tests: optimising them less saves more of
  # the build than the tests lose (cmake/Kelm.cmake, KELM_LIBRARY_OPTIMIZATION). Set it (empty
  # for the build type's -O2) to choose either way.
  local libopt=""
  [ "${CI:-}" = true ] && libopt=-O1
  libopt=${KELM_LIBRARY_OPTIMIZATION-$libopt}
  cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DKELM_BENCH="$bench" -DKELM_PCH="$pch" -DKELM_LIBRARY_OPTIMIZATION="$libopt" ${CMAKE_EXTRA:-} >/dev/null
  cmake --build "$BUILD_DIR" ${JOBS:+-j "$JOBS"} ${TARGETS:+--target $TARGETS}
}
