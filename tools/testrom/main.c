/* The board test program: boots, checks the CPU, keeps a play counter and a
   high-score table in the EEPROM, and then runs like a small game every
   frame: objects that move and collide, sprites, two tilemap layers, palette
   fades and samples on the sound chip. What it sees and checks goes to the
   mailbox in work RAM (layout.h). */
#include "layout.h"

typedef unsigned char u8;
typedef unsigned short u16;
typedef unsigned int u32;
typedef short s16;
typedef int s32;

#define R8(a) (*(volatile u8*)(a))
#define R16(a) (*(volatile u16*)(a))
#define R32(a) (*(volatile u32*)(a))

#define SPRITE_RAM 0x400000
#define TMAP0 0x500000
#define TMAP1 0x600000
#define PALETTE 0x708000
#define VREGS 0x800000
#define IRQ_CAUSE 0x800000
#define IRQ_ACK 0x800004
#define TREG0 0x900000
#define TREG1 0xA00000
#define IN0 0xB00000
#define IN1 0xB00002
#define EEPORT 0xC00000
#define YMZ_LATCH 0x300001
#define YMZ_DATA 0x300003

#define EE_CS 0x200
#define EE_CLK 0x400
#define EE_DI 0x800

extern void bcd_add_long(u32* dst, const u32* src);
extern void bcd_sub_long(u32* dst, const u32* src);
extern u32 bcd_negate_byte(u32 v);
extern u32 divu_pair(u32 n, u32 d);
extern u32 divs_pair(s32 n, s32 d);
extern u32 wait_frame(u32 last);

/* ------------------------------------------------------------------ */
/* Reporting */

static void fail(u32 code) {
    /* Only the first failing code is kept, so later failures leave it alone and only re-mark the
       signature; main writes SIG_PASS only while the signature is not already SIG_FAIL. */
    if (R32(MB_FAIL_CODE) == 0) R32(MB_FAIL_CODE) = code;
    R32(MB_SIGNATURE) = SIG_FAIL;
}

static void check(int ok, u32 code) {
    if (!ok) fail(code);
}

/* ------------------------------------------------------------------ */
/* Interrupts: the vertical blank and the sound chip share level 1. */

static int vblank_irq(void) {
    /* Bit 0 of the cause word reads clear while a vertical blank is pending, so a set bit means
       this entry was not for the frame. */
    if (R16(IRQ_CAUSE) & 1) return 0; /* none pending */
    (void)R16(IRQ_ACK);
    R32(MB_FRAME) += 1;
    return 1;
}

/* Reading the status clears it and lowers the chip's interrupt output. */
static void sound_irq(void) {
    /* A zero status means no voice ended, so nothing is counted. */
    u8 status = R8(YMZ_DATA);
    if (status) {
        R32(MB_SOUND_IRQS) += 1;
        R32(MB_SOUND_STATUS) |= status;
    }
}

/* Both sources share the level, so each entry services both: the frame first, then the sound
   status. An entry without a vertical blank is counted as sound-only. */
void irq_level1(void) {
    int vblank = vblank_irq();
    sound_irq();
    if (!vblank) R32(MB_SOUND_ONLY) += 1;
}

/* ------------------------------------------------------------------ */
/* CPU self-test: multiply, divide, decimal and shift results that the
   compiler cannot fold away. */

static volatile u32 vin[8] = {0x1234, 0x5678, 100000, 7, 1000000, 37, 123456, 789};

