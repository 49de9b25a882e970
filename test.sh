#!/usr/bin/env bash
# Builds everything and runs every test through CTest on Qt's offscreen platform.
# FUZZ_SECONDS=N also builds the fuzz targets (clang, both sanitizers, in build-fuzz/) and runs
# each for N seconds (tools/fuzz.sh all N); the run fails when a target finds anything.
source "$(dirname "$0")/tools/common.sh"
install_deps
build
export QT_QPA_PLATFORM=offscreen
status=0
(cd "$BUILD_DIR" && ctest --output-on-failure -j"${JOBS:-$(nproc)}" "$@") || status=$?
if [ -n "${FUZZ_SECONDS:-}" ]; then
  "$ROOT/tools/fuzz.sh" all "$FUZZ_SECONDS" || status=1
fi
exit $status
