// Paged memory management unit: table walk and PMOVE.
#include "ext/pmmu.h"

#include <cstdio>

#include "ext/fpu.h"
#include "m68k_ops.h"

namespace {

// 32-bit shifts where a count of 32 or more leaves nothing.
uint32_t shl(uint32_t v, unsigned n) { return n >= 32 ? 0 : v << n; }
uint32_t shr(uint32_t v, unsigned n) { return n >= 32 ? 0 : v >> n; }

// Result of one table lookup: type is the low two bits of the descriptor's first long, and address
// is the long that carries the next table or page address, still holding bits that the caller
// masks off.
struct Descriptor {
    unsigned type;
    uint32_t address;
};

// Entry `index` of a table of 4-byte (type 2) or 8-byte (type 3) descriptors.
Descriptor read_descriptor(unsigned table_type, uint32_t base, uint32_t index) {
    // Type 2 entries are a single long, so the type bits and the address share that word.
    if (table_type == 2) {
        uint32_t d = cpu_read32(base + 4 * index);
        return {d & 3, d};
    }
    // Any other table type is read as two longs: the type comes from the first and the address
    // from the second.
    uint32_t d0 = cpu_read32(base + 8 * index);
    uint32_t d1 = cpu_read32(base + 8 * index + 4);
    return {d0 & 3, d1};
}

}  // namespace

uint32_t pmmu68k_translate(uint32_t x) {
    uint32_t tc = cpu68k.mmu_tc;
    // TC fields: the initial shift IS is in bits 19-16, then the index widths TIA, TIB and TIC are
    // in bits 15-12, 11-8 and 7-4.
    unsigned is = (tc >> 16) & 15, tia = (tc >> 12) & 15, tib = (tc >> 8) & 15, tic = (tc >> 4) & 15;
    // TC bit 25 together with supervisor mode selects SRP, otherwise CRP. root[1] is the high
    // long, which holds the root's type bits, and root[0] is the table address, in the same order
    // PMOVE stores them.
    const uint32_t* root = ((tc & 0x02000000u) && cpu68k.s) ? cpu68k.srp : cpu68k.crp;
    unsigned root_type = root[1] & 3;
    if (root_type != 2 && root_type != 3) cpu68k_fatal("680x0 PMMU: Unhandled root mode\n");

    // Shifting left drops the bits already consumed, and shifting right keeps the next width bits;
    // the helpers make a width of 0 yield 0. Example: IS 8, TIA 4, address 0x12345678 gives
    // 0x34567800, then 3.
    auto index = [x](unsigned shift, unsigned width) { return shr(shl(x, shift), 32 - width); };
    // Keeps the descriptor's address from bit 8 up and adds the logical address bits below the
    // used count. Example: used 12, descriptor 0x00300001, address 0x12345678 gives 0x00300000 +
    // 0x00045678 = 0x00345678.
    auto page = [x](uint32_t address, unsigned used) { return (address & 0xFFFFFF00u) + (x & shr(0xFFFFFFFFu, used)); };

    Descriptor a = read_descriptor(root_type, root[0] & 0xFFFFFFFCu, index(is, tia));
    // Type 1 is a page descriptor: the walk stops and the unused low bits become the page offset.
    if (a.type == 1) return page(a.address, is + tia);
    if (a.type == 0) cpu68k_fatal("680x0 PMMU: Unhandled Table A mode %d (addr_in %08x)\n", 0, x);

    // A table descriptor's type (2 or 3) sets the entry size of the next table, whose address has
    // its low four bits cleared.
    Descriptor b = read_descriptor(a.type, a.address & 0xFFFFFFF0u, index(is + tia, tib));
    if (b.type == 1) return page(b.address, is + tia + tib);
    if (b.type == 0) cpu68k_fatal("680x0 PMMU: Unhandled Table B mode %d (addr_in %08x PC %x)\n", 0, x, cpu68k.pc);

    Descriptor c = read_descriptor(b.type, b.address & 0xFFFFFFF0u, index(is + tia + tib, tic));
    if (c.type == 1) return page(c.address, is + tia + tib + tic);
    cpu68k_fatal("680x0 PMMU: Unhandled Table B mode %d (addr_in %08x PC %x)\n", (int)b.type, x, cpu68k.pc);
}

