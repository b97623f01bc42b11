"""Random C programs for the board, compiled freestanding for the 68000:
loops, switch tables, function pointers, recursion, multiply and divide,
structs in work RAM, tables in ROM, I/O on every device. One seed gives one
set of sources (start-up, runtime, program, linker script)."""
import random

SIGNATURE = 0x50474543  # "PGEC": the main loop has been reached

CRT0 = r"""/* Start-up and interrupt entry. */
	.section .vectors,"a"
	.long	__stack_top
	.long	_start
	.long	fatal, fatal, fatal		/* 2-4 */
	.long	h_count, h_count, h_count	/* 5-7: divide by zero, CHK, TRAPV */
	.rept	7
	.long	fatal
	.endr
	.long	_irq1				/* 15 */
	.rept	9
	.long	fatal
	.endr
	.long	_irq1				/* 25: level 1 */
	.rept	6
	.long	fatal
	.endr
	.rept	16
	.long	h_count				/* 32-47: TRAP */
	.endr
	.rept	208
	.long	fatal
	.endr

	.text
	.globl	_start
_start:
	move.w	#0x2700,%sr
	lea	__stack_top,%sp
	moveq	#0,%d0
	moveq	#0,%d1
	moveq	#0,%d2
	moveq	#0,%d3
	moveq	#0,%d4
	moveq	#0,%d5
	moveq	#0,%d6
	moveq	#0,%d7
	movea.l	%d0,%a0
	movea.l	%d0,%a1
	movea.l	%d0,%a2
	movea.l	%d0,%a3
	movea.l	%d0,%a4
	movea.l	%d0,%a5
	movea.l	%d0,%a6
	lea	0x10c000,%a0
	move.l	%a0,%usp
	lea	__data_load,%a0
	lea	__data_start,%a1
	lea	__data_end,%a2
1:	cmp.l	%a2,%a1
	bcc.s	2f
	move.w	(%a0)+,(%a1)+
	bra.s	1b
2:	lea	__bss_end,%a2
3:	cmp.l	%a2,%a1
	bcc.s	4f
	clr.w	(%a1)+
	bra.s	3b
4:	move.w	#0x2000,%sr
	jsr	main
fatal:
	move.w	#0x2700,%sr
	move.l	#0x4641494c,0x100000
	stop	#0x2700
	bra.s	fatal

h_count:
	addq.l	#1,0x100010
	rte

_irq1:
	movem.l	%d0-%d1/%a0-%a1,-(%sp)
	jsr	irq_handler
	movem.l	(%sp)+,%d0-%d1/%a0-%a1
	rte

	.globl	wait_stop
wait_stop:
	stop	#0x2000
	rts

	.globl	divu16
divu16:					/* (remainder << 16) | quotient, or a trap */
	move.l	4(%sp),%d0
	divu.w	10(%sp),%d0
	rts

	.globl	divs16
divs16:
	move.l	4(%sp),%d0
	divs.w	10(%sp),%d0
	rts

	.section .note.GNU-stack,"",@progbits
"""

