"""Random 68000 assembly programs for the board: every addressing mode as
source and destination, the instructions that read X, the status-register
forms, exceptions with their handlers, code across 8 KB page ends, jump
tables, interrupt-driven waits. One seed gives one program source."""
import random

SIGNATURE = 0x5047454E  # "PGEN": the main loop has been reached

# Work RAM layout (absolute addresses).
MB_SIGNATURE = 0x100000
MB_PASSES = 0x100004     # long: main loop passes
MB_IRQS = 0x100008       # long: interrupts taken
MB_FLAG = 0x10000C       # word: set by the interrupt, cleared by the waits
MB_EXCEPTIONS = 0x100010  # long: exceptions handled (divide, CHK, TRAP, ...)
MB_SEED = 0x100014       # long: the seed the program was made from
FPTR = 0x100100          # 8 routine pointers
SCRATCH = 0x100400       # 4 KB that the random operations work on
USER_STACK = 0x10C000    # top of the user stack
SUPER_STACK = 0x110000

# Memory regions the random operations reach: (base, size, readable freely).
REGIONS = [
    (SCRATCH, 0x1000, 60),  # work RAM
    (0x400000, 0x1000, 8),  # sprite RAM
    (0x708000, 0x800, 8),   # palette
    (0x500000, 0x1000, 6),  # tilemap RAM, chip 0
    (0x600800, 0x800, 4),   # tilemap RAM, chip 1
    (0x710C00, 0x400, 3),   # extra RAM
    (0x000800, 0x800, 5),   # program ROM: reads, and writes the bus drops
]

SIZES = ["b", "w", "l"]
CONDS = ["t", "f", "hi", "ls", "cc", "cs", "ne", "eq", "vc", "vs", "pl", "mi", "ge", "lt", "gt", "le"]


