#!/bin/sh
# tools/genuine_build.sh on a stand-in build folder (its cache and the real
# zb_translate) with cmake replaced by a recorder: which sets lead to a
# rebuild with -DZB_GENUINE_ROMSET, and the way back when that build fails.
#   genuine_build_test.sh ZB_TRANSLATE SET MANIFEST WORKDIR
set -u
tr=$1 set_path=$2 manifest=$3 work=$4
root=$(cd "$(dirname "$0")/../.." && pwd)
rm -rf "$work"
mkdir -p "$work/bin" "$work/build/tools/translator"
ln -s "$tr" "$work/build/tools/translator/zb_translate"
# The recorder: one line per call; a build fails while $work/fail_builds exists.
cat >"$work/bin/cmake" <<SH
#!/bin/sh
echo "\$*" >>"$work/calls"
case "\$*" in --build*) [ -e "$work/fail_builds" ] && exit 1 ;; esac
exit 0
SH
chmod +x "$work/bin/cmake"
fail=0
run() {  # run NAME CACHE-VALUE MANIFEST: resets the records, runs the script
    rm -f "$work/calls"
    printf 'ZB_GENUINE_ROMSET:PATH=%s\n' "$2" >"$work/build/CMakeCache.txt"
    PATH="$work/bin:$PATH" ZB_MANIFEST="$3" bash "$root/tools/genuine_build.sh" "$work/build" "$set_path" 1 \
        >"$work/out" 2>&1
    code=$?
    touch "$work/calls"
}
calls() { cat "$work/calls"; }

run "matching set" "" "$manifest"
[ "$code" -eq 0 ] || { echo "matching set: exit $code"; fail=1; }
abs=$(realpath "$set_path")
grep -qF -- "-DZB_GENUINE_ROMSET=$abs" "$work/calls" || { calls; echo "matching set: no reconfigure with the set"; fail=1; }
grep -q -- "^--build" "$work/calls" || { echo "matching set: no rebuild"; fail=1; }

run "set not matching the manifest" "" "$root/translated/zanthera_manifest.json"
[ "$code" -eq 0 ] || { echo "mismatch: exit $code"; fail=1; }
[ -s "$work/calls" ] && { calls; echo "mismatch: cmake was run"; fail=1; }
grep -q "does not match" "$work/out" || { cat "$work/out"; echo "mismatch: not said"; fail=1; }
grep -q "zb_translate: page 0x" "$work/out" || { echo "mismatch: the translator's reason not shown"; fail=1; }

run "build with a table already" "/some/set.zip" "$manifest"
[ -s "$work/calls" ] && { calls; echo "already translated: cmake was run"; fail=1; }

touch "$work/fail_builds"
run "translated build fails" "" "$manifest"
rm -f "$work/fail_builds"
[ "$(grep -c -- '-DZB_GENUINE_ROMSET=$' "$work/calls")" -eq 1 ] || { calls; echo "failed build: not reconfigured without the set"; fail=1; }
grep -q "interpreter" "$work/out" || { cat "$work/out"; echo "failed build: not said"; fail=1; }

exit $fail