RUNTIME = r"""/* What the compiler calls for on the 68000: 32-bit multiply and divide,
   block copies. Plain shift-and-add code. */
typedef unsigned int u32;

u32 __mulsi3(u32 a, u32 b) {
    u32 r = 0;
    while (b) {
        if (b & 1) r += a;
        a <<= 1;
        b >>= 1;
    }
    return r;
}

static u32 udivmod(u32 n, u32 d, u32* rem) {
    u32 q = 0, r = 0;
    int i;
    if (d == 0) {
        *rem = n;
        return 0xFFFFFFFFu;
    }
    for (i = 31; i >= 0; i--) {
        r = (r << 1) | ((n >> i) & 1);
        if (r >= d) {
            r -= d;
            q |= 1u << i;
        }
    }
    *rem = r;
    return q;
}

u32 __udivsi3(u32 n, u32 d) { u32 r; return udivmod(n, d, &r); }
u32 __umodsi3(u32 n, u32 d) { u32 r; udivmod(n, d, &r); return r; }
int __divsi3(int n, int d) {
    u32 r, q = udivmod(n < 0 ? -(u32)n : (u32)n, d < 0 ? -(u32)d : (u32)d, &r);
    return (n < 0) != (d < 0) ? -(int)q : (int)q;
}
int __modsi3(int n, int d) {
    u32 r;
    udivmod(n < 0 ? -(u32)n : (u32)n, d < 0 ? -(u32)d : (u32)d, &r);
    return n < 0 ? -(int)r : (int)r;
}

void* memcpy(void* dst, const void* src, unsigned long n) {
    unsigned char* d = dst;
    const unsigned char* s = src;
    while (n--) *d++ = *s++;
    return dst;
}

void* memset(void* dst, int c, unsigned long n) {
    unsigned char* d = dst;
    while (n--) *d++ = (unsigned char)c;
    return dst;
}
"""

LDSCRIPT = r"""OUTPUT_FORMAT("elf32-m68k")
ENTRY(_start)
MEMORY {
    rom (rx) : ORIGIN = 0x000000, LENGTH = 0x100000
    ram (rw) : ORIGIN = 0x100100, LENGTH = 0x00BF00
}
__stack_top = 0x110000;
SECTIONS {
    .vectors 0x000000 : { KEEP(*(.vectors)) } > rom
    .text : { *(.text .text.*) } > rom
    .rodata : { *(.rodata .rodata.*) . = ALIGN(4); } > rom
    .data : { __data_start = .; *(.data .data.*) . = ALIGN(4); __data_end = .; } > ram AT > rom
    __data_load = LOADADDR(.data);
    .bss (NOLOAD) : { __bss_start = .; *(.bss .bss.* COMMON) . = ALIGN(4); __bss_end = .; } > ram
    /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.debug*) }
}
"""

HEADER = r"""typedef unsigned int u32;
typedef unsigned short u16;
typedef unsigned char u8;
#define REG16(a) (*(volatile u16*)(a))
#define REG8(a) (*(volatile u8*)(a))
#define MB32(a) (*(volatile u32*)(a))
#define SPRITES ((volatile u16*)0x400000)
#define TILES0 ((volatile u16*)0x500000)
#define TILES1 ((volatile u16*)0x600000)
#define PALETTE ((volatile u16*)0x708000)
#define VREGS ((volatile u16*)0x800000)
#define IN0 REG16(0xb00000)
#define IN1 REG16(0xb00002)
#define EEPROM REG16(0xc00000)
u32 divu16(u32 n, u32 d);
u32 divs16(u32 n, u32 d);
void wait_stop(void);

struct obj {
    short x, y;
    u8 kind, flags;
    u16 life;
    u32 value;
    struct obj* next;
};
struct obj objs[16];
u32 globals[16];
volatile u16 frame_flag;
typedef u32 (*fn_t)(u32, u32);
fn_t ram_fns[4];

void irq_handler(void) {
    (void)REG16(0x800004);
    MB32(0x100008) += 1;
    frame_flag = 1;
    PALETTE[1] = (u16)MB32(0x100008);
}

static void sound(u32 reg, u32 value) {
    REG8(0x300001) = (u8)(reg & 0x7f);
    REG8(0x300003) = (u8)value;
}
"""


