#!/usr/bin/env python3
"""Derives translated/zanthera_manifest.json from the shared extraction of the
page facts (../shared/translation/manifest.json), with the decisions that the
extraction leaves open applied here. Run by hand; the output is committed.

    make_game_manifest.py <extraction.json> <out.json>
"""
import json
import sys

# Pages whose code runs on into the next page without a transfer (straight
# run-off, a not-taken branch or a tail-form step at the very end).
RUNS_INTO_NEXT = {1, 3, 4, 8, 15, 22, 23, 26, 43, 44, 45, 49, 50, 52, 53, 54, 58}

# Entries the page's own count leaves out but the dispatch contract allows:
# page 0x070000 begins with a 32-slot table of 4-byte branches at 0x07000c,
# called from page 0x06e000 with the return address 0x070002.
ADDED_ENTRIES = {0x070000: [0x07000C + 4 * k for k in range(32)]}

# Stretches said to hold no entry (inclusive, even addresses): every address
# in them is listed as a non-entry.
NO_ENTRY_RANGES = [
    (0x000000, 0x0003FE),  # exception vectors
    (0x000400, 0x00042E), (0x000E64, 0x001BF8),
    (0x002000, 0x0028E8), (0x0032A8, 0x003824), (0x003A1A, 0x003AE4), (0x003C12, 0x003C4C),
    (0x0070F0, 0x00734A), (0x0073C0, 0x007996), (0x007EDC, 0x007F84),
    (0x01060A, 0x01110A),
    (0x01C000, 0x01C600), (0x01C742, 0x01C786), (0x01C962, 0x01DFFE),
    (0x01E000, 0x01E40E),
    (0x02003A, 0x020054), (0x0209F8, 0x021FFE),
    (0x034000, 0x03533C),
    (0x056000, 0x057D80),
    (0x05A0E8, 0x05A0FE), (0x05A2AE, 0x05B2A8), (0x05B2DA, 0x05B490), (0x05BD6C, 0x05BD78), (0x05BD84, 0x05BD8C),
    (0x05C5FA, 0x05C7B6), (0x05D38A, 0x05D394),
    (0x064752, 0x0647DE), (0x064F72, 0x064FA6),
    (0x0739A4, 0x073FFE),
    (0x07AE46, 0x07AF42), (0x07AF90, 0x07B082), (0x07B3B0, 0x07B3EE), (0x07B3F0, 0x07BFFE),
    (0x07C000, 0x07C050), (0x07CB00, 0x07CB5C),
]

# Single addresses named as lying between entries.
NO_ENTRY = [0x038F10, 0x039100, 0x050CB8, 0x051000, 0x0537E0, 0x064002]

# Mnemonics named for instructions left to the interpreter, lower case as the
# disassembler prints them; descriptive names that fit several instructions
# ("word division") name none.
MNEMONICS = {"RTE": "rte"}


def h(a):
    return "0x%06x" % a


def main():
    src, out = sys.argv[1], sys.argv[2]
    ref = json.load(open(src))
    pages = []
    for r in sorted(ref, key=lambda p: p["index"]):
        base = int(r["page"], 16)
        entries = {int(a, 16) for a in r["required_entries"]}
        entries |= {int(a, 16) for a in r.get("contract_derived_entries") or []}
        # Odd addresses name the ends of stretches without entries; the even
        # address inside the stretch carries the fact.
        non_entries = set()
        for a in (int(x, 16) for x in r["non_entries"]):
            if a & 1:
                a = a - 1 if (a - 1) not in entries else a + 1
            if a not in entries and base <= a < base + 0x2000:
                non_entries.add(a)
        non_entries.update(a for a in NO_ENTRY if base <= a < base + 0x2000)
        for lo, hi in NO_ENTRY_RANGES:
            if base <= lo < base + 0x2000:
                non_entries.update(range(lo, hi + 1, 2))
        interp = []
        for i in sorted(r["interpreted"], key=lambda i: int(i["addr"], 16)):
            interp.append({
                "address": i["addr"],
                "mnemonic": MNEMONICS.get(i.get("instruction", ""), None),
                "length": i["length"],
                "form": "tail" if i["form"] == "tail" else "call",
                "resume": i.get("resume"),
            })
        page = {
            "index": r["index"],
            "address": h(base),
            "function": "page_%06x" % base,
            "unit": r["unit"],
            "entry_count": r["entry_count"],
            "first_entry": r["first_entry"],
            "last_entry": r["last_entry"],
            "entries": [h(a) for a in sorted(entries)],
            "non_entries": [h(a) for a in sorted(non_entries)],
            "interpreted": interp,
            "transfers_out": sorted(set(r["transfers_out"])),
            "runs_into_next": r["index"] in RUNS_INTO_NEXT,
        }
        if base in ADDED_ENTRIES:
            page["added_entries"] = [h(a) for a in ADDED_ENTRIES[base]]
        pages.append(page)
    with open(out, "w") as f:
        f.write('{ "program": "zanthera",\n  "pages": [\n')
        for n, p in enumerate(pages):
            f.write("    " + json.dumps(p, separators=(", ", ": ")) + (",\n" if n + 1 < len(pages) else "\n"))
        f.write("  ] }\n")


if __name__ == "__main__":
    main()
