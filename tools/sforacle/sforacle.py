#!/usr/bin/env python3
"""Exact-rational oracle for the software floating point.

Every finite value is held exactly as m * 2**e (Python integers); each
operation is computed exactly (square roots through math.isqrt with a sticky
remainder) and then rounded once to the target format in the requested
rounding mode, with the five IEEE exception flags.  Tininess is detected
after rounding, or before it when the mode carries TINY_BEFORE.

Writes one vector per line:
    <op> <mode> <operand>... <result> <flags>
mode: 0 nearest, 1 toward zero, 2 down, 3 up; +4 detects tininess before
rounding.  Float values are hex bit patterns (f128 as high:low, extended as
sign_exp:significand); a NaN result is written as N (only NaN-ness is
checked; the NaN rules have their own tables); integers are hex two's
complement of their width; truth values 0 or 1; flags hex.
"""
import argparse
import math
import random

INVALID, DIVBYZERO, OVERFLOW, UNDERFLOW, INEXACT = 0x01, 0x04, 0x08, 0x10, 0x20
NEAREST, TOWARD_ZERO, DOWN, UP = 0, 1, 2, 3
TINY_BEFORE = 4


class Fmt:
    def __init__(self, name, ebits, p, explicit=False):
        self.name, self.ebits, self.p, self.explicit = name, ebits, p, explicit
        self.bias = (1 << (ebits - 1)) - 1
        self.emax_field = (1 << ebits) - 1
        self.fbits = p if explicit else p - 1  # stored significand bits
        self.width = 1 + ebits + self.fbits

    # ---- encoding
    def pack(self, sign, exp, sig):
        return (sign << (self.width - 1)) | (exp << self.fbits) | sig

    def fields(self, bits):
        sign = bits >> (self.width - 1)
        exp = (bits >> self.fbits) & self.emax_field
        sig = bits & ((1 << self.fbits) - 1)
        return sign, exp, sig

    def text(self, bits):
        if self.name == "f128":
            return "%016x:%016x" % (bits >> 64, bits & ((1 << 64) - 1))
        if self.name == "x80":
            return "%04x:%016x" % (bits >> 64, bits & ((1 << 64) - 1))
        return "%0*x" % (self.width // 4, bits)

    def inf(self, sign):
        return self.pack(sign, self.emax_field, (1 << (self.p - 1)) if self.explicit else 0)

    def zero(self, sign):
        return self.pack(sign, 0, 0)

    def max_finite(self, sign, p=None):
        p = p or self.p
        sig = ((1 << p) - 1) << (self.p - p)
        if not self.explicit:
            sig -= 1 << (self.p - 1)
        return self.pack(sign, self.emax_field - 1, sig)

    def fraction_mask(self):
        return (1 << (self.p - 1)) - 1  # bits below the integer bit

    # ---- decoding: ('nan', snan) / ('inf', sign) / ('fin', sign, m, e)
    def decode(self, bits):
        sign, exp, sig = self.fields(bits)
        frac = sig & self.fraction_mask()
        if exp == self.emax_field:
            if frac:
                quiet = (frac >> (self.p - 2)) & 1
                return ("nan", not quiet)
            return ("inf", sign)
        if self.explicit:
            m = sig
        else:
            m = sig | (1 << (self.p - 1)) if exp else sig
        e = max(exp, 1) - self.bias - (self.p - 1)
        return ("fin", sign, m, e)


F32 = Fmt("f32", 8, 24)
F64 = Fmt("f64", 11, 53)
X80 = Fmt("x80", 15, 64, explicit=True)
F128 = Fmt("f128", 15, 113)
FORMATS = {"f32": F32, "f64": F64, "x80": X80, "f128": F128}


def round_int(sign, m, e, sticky, q, mode):
    """Round m*2**e (plus a sticky part below it) to a multiple of 2**q."""
    if e >= q:
        return m << (e - q), sticky
    sh = q - e
    n = m >> sh
    rem = m & ((1 << sh) - 1)
    half = 1 << (sh - 1)
    inexact = rem != 0 or sticky
    if mode == NEAREST:
        up = rem > half or (rem == half and (sticky or (n & 1)))
    elif mode == TOWARD_ZERO:
        up = False
    elif mode == DOWN:
        up = sign and inexact
    else:
        up = (not sign) and inexact
    return n + (1 if up else 0), inexact


def round_to_format(fmt, sign, m, e, sticky, mode, p=None):
    """Round the exact value (-1)**sign * m * 2**e to fmt; (bits, flags)."""
    tiny_before_mode = mode & TINY_BEFORE
    mode &= 3
    p = p or fmt.p
    if m == 0:
        assert not sticky
        return fmt.zero(sign), 0
    emin = 1 - fmt.bias
    emax = fmt.bias
    E = m.bit_length() - 1 + e
    # tininess
    if tiny_before_mode:
        tiny = E < emin
    else:
        nu, _ = round_int(sign, m, e, sticky, E - (p - 1), mode)
        tiny = nu.bit_length() - 1 + E - (p - 1) < emin
    q = max(E, emin) - (p - 1)
    n, inexact = round_int(sign, m, e, sticky, q, mode)
    flags = 0
    if n and n.bit_length() - 1 + q > emax:
        flags = OVERFLOW | INEXACT
        to_inf = mode == NEAREST or (mode == DOWN and sign) or (mode == UP and not sign)
        return (fmt.inf(sign) if to_inf else fmt.max_finite(sign, p)), flags
    if inexact:
        flags |= INEXACT
        if tiny:
            flags |= UNDERFLOW
    if n == 0:
        return fmt.zero(sign), flags
    if n.bit_length() > p:  # carried into the next binade
        n >>= 1
        q += 1
    sig = n << (fmt.p - p)
    if n.bit_length() == p:
        exp = q + p - 1 + fmt.bias
        if not fmt.explicit:
            sig -= 1 << (fmt.p - 1)
    else:
        exp = 0
    return fmt.pack(sign, exp, sig), flags


NAN = "N"


def nan_result(*ops):
    """A NaN result; invalid when an operand is a signaling NaN."""
    flags = INVALID if any(o[0] == "nan" and o[1] for o in ops) else 0
    return NAN, flags


# ---------------------------------------------------------------- operations

def op_add(fmt, a, b, mode, negate_b=False):
    A, B = fmt.decode(a), fmt.decode(b)
    if A[0] == "nan" or B[0] == "nan":
        return nan_result(A, B)
    if B[0] != "nan" and negate_b:
        B = (B[0], 1 - B[1]) + B[2:]
    if A[0] == "inf" and B[0] == "inf":
        if A[1] != B[1]:
            return NAN, INVALID
        return fmt.inf(A[1]), 0
    if A[0] == "inf":
        return fmt.inf(A[1]), 0
    if B[0] == "inf":
        return fmt.inf(B[1]), 0
    _, sa, ma, ea = A
    _, sb, mb, eb = B
    e = min(ea, eb)
    va = (ma << (ea - e)) * (-1 if sa else 1)
    vb = (mb << (eb - e)) * (-1 if sb else 1)
    v = va + vb
    if v == 0:
        if ma == 0 and mb == 0 and sa == sb:
            return fmt.zero(sa), 0
        return fmt.zero(1 if (mode & 3) == DOWN else 0), 0
    return round_to_format(fmt, 1 if v < 0 else 0, abs(v), e, False, mode)


def op_mul(fmt, a, b, mode):
    A, B = fmt.decode(a), fmt.decode(b)
    if A[0] == "nan" or B[0] == "nan":
        return nan_result(A, B)
    sign = A[1] ^ B[1]
    if A[0] == "inf" or B[0] == "inf":
        other = B if A[0] == "inf" else A
        if other[0] == "fin" and other[2] == 0:
            return NAN, INVALID
        return fmt.inf(sign), 0
    return round_to_format(fmt, sign, A[2] * B[2], A[3] + B[3], False, mode)


def op_div(fmt, a, b, mode):
    A, B = fmt.decode(a), fmt.decode(b)
    if A[0] == "nan" or B[0] == "nan":
        return nan_result(A, B)
    sign = A[1] ^ B[1]
    if A[0] == "inf":
        if B[0] == "inf":
            return NAN, INVALID
        return fmt.inf(sign), 0
    if B[0] == "inf":
        return fmt.zero(sign), 0
    ma, ea, mb, eb = A[2], A[3], B[2], B[3]
    if mb == 0:
        if ma == 0:
            return NAN, INVALID
        return fmt.inf(sign), DIVBYZERO
    if ma == 0:
        return fmt.zero(sign), 0
    k = max(0, fmt.p + 3 + mb.bit_length() - ma.bit_length())
    q, r = divmod(ma << k, mb)
    return round_to_format(fmt, sign, q, ea - k - eb, r != 0, mode)


def op_sqrt(fmt, a, mode):
    A = fmt.decode(a)
    if A[0] == "nan":
        return nan_result(A)
    if A[0] == "inf":
        return (NAN, INVALID) if A[1] else (fmt.inf(0), 0)
    _, s, m, e = A
    if m == 0:
        return fmt.zero(s), 0
    if s:
        return NAN, INVALID
    k = max(0, fmt.p + 3 - m.bit_length() // 2)
    if (e - 2 * k) & 1:
        k += 1
    # m * 2**e = (m << 2k') * 2**(e - 2k') with an even exponent
    sh = 2 * k
    if (e - sh) % 2:
        sh += 1
    v = m << sh
    r = math.isqrt(v)
    return round_to_format(fmt, 0, r, (e - sh) // 2, r * r != v, mode)


def op_rem(fmt, a, b, mode):
    A, B = fmt.decode(a), fmt.decode(b)
    if A[0] == "nan" or B[0] == "nan":
        return nan_result(A, B)
    if A[0] == "inf":
        return NAN, INVALID
    if B[0] == "inf":
        return a, 0
    _, sa, ma, ea = A
    mb, eb = B[2], B[3]
    if mb == 0:
        return NAN, INVALID
    if ma == 0:
        return a, 0
    e = min(ea, eb)
    x = ma << (ea - e)
    y = mb << (eb - e)
    n, r = divmod(x, y)
    if 2 * r > y or (2 * r == y and (n & 1)):
        r -= y
    if r == 0:
        return fmt.zero(sa), 0
    sign = sa ^ (1 if r < 0 else 0)
    return round_to_format(fmt, sign, abs(r), e, False, mode)


def op_round_to_int(fmt, a, mode):
    A = fmt.decode(a)
    if A[0] == "nan":
        return nan_result(A)
    if A[0] == "inf":
        return a, 0
    _, s, m, e = A
    if m == 0:
        return a, 0
    n, inexact = round_int(s, m, e, False, 0, mode & 3)
    if n == 0:
        return fmt.zero(s), INEXACT if inexact else 0
    bits, _ = round_to_format(fmt, s, n, 0, False, mode)
    return bits, INEXACT if inexact else 0


def op_to_int(fmt, width, trunc, a, mode):
    A = fmt.decode(a)
    lo, hi = -(1 << (width - 1)), (1 << (width - 1)) - 1
    mask = (1 << width) - 1
    if A[0] == "nan":
        return hi & mask, INVALID
    if A[0] == "inf":
        return (lo if A[1] else hi) & mask, INVALID
    _, s, m, e = A
    n, inexact = round_int(s, m, e, False, 0, TOWARD_ZERO if trunc else mode & 3)
    v = -n if s else n
    if v < lo or v > hi:
        return (lo if s else hi) & mask, INVALID
    return v & mask, INEXACT if inexact else 0


def op_convert(src, dst, a, mode):
    A = src.decode(a)
    if A[0] == "nan":
        return nan_result(A)
    if A[0] == "inf":
        return dst.inf(A[1]), 0
    _, s, m, e = A
    return round_to_format(dst, s, m, e, False, mode)


def op_from_int(dst, width, a, mode):
    v = a - (1 << width) if a >> (width - 1) else a
    if v == 0:
        return dst.zero(0), 0
    return round_to_format(dst, 1 if v < 0 else 0, abs(v), 0, False, mode)


def op_compare(fmt, kind, a, b, mode):
    A, B = fmt.decode(a), fmt.decode(b)
    if A[0] == "nan" or B[0] == "nan":
        snan = any(o[0] == "nan" and o[1] for o in (A, B))
        signaling = kind in ("le", "lt", "eq_signaling")
        return 0, INVALID if (signaling or snan) else 0

    def value(o):
        if o[0] == "inf":
            return None, (-1 if o[1] else 1)
        _, s, m, e = o
        return (-m if s else m, e), 0

    def cmp(x, y):  # -1, 0, 1
        vx, ix = value(x)
        vy, iy = value(y)
        if ix or iy:
            return (ix > iy) - (ix < iy)
        (mx, ex), (my, ey) = vx, vy
        e = min(ex, ey)
        px, py = mx << (ex - e), my << (ey - e)
        return (px > py) - (px < py)

    c = cmp(A, B)
    if kind in ("eq", "eq_signaling"):
        return int(c == 0), 0
    if kind in ("le", "le_quiet"):
        return int(c <= 0), 0
    return int(c < 0), 0


# ---------------------------------------------------------------- generation

def gen_frac(rng, bits):
    mask = (1 << bits) - 1
    k = rng.randrange(8)
    if k == 0:
        v = 0
    elif k == 1:
        v = mask
    elif k == 2:
        v = 1 << rng.randrange(bits)
    elif k == 3:
        lo = rng.randrange(bits)
        ln = 1 + rng.randrange(bits - lo)
        v = ((1 << ln) - 1) << lo
    elif k == 4:  # random top, then a tie-like pattern below a cut
        cut = rng.randrange(bits)
        v = rng.getrandbits(bits) & ~((2 << cut) - 1)
        v |= (1 << cut) if rng.randrange(2) else (1 << cut) - 1
    elif k == 5:
        v = rng.getrandbits(bits) & rng.getrandbits(bits) & rng.getrandbits(bits)
    else:
        v = rng.getrandbits(bits)
    return v & mask


def gen_exp(rng, fmt, around=None):
    mx, bias = fmt.emax_field, fmt.bias
    k = rng.randrange(12)
    if around is not None and k < 6:
        return max(0, min(mx, around[0] + rng.randrange(around[1] - around[0] + 1)))
    if k == 0:
        return 0
    if k == 1:
        return mx
    if k == 2:
        return 1 + rng.randrange(3)
    if k == 3:
        return mx - 1 - rng.randrange(3)
    if k == 4:
        return bias - 2 + rng.randrange(5)
    return rng.randrange(mx + 1)


def gen_value(rng, fmt, around=None):
    exp = gen_exp(rng, fmt, around)
    frac = gen_frac(rng, fmt.p - 1)
    sign = rng.randrange(2)
    if fmt.explicit:
        sig = frac | ((1 << 63) if exp else 0)
        if exp == fmt.emax_field and rng.randrange(2):
            sig = 1 << 63
        return fmt.pack(sign, exp, sig)
    return fmt.pack(sign, exp, frac)


def gen_pair(rng, fmt):
    a = gen_value(rng, fmt)
    if rng.randrange(4) == 0:  # a close neighbour, for cancellation and ties
        b = (a + rng.randrange(-4, 5)) & ((1 << fmt.width) - 1)
        if fmt.explicit:
            s, e, sig = fmt.fields(b)
            sig = sig | (1 << 63) if e else sig & ~(1 << 63)
            b = fmt.pack(s, e, sig)
        b ^= rng.randrange(2) << (fmt.width - 1)
    else:
        b = gen_value(rng, fmt)
    return a, b


def gen_int(rng, width):
    k = rng.randrange(6)
    if k == 0:
        v = -(1 << (width - 1))
    elif k == 1:
        v = (1 << (width - 1)) - 1
    elif k == 2:
        v = (1 << rng.randrange(width - 1)) + rng.randrange(-1, 2)
    else:
        v = rng.getrandbits(1 + rng.randrange(width - 1))
    if rng.randrange(2):
        v = -v
    v = max(-(1 << (width - 1)), min((1 << (width - 1)) - 1, v))
    return v & ((1 << width) - 1)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--count", type=int, default=300, help="cases per operation and mode")
    ap.add_argument("--out", required=True)
    args = ap.parse_args()
    rng = random.Random(args.seed)
    n = args.count
    lines = []

    def emit(op, mode, operands, result, flags):
        lines.append("%s %d %s %s %x" % (op, mode, " ".join(operands), result, flags))

    def res_text(fmt, r):
        return NAN if r == NAN else fmt.text(r)

    modes = [0, 1, 2, 3]
    # quadruple arithmetic, with tininess both ways
    q = F128
    for mode in modes + [4, 6]:
        for _ in range(n if mode < 4 else n // 4):
            a, b = gen_pair(rng, q)
            for name, fn in (("f128_add", lambda: op_add(q, a, b, mode)),
                             ("f128_sub", lambda: op_add(q, a, b, mode, negate_b=True)),
                             ("f128_mul", lambda: op_mul(q, a, b, mode)),
                             ("f128_div", lambda: op_div(q, a, b, mode))):
                r, f = fn()
                emit(name, mode, [q.text(a), q.text(b)], res_text(q, r), f)
        if mode >= 4:
            continue
        for _ in range(n):
            a, b = gen_pair(rng, q)
            r, f = op_rem(q, a, b, mode)
            emit("f128_rem", mode, [q.text(a), q.text(b)], res_text(q, r), f)
            a = gen_value(rng, q)
            r, f = op_sqrt(q, a, mode)
            emit("f128_sqrt", mode, [q.text(a)], res_text(q, r), f)
            # integral rounding and integers: exponents around the units bit
            a = gen_value(rng, q, around=(0x3FFD, 0x4071))
            r, f = op_round_to_int(q, a, mode)
            emit("f128_round_to_int", mode, [q.text(a)], res_text(q, r), f)
            a = gen_value(rng, q, around=(0x3FFD, 0x4040))
            for name, width, trunc in (("f128_to_i32", 32, False), ("f128_to_i32_trunc", 32, True),
                                       ("f128_to_i64", 64, False), ("f128_to_i64_trunc", 64, True)):
                r, f = op_to_int(q, width, trunc, a, mode)
                emit(name, mode, [q.text(a)], "%0*x" % (width // 4, r), f)
            a = gen_value(rng, q)
            for name, dst in (("f128_to_f32", F32), ("f128_to_f64", F64), ("f128_to_x80", X80)):
                r, f = op_convert(q, dst, a, mode)
                emit(name, mode, [q.text(a)], res_text(dst, r), f)
            for name, src in (("f32_to_f128", F32), ("f64_to_f128", F64), ("x80_to_f128", X80)):
                a = gen_value(rng, src)
                r, f = op_convert(src, q, a, mode)
                emit(name, mode, [src.text(a)], res_text(q, r), f)
            for name, width in (("i32_to_f128", 32), ("i64_to_f128", 64)):
                a = gen_int(rng, width)
                r, f = op_from_int(q, width, a, mode)
                emit(name, mode, ["%0*x" % (width // 4, a)], res_text(q, r), f)
    for _ in range(n):
        a, b = gen_pair(rng, q)
        for kind in ("eq", "le", "lt", "eq_signaling", "le_quiet", "lt_quiet"):
            r, f = op_compare(q, kind, a, b, 0)
            emit("f128_" + kind, 0, [q.text(a), q.text(b)], "%d" % r, f)
    # the narrower formats: tininess before rounding, which the host cannot
    # give, and (modes 0-3) the same rounding the host checks, so that the
    # oracle itself is held against the hardware
    for mode in range(8):
        for fmt in (F32, F64, X80):
            for _ in range(n // 4):
                a, b = gen_pair(rng, fmt)
                for name, fn in (("add", op_add), ("mul", op_mul), ("div", op_div), ("rem", op_rem)):
                    r, f = fn(fmt, a, b, mode)
                    emit(fmt.name + "_" + name, mode, [fmt.text(a), fmt.text(b)], res_text(fmt, r), f)
                r, f = op_sqrt(fmt, a, mode)
                emit(fmt.name + "_sqrt", mode, [fmt.text(a)], res_text(fmt, r), f)
    with open(args.out, "w") as fh:
        fh.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
