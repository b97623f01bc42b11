/* The few run-time helpers the compiler calls on a 68000: 32-bit divide
   and remainder (shift and subtract), block copy and fill. The 32-bit
   multiply is in crt0.S, built from MULU. */
#include <stddef.h>

typedef unsigned int u32;
typedef unsigned short u16;

static u32 udivmod(u32 n, u32 d, u32* rem) {
    u32 q = 0, r = 0;
    if (d == 0) {
        *rem = n;
        return 0xFFFFFFFFu;
    }
    for (int i = 31; i >= 0; i--) {
        r = (r << 1) | ((n >> i) & 1);
        if (r >= d) {
            r -= d;
            q |= 1u << i;
        }
    }
    *rem = r;
    return q;
}

u32 __udivsi3(u32 n, u32 d) {
    u32 r;
    return udivmod(n, d, &r);
}

u32 __umodsi3(u32 n, u32 d) {
    u32 r;
    udivmod(n, d, &r);
    return r;
}

int __divsi3(int n, int d) {
    int neg = (n < 0) != (d < 0);
    u32 r;
    u32 q = udivmod(n < 0 ? -(u32)n : (u32)n, d < 0 ? -(u32)d : (u32)d, &r);
    return neg ? -(int)q : (int)q;
}

int __modsi3(int n, int d) {
    u32 r;
    udivmod(n < 0 ? -(u32)n : (u32)n, d < 0 ? -(u32)d : (u32)d, &r);
    return n < 0 ? -(int)r : (int)r;
}

void* memset(void* p, int v, size_t n) {
    volatile unsigned char* b = p;
    while (n--) *b++ = (unsigned char)v;
    return p;
}

void* memcpy(void* dst, const void* src, size_t n) {
    volatile unsigned char* d = dst;
    const unsigned char* s = src;
    while (n--) *d++ = *s++;
    return dst;
}