/* The inputs come from the volatile table, so each check below runs on the CPU at run time. */
static void self_test(void) {
    u16 a = (u16)vin[0], b = (u16)vin[1];
    /* 0x1234 * 0x5678 = 4660 * 22136 = 103,153,760 = 0x06260060: a 16 x 16 unsigned product that
       needs all 32 bits. */
    check((u32)a * b == 0x06260060, 1);
    s16 m = -(s16)vin[3];
    check((s32)m * (s16)vin[3] == -49, 2);
    /* divu_pair packs the remainder in the high word and the quotient in the low word: 100000 / 7
       = 14285 remainder 5. */
    check(divu_pair(vin[2], vin[3]) == ((5u << 16) | 14285u), 3);
    /* -100 / 7 gives quotient -14 (0xFFF2) and remainder -2 (0xFFFE), so the remainder takes the
       dividend's sign. */
    check(divs_pair(-100, (s32)vin[3]) == 0xFFFEFFF2u, 4);
    /* A quotient of 1,000,000 does not fit in 16 bits, and the expected result for it is
       0xFFFFFFFF. */
    check(divu_pair(vin[4], 1) == 0xFFFFFFFFu, 5); /* overflow */

    u32 x = 0x4538, y = 0x83;
    bcd_add_long(&x, &y);
    /* Decimal carry across digits: 4538 + 83 = 4621. */
    check(x == 0x4621, 6);
    x = 0x99999999;
    y = 1;
    bcd_add_long(&x, &y);
    /* 99999999 + 1 wraps to 0 in eight BCD digits. */
    check(x == 0, 7);
    x = 0x1000;
    y = 1;
    bcd_sub_long(&x, &y);
    /* A borrow runs through three zero digits: 1000 - 1 = 0999. */
    check(x == 0x0999, 8);
    /* The decimal negation of 1 is 99 (100 - 1), and zero stays zero. */
    check(bcd_negate_byte(1) == 0x99, 9);
    check(bcd_negate_byte(0) == 0, 10);

    u32 n = vin[4], d = vin[5];
    /* 1,000,000 = 37 * 27027 + 1. */
    check(n / d == 27027, 11);
    check(n % d == 1, 12);
    /* Signed division truncates toward zero, so the quotient is -27027 and the remainder -1. */
    check(-(s32)n / (s32)d == -27027, 13);
    check(-(s32)n % (s32)d == -1, 14);
    check(vin[6] * vin[7] == 97406784u, 15);
    u32 r = vin[0];
    /* A rotate left by 20 written as two shifts: 0x1234 << 20 keeps 0x23400000, and 0x1234 >> 12
       gives 1. */
    check(((r << 20) | (r >> 12)) == 0x23400001u, 16);
    /* Expects an arithmetic right shift: -100000 / 16 is exactly -6250. */
    check((-(s32)vin[2] >> 4) == -6250, 17);

    /* Work RAM and video memory read back what was written. */
    static u16 pattern[256];
    for (int i = 0; i < 256; i++) pattern[i] = (u16)(i * 0x0101u ^ 0xA55A);
    u32 sum = 0;
    /* XOR with the same word cancels the index term, so every element adds 0xA55A. */
    for (int i = 0; i < 256; i++) sum += pattern[i] ^ (u16)(i * 0x0101u);
    check(sum == 256u * 0xA55A, 18);
    /* Word 2047 is the last palette entry; the test clears it afterwards so no colour is left
       behind. */
    R16(PALETTE + 2 * 2047) = 0x1234;
    check(R16(PALETTE + 2 * 2047) == 0x1234, 19);
    R16(PALETTE + 2 * 2047) = 0;
}

/* ------------------------------------------------------------------ */
/* Serial EEPROM */

static u16 ee[64];

static void ee_out(u16 v) { R16(EEPORT) = v; }

/* Data is set with the clock low, then one clock pulse is made while chip select stays high. */
static void ee_bit(int b) {
    u16 v = EE_CS | (b ? EE_DI : 0);
    ee_out(v);
    ee_out(v | EE_CLK);
    ee_out(v);
}

/* Dropping chip select ends any earlier command. Then come a start bit, two opcode bits and six
   address bits, which give the 64 words mirrored in ee. Op 2 reads, op 1 writes, and op 0 with
   0x30 or 0x00 enables or disables writing. */
static void ee_command(int op, int address) {
    ee_out(0);
    ee_out(EE_CS);
    ee_bit(1);
    ee_bit(op & 2);
    ee_bit(op & 1);
    for (int i = 5; i >= 0; i--) ee_bit((address >> i) & 1);
}

static u16 ee_read(int address) {
    ee_command(2, address);
    u16 v = 0;
    /* Sixteen clocks shift the word in most significant bit first; the chip's data-out line is
       read as bit 11 of IN1 after each rising edge. */
    for (int i = 0; i < 16; i++) {
        ee_out(EE_CS);
        ee_out(EE_CS | EE_CLK);
        v = (u16)((v << 1) | ((R16(IN1) >> 11) & 1));
    }
    ee_out(0);
    return v;
}

static void ee_write(int address, u16 value) {
    /* Every write is wrapped in enable and disable, so the chip is write-protected again between
       stores. */
    ee_command(0, 0x30); /* write enable */
    ee_out(0);
    ee_command(1, address);
    for (int i = 15; i >= 0; i--) ee_bit((value >> i) & 1);
    ee_out(0);
    ee_command(0, 0x00); /* write disable */
    ee_out(0);
}

