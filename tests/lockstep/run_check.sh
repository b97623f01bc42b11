#!/bin/sh
# CTest driver of tools/translate_check.sh.
#   run_check.sh equal|diverge SET FRAMES SEED
# equal: the check must pass and give its coverage; diverge: it must exit 1
# naming a divergence.
# Exits 77 (skipped) without the m68k cross tools or the set they build.
mode=$1
shift
if ! command -v m68k-linux-gnu-as >/dev/null 2>&1 || [ ! -e "$1" ]; then
    echo "skipped: no m68k cross tools or no set $1"
    exit 77
fi
here=$(dirname "$0")
out=$("$here/../../tools/translate_check.sh" "$@" 2>&1)
status=$?
printf '%s\n' "$out"
case $mode in
equal)
    [ $status -eq 0 ] && printf '%s\n' "$out" | grep -q "^lockstep: $2 frames equal, [0-9]* instructions native, [0-9]* via interpreter$" &&
        printf '%s\n' "$out" | grep -q "^coverage: [0-9]* of [0-9]* executed instructions ([0-9.]*%) ran in pages$"
    ;;
diverge)
    [ $status -eq 1 ] && printf '%s\n' "$out" | grep -q "^lockstep: divergence in frame [0-9]*"
    ;;
*)
    echo "usage: $0 equal|diverge SET FRAMES SEED" >&2
    exit 2
    ;;
esac
