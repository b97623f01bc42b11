#!/bin/sh
# Makes COUNT generated ROM sets for a longer run by hand, alternating the
# two kinds: OUT/asm_<seed>/zanthera.zip, OUT/c_<seed>/zanthera.zip.
#   tools/progen/make_sets.sh COUNT [FIRST_SEED] [OUT]
set -eu
count=${1:?usage: make_sets.sh COUNT [FIRST_SEED] [OUT]}
first=${2:-100}
out=${3:-build/tools/progen/many}
here=$(dirname "$0")
i=0
while [ "$i" -lt "$count" ]; do
    seed=$((first + i / 2))
    if [ $((i % 2)) -eq 0 ]; then kind=asm; else kind=c; fi
    python3 "$here/progen.py" --kind $kind --seed $seed --out "$out/${kind}_$seed"
    echo "$out/${kind}_$seed/zanthera.zip"
    i=$((i + 1))
done