/* The sum of words 0-62 wraps at 16 bits and is stored in word 63. */
static u16 ee_checksum(void) {
    u16 s = 0;
    for (int i = 0; i < 63; i++) s += ee[i];
    return s;
}

/* Keeps the RAM copy and the chip in step. The checksum is not refreshed here, so callers store
   EE_W_CHECK after their last change. */
static void ee_store(int address, u16 value) {
    ee[address] = value;
    ee_write(address, value);
}

static void ee_defaults(void) {
    for (int i = 0; i < 64; i++) ee[i] = 0;
    ee[EE_W_MAGIC] = EE_MAGIC;
    /* The low words become 0x0500 down to 0x0100, so the default table reads 500, 400, 300, 200,
       100, best first. */
    for (int i = 0; i < EE_SCORES; i++) ee[EE_W_SCORES + 2 * i + 1] = (u16)((5 - i) << 8);
    ee[EE_W_CHECK] = ee_checksum();
    for (int i = 0; i < 64; i++) ee_write(i, ee[i]);
}

static u32 ee_score(int i) { return ((u32)ee[EE_W_SCORES + 2 * i] << 16) | ee[EE_W_SCORES + 2 * i + 1]; }

/* A bad magic or checksum rebuilds the defaults. The play counter is incremented even then, so the
   first boot after a rebuild reports 1. */
static void eeprom_boot(void) {
    for (int i = 0; i < 64; i++) ee[i] = ee_read(i);
    if (ee[EE_W_MAGIC] != EE_MAGIC || ee[EE_W_CHECK] != ee_checksum()) {
        ee_defaults();
        R16(MB_EEPROM_STATUS) = 1;
    }
    ee_store(EE_W_PLAYS, (u16)(ee[EE_W_PLAYS] + 1));
    ee_store(EE_W_CHECK, ee_checksum());
    R16(MB_PLAY_COUNT) = ee[EE_W_PLAYS];
    R32(MB_HISCORE) = ee_score(0);
}

/* Scores are BCD, so their order is the numbers' order. */
static void commit_score(u32 score) {
    /* The loop runs downward and the last match wins, so at is the first entry the score strictly
       beats. Example: with 500,400,300,200,100, a score of 350 gives at = 2, and a tie with an
       entry does not enter there. */
    int at = EE_SCORES;
    for (int i = EE_SCORES - 1; i >= 0; i--)
        if (score > ee_score(i)) at = i;
    if (at == EE_SCORES) return;
    /* Copying from the bottom up moves each entry before it is overwritten, and the last entry
       drops out. */
    for (int i = EE_SCORES - 1; i > at; i--) {
        ee_store(EE_W_SCORES + 2 * i, ee[EE_W_SCORES + 2 * (i - 1)]);
        ee_store(EE_W_SCORES + 2 * i + 1, ee[EE_W_SCORES + 2 * (i - 1) + 1]);
    }
    ee_store(EE_W_SCORES + 2 * at, (u16)(score >> 16));
    ee_store(EE_W_SCORES + 2 * at + 1, (u16)score);
    ee_store(EE_W_CHECK, ee_checksum());
    R32(MB_HISCORE) = ee_score(0);
}

/* ------------------------------------------------------------------ */
/* Sound */

static void ymz(int reg, int value) {
    /* The register number is latched first, then its value goes to the data port. */
    R8(YMZ_LATCH) = (u8)reg;
    R8(YMZ_DATA) = (u8)value;
}

/* A 24-bit byte address is spread over three banks (high, middle and low byte), each holding four
   fields per voice. */
static void ymz_address(int voice, int field, u32 byte_address) {
    ymz(0x20 + 4 * voice + field, (int)(byte_address >> 16) & 0xFF);
    ymz(0x40 + 4 * voice + field, (int)(byte_address >> 8) & 0xFF);
    ymz(0x60 + 4 * voice + field, (int)byte_address & 0xFF);
}

/* mode 1 ADPCM, 2 PCM8, 3 PCM16; loop bounds as byte addresses (0 = none). */
static void play(int voice, int mode, u32 start, u32 bytes, u32 loop_start, u32 loop_end, int pan) {
    ymz(0x01 + 4 * voice, mode << 5); /* key off, so a key-on restarts */
    ymz(0x00 + 4 * voice, SAMPLE_FNUM);
    ymz(0x02 + 4 * voice, 0xFF);
    ymz(0x03 + 4 * voice, pan);
    ymz_address(voice, 0, start);
    /* Field 0 holds the start and field 3 the end. Without a loop, the loop fields repeat the
       start and the end. */
    ymz_address(voice, 3, start + bytes);
    ymz_address(voice, 1, loop_end ? loop_start : start);
    ymz_address(voice, 2, loop_end ? loop_end : start + bytes);
    /* Key-on is bit 7, the mode sits in bits 5-6 and bit 4 enables the loop. */
    ymz(0x01 + 4 * voice, 0x80 | (mode << 5) | (loop_end ? 0x10 : 0));
    R32(MB_KEYONS) += 1;
}

