#!/bin/sh
# Translates a ROM set and runs it frame by frame in lockstep: through the
# new pages and through the interpreter alone, from the same reset and with
# the same pseudo-random inputs, comparing registers, memories, the cycle
# count and every bus access.
#   tools/translate_check.sh [--static] SET [FRAMES] [SEED]
# SEED 0 plays a scripted session: 1,500 frames of attract mode, then coins,
# starts, movement and buttons.
# First the set runs on the interpreter alone for the same frames and inputs,
# recording an entry log (every address where a block of instructions began),
# and the translation takes it in: code reached only through a function
# pointer, a jump table or a stacked address then lies in pages too.
# --static translates from what zb_translate finds in the program alone.
# Besides the lockstep line it prints
#   coverage: N of M executed instructions (P%) ran in pages
# counted over the checked frames: M distinct instruction addresses executed,
# N those of them that a page's own code ran at least once (an execution not
# handed to interp_step: a pc without page, a pc its page does not enter, an
# instruction the page leaves to the interpreter).
# Uses zb_translate, zb_lockstep_record and the libraries already built in
# ${BUILD_DIR:-build}.
# ZB_INJECT_FAULT=cycle|flag|order plants a fault in the generated code;
# ZB_MANIFEST=<file> translates with that manifest (the program verified
# against it first; logged code never makes an address it lists as no entry one).
# Exit: 0 equal, 1 divergence, 2 could not run.
set -eu
static=0
if [ "${1:-}" = --static ]; then
    static=1
    shift
fi
if [ $# -lt 1 ] || [ $# -gt 3 ]; then
    echo "usage: $0 [--static] SET [FRAMES] [SEED]" >&2
    exit 2
fi
set_path=$1
frames=${2:-3000}
seed=${3:-1}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-build}
case $build in /*) ;; *) build="$root/$build" ;; esac
translator="$build/tools/translator/zb_translate"
recorder="$build/tools/lockstep/zb_lockstep_record"
for tool in "$translator" "$recorder"; do
    if [ ! -x "$tool" ]; then
        echo "translate_check: $tool is not built" >&2
        exit 2
    fi
done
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
if [ $static -eq 0 ]; then
    "$recorder" "$set_path" "$frames" "$seed" "$tmp/entry.log" || exit 2
    set -- "$@" --entrylog "$tmp/entry.log"
fi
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
