#!/usr/bin/env bash
# Installs what is missing, builds the program and runs it. Arguments are
# passed on (for example a ROM set path, --windowed or --fullscreen).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/tools/setup.sh"
jobs="$(nproc 2>/dev/null || echo 2)"
build="${BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZB_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$jobs"
if [ -x "$build/app/zanthera" ]; then
  exec "$build/app/zanthera" "$@"
fi
echo "Built the libraries; the program itself (zanthera) is not part of this build yet."