static void play_beep(void) {
    /* ADPCM holds two samples per byte, so 11025 samples need (11025 + 1) / 2 = 5513 bytes. */
    play(VOICE_BEEP, 1, SMP_BEEP_ADDR, (SMP_BEEP_SAMPLES + 1) / 2, 0, 0, 15);
}
static void play_tone8(void) { play(VOICE_TONE8, 2, SMP_TONE8_ADDR, SMP_TONE8_SAMPLES, 0, 0, 15); }
/* PCM16 takes two bytes per sample: 13230 bytes. */
static void play_tone16(void) { play(VOICE_TONE16, 3, SMP_TONE16_ADDR, 2 * SMP_TONE16_SAMPLES, 0, 0, 15); }
static void play_loop(void) {
    /* The intro is 900 samples = 450 bytes and the body 3600 = 1800 bytes, so the loop runs from
       0x0301C2 to end = 0x0308CA. */
    u32 end = SMP_LOOP_ADDR + (SMP_LOOP_INTRO + SMP_LOOP_BODY) / 2;
    play(VOICE_LOOP, 1, SMP_LOOP_ADDR, end - SMP_LOOP_ADDR, SMP_LOOP_ADDR + SMP_LOOP_INTRO / 2, end, 0);
}

static void sound_init(void) {
    ymz(0xFF, 0x80 | 0x10); /* key-on enable, interrupt enable */
    ymz(0xFE, 0x07);        /* interrupts from the one-shot voices */
}

/* ------------------------------------------------------------------ */
/* Video */

static void palette(int index, u16 value) { R16(PALETTE + 2 * index) = value; }

static void text_cell(int col, int row, u16 code, int colour, int priority) {
    /* The text map starts at word 0x2000 of TMAP1, with two words per cell and 64 cells per row.
       Example: column 2, row 1 is 0x600000 + 2 * (0x2000 + 132) = 0x604108. */
    u32 a = TMAP1 + 2 * (0x2000 + 2 * (row * 64 + col));
    R16(a) = (u16)((priority << 14) | (colour << 8));
    R16(a + 2) = code;
}

/* Character codes are used directly as tile codes, and the columns do not wrap. */
static void text(int col, int row, const char* s) {
    while (*s) text_cell(col++, row, (u8)*s++, TEXT_COLOUR, TEXT_PRIORITY);
}

/* Prints the nibbles from the most significant one down: v = 0x1234 with 4 digits gives "1234". */
static void text_bcd(int col, int row, u32 v, int digits) {
    for (int i = digits - 1; i >= 0; i--) {
        text_cell(col++, row, (u16)('0' + ((v >> (4 * i)) & 15)), TEXT_COLOUR, TEXT_PRIORITY);
    }
}

static void sprite(int i, int x, int y, int attr, int code, int zx, int zy, int size) {
    /* Each entry is 16 bytes, and only its first seven words are written. The size word goes with
       the sprite's dimensions: 0x0101 for the 16x16 players, 0x0202 for the 32x32 sprites. */
    volatile u16* s = (volatile u16*)(SPRITE_RAM + 16 * i);
    s[0] = (u16)x;
    s[1] = (u16)y;
    s[2] = (u16)attr;
    s[3] = (u16)code;
    s[4] = (u16)zx;
    s[5] = (u16)zy;
    s[6] = (u16)size;
}

/* The colour goes from bit 8, the priority from bit 4, flip X is bit 3 and flip Y bit 2. */
#define ATTR(colour, priority, flipx, flipy) (((colour) << 8) | ((priority) << 4) | ((flipx) ? 8 : 0) | ((flipy) ? 4 : 0))

/* Scales each 5-bit channel by level / 31 through the quotient word of divu_pair. Example: channel
   31 at level 16 gives 496 / 31 = 16, and level 31 restores the full colour. */
