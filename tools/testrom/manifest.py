#!/usr/bin/env python3
"""Writes the translation manifest of the board test program from its symbol
table (the nm listing of testrom.elf): the fixed-address routine at the end of
crt0.S gives a forced entry, one instruction left to the interpreter in each
form, a listed non-entry and a run from the page at 0x002000 into the next.
Also writes a manifest that deliberately does not match the program (it names
an RTE where the program has an ADDQ), which must stop the translation.

    manifest.py --nm <nm listing> --out <manifest.json> --mismatch <bad.json>
"""
import argparse
import json

PAGE = 0x2000


def h(a):
    return "0x%06x" % a


def read_symbols(path):
    syms = {}
    with open(path) as f:
        for line in f:
            parts = line.split()
            if len(parts) == 3:
                syms[parts[2]] = int(parts[0], 16)
    return syms


def page(base, entries, **extra):
    p = {"index": base // PAGE, "address": h(base), "function": "page_%06x" % base, "unit": base >> 16,
         "entry_count": len(entries), "first_entry": h(min(entries)), "last_entry": h(max(entries)),
         "entries": [h(a) for a in sorted(entries)]}
    p.update(extra)
    return p


def build(s, call_mnemonic):
    need = ["tr_forced_entry", "tr_call_form", "tr_after_call", "tr_tail_form", "tr_after_tail", "tr_run_off",
            "tr_next_page"]
    missing = [n for n in need if n not in s]
    if missing:
        raise SystemExit("testrom symbols missing: " + ", ".join(missing))
    first = s["tr_forced_entry"] // PAGE * PAGE
    nxt = s["tr_next_page"] // PAGE * PAGE
    # The layout the manifest describes: the run-off instruction starts in
    # one page and the next instruction lies in the following one.
    if nxt != first + PAGE or s["tr_run_off"] // PAGE * PAGE != first:
        raise SystemExit("the manifest routine no longer runs from one page into the next")
    return {
        "program": "testrom",
        "pages": [
            page(first, [s["tr_forced_entry"], s["tr_after_tail"]],
                 non_entries=[h(s["tr_run_off"])],
                 interpreted=[
                     {"address": h(s["tr_call_form"]), "mnemonic": call_mnemonic, "length": 2, "form": "call",
                      "resume": h(s["tr_after_call"])},
                     {"address": h(s["tr_tail_form"]), "mnemonic": "move.w", "length": 2, "form": "tail",
                      "resume": h(s["tr_after_tail"])},
                 ],
                 transfers_out=[], runs_into_next=True),
            page(nxt, [s["tr_next_page"]], non_entries=[], interpreted=[], transfers_out=[], runs_into_next=False),
        ],
    }


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--nm", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--mismatch", required=True)
    args = ap.parse_args()
    s = read_symbols(args.nm)
    for path, mnemonic in ((args.out, "addq.w"), (args.mismatch, "rte")):
        with open(path, "w") as f:
            json.dump(build(s, mnemonic), f, indent=1)
            f.write("\n")


if __name__ == "__main__":
    main()
