#!/bin/sh
# A longer lockstep run by hand: makes COUNT generated ROM sets (both kinds,
# from FIRST_SEED on) and runs tools/translate_check.sh on each for FRAMES
# frames, then sums up, with the coverage of each set and of all equal sets
# (instructions that ran in pages, of those executed; summed over the sets).
# Exits 1 when any set diverged or failed.
#   tools/progen/check_many.sh COUNT FRAMES [FIRST_SEED] [OUT]
set -u
count=${1:?usage: check_many.sh COUNT FRAMES [FIRST_SEED] [OUT]}
frames=${2:?usage: check_many.sh COUNT FRAMES [FIRST_SEED] [OUT]}
first=${3:-1000}
out=${4:-build/tools/progen/many}
here=$(cd "$(dirname "$0")" && pwd)
equal=0 bad=0 native=0 interp=0 total_frames=0 covered=0 executed=0
for zip in $("$here/make_sets.sh" "$count" "$first" "$out"); do
    result=$("$here/../translate_check.sh" "$zip" "$frames" 1 2>/dev/null)
    line=$(printf '%s\n' "$result" | grep '^lockstep:' | head -1)
    cov=$(printf '%s\n' "$result" | grep '^coverage:' | head -1)
    echo "$zip: $line${cov:+; $cov}"
    case $line in
    "lockstep: $frames frames equal"*)
        equal=$((equal + 1))
        total_frames=$((total_frames + frames))
        n=$(printf '%s\n' "$line" | sed 's/.*equal, \([0-9]*\) instructions native, \([0-9]*\) via.*/\1 \2/')
        native=$((native + ${n% *}))
        interp=$((interp + ${n#* }))
        c=$(printf '%s\n' "$cov" | sed -n 's/^coverage: \([0-9]*\) of \([0-9]*\) .*/\1 \2/p')
        if [ -n "$c" ]; then
            covered=$((covered + ${c% *}))
            executed=$((executed + ${c#* }))
        fi
        ;;
    *)
        bad=$((bad + 1))
        printf '%s\n' "$result" | grep -v '^zb_translate' | sed 's/^/    /'
        ;;
    esac
done
echo "check_many: $((equal + bad)) sets, $equal equal ($total_frames frames), $bad diverged or failed;" \
    "$native instructions native, $interp via interpreter in the equal sets"
if [ "$executed" -gt 0 ]; then
    echo "check_many: coverage: $covered of $executed executed instructions" \
        "($(awk "BEGIN { printf \"%.1f\", 100 * $covered / $executed }")%) ran in pages"
fi
[ "$bad" -eq 0 ]