static u16 fade(u16 rgb, u32 level) {
    u16 out = 0;
    for (int shift = 0; shift < 15; shift += 5) {
        u32 c = (rgb >> shift) & 31;
        out |= (u16)((divu_pair(c * level, FADE_FRAMES - 1) & 0xFFFF) << shift);
    }
    return out;
}

static void video_init(void) {
    /* Clears the six words at VREGS before anything is set up. */
    for (int i = 0; i < 6; i++) R16(VREGS + 2 * i) = 0;

    /* Sprite colours. */
    palette(PLAYER_COLOUR * 16 + 1, PLAYER_RGB1);
    /* Sprite colours take 16 palette words each; tile colours start at entry 1024. */
    palette(PLAYER_COLOUR * 16 + 2, PLAYER_RGB2);
    palette(PLAYER_COLOUR * 16 + 3, PLAYER_RGB3);
    palette(PLAYER2_COLOUR * 16 + 1, PLAYER_RGB1);
    palette(PLAYER2_COLOUR * 16 + 2, 0x7C00);
    palette(PLAYER2_COLOUR * 16 + 3, PLAYER_RGB3);
    palette(ENEMY_COLOUR * 16 + 1, 0x001F);
    palette(ENEMY_COLOUR * 16 + 2, 0x3DEF);
    palette(ENEMY_COLOUR * 16 + 3, 0x7C1F);
    palette(QUAD_COLOUR * 16 + 1, QUAD_RGB1);
    palette(QUAD_COLOUR * 16 + 2, QUAD_RGB2);
    palette(QUAD_COLOUR * 16 + 3, QUAD_RGB3);
    palette(QUAD_COLOUR * 16 + 4, QUAD_RGB4);
    /* Tile colours: background pens fade in, text and window fixed. */
    palette(1024 + TEXT_COLOUR * 16 + 1, TEXT_RGB);
    palette(1024 + WINDOW_COLOUR * 16 + 3, WINDOW_RGB);

    /* Background: 16x16 stripes, empty rows at the bottom, line table wave. */
    for (int row = 0; row < 32; row++) {
        /* The map has 32 x 32 cells of two words. Tile codes 1 and 2 alternate by column, and rows
           from BG_HOLE_ROW on use code 0. */
        for (int col = 0; col < 32; col++) {
            u32 a = TMAP0 + 4 * (row * 32 + col);
            R16(a) = 0;
            R16(a + 2) = row < BG_HOLE_ROW ? (u16)(1 + (col & 1)) : 0;
        }
    }
    for (int line = 0; line < 512; line++) {
        /* The line table starts at word 0x800 of TMAP0, one two-word entry per line. Bit 3 of the
           line number makes bands of 8 lines shifted and unshifted in turn. */
        u32 a = TMAP0 + 2 * 0x800 + 4 * line;
        R16(a) = (line & 8) ? WAVE_SHIFT : 0;
        R16(a + 2) = 0;
    }
    /* commit rewrites this word every frame, adding the scroll to the 18. */
    R16(TREG0 + 0) = 0xC000 | 18;
    R16(TREG0 + 2) = 0xA000 | 0x1EE;
    R16(TREG0 + 4) = 0;

    /* Text layer. */
    text(2, 1, "ZANTHERA BLITZ BOARD TEST");
    for (int i = 0; i < 4; i++) text_cell(BLOCK_COL + i, BLOCK_ROW, TILE_BLOCK, TEXT_COLOUR, TEXT_PRIORITY);
    for (int row = 0; row < 4; row++)
        for (int col = 0; col < 12; col++)
            text_cell(WINDOW_COL + col, WINDOW_ROW + row, TILE_WINDOW, WINDOW_COLOUR, WINDOW_PRIORITY);
    text(2, 27, "SCORE");
    text(18, 27, "CREDIT");
    text(2, 28, "PLAYS");
    text(12, 28, "HI");
    R16(TREG1 + 0) = 0x8000 | 9;
    R16(TREG1 + 2) = 0x8000 | 0x1EE;
    R16(TREG1 + 4) = 1;
}

/* ------------------------------------------------------------------ */
/* Game work */

struct object {
    s16 x, y;   /* 1/16 pixel */
    s16 vx, vy; /* 1/16 pixel per frame */
    u16 hits;
    u16 heading;
};

/* The field is 128 x 94 pixels, so XMAX = 2048 and YMAX = 1504 in sixteenths; BOX is 24 pixels. */
#define FIELD_W (160 - 32)
#define FIELD_TOP 24
#define FIELD_H (150 - 32 - FIELD_TOP)
#define XMAX (FIELD_W * 16)
#define YMAX (FIELD_H * 16)
#define BOX (24 * 16)

