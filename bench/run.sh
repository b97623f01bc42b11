#!/usr/bin/env bash
# Builds and runs the speed benchmark on the board test ROM set (or on the
# ROM set given). Extra arguments go to zb_bench, e.g. --frames 5000 or
# --mode recompiled. Prints one JSON line.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc 2>/dev/null || echo 2)" --target zb_bench >/dev/null
set_path="$build/tools/testrom/zanthera.zip"
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then set_path="$1"; shift; fi
"$build/bench/zb_bench" "$set_path" "$@"

# Front-end drawing on SDL's software renderer and the rewind ring's memory
# (FE_BENCH_ARGS, e.g. "--frames 100 --rewind-frames 2000"); skipped in a
# build without the front end.
if cmake --build "$build" -j3 --target fe_bench >/dev/null 2>&1; then
  # shellcheck disable=SC2086
  "$build/bench/fe_bench" "$set_path" ${FE_BENCH_ARGS:-}
fi