class CGen:
    def __init__(self, seed):
        self.seed = seed
        self.r = random.Random(seed * 104729 + 3)
        self.nfuncs = 0

    def const(self):
        r = self.r
        return r.choice([str(r.randrange(16)), f"0x{r.randrange(1 << 16):x}u", f"0x{r.randrange(1 << 32):x}u"])

    def expr(self, vars_, depth=0):
        r = self.r
        if depth >= 3 or r.random() < 0.25:
            x = r.random()
            if x < 0.5:
                return r.choice(vars_)
            if x < 0.65:
                return self.const()
            if x < 0.75:
                return f"rtab[({r.choice(vars_)}) & 63]"
            if x < 0.85:
                return f"(u32)objs[({r.choice(vars_)}) & 15].{r.choice(['x', 'y', 'kind', 'life', 'value'])}"
            return f"globals[({r.choice(vars_)}) & 15]"
        a, b = self.expr(vars_, depth + 1), self.expr(vars_, depth + 1)
        x = r.randrange(16)
        if x < 5:
            return f"({a} {r.choice(['+', '-', '^', '&', '|'])} {b})"
        if x == 5:
            return f"({a} * {b})"
        if x == 6:
            return f"(u32)((short){a} * (short){b})"
        if x == 7:
            return f"({a} / (({b}) | 1))"
        if x == 8:
            return f"({a} % (({b}) | 1))"
        if x == 9:
            return f"(u32)((int){a} / (int)((({b}) & 0x7fff) | 1))"
        if x == 10:
            return f"({a} {r.choice(['<<', '>>'])} (({b}) & 31))"
        if x == 11:
            return f"(u32)((int){a} >> (({b}) & 31))"
        if x == 12:
            return f"({a} {r.choice(['<', '>', '==', '!=', '<=', '>='])} {b} ? {a} : {b})"
        if x == 13 and self.callable:
            return f"{r.choice(self.callable)}({a}, {b})"
        if x == 14:
            return f"divu16({a} & 0x7fffff, ({b} & 0xff) | 0x100)"
        return f"(u32)(u16){a}"

    def stmt(self, vars_, locals_, depth, lines, ind):
        r = self.r
        pad = "    " * ind
        x = r.randrange(22)
        v = r.choice(locals_)
        e = lambda: self.expr(vars_)  # noqa: E731
        if x < 5:
            lines.append(f"{pad}{v} {r.choice(['=', '+=', '^=', '-=', '|='])} {e()};")
        elif x == 5 and depth < 2:
            i = f"i{depth}"
            lines.append(f"{pad}for ({i} = 0; {i} < (({e()}) & 7) + 1; {i}++) {{")
            for _ in range(r.randrange(1, 4)):
                self.stmt(vars_ + [i], locals_, depth + 1, lines, ind + 1)
            lines.append(f"{pad}}}")
        elif x == 6 and depth < 2:
            lines.append(f"{pad}switch (({e()}) & 7) {{")
            for c in range(8):
                lines.append(f"{pad}case {c}:")
                self.stmt(vars_, locals_, depth + 1, lines, ind + 1)
                if r.random() < 0.85:
                    lines.append(f"{pad}    break;")
            lines.append(f"{pad}}}")
        elif x == 7 and depth < 2:
            lines.append(f"{pad}if ({e()} {r.choice(['<', '>', '==', '!=', '&'])} {e()}) {{")
            self.stmt(vars_, locals_, depth + 1, lines, ind + 1)
            lines.append(f"{pad}}} else {{")
            self.stmt(vars_, locals_, depth + 1, lines, ind + 1)
            lines.append(f"{pad}}}")
        elif x == 8:
            k = r.choice(["x", "y", "kind", "flags", "life", "value"])
            lines.append(f"{pad}objs[({e()}) & 15].{k} {r.choice(['=', '+=', '^='])} {e()};")
        elif x == 9:
            lines.append(f"{pad}{{ struct obj* o = &objs[({e()}) & 15]; o->next = &objs[({e()}) & 15];"
                         f" o->next->value += o->x; o->life = (u16)({e()}); }}")
        elif x == 10:
            lines.append(f"{pad}globals[({e()}) & 15] = {e()};")
        elif x == 11 and not self.in_leaf:
            lines.append(f"{pad}{v} += ram_fns[({e()}) & 3]({e()}, {v});")
        elif x == 12 and not self.in_leaf:
            lines.append(f"{pad}{v} ^= rom_fns[({e()}) & 3]({v}, {e()});")
        elif x == 13:
            lines.append(f"{pad}SPRITES[({e()}) & 0x7ff] = (u16)({e()});")
        elif x == 14:
            lines.append(f"{pad}PALETTE[({e()}) & 0x3ff] = (u16){v};")
        elif x == 15:
            lines.append(f"{pad}{r.choice(['TILES0', 'TILES1'])}[({e()}) & 0x1fff] = (u16)({e()});")
        elif x == 16:
            lines.append(f"{pad}{v} += {r.choice(['IN0', 'IN1'])} + SPRITES[{v} & 0x7ff];")
        elif x == 17:
            lines.append(f"{pad}VREGS[8 + ({v} & 31)] = (u16)({e()});")
        elif x == 18:
            lines.append(f"{pad}EEPROM = (u16)(({e()}) & 0x0e00);")
        elif x == 19:
            lines.append(f"{pad}sound({e()}, {e()});")
        elif x == 20:
            lines.append(f"{pad}{v} += rec({v} & 15, {e()});")
        elif x == 11 or x == 12:
            lines.append(f"{pad}{v} = divu16({e()} & 0x7fffff, {e()} & 1);  /* may divide by zero */")
        else:
            lines.append(f"{pad}{v} = divs16({e()}, ({e()} & 0x3f) | 1);")

    def function(self, name):
        r = self.r
        lines = [f"u32 {name}(u32 a, u32 b) {{", "    u32 s = a ^ 0x5a5a, t = b + 1, u = a * 3;",
                 "    u32 i0, i1;", "    (void)i0; (void)i1;"]
        for _ in range(r.randrange(3, 12)):
            self.stmt(["a", "b", "s", "t", "u"], ["s", "t", "u"], 0, lines, 1)
        lines.append(f"    return s ^ t ^ u;")
        lines.append("}")
        return lines

    def program(self):
        r = self.r
        out = [HEADER]
        out.append("static const u32 rtab[64] = {" + ", ".join(f"0x{r.randrange(1 << 32):x}u" for _ in range(64)) + "};")
        out.append("u32 rec(u32 n, u32 acc) {")
        out.append(f"    if (n == 0) return acc;")
        out.append(f"    return rec(n - 1, acc * {r.randrange(3, 40)} + n) ^ rtab[(acc + n) & 63];")
        out.append("}")
        # Leaves call nothing but the recursion; the others call leaves, so
        # calls stay a few levels deep.
        self.callable = []
        self.in_leaf = True
        leaves = []
        for i in range(4):
            name = f"leaf{i}"
            out += self.function(name)
            leaves.append(name)
        self.callable = list(leaves)
        self.in_leaf = False
        out.append("static u32 (*const rom_fns[4])(u32, u32) = {" + ", ".join(leaves) + "};")
        nf = r.randrange(8, 20)
        for i in range(nf):
            name = f"fn{i}"
            out += self.function(name)
        out.append("int main(void) {")
        out.append("    u32 x = %du, y = 0;" % self.seed)
        for i in range(4):
            out.append(f"    ram_fns[{i}] = {leaves[(i + r.randrange(4)) % 4]};")
        out.append("    REG8(0x300001) = 0xff; REG8(0x300003) = 0x80;")
        out.append("    for (;;) {")
        out.append(f"        MB32(0x100000) = 0x{SIGNATURE:x};")
        out.append("        MB32(0x100004) += 1;")
        for i in range(nf):
            if r.random() < 0.7:
                out.append(f"        x = fn{i}(x, y + {i}); y ^= x;")
        out.append("        MB32(0x100014) = x;")
        out.append("        switch (MB32(0x100004) & 3) {")
        out.append("        case 0: frame_flag = 0; while (!frame_flag) {} break;")
        out.append("        case 1: wait_stop(); break;")
        out.append("        default: break;")
        out.append("        }")
        out.append("    }")
        out.append("}")
        return "\n".join(out) + "\n"


def generate(seed):
    return {"crt0.S": CRT0, "runtime.c": RUNTIME, "program.c": CGen(seed).program(), "program.ld": LDSCRIPT}
