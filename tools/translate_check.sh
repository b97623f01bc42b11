#!/bin/sh
# Translates a ROM set and runs it frame by frame in lockstep: through the
# new pages and through the interpreter alone, from the same reset and with
# the same pseudo-random inputs, comparing registers, memories, the cycle
# count and every bus access.
#   tools/translate_check.sh SET [FRAMES] [SEED]
# SEED 0 plays a scripted session: 1,500 frames of attract mode, then coins,
# starts, movement and buttons.
# Uses zb_translate and the libraries already built in ${BUILD_DIR:-build}.
# ZB_INJECT_FAULT=cycle|flag|order plants a fault in the generated code;
# ZB_MANIFEST=<file> translates with that manifest (verified first).
# Exit: 0 equal, 1 divergence, 2 could not run.
set -eu
if [ $# -lt 1 ] || [ $# -gt 3 ]; then
    echo "usage: $0 SET [FRAMES] [SEED]" >&2
    exit 2
fi
set_path=$1
frames=${2:-3000}
seed=${3:-1}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-build}
case $build in /*) ;; *) build="$root/$build" ;; esac
translator="$build/tools/translator/zb_translate"
if [ ! -x "$translator" ]; then
    echo "translate_check: $translator is not built" >&2
    exit 2
fi
for lib in core/libcore.a m68k/libm68k.a tools/lockstep/libzb_lockstep.a; do
    if [ ! -f "$build/$lib" ]; then
        echo "translate_check: $build/$lib is not built" >&2
        exit 2
    fi
done
case $set_path in /*) ;; *) set_path="$(pwd)/$set_path" ;; esac

tmp=$(mktemp -d "${TMPDIR:-/tmp}/translate_check.XXXXXX")
trap 'rm -rf "$tmp"' EXIT INT TERM
mkdir "$tmp/gen" "$tmp/obj"
set -- --set "$set_path" --out "$tmp/gen" --name check
[ -n "${ZB_MANIFEST:-}" ] && set -- "$@" --manifest "$ZB_MANIFEST"
if [ -n "${ZB_INJECT_FAULT:-}" ]; then
    "$translator" "$@" --inject-fault "$ZB_INJECT_FAULT" || exit 2
else
    "$translator" "$@" || exit 2
fi

cxx=${CXX:-c++}
flags="-std=c++20 -O1 -w -I$root/core -I$root/m68k -I$build/m68k/gen -I$root/translated -I$root -I$root/tools/lockstep"
# The generated pages, three at a time; the runner itself is built already.
ls "$tmp"/gen/*.cpp |
    xargs -P 3 -I{} sh -c 'f={}; o="'"$tmp"'/obj/$(echo "$f" | tr / _).o"; exec '"$cxx $flags"' -c "$f" -o "$o"' ||
    { echo "translate_check: the runner did not compile" >&2; exit 2; }
# shellcheck disable=SC2046
$cxx -o "$tmp/lockstep" "$tmp"/obj/*.o "$build/tools/lockstep/libzb_lockstep.a" "$build/core/libcore.a" \
    "$build/m68k/libm68k.a" "$build/core/libcore.a" \
    $(pkg-config --libs libzip) -lz ||
    { echo "translate_check: the runner did not link" >&2; exit 2; }
status=0
"$tmp/lockstep" "$set_path" "$frames" "$seed" || status=$?
exit $status
