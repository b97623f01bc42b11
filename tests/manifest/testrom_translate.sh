#!/bin/sh
# The board test set translated with its manifest: forced entry, both forms
# of interpretation, the run into the next page and the listed non-entry are
# honoured (zb_translate verifies them before writing), also when an entry
# log names the non-entry; manifests the program
# does not match stop the translation with a message naming page, address and
# what was found, and nothing is written.
#   testrom_translate.sh ZB_TRANSLATE SET MANIFEST BAD_MANIFEST WORKDIR
set -u
tr=$1 set=$2 manifest=$3 bad=$4 work=$5
rm -rf "$work"
mkdir -p "$work"
fail=0
say() { echo "$*"; fail=1; }

# The matching manifest: translated, with the listed pages in the statistics.
if ! "$tr" --set "$set" --out "$work/good" --name testrom --manifest "$manifest" >"$work/log" 2>&1; then
    cat "$work/log"; say "matching manifest: translation failed"
fi
stats="$work/good/stats.json"
if [ -f "$stats" ]; then
    python3 - "$stats" "$manifest" <<'PY' || fail=1
import json, sys
stats = json.load(open(sys.argv[1]))
man = json.load(open(sys.argv[2]))
pages = {p["address"]: p for p in stats["pages"]}
bad = False
for p in man["pages"]:
    s = pages.get(p["address"])
    if s is None:
        print("page %s of the manifest was not translated" % p["address"]); bad = True; continue
    if s["interpreted"] != len(p["interpreted"]):
        print("page %s: %d via interpreter, the manifest lists %d" % (p["address"], s["interpreted"], len(p["interpreted"]))); bad = True
    if s["entries"] < p["entry_count"]:
        print("page %s: %d entries, fewer than the manifest's %d" % (p["address"], s["entries"], p["entry_count"])); bad = True
sys.exit(1 if bad else 0)
PY
else
    say "matching manifest: no stats.json"
fi

# An entry log naming the listed non-entry: alone it makes the address an
# entry; with the manifest the address stays none.
ne=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["pages"][0]["non_entries"][0])' "$manifest")
printf '%s\n' "$ne" >"$work/ne.log"
"$tr" --set "$set" --out "$work/logonly" --name testrom --entrylog "$work/ne.log" >/dev/null 2>&1 ||
    say "entry log alone: translation failed"
grep -q "case $ne:" "$work"/logonly/page_*.cpp || say "entry log alone: $ne not made an entry"
if ! "$tr" --set "$set" --out "$work/logged" --name testrom --manifest "$manifest" --entrylog "$work/ne.log" \
    >"$work/log" 2>&1; then
    cat "$work/log"; say "entry log with the manifest: translation failed"
fi
grep -q "case $ne:" "$work"/logged/page_*.cpp && say "entry log with the manifest: $ne made an entry"
grep -q "stay none" "$work/log" || { cat "$work/log"; say "entry log with the manifest: the withheld entry not reported"; }

# expect NAME MANIFEST TEXT: exit 1, TEXT in the message, nothing written.
expect() {
    "$tr" --set "$set" --out "$work/out" --name testrom --manifest "$2" >/dev/null 2>"$work/err"
    got=$?
    [ "$got" -eq 1 ] || say "$1: exit $got, expected 1"
    grep -qF "$3" "$work/err" || { cat "$work/err"; say "$1: no message with: $3"; }
    [ -e "$work/out" ] && { say "$1: output written"; rm -rf "$work/out"; }
    cat "$work/err"
}

# The deliberate mismatch written with the program.
expect "deliberate mismatch" "$bad" "page 0x002000 (page_002000), address 0x003ff6: expected rte left to the interpreter, found addq.w (2 bytes)"

# Variants of the matching manifest, one fact broken each.
variant() {  # variant FILE PYTHON-EXPRESSION-ON-p1
    python3 - "$manifest" "$1" "$2" <<'PY'
import json, sys
m = json.load(open(sys.argv[1]))
p1 = m["pages"][0]
exec(sys.argv[3])
json.dump(m, open(sys.argv[2], "w"))
PY
}
# An entry inside the 6-byte instruction that runs off the page.
variant "$work/mid.json" 'm["pages"][1]["entries"].insert(0, "0x004000"); m["pages"][1]["entry_count"] = 2; m["pages"][1]["first_entry"] = "0x004000"'
expect "entry inside an instruction" "$work/mid.json" "address 0x004000: listed entry lies inside the instruction at 0x003ffe; found move.l (6 bytes) there"
# The tail-form instruction named with the wrong length.
variant "$work/len.json" 'p1["interpreted"][1]["mnemonic"] = None; p1["interpreted"][1]["length"] = 4; p1["entries"] = ["0x003ff4", "0x003ffe"]; p1["last_entry"] = "0x003ffe"; p1["interpreted"][1]["resume"] = "0x003ffe"; p1["non_entries"] = []'
expect "wrong length" "$work/len.json" "address 0x003ffa: expected an instruction of 4 bytes, found move.w (2 bytes)"
# The entry after the tail-form instruction listed as no entry.
variant "$work/ne.json" 'p1["interpreted"][1]["form"] = "call"; p1["non_entries"] = ["0x003ffc"]; p1["entries"] = ["0x003ff4"]; p1["entry_count"] = 1; p1["last_entry"] = "0x003ff4"'
expect "non-entry made an entry" "$work/ne.json" "address 0x003ffc"
exit $fail