static struct object objects[OBJECTS];
static u32 seed = 0x1234567;

/* A 13/17/5 xorshift; starting from a nonzero seed, it never produces zero. */
static u32 rnd(void) {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    return seed;
}

/* A value below limit (< 65536) from 16 random bits, by MULU. */
static u16 rnd_below(u16 limit) { return (u16)(((u32)(u16)rnd() * limit) >> 16); }

static void objects_init(void) {
    for (int i = 0; i < OBJECTS; i++) {
        struct object* o = &objects[i];
        /* Positions start inside the field; velocities fall in -24..23, and a zero vx is replaced
           by 5. */
        o->x = (s16)rnd_below(XMAX);
        o->y = (s16)rnd_below(YMAX);
        o->vx = (s16)(rnd_below(48) - 24);
        o->vy = (s16)(rnd_below(48) - 24);
        if (o->vx == 0) o->vx = 5;
        o->hits = 0;
        o->heading = 0;
    }
}

static s16 player_x = PLAYER_START_X, player_y = PLAYER_START_Y;
static s16 player2_x = PLAYER2_START_X, player2_y = PLAYER2_START_Y;
static int player_flip;
static u32 score;

static void game_work(u32 frame) {
    u32 sum = 0;
    for (int i = 0; i < OBJECTS; i++) {
        struct object* o = &objects[i];
        o->x += o->vx;
        o->y += o->vy;
        /* A wall crossing is mirrored back: x = -5 becomes 5, and x = XMAX + 10 becomes XMAX - 10,
           with the velocity negated. One reflection is enough while the speed stays below the
           field size. */
        if (o->x < 0) {
            o->x = (s16)-o->x;
            o->vx = (s16)-o->vx;
        } else if (o->x > XMAX) {
            o->x = (s16)(2 * XMAX - o->x);
            o->vx = (s16)-o->vx;
        }
        if (o->y < 0) {
            o->y = (s16)-o->y;
            o->vy = (s16)-o->vy;
        } else if (o->y > YMAX) {
            o->y = (s16)(2 * YMAX - o->y);
            o->vy = (s16)-o->vy;
        }
        sum += (u32)(u16)o->x * 3 + (u16)o->y;
    }

    /* Every pair: overlapping boxes swap their velocities. */
    u32 collisions = 0;
    /* All 1770 pairs are tested. A collision swaps velocities only, so positions and the checksum
       stay as they were. */
    for (int i = 0; i < OBJECTS - 1; i++) {
        struct object* a = &objects[i];
        s16 ax = a->x, ay = a->y;
        for (int j = i + 1; j < OBJECTS; j++) {
            struct object* b = &objects[j];
            s16 dx = (s16)(b->x - ax);
            s16 dy = (s16)(b->y - ay);
            if (dx < BOX && dx > -BOX && dy < BOX && dy > -BOX) {
                s16 t = a->vx;
                a->vx = b->vx;
                b->vx = t;
                t = a->vy;
                a->vy = b->vy;
                b->vy = t;
                a->hits++;
                b->hits++;
                collisions++;
            }
        }
    }

    /* Distance to the player by MULS; headings by DIVS now and then. */
    u32 near = 0;
    for (int i = 0; i < OBJECTS; i++) {
        struct object* o = &objects[i];
        /* Compares the centres: the 32-pixel enemy at offset 16 against the 16-pixel player at
           offset 8, on the same screen coordinates as drawing. near counts objects within 40
           pixels. */
        s16 dx = (s16)((o->x >> 4) + 16 - player_x - 8);
        s16 dy = (s16)((o->y >> 4) + FIELD_TOP + 16 - player_y - 8);
        s32 d2 = (s32)dx * dx + (s32)dy * dy;
        if (d2 < 40 * 40) near++;
        /* Staggering by index updates each object every 16 frames, and only 3 or 4 objects on any
           one frame. The heading keeps the low word of divs_pair, the quotient of vy * 64 / vx. */
        if (((frame + (u32)i) & 15) == 0 && o->vx != 0) {
            u32 q = divs_pair((s32)o->vy * 64, o->vx);
            o->heading = (u16)q;
        }
    }

    /* The same checksum again after the collisions moved nothing. */
    u32 sum2 = 0;
    for (int i = 0; i < OBJECTS; i++) {
        struct object* o = &objects[i];
        /* Codes 0x100 + i name the object that left the field. */
        check(o->x >= 0 && o->x <= XMAX && o->y >= 0 && o->y <= YMAX, 0x100 + (u32)i);
        sum2 += (u32)(u16)o->x * 3 + (u16)o->y;
    }
    check(sum == sum2, 0x200);

    /* Score in BCD: ten per frame, plus the collisions converted by DIVU. */
    u32 ten = 0x10;
    bcd_add_long(&score, &ten);
    /* Capped at 99, the count is divided by 10; the quotient is the tens digit and the remainder
       the units. Example: 37 gives qr = (7 << 16) | 3 and bonus 0x37. */
    u32 qr = divu_pair(collisions > 99 ? 99 : collisions, 10);
    u32 bonus = ((qr & 0xFFFF) << 4) | (qr >> 16);
    bcd_add_long(&score, &bonus);
    /* A single 100 is added when any object is near, however many there are. */
    if (near) {
        u32 close = 0x100;
        bcd_add_long(&score, &close);
    }

    R32(MB_WORK_SUM) = sum;
    R32(MB_COLLISIONS) = collisions;
}

