#!/bin/sh
# zb_translate on input it must refuse: a message on stderr, exit 1 (2 for a
# bad command line), and no output written.
#   bad_input.sh ZB_TRANSLATE CONTRACT_SET WORKDIR
set -u
tr=$1 set=$2 work=$3
rm -rf "$work"
mkdir -p "$work/empty"
fail=0
expect() {  # expect CODE NAME ARGS...
    code=$1 name=$2
    shift 2
    "$tr" "$@" --out "$work/out" 2>"$work/err" >/dev/null
    got=$?
    if [ "$got" -ne "$code" ]; then echo "$name: exit $got, expected $code"; fail=1; fi
    if [ ! -s "$work/err" ]; then echo "$name: no message"; fail=1; fi
    if [ -e "$work/out" ]; then echo "$name: output written"; fail=1; rm -rf "$work/out"; fi
    cat "$work/err"
}
expect 1 "missing set" --set "$work/none" --name x
expect 1 "folder without the files" --set "$work/empty" --name x
printf 'not a zip' >"$work/bad.zip"
expect 1 "corrupt archive" --set "$work/bad.zip" --name x
expect 2 "name that is no identifier" --set "$set" --name "1x-y"
expect 2 "unknown fault" --set "$set" --name x --inject-fault bits
expect 1 "missing entry log" --set "$set" --name x --entrylog "$work/none.log"
# 0x000500 is an entry of the contract routines; the manifest says it must not be.
cat >"$work/m.json" <<'JSON'
{ "program": "contract",
  "pages": [ { "index": 0, "address": "0x000000", "function": "page_000000", "unit": 0,
               "entries": ["0x000400"], "non_entries": ["0x000500"], "interpreted": [] } ] }
JSON
expect 1 "manifest mismatch" --set "$set" --name x --manifest "$work/m.json"
grep -q "0x000500" "$work/err" || { echo "manifest mismatch: the address is not named"; fail=1; }
printf '{ "program": ' >"$work/broken.json"
expect 1 "unreadable manifest" --set "$set" --name x --manifest "$work/broken.json"
# A log with junk, odd addresses and several numbers a line is accepted.
printf '000500 zz\n000521\t0x\n 000540 000560\n' >"$work/ok.log"
"$tr" --set "$set" --name x --entrylog "$work/ok.log" --out "$work/out" >/dev/null || { echo "entry log refused"; fail=1; }
grep -q "case 0x000520:" "$work/out/page_000000.cpp" || { echo "odd log address not taken as the even one below"; fail=1; }
exit $fail