void pmmu68k_op() {
    uint32_t ir = cpu68k.ir;
    // These opcodes are recognised before the extension word is read, so nothing past the opcode
    // is consumed.
    if ((ir & 0xFFC0) == 0xF080 || (ir & 0xFFC0) == 0xF0C0) {
        std::fprintf(stderr, "680x0: unhandled PBcc\n");
        return;
    }
    unsigned group = (ir >> 9) & 7;
    if (group != 0) {
        std::fprintf(stderr, "680x0: unknown PMMU instruction group %d\n", (int)group);
        return;
    }
    // Fetching advances pc past the extension word, so every later branch, handled or not, leaves
    // pc after it.
    uint32_t w = m68k::fetch16();
    // Tested before the PFLUSH pattern, which also matches these words when bit 9 is clear.
    if ((w & 0xFDE0) == 0x2000) {
        std::fprintf(stderr, "680x0: unhandled PLOAD\n");
        return;
    }
    if ((w & 0xE200) == 0x2000) {
        std::fprintf(stderr, "680x0: unhandled PFLUSH PC=%x\n", cpu68k.pc);
        return;
    }
    if (w == 0x2800) {
        std::fprintf(stderr, "680x0: unhandled PVALID1\n");
        return;
    }
    if (w == 0xA000) {
        std::fprintf(stderr, "680x0: unhandled PFLUSHR\n");
        return;
    }
    if ((w & 0xFFF8) == 0x2C00) {
        std::fprintf(stderr, "680x0: unhandled PVALID2\n");
        return;
    }
    if ((w & 0xE000) == 0x8000) {
        std::fprintf(stderr, "680x0: unhandled PTEST\n");
        return;
    }

    // ea is the opcode's effective-address field; r picks the MMU register from bits 12-10 of the
    // extension word.
    unsigned ea = ir & 0x3F, r = (w >> 10) & 7;
    bool to_operand = w & 0x0200;
    auto unknown = [&]() {
        if (to_operand) std::fprintf(stderr, "680x0: PMOVE from unknown MMU register %x, PC %x\n", r, cpu68k.pc);
        else std::fprintf(stderr, "680x0: PMOVE to unknown MMU register %x, PC %x\n", r, cpu68k.pc);
    };
    switch (w >> 13) {
    case 0:  // transparent translation registers TT0 (2) and TT1 (3), 32 bits each
        if (r == 2 || r == 3) {
            uint32_t& tt = cpu68k.mmu_tt[r - 2];
            if (to_operand) WRITE_EA_32(ea, tt);
            else tt = READ_EA_32(ea);
        } else {
            unknown();
        }
        break;
    case 2:
        if (r == 0) {
            if (to_operand) {
                WRITE_EA_32(ea, cpu68k.mmu_tc);
            } else {
                cpu68k.mmu_tc = READ_EA_32(ea);
                // Only a load of TC updates pmmu_enabled, taking it from TC bit 31.
                cpu68k.pmmu_enabled = (cpu68k.mmu_tc & 0x80000000u) ? 1 : 0;
            }
        } else if (r == 2 || r == 3) {
            // Element 1 of a root pointer holds the high long and element 0 the low long.
            uint32_t* p = r == 2 ? cpu68k.srp : cpu68k.crp;
            if (to_operand) {
                WRITE_EA_64(ea, ((uint64_t)p[1] << 32) | p[0]);
            } else {
                uint64_t v = READ_EA_64(ea);
                p[1] = (uint32_t)(v >> 32);
                p[0] = (uint32_t)v;
            }
        } else {
            unknown();
        }
        break;
    case 3:  // MMUSR
        if (to_operand) WRITE_EA_32(ea, cpu68k.mmu_sr);
        else cpu68k.mmu_sr = (uint16_t)READ_EA_32(ea);
        break;
    default:
        std::fprintf(stderr, "680x0: unknown PMOVE mode %x (modes %04x) (PC %x)\n", w >> 13, w, cpu68k.pc);
        break;
    }
}
