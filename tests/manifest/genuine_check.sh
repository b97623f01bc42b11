#!/usr/bin/env bash
# With the user's genuine set: the lockstep check of the translated game over
# FRAMES frames, then its statistics against the translation's figures
# (34,634 instructions native, 120 via interpreter). The translation checked
# is the build's own (--static: no entry log), whose figures these are. A difference is reported
# with its reason; only one the manifest explains passes.
#   genuine_check.sh SET [FRAMES] [SEED]
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
set_path="$1"
frames="${2:-3000}"
seed="${3:-1}"
# The game's figures; ZB_EXPECT_NATIVE, ZB_EXPECT_INTERP and ZB_MANIFEST
# stand in others (the board test set in CI).
manifest="${ZB_MANIFEST:-$root/translated/zanthera_manifest.json}"
expected_native="${ZB_EXPECT_NATIVE:-34634}"
expected_interp="${ZB_EXPECT_INTERP:-120}"

log="$(ZB_MANIFEST="$manifest" sh "$root/tools/translate_check.sh" --static "$set_path" "$frames" "$seed" 2>&1)"
rc=$?
printf '%s\n' "$log" | tail -n 5
if [ $rc -ne 0 ]; then
  echo "FAIL: the lockstep check did not pass (exit $rc)"
  exit 1
fi
line="$(printf '%s\n' "$log" | grep -E '^lockstep: [0-9]+ frames equal, [0-9]+ instructions native, [0-9]+ via interpreter' | tail -n 1)"
if [ -z "$line" ]; then
  echo "FAIL: no statistics line from translate_check.sh"
  exit 1
fi
native="$(sed -E 's/.* ([0-9]+) instructions native.*/\1/' <<<"$line")"
interp="$(sed -E 's/.* ([0-9]+) via interpreter.*/\1/' <<<"$line")"
# Entries the manifest adds beyond the page counts (jump-table slots, each one
# branch instruction) are translated natively on top of the counted ones.
added="$(python3 -c 'import json,sys; print(sum(len(p.get("added_entries", [])) for p in json.load(open(sys.argv[1]))["pages"]))' "$manifest")"

status=0
if [ "$interp" -ne "$expected_interp" ]; then
  if [ "$interp" -gt "$expected_interp" ]; then
    echo "FAIL: $interp instructions via interpreter, expected $expected_interp: the translator leaves" \
         "$((interp - expected_interp)) more to the interpreter than the manifest lists"
  else
    echo "FAIL: $interp instructions via interpreter, expected $expected_interp: the manifest lists" \
         "$((expected_interp - interp)) more than reach the interpreter on the translator's paths"
  fi
  status=1
fi
if [ "$native" -eq "$expected_native" ]; then
  echo "native: $native as expected"
elif [ "$native" -eq $((expected_native + added)) ]; then
  echo "native: $native = $expected_native + $added: the $added jump-table slots that the manifest adds as entries" \
       "(not counted by the page table) run natively"
else
  diff=$((native - expected_native))
  if [ "$diff" -gt 0 ]; then more="$diff more"; else more="$((-diff)) fewer"; fi
  echo "FAIL: $native instructions native, expected $expected_native (or $((expected_native + added)) with the" \
       "$added added entries): the translator found $more instructions on its paths than the page facts count"
  status=1
fi
if [ $status -ne 0 ]; then
  # Where the difference lies: the pages whose entries or interpreted
  # instructions differ from the manifest's.
  build="${BUILD_DIR:-build}"
  case $build in /*) ;; *) build="$root/$build" ;; esac
  why="$(mktemp -d "${TMPDIR:-/tmp}/genuine_check.XXXXXX")"
  if "$build/tools/translator/zb_translate" --set "$set_path" --out "$why/gen" --name why --manifest "$manifest" \
       >/dev/null 2>&1; then
    python3 - "$why/gen/stats.json" "$manifest" <<'PY'
import json, sys
stats = {p["address"]: p for p in json.load(open(sys.argv[1]))["pages"]}
for p in json.load(open(sys.argv[2]))["pages"]:
    s = stats.get(p["address"])
    if s is None:
        print("  page %s: not translated" % p["address"])
        continue
    want = (p.get("entry_count") or 0) + len(p.get("added_entries", []))
    if s["entries"] != want or s["interpreted"] != len(p["interpreted"]):
        print("  page %s: %d entries (manifest %d), %d native, %d via interpreter (manifest %d)"
              % (p["address"], s["entries"], want, s["native"], s["interpreted"], len(p["interpreted"])))
for a, s in sorted(stats.items()):
    if not any(p["address"] == a for p in json.load(open(sys.argv[2]))["pages"]):
        print("  page %s: translated but not in the manifest (%d native)" % (a, s["native"]))
PY
  fi
  rm -rf "$why"
fi
exit $status
