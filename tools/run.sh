#!/usr/bin/env bash
# Installs what is missing, builds the program and runs it. Arguments are
# passed on (for example a ROM set path, --windowed or --fullscreen).
#
# Given a ROM set whose program matches the translation manifest, a build that
# has no translated game program yet is reconfigured with the set
# (-DZB_GENUINE_ROMSET) and rebuilt once, so the game runs on native pages.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/tools/setup.sh"
jobs="$(nproc 2>/dev/null || echo 2)"
build="${BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZB_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$jobs"

# The game file is the last argument that is not a switch, as the program reads it.
set_path=""
for arg in "$@"; do
  case "$arg" in
    -*) ;;
    "") ;;
    *) set_path="$arg" ;;
  esac
done

if [ -n "$set_path" ]; then
  bash "$root/tools/genuine_build.sh" "$build" "$set_path" "$jobs" || exit 1
fi

if [ -x "$build/app/zanthera" ]; then
  exec "$build/app/zanthera" "$@"
fi
echo "Built the libraries; the program itself (zanthera) is not part of this build yet."