class Asm:
    def __init__(self, seed):
        self.seed = seed
        self.r = random.Random(seed * 7919 + 17)
        self.out = []
        self.n = 0
        self.leaves = []
        self.page_tricks = 0

    def label(self, stem="L"):
        self.n += 1
        return f".{stem}{self.n}"

    def emit(self, *lines):
        self.out.extend("\t" + l if not l.endswith(":") else l for l in lines)

    # ------------------------------------------------------------------ operands

    def dreg(self, avoid=()):
        return "%d" + str(self.r.choice([i for i in range(8) if i not in avoid]))

    def areg(self):
        return "%a" + str(self.r.randrange(5))  # A0-A4 are free bases

    def region(self):
        regs = REGIONS
        total = sum(w for _, _, w in regs)
        x = self.r.randrange(total)
        for base, size, w in regs:
            if x < w:
                return base, size
            x -= w
        return regs[0][:2]

    def address(self, size):
        base, span = self.region()
        off = self.r.randrange(0x40, span - 0x40)
        if size != "b" and self.r.random() < 0.9:
            off &= ~1  # now and then an odd word address: bit 0 is dropped
        return base + off

    def mem(self, size, avoid, source):
        """Lines that set up a memory operand and the operand text."""
        kinds = ["(An)", "(An)+", "-(An)", "d16(An)", "d8(An,Xn)", "abs.l", "abs.w"]
        if source:
            kinds += ["d16(PC)", "d8(PC,Xn)"]
        k = self.r.choice(kinds)
        a = self.areg()
        setup = []
        if k in ("(An)", "(An)+", "-(An)"):
            setup.append(f"lea 0x{self.address(size):x},{a}")
            op = {"(An)": f"({a})", "(An)+": f"({a})+", "-(An)": f"-({a})"}[k]
        elif k == "d16(An)":
            d = self.r.randrange(-0x30, 0x30) & ~1
            setup.append(f"lea 0x{self.address(size) - d:x},{a}")
            op = f"{d}({a})"
        elif k == "d8(An,Xn)":
            x = self.dreg(avoid)
            wide = self.r.choice(["w", "l"])
            setup.append(f"andi.{wide} #0x3e,{x}")
            d = self.r.randrange(-0x20, 0x20) & ~1
            setup.append(f"lea 0x{self.address(size) - d:x},{a}")
            op = f"({d},{a},{x}.{wide})"
        elif k == "abs.l":
            op = f"0x{self.address(size):x}"
        elif k == "abs.w":
            op = self.r.choice([f"0x{self.r.randrange(0x400, 0x7ff0) & ~1:x}.w", f"(-0x{self.r.randrange(2, 0x100) & ~1:x}).w"])
        elif k == "d16(PC)":
            over, tbl = self.label(), self.label("T")
            words = ",".join(f"0x{self.r.randrange(0x10000):x}" for _ in range(8))
            setup += [f"bra.w {over}", f"{tbl}:", f".word {words}", f"{over}:"]
            op = f"({tbl}+{self.r.randrange(0, 12)},%pc)"
        else:  # d8(PC,Xn): a table of its own right behind a branch over it
            x = self.dreg(avoid)
            over, tbl = self.label(), self.label("T")
            words = ",".join(f"0x{self.r.randrange(0x10000):x}" for _ in range(36))
            setup += [f"bra.w {over}", f"{tbl}:", f".word {words}", f"{over}:", f"andi.w #0x3e,{x}"]
            op = f"({tbl},%pc,{x}.w)"
        return setup, op

    def src(self, size, avoid, allow_an=True):
        x = self.r.random()
        if x < 0.3:
            return [], self.dreg()
        if x < 0.4 and allow_an and size != "b":
            return [], self.areg()
        if x < 0.55:
            lim = {"b": 0xFF, "w": 0xFFFF, "l": 0xFFFFFFFF}[size]
            return [], f"#0x{self.r.randrange(lim + 1):x}"
        return self.mem(size, avoid, True)

    def dst(self, size, avoid):
        if self.r.random() < 0.4:
            return [], self.dreg(avoid)
        return self.mem(size, avoid, False)

    # ------------------------------------------------------------------ operations

    def op_move(self, avoid):
        s = self.r.choice(SIZES)
        a, src = self.src(s, avoid)
        b, dst = self.dst(s, avoid)
        self.emit(*a, *b, f"move.{s} {src},{dst}")

    def op_movea(self, avoid):
        s = self.r.choice(["w", "l"])
        a, src = self.src(s, avoid)
        self.emit(*a, f"movea.{s} {src},{self.areg()}")

    def op_alu(self, avoid):
        s = self.r.choice(SIZES)
        op = self.r.choice(["add", "sub", "and", "or", "cmp"])
        if self.r.random() < 0.5:
            a, src = self.src(s, avoid, allow_an=op in ("add", "sub", "cmp"))
            if src.startswith("#"):
                op += "i" if op != "cmp" else "i"
            self.emit(*a, f"{op}.{s} {src},{self.dreg(avoid)}")
        else:
            if op == "cmp":
                op = "eor"
            b, dst = self.mem(s, avoid, False)
            self.emit(*b, f"{op}.{s} {self.dreg()},{dst}")

    def op_imm(self, avoid):
        s = self.r.choice(SIZES)
        op = self.r.choice(["addi", "subi", "andi", "ori", "eori", "cmpi"])
        lim = {"b": 0xFF, "w": 0xFFFF, "l": 0xFFFFFFFF}[s]
        b, dst = self.dst(s, avoid)
        self.emit(*b, f"{op}.{s} #0x{self.r.randrange(lim + 1):x},{dst}")

    def op_quick(self, avoid):
        s = self.r.choice(SIZES)
        b, dst = self.dst(s, avoid)
        self.emit(*b, f"{self.r.choice(['addq', 'subq'])}.{s} #{self.r.randrange(1, 9)},{dst}")
        if self.r.random() < 0.2:
            self.emit(f"moveq #{self.r.randrange(-128, 128)},{self.dreg(avoid)}")

    def op_addr(self, avoid):
        s = self.r.choice(["w", "l"])
        a, src = self.src(s, avoid)
        self.emit(*a, f"{self.r.choice(['adda', 'suba', 'cmpa'])}.{s} {src},{self.areg()}")

    def op_single(self, avoid):
        s = self.r.choice(SIZES)
        op = self.r.choice(["neg", "negx", "not", "clr", "tst", "neg", "not", "tst"])
        b, dst = self.dst(s, avoid)
        self.emit(*b, f"{op}.{s} {dst}")

    def op_muldiv(self, avoid):
        op = self.r.choice(["mulu", "muls", "mulu", "muls", "divu", "divs"])
        a, src = self.src("w", avoid, allow_an=False)
        if op.startswith("div") and self.r.random() < 0.25:
            src = "#0"  # divide by zero: the handler returns behind it
            a = []
        self.emit(*a, f"{op}.w {src},{self.dreg(avoid)}")

    def op_shift(self, avoid):
        op = self.r.choice(["lsl", "lsr", "asl", "asr", "rol", "ror", "roxl", "roxr"])
        x = self.r.random()
        if x < 0.4:
            self.emit(f"{op}.{self.r.choice(SIZES)} #{self.r.randrange(1, 9)},{self.dreg(avoid)}")
        elif x < 0.75:
            self.emit(f"{op}.{self.r.choice(SIZES)} {self.dreg()},{self.dreg(avoid)}")
        else:
            b, dst = self.mem("w", avoid, False)
            self.emit(*b, f"{op}.w {dst}")

    def op_bit(self, avoid):
        op = self.r.choice(["btst", "bset", "bclr", "bchg"])
        count = f"#{self.r.randrange(32)}" if self.r.random() < 0.5 else self.dreg()
        if self.r.random() < 0.4:
            self.emit(f"{op} {count},{self.dreg(avoid)}")
        else:
            if count.startswith("#"):
                count = f"#{self.r.randrange(8)}"
            b, dst = self.mem("b", avoid, op == "btst")
            if dst.startswith("#"):
                b, dst = [], self.dreg(avoid)
            self.emit(*b, f"{op} {count},{dst}")

    def op_misc_reg(self, avoid):
        x = self.r.randrange(5)
        if x == 0:
            self.emit(f"ext.{self.r.choice(['w', 'l'])} {self.dreg(avoid)}")
        elif x == 1:
            self.emit(f"swap {self.dreg(avoid)}")
        elif x == 2:
            self.emit(f"exg {self.dreg(avoid)},{self.dreg(avoid)}")
        elif x == 3:
            self.emit(f"exg {self.dreg(avoid)},{self.areg()}")
        else:
            self.emit(f"moveq #{self.r.randrange(-128, 128)},{self.dreg(avoid)}")

    def op_xread(self, avoid):
        op = self.r.choice(["addx", "subx", "abcd", "sbcd", "addx", "subx"])
        s = self.r.choice(SIZES) if op in ("addx", "subx") else None
        sfx = f".{s}" if s else ""
        if self.r.random() < 0.5:
            self.emit(f"{op}{sfx} {self.dreg()},{self.dreg(avoid)}")
        else:
            self.emit(f"lea 0x{SCRATCH + self.r.randrange(0x100, 0xF00):x},%a0",
                      f"lea 0x{SCRATCH + self.r.randrange(0x100, 0xF00):x},%a1",
                      f"{op}{sfx} -(%a0),-(%a1)")
        if self.r.random() < 0.3:
            b, dst = self.dst("b", avoid)
            self.emit(*b, f"nbcd {dst}")

    def op_cmpm(self, avoid):
        s = self.r.choice(SIZES)
        self.emit(f"lea 0x{self.address(s) & ~1:x},%a2", f"lea 0x{SCRATCH + self.r.randrange(0x40, 0xF00) & ~1:x},%a3",
                  f"cmpm.{s} (%a2)+,(%a3)+")

    def op_scc(self, avoid):
        b, dst = self.dst("b", avoid)
        self.emit(*b, f"s{self.r.choice(CONDS)} {dst}")

    def op_tas(self, avoid):
        b, dst = self.dst("b", avoid)
        self.emit(*b, f"tas {dst}")

    def op_movem(self, avoid):
        s = self.r.choice(["w", "l"])
        regs = sorted(self.r.sample(range(15), self.r.randrange(1, 16)))
        names = ["%d" + str(i) if i < 8 else "%a" + str(i - 8) for i in regs]
        x = self.r.random()
        if x < 0.4:
            # Save and restore on the stack: the registers come back unchanged.
            lst = "/".join(names)
            self.emit(f"movem.{s} {lst},-(%sp)")
            self.op_simple(avoid)
            self.emit(f"movem.{s} (%sp)+,{lst}")
            return
        # To and from memory: loaded registers must not be loop counters.
        names = [n for n in names if not (n.startswith("%d") and int(n[2]) in avoid)] or ["%d0" if 0 not in avoid else "%a0"]
        lst = "/".join(names)
        base = SCRATCH + self.r.randrange(0x100, 0xE00)
        mode = self.r.choice(["(%a4)", "-(%a4)", "(%a4)+", "8(%a4)", "abs"])
        store = self.r.random() < 0.5
        if mode == "-(%a4)" and not store:
            mode = "(%a4)"
        if mode == "(%a4)+" and store:
            mode = "(%a4)"
        # A4 itself may be in the list: take it as a plain base afterwards.
        self.emit(f"lea 0x{base:x},%a4")
        ea = f"0x{base:x}" if mode == "abs" else mode
        if store:
            self.emit(f"movem.{s} {lst},{ea}")
        else:
            self.emit(f"movem.{s} {ea},{lst}")

    def op_movep(self, avoid):
        s = self.r.choice(["w", "l"])
        base = self.r.choice([SCRATCH + self.r.randrange(0x40, 0xF00), 0x400000 + self.r.randrange(0, 0xF00), 0x708000 + self.r.randrange(0, 0x700)])
        d = self.r.randrange(-0x20, 0x20)
        self.emit(f"lea 0x{base:x},%a2")
        if self.r.random() < 0.5:
            self.emit(f"movep.{s} {self.dreg()},{d}(%a2)")
        else:
            self.emit(f"movep.{s} {d}(%a2),{self.dreg(avoid)}")

    def op_stack_bytes(self, avoid):
        # A7 byte forms move the stack pointer by two.
        self.emit(f"move.b {self.dreg()},-(%sp)", f"move.b #0x{self.r.randrange(256):x},-(%sp)")
        self.op_simple(avoid)
        self.emit(f"move.b (%sp)+,{self.dreg(avoid)}", f"addq.b #1,(%sp)", f"move.b (%sp)+,{self.dreg(avoid)}")
        if self.r.random() < 0.5:
            self.emit("pea romdata", f"move.l (%sp)+,{self.areg()}")
        if self.r.random() < 0.5:
            self.emit("link %a6,#-16", f"move.l {self.dreg()},-4(%a6)", f"move.w -2(%a6),{self.dreg(avoid)}", "unlk %a6")

    def op_ccr(self, avoid):
        x = self.r.randrange(8)
        if x == 0:
            self.emit(f"move.w #0x{self.r.randrange(0x20):x},%ccr")
        elif x == 1:
            self.emit(f"{self.r.choice(['ori', 'andi', 'eori'])}.b #0x{self.r.randrange(0x20):x},%ccr")
        elif x == 2:
            self.emit(f"move.w %sr,{self.dreg(avoid)}")
        elif x == 3:
            b, dst = self.mem("w", avoid, False)
            self.emit(*b, f"move.w %sr,{dst}")
        elif x == 4:
            a, src = self.src("w", avoid, allow_an=False)
            self.emit(*a, f"move.w {src},%ccr")
        elif x == 5 and not self.user:
            d = self.dreg(avoid)
            self.emit(f"andi.w #0x1f,{d}", f"ori.w #0x2000,{d}", f"move.w {d},%sr")
        elif x == 6 and not self.user:
            self.emit("ori.w #0x0700,%sr")
            self.op_simple(avoid)
            self.emit(f"{self.r.choice(['andi.w #0xf8ff,%sr', 'move.w #0x2000,%sr', 'eori.w #0x0700,%sr'])}")
        elif not self.user:
            self.emit(f"eori.w #0x{self.r.randrange(0x20):x},%sr")
        else:
            self.emit(f"eori.b #0x{self.r.randrange(0x20):x},%ccr")

    def op_chk(self, avoid):
        a, src = self.src("w", avoid, allow_an=False)
        self.emit(*a, f"chk.w {src},{self.dreg()}")

    def op_exception(self, avoid):
        x = self.r.randrange(6)
        if x == 0:
            self.emit(f"trap #{self.r.randrange(15)}")
        elif x == 1:
            self.emit("move.w #0x02,%ccr", "trapv", "trapv")
        elif x == 2:
            self.emit("illegal")
        elif x == 3:
            self.emit(f".word 0x{0xA000 | self.r.randrange(0x1000):04x}")
        elif x == 4:
            self.emit(f".word 0x{0xF000 | self.r.randrange(0x1000):04x}")
        else:
            self.emit(f"divu.w #0,{self.dreg(avoid)}")

    def op_io(self, avoid):
        x = self.r.randrange(7)
        d = self.dreg(avoid)
        if x == 0:
            self.emit(f"move.w 0xb00000,{d}", f"move.w {d},0x{SCRATCH + 0x10:x}")
        elif x == 1:
            self.emit(f"move.w 0xb00002,{d}", f"eor.w {d},0x{SCRATCH + 0x12:x}")
        elif x == 2:
            # EEPROM port: chip select, clock and data in bits 9-11.
            self.emit(f"move.w #0x{self.r.randrange(8) << 9:x},0xc00000")
        elif x == 3:
            reg = self.r.randrange(0x80)
            self.emit(f"move.b #0x{reg:x},0x300001", f"move.b #0x{self.r.randrange(256):x},0x300003")
        elif x == 4:
            self.emit(f"move.b 0x300001,{d}", f"move.b 0x300003,{d}")
        elif x == 5:
            self.emit(f"move.w {self.dreg()},0x{0x800010 + 2 * self.r.randrange(56):x}")
        else:
            self.emit(f"move.w {self.dreg()},0x{0x900000 + 2 * self.r.randrange(3):x}",
                      f"move.w 0x{0xa00000 + 2 * self.r.randrange(3):x},{d}")

    def op_simple(self, avoid):
        self.r.choice([self.op_move, self.op_alu, self.op_imm, self.op_quick, self.op_single, self.op_shift,
                       self.op_misc_reg, self.op_bit])(avoid)

    # ------------------------------------------------------------------ control flow

    def op_skip(self, avoid, depth):
        end = self.label()
        self.emit(f"b{self.r.choice(CONDS[2:])}.{self.r.choice(['s', 'w'])} {end}")
        self.ops(avoid, depth + 1, self.r.randrange(1, 4))
        self.emit(f"{end}:")

    def op_loop(self, avoid, depth):
        c = self.r.choice([i for i in range(8) if i not in avoid])
        top = self.label()
        self.emit(f"moveq #{self.r.randrange(1, 12)},%d{c}", f"{top}:")
        self.ops(avoid | {c}, depth + 1, self.r.randrange(1, 5))
        self.emit(f"db{self.r.choice(CONDS)} %d{c},{top}")

    def op_table(self, avoid, depth):
        n = self.r.choice([2, 4, 8])
        t = self.dreg(avoid)
        tbl, end = self.label("J"), self.label()
        cases = [self.label("C") for _ in range(n)]
        self.emit(f"move.w {self.dreg()},{t}", f"andi.w #{n - 1},{t}")
        if self.r.random() < 0.5:
            self.emit(f"add.w {t},{t}", f"move.w ({tbl},%pc,{t}.w),{t}", f"jmp ({tbl},%pc,{t}.w)", f"{tbl}:")
            self.emit(".word " + ",".join(f"{c}-{tbl}" for c in cases))
        else:
            self.emit(f"lsl.w #2,{t}", f"movea.l ({tbl},%pc,{t}.w),%a0", "jmp (%a0)", f"{tbl}:")
            self.emit(".long " + ",".join(cases))
        for c in cases:
            self.emit(f"{c}:")
            self.ops(avoid, depth + 1, self.r.randrange(1, 3))
            self.emit(f"bra.w {end}")
        self.emit(f"{end}:")

    def op_call(self, avoid, depth):
        if not self.leaves:
            return self.op_simple(avoid)
        x = self.r.randrange(5)
        leaf = self.r.choice(self.leaves)
        if x == 0:
            self.emit(f"jbsr {leaf}")
        elif x == 1:
            self.emit(f"jsr {leaf}")
        elif x == 2:
            self.emit(f"lea {leaf},%a3", "jsr (%a3)")
        elif x == 3:
            # Through a routine pointer in work RAM, by a computed index.
            t = self.dreg(avoid)
            self.emit(f"move.w {self.dreg()},{t}", f"andi.w #0x1c,{t}", f"lea 0x{FPTR:x},%a3",
                      f"movea.l (0,%a3,{t}.w),%a3", "jsr (%a3)")
        else:
            # Code on the stack: an RTS pushed and called, the target taken
            # from A7 before the return address goes on it.
            if self.r.random() < 0.5:
                self.emit("move.w #0x4e75,-(%sp)", "jsr (%sp)", "addq.l #2,%sp")
            else:
                self.emit("move.w #0x4e75,-(%sp)", "subq.l #4,%sp", "jsr 4(%sp)", "addq.l #6,%sp")

    def op_user(self, avoid, depth):
        if self.user:
            return self.op_simple(avoid)
        self.user = True
        self.emit("andi.w #0xdfff,%sr")  # to user state: A7 is now the user stack
        self.ops(avoid, depth + 1, self.r.randrange(2, 6))
        # A privileged instruction: the handler steps over its four bytes.
        self.emit(self.r.choice(["ori.w #0x0700,%sr", "andi.w #0xffff,%sr", "stop #0x2000", "eori.w #0,%sr"]))
        self.emit("trap #15")  # back to supervisor state
        self.user = False

    def op_page_end(self, avoid, depth):
        """Code placed at the end of an 8 KB page: an instruction that runs
        across it, one that ends on it, a branch whose fall-through is in
        the next page, a loop closed across it."""
        if self.page_tricks >= 4:
            return self.op_simple(avoid)
        self.page_tricks += 1
        there = self.label()
        x = self.r.randrange(4)
        if x == 3:
            c = self.r.choice([i for i in range(8) if i not in avoid])
            self.emit(f"moveq #5,%d{c}")
        self.emit(f"bra.w {there}", ".balign 0x2000,0")
        if x == 0:
            self.emit(".skip 0x2000-2,0", f"{there}:", f"move.l #0x{self.r.randrange(1 << 32):x},{self.dreg(avoid)}")
        elif x == 1:
            self.emit(".skip 0x2000-2,0", f"{there}:", f"addq.w #1,{self.dreg(avoid)}")
        elif x == 2:
            target = self.label()
            self.emit(".skip 0x2000-4,0", f"{there}:", f"tst.w {self.dreg()}", f"bne.s {target}")
            self.ops(avoid, depth + 1, 2)
            self.emit(f"{target}:")
        else:
            self.emit(".skip 0x2000-10,0", f"{there}:", f"addq.l #3,%d{c}", f"subq.w #1,%d{c}",
                      f"dbf %d{c},{there}")
        self.ops(avoid, depth + 1, 2)

    def ops(self, avoid, depth, count):
        for _ in range(count):
            x = self.r.random()
            if depth < 2 and x < 0.12:
                self.r.choice([self.op_skip, self.op_loop, self.op_table, self.op_call, self.op_call,
                               self.op_user, self.op_page_end])(avoid, depth)
                continue
            self.r.choice([self.op_move, self.op_move, self.op_movea, self.op_alu, self.op_alu, self.op_imm,
                           self.op_quick, self.op_addr, self.op_single, self.op_muldiv, self.op_shift,
                           self.op_bit, self.op_misc_reg, self.op_xread, self.op_cmpm, self.op_scc, self.op_tas,
                           self.op_movem, self.op_movep, self.op_stack_bytes, self.op_ccr, self.op_chk,
                           self.op_exception, self.op_io, self.op_io])(avoid)

    # ------------------------------------------------------------------ program

    def program(self):
        r = self.r
        self.user = False
        vec = ["__stack_top", "_start"] + ["fatal"] * 254
        vec[4], vec[5], vec[6], vec[7], vec[8] = "h_skip2", "h_count", "h_count", "h_count", "h_skip4"
        vec[10], vec[11] = "h_skip2", "h_skip2"
        vec[15] = vec[24] = vec[25] = "h_irq"
        for i in range(32, 47):
            vec[i] = "h_count"
        vec[47] = "h_super"
        head = [f"/* Generated from seed {self.seed}. */", "\t.text", "\t.globl _start", "vectors:"]
        head += [f"\t.long {v}" for v in vec]

        self.out = []
        # Handlers: counting ones return behind the instruction; the others
        # step over it (the stacked pc is the instruction's own).
        self.emit("h_count:", f"addq.l #1,0x{MB_EXCEPTIONS:x}", "rte")
        self.emit("h_skip2:", f"addq.l #1,0x{MB_EXCEPTIONS:x}", "addq.l #2,2(%sp)", "rte")
        self.emit("h_skip4:", f"addq.l #1,0x{MB_EXCEPTIONS:x}", "addq.l #4,2(%sp)", "rte")
        self.emit("h_super:", "ori.w #0x2000,(%sp)", "rte")
        self.emit("fatal:", "move.w #0x2700,%sr", f"move.l #0x4641494c,0x{MB_SIGNATURE:x}", "stop #0x2700",
                  "bra.s fatal")
        # The interrupt: acknowledge, count, raise the flag, leave an idle loop.
        self.emit("h_irq:", "movem.l %d0/%a0,-(%sp)", "move.w 0x800004,%d0", f"addq.l #1,0x{MB_IRQS:x}",
                  f"move.w #1,0x{MB_FLAG:x}", f"move.l 0x{MB_IRQS:x},%d0", "move.w %d0,0x708002",
                  "cmpi.l #idle,10(%sp)", "bne.s 1f", "move.l #idle_done,10(%sp)", "1:",
                  "movem.l (%sp)+,%d0/%a0", "rte")

        # Leaf routines: keep every register, do random work.
        self.leaves = []
        for i in range(8):
            name = f"leaf{i}"
            self.emit(f"{name}:", "movem.l %d0-%d7/%a0-%a6,-(%sp)")
            self.ops(set(), 2, r.randrange(2, 10))
            self.emit("movem.l (%sp)+,%d0-%d7/%a0-%a6", "rts")
            self.leaves.append(name)

        blocks = r.randrange(12, 30)
        for b in range(blocks):
            self.emit(f"block{b}:")
            self.ops(set(), 0, r.randrange(10, 40))
            self.emit("rts")

        # Start: every register set, the scratch area filled, pointers placed.
        start = ["_start:", "move.w #0x2700,%sr", "lea __stack_top,%sp"]
        start += [f"moveq #0,%d{i}" for i in range(8)]
        start += [f"movea.l %d0,%a{i}" for i in range(7)]
        start += [f"lea 0x{USER_STACK:x},%a0", "move.l %a0,%usp", f"move.l #{self.seed},0x{MB_SEED:x}"]
        start += [f"lea 0x{SCRATCH:x},%a0", "lea romdata,%a1", "move.w #0x3ff,%d0", "1:", "move.l (%a1)+,(%a0)+",
                  "dbf %d0,1b", "lea 0,%a0", "lea 0,%a1", "moveq #0,%d0"]
        start += [f"move.l #leaf{i},0x{FPTR + 4 * i:x}" for i in range(8)]
        start += ["move.b #0xff,0x300001", "move.b #0x80,0x300003",  # key-on allowed, no sound interrupt
                  "move.w #0x2000,%sr",
                  "main:", f"move.l #0x{SIGNATURE:x},0x{MB_SIGNATURE:x}", f"addq.l #1,0x{MB_PASSES:x}"]
        calls = []
        for b in range(blocks):
            calls.append(f"jbsr block{b}" if r.random() < 0.5 else f"jsr block{b}")
        # Waiting for the next frame, four ways, chosen by the pass count.
        calls += [f"move.l 0x{MB_PASSES:x},%d0", "andi.w #3,%d0", "beq.s wait_poll", "subq.w #1,%d0",
                  "beq.s wait_stop", "subq.w #1,%d0", "beq.s wait_idle", "bra.w main",
                  "wait_poll:", f"clr.w 0x{MB_FLAG:x}", "2:", f"tst.w 0x{MB_FLAG:x}", "beq.s 2b", "bra.w main",
                  "wait_stop:", "stop #0x2000", "bra.w main",
                  "wait_idle:", "idle:", "bra.s idle", "idle_done:", "bra.w main"]
        body = self.out
        self.out = []
        self.emit(*start, *calls)
        text = head + self.out + body
        data = [r.randrange(1 << 32) for _ in range(1024)]
        text += ["\t.balign 4", "romdata:"] + [f"\t.long 0x{v:08x}" for v in data]
        text += ["\t.set __stack_top, 0x110000"]
        return "\n".join(text) + "\n"


def generate(seed):
    return Asm(seed).program()
