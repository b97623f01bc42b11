#!/usr/bin/env bash
# Gives a build the game's translated program from a ROM set: when BUILD has
# no game table yet (ZB_GENUINE_ROMSET empty in its cache) and the set's
# program passes the manifest check of zb_translate, BUILD is reconfigured
# with -DZB_GENUINE_ROMSET=<set> and rebuilt. A failed rebuild goes back to
# the interpreter-only build so the program keeps working.
#   tools/genuine_build.sh BUILD SET [JOBS]
# ZB_MANIFEST overrides the manifest (translated/zanthera_manifest.json).
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build=$1 set_path=$2 jobs=${3:-2}
manifest="${ZB_MANIFEST:-$root/translated/zanthera_manifest.json}"
translator="$build/tools/translator/zb_translate"

[ -e "$set_path" ] || exit 0
[ -x "$translator" ] || exit 0
grep -q '^ZB_GENUINE_ROMSET:[A-Z]*=.' "$build/CMakeCache.txt" 2>/dev/null && exit 0

check="$(mktemp -d)"
if "$translator" --manifest "$manifest" --set "$set_path" --out "$check/out" --name zanthera >"$check/log" 2>&1; then
  rm -rf "$check"
  genuine="$(realpath "$set_path")"
  echo "Translating the game program of $genuine into native code (one rebuild)."
  if cmake -S "$root" -B "$build" -DZB_GENUINE_ROMSET="$genuine" >/dev/null && cmake --build "$build" -j"$jobs"; then
    exit 0
  fi
  echo "The translated build failed; the game runs on the 68000 interpreter." >&2
  cmake -S "$root" -B "$build" -DZB_GENUINE_ROMSET= >/dev/null && cmake --build "$build" -j"$jobs"
  exit $?
fi
echo "This set's program does not match the game's translation manifest, so no game pages are built for it:"
head -n 3 "$check/log"
rm -rf "$check"
exit 0
