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

translator="$build/tools/translator/zb_translate"
manifest="$root/translated/zanthera_manifest.json"
if [ -n "$set_path" ] && [ -e "$set_path" ] && [ -x "$translator" ] &&
   ! grep -q '^ZB_GENUINE_ROMSET:[A-Z]*=.' "$build/CMakeCache.txt"; then
  check="$(mktemp -d)"
  if "$translator" --manifest "$manifest" --set "$set_path" --out "$check/out" --name zanthera \
       >"$check/log" 2>&1; then
    genuine="$(realpath "$set_path")"
    echo "Translating the game program of $genuine into native code (one rebuild)."
    if ! { cmake -S "$root" -B "$build" -DZB_GENUINE_ROMSET="$genuine" >/dev/null &&
           cmake --build "$build" -j"$jobs"; }; then
      # Keep a working program: back to the interpreter-only build.
      echo "The translated build failed; the game runs on the 68000 interpreter." >&2
      cmake -S "$root" -B "$build" -DZB_GENUINE_ROMSET= >/dev/null
      cmake --build "$build" -j"$jobs"
    fi
  else
    echo "This set's program does not match the game's translation manifest, so no game pages are built for it:"
    head -n 3 "$check/log"
  fi
  rm -rf "$check"
fi

if [ -x "$build/app/zanthera" ]; then
  exec "$build/app/zanthera" "$@"
fi
echo "Built the libraries; the program itself (zanthera) is not part of this build yet."
