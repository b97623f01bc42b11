#!/bin/sh
# genuine_check.sh on the board test set: the figures of the set's own
# translation pass; figures five instructions short fail, naming the difference.
#   statistics_test.sh ZB_TRANSLATE SET MANIFEST WORKDIR
set -u
here=$(cd "$(dirname "$0")" && pwd)
tr=$1 set_path=$2 manifest=$3 work=$4
rm -rf "$work"
"$tr" --set "$set_path" --out "$work" --name stats --manifest "$manifest" || exit 1
stats="$work/stats.json"
export ZB_MANIFEST="$manifest"
n=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["native"])' "$stats") || exit 1
i=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["interpreted"])' "$stats") || exit 1
fail=0
if ! ZB_EXPECT_NATIVE=$n ZB_EXPECT_INTERP=$i bash "$here/genuine_check.sh" "$set_path" 60 0; then
    echo "the set's own figures did not pass"; fail=1
fi
out=$(ZB_EXPECT_NATIVE=$((n - 5)) ZB_EXPECT_INTERP=$((i + 1)) bash "$here/genuine_check.sh" "$set_path" 60 0)
rc=$?
echo "$out"
[ $rc -eq 1 ] || { echo "figures off: exit $rc, expected 1"; fail=1; }
echo "$out" | grep -qF "found 5 more instructions" || { echo "no native difference named"; fail=1; }
echo "$out" | grep -qF "$i instructions via interpreter, expected $((i + 1))" || { echo "no interpreter difference named"; fail=1; }
exit $fail
