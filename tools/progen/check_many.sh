#!/bin/sh
# A longer lockstep run by hand: makes COUNT generated ROM sets (both kinds,
# from FIRST_SEED on) and runs tools/translate_check.sh on each for FRAMES
# frames, then sums up. Exits 1 when any set diverged or failed.
#   tools/progen/check_many.sh COUNT FRAMES [FIRST_SEED] [OUT]
set -u
count=${1:?usage: check_many.sh COUNT FRAMES [FIRST_SEED] [OUT]}
frames=${2:?usage: check_many.sh COUNT FRAMES [FIRST_SEED] [OUT]}
first=${3:-1000}
out=${4:-build/tools/progen/many}
here=$(cd "$(dirname "$0")" && pwd)
equal=0 bad=0 native=0 interp=0 total_frames=0
for zip in $("$here/make_sets.sh" "$count" "$first" "$out"); do
    result=$("$here/../translate_check.sh" "$zip" "$frames" 1 2>/dev/null)
    line=$(printf '%s\n' "$result" | grep '^lockstep:' | head -1)
    echo "$zip: $line"
    case $line in
    "lockstep: $frames frames equal"*)
        equal=$((equal + 1))
        total_frames=$((total_frames + frames))
        n=$(printf '%s\n' "$line" | sed 's/.*equal, \([0-9]*\) instructions native, \([0-9]*\) via.*/\1 \2/')
        native=$((native + ${n% *}))
        interp=$((interp + ${n#* }))
        ;;
    *)
        bad=$((bad + 1))
        printf '%s\n' "$result" | grep -v '^zb_translate' | sed 's/^/    /'
        ;;
    esac
done
echo "check_many: $((equal + bad)) sets, $equal equal ($total_frames frames), $bad diverged or failed;" \
    "$native instructions native, $interp via interpreter in the equal sets"
[ "$bad" -eq 0 ]