/* ------------------------------------------------------------------ */
/* Once per frame after the work: inputs, sprites, text, palette, sound. */

static u16 prev0, prev1;
/* A BCD countdown that runs from 99 down to 01 and then reloads. */
static u32 timer = 0x99;

static void commit(u32 g) {
    /* The ports are active low, so they are inverted so that a set bit means pressed. The mailbox
       still gets the raw values, and the edge words hold only new presses. */
    u16 in0 = (u16)~R16(IN0);
    u16 in1 = (u16)~R16(IN1);
    R16(MB_INPUT0) = (u16)~in0;
    R16(MB_INPUT1) = (u16)~in1;
    u16 edge0 = in0 & (u16)~prev0, edge1 = in1 & (u16)~prev1;
    prev0 = in0;
    prev1 = in1;

    /* Players. */
    if (in0 & 1) player_y -= PLAYER_SPEED;
    if (in0 & 2) player_y += PLAYER_SPEED;
    if (in0 & 4) {
        player_x -= PLAYER_SPEED;
        player_flip = 1;
    }
    if (in0 & 8) {
        player_x += PLAYER_SPEED;
        player_flip = 0;
    }
    if (in1 & 1) player2_y -= PLAYER_SPEED;
    if (in1 & 2) player2_y += PLAYER_SPEED;
    if (in1 & 4) player2_x -= PLAYER_SPEED;
    if (in1 & 8) player2_x += PLAYER_SPEED;
    /* The clamps keep each player's top-left corner between 0 and 304 across and 0 and 224 down. */
    if (player_x < 0) player_x = 0;
    if (player_x > 304) player_x = 304;
    if (player_y < 0) player_y = 0;
    if (player_y > 224) player_y = 224;
    if (player2_x < 0) player2_x = 0;
    if (player2_x > 304) player2_x = 304;
    if (player2_y < 0) player2_y = 0;
    if (player2_y > 224) player2_y = 224;

    /* Buttons, coins, start, service and test. */
    if (edge0 & 0x10) play_beep();
    if (edge0 & 0x20) play_tone16();
    if (edge1 & 0x10) play_tone8();
    /* A credit comes from a new press on either coin bit or on the service bit. */
    if ((edge0 & 0x100) || (edge1 & 0x100) || (edge1 & 0x200)) R16(MB_CREDITS) += 1;
    if (in0 & 0x200) R16(MB_TEST_FRAMES) += 1;
    /* Start stores the running score in the table before clearing it. */
    if (edge0 & 0x80) {
        commit_score(score);
        score = 0;
        R16(MB_STARTS) += 1;
    }

    /* Sound at fixed frames. */
    if (g == LOOP_START_FRAME) play_loop();
    if (g == TONE8_FRAME) play_tone8();

    /* Sprites: enemies, the showcase, then both players on top. */
    int n = 0;
    /* Only the first SPRITE_OBJECTS objects are drawn. Every eighth one is zoomed to 192, and the
       flips follow the direction of travel. */
    for (int i = 0; i < SPRITE_OBJECTS; i++, n++) {
        struct object* o = &objects[i];
        int zoom = (i & 7) == 7 ? 192 : 256;
        sprite(n, o->x >> 4, (o->y >> 4) + FIELD_TOP, ATTR(ENEMY_COLOUR, 1, o->vx < 0, (i & 1) && o->vy < 0),
               SPR_ENEMY, zoom, zoom, 0x0202);
    }
    /* The zoom steps by 2 from 128 to 254 and repeats every 64 frames. */
    u16 pulse = (u16)(128 + ((g * 2) & 127));
    sprite(n++, PULSE_X, PULSE_Y, ATTR(QUAD_COLOUR, 3, 0, 0), SPR_QUAD, pulse, pulse, 0x0202);
    sprite(n++, QUAD_PLAIN_X, QUAD_PLAIN_Y, ATTR(QUAD_COLOUR, 3, 0, 0), SPR_QUAD, 256, 256, 0x0202);
    sprite(n++, QUAD_ZOOM_X, QUAD_ZOOM_Y, ATTR(QUAD_COLOUR, 3, 1, 0), SPR_QUAD, 128, 128, 0x0202);
    sprite(n++, QUAD_LOW_X, QUAD_WIN_Y, ATTR(QUAD_COLOUR, 1, 0, 0), SPR_QUAD, 256, 256, 0x0202);
    sprite(n++, QUAD_HIGH_X, QUAD_WIN_Y, ATTR(QUAD_COLOUR, 2, 0, 1), SPR_QUAD, 256, 256, 0x0202);
    sprite(n++, QUAD_TEXT_X, QUAD_TEXT_Y, ATTR(QUAD_COLOUR, 3, 0, 0), SPR_QUAD, 256, 256, 0x0202);
    sprite(n++, player2_x, player2_y, ATTR(PLAYER2_COLOUR, 3, 0, 0), SPR_PLAYER, 256, 256, 0x0101);
    sprite(n++, player_x, player_y, ATTR(PLAYER_COLOUR, 3, player_flip, 0), SPR_PLAYER, 256, 256, 0x0101);

    /* Background scroll and palette fade; the backdrop cycles. */
    u16 scroll = (u16)(g & 0x1FF);
    R16(TREG0 + 0) = (u16)(0xC000 | ((18 + scroll) & 0x1FF));
    /* The level rises from 0 to 31 over the first frames and then holds, so the background pens
       fade in from black. */
    u32 level = g < FADE_FRAMES - 1 ? g : FADE_FRAMES - 1;
    palette(1024 + 1, fade(BG_PEN1_RGB, level));
    palette(1024 + 2, fade(BG_PEN2_RGB, level));
    /* The backdrop entry's blue channel cycles through 0-31. */
    palette(0x3F0, (u16)(g & 31));

    /* Text: score, credits, plays, best score, a decimal countdown. */
    if (g % 60 == 0) {
        u32 one = 1;
        bcd_sub_long(&timer, &one);
        if (timer == 0) timer = 0x99;
    }
    text_bcd(8, 27, score, 8);
    text_bcd(25, 27, R16(MB_CREDITS), 2);
    text_bcd(8, 28, R16(MB_PLAY_COUNT), 4);
    text_bcd(15, 28, R32(MB_HISCORE), 8);
    text_bcd(26, 28, timer, 2);

    R16(MB_PLAYER_X) = (u16)player_x;
    R16(MB_PLAYER_Y) = (u16)player_y;
    R16(MB_PLAYER2_X) = (u16)player2_x;
    R16(MB_PLAYER2_Y) = (u16)player2_y;
    R16(MB_BG_SCROLL) = scroll;
    R16(MB_ZOOM) = pulse;
    R32(MB_SCORE) = score;
}

int main(void) {
    /* The order matters for the signature: a self-test failure keeps SIG_FAIL, and later failures
       in game_work overwrite SIG_PASS. */
    self_test();
    video_init();
    eeprom_boot();
    sound_init();
    objects_init();
    if (R32(MB_SIGNATURE) != SIG_FAIL) R32(MB_SIGNATURE) = SIG_PASS;

    /* Clearing the interrupt mask bits of the status register lets level 1 interrupts in; before
       this, none are taken. */
    __asm__ volatile("andi.w #0xF8FF,%%sr" ::: "cc");
    u32 seen = 0;
    for (;;) {
        /* wait_frame returns the frame count it waited for, so a vertical blank during the work
           leaves MB_FRAME ahead of seen, and that frame is counted as an overrun. */
        seen = wait_frame(seen);
        /* The frame number is read from the mailbox and stored only after the work is done, so a
           watcher sees finished frames. */
        u32 g = R32(MB_GAME_FRAME) + 1;
        game_work(g);
        commit(g);
        if (R32(MB_FRAME) != seen) R32(MB_OVERRUNS) += 1;
        R32(MB_GAME_FRAME) = g;
    }
}
