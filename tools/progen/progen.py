#!/usr/bin/env python3
"""Makes a random 68000 program from a seed and packs it as a ROM set with
the game's file names and sizes (through the board test program's packer).

  progen.py --kind asm|c --seed N --out DIR

writes DIR/zanthera.zip and the folder DIR/zanthera. Only the m68k cross
assembler, compiler and linker are used."""
import argparse
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing written beside the sources
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import progen_asm  # noqa: E402
import progen_c  # noqa: E402

TESTROM = os.path.join(HERE, "..", "testrom")
TOOLS = os.environ.get("ZB_M68K_PREFIX", "m68k-linux-gnu-")
C_FLAGS = ["-m68000", "-O2", "-ffreestanding", "-nostdlib", "-fno-builtin", "-fno-pic", "-fno-pie",
           "-fomit-frame-pointer", "-fno-tree-loop-distribute-patterns", "-w"]


def run(cmd):
    p = subprocess.run(cmd, capture_output=True, text=True)
    if p.returncode != 0:
        sys.stderr.write(f"{' '.join(cmd)}\n{p.stdout}{p.stderr}")
        sys.exit(1)


def build(kind, seed, work):
    """The raw program image from address 0."""
    objects = []
    if kind == "asm":
        src = os.path.join(work, "program.s")
        with open(src, "w") as f:
            f.write(progen_asm.generate(seed))
        run([TOOLS + "as", "-m68000", src, "-o", os.path.join(work, "program.o")])
        objects.append(os.path.join(work, "program.o"))
        script = None
    else:
        sources = progen_c.generate(seed)
        for name, text in sources.items():
            path = os.path.join(work, name)
            with open(path, "w") as f:
                f.write(text)
            if name.endswith((".c", ".S")):
                obj = path + ".o"
                run([TOOLS + "gcc", *C_FLAGS, "-c", path, "-o", obj])
                objects.append(obj)
        script = os.path.join(work, "program.ld")
    image = os.path.join(work, "program.bin")
    cmd = [TOOLS + "ld", "-nostdlib", "-static", "-z", "noexecstack", "--oformat", "binary", "-o", image]
    cmd += ["-T", script] if script else ["-Ttext=0", "-e", "_start"]
    run(cmd + objects)
    return image


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--kind", choices=["asm", "c"], required=True)
    ap.add_argument("--seed", type=int, required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--keep", action="store_true", help="keep the sources in OUT/src")
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        work = os.path.join(args.out, "src") if args.keep else tmp
        os.makedirs(work, exist_ok=True)
        image = build(args.kind, args.seed, work)
        run([sys.executable, os.path.join(TESTROM, "pack.py"), "--program", image,
             "--layout", os.path.join(TESTROM, "layout.h"), "--out", args.out])


if __name__ == "__main__":
    main()
