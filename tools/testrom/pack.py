#!/usr/bin/env python3
"""Packs the board test program, its graphics, samples and EEPROM image into
a ROM set with the game's eight file names and sizes, as a directory and as
a zip archive. Every encoding here is the inverse of the board's decoding."""
import argparse
import math
import os
import re
import sys
import zipfile

FILES = [
    ("hx01-u34.zbx", 524288),
    ("hx01-u33.zbx", 524288),
    ("hx01-u25.bin", 4194304),
    ("hx01-u26.bin", 4194304),
    ("hx01-u50.bin", 2097152),
    ("hx01-u49.bin", 2097152),
    ("hx01-u19.bin", 4194304),
    ("eeprom-zanthera.bin", 128),
]


def read_layout(path):
    values = {}
    with open(path) as f:
        for line in f:
            m = re.match(r"#define\s+(\w+)\s+(0x[0-9A-Fa-f]+|\d+)\b", line)
            if m:
                values[m.group(1)] = int(m.group(2), 0)
    return values


# ---------------------------------------------------------------------------
# Program ROM: the 68000 image, even bytes in one chip, odd in the other.

def program_roms(image):
    if len(image) > 0x100000:
        sys.exit("program is larger than the 1 MB program ROM")
    image = image + bytes(0x100000 - len(image))
    return image[0::2], image[1::2]


# ---------------------------------------------------------------------------
# Sprite graphics: pens in row order, two per byte, the first in the low
# nibble; the two chips hold the first and second halves.

class SpriteGfx:
    def __init__(self):
        self.data = bytearray(8 * 1024 * 1024)

    def pen(self, index, p):
        b = self.data[index >> 1]
        if index & 1:
            b = (b & 0x0F) | (p << 4)
        else:
            b = (b & 0xF0) | p
        self.data[index >> 1] = b

    def sprite(self, code, w, h, pen_at):
        for y in range(h):
            for x in range(w):
                self.pen(code * 256 + y * w + x, pen_at(x, y))


def player_pen(x, y):
    if 1 <= x <= 2 and 1 <= y <= 2:
        return 3
    if x in (0, 15) or y in (0, 15):
        return 1
    return 2


def enemy_pen(x, y):
    d = abs(x - 15.5) + abs(y - 15.5)
    if d > 16:
        return 0
    if d > 12:
        return 1
    return 2 if (x // 4 + y // 4) & 1 else 3


def quad_pen(x, y):
    return 1 + (1 if x >= 16 else 0) + (2 if y >= 16 else 0)


# ---------------------------------------------------------------------------
# Tile graphics: 8x8 tiles of 32 bytes, four per row, the high nibble left.

FONT = {
    "0": (0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E), "1": (0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E),
    "2": (0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F), "3": (0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E),
    "4": (0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02), "5": (0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E),
    "6": (0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E), "7": (0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08),
    "8": (0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E), "9": (0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C),
    "A": (0x0E, 0x11, 0x11, 0x11, 0x1F, 0x11, 0x11), "B": (0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E),
    "C": (0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E), "D": (0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C),
    "E": (0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F), "F": (0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10),
    "G": (0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F), "H": (0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11),
    "I": (0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E), "J": (0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C),
    "K": (0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11), "L": (0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F),
    "M": (0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11), "N": (0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11),
    "O": (0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E), "P": (0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10),
    "Q": (0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D), "R": (0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11),
    "S": (0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E), "T": (0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04),
    "U": (0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E), "V": (0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04),
    "W": (0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A), "X": (0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11),
    "Y": (0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04), "Z": (0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F),
    "-": (0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00), ":": (0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00),
}


def put_tile(rom, code, pen_at):
    for y in range(8):
        for x in range(0, 8, 2):
            rom[code * 32 + y * 4 + x // 2] = (pen_at(x, y) << 4) | pen_at(x + 1, y)


def font_pen(rows):
    # 5x7 glyph in the cell's columns 1-5, rows 0-6.
    def at(x, y):
        if y < 7 and 1 <= x <= 5 and (rows[y] >> (5 - x)) & 1:
            return 1
        return 0
    return at


def tile_roms(L):
    chip0 = bytearray(2 * 1024 * 1024)
    chip1 = bytearray(2 * 1024 * 1024)
    # Background: 16x16 tile n is 8x8 tiles 4n .. 4n + 3.
    for n, pen in ((1, 1), (2, 2)):
        for k in range(4):
            put_tile(chip0, 4 * n + k, lambda x, y, p=pen: p)
    for ch, rows in FONT.items():
        put_tile(chip1, ord(ch), font_pen(rows))
    put_tile(chip1, L["TILE_BLOCK"], lambda x, y: 1)
    put_tile(chip1, L["TILE_WINDOW"], lambda x, y: 3)
    return bytes(chip0), bytes(chip1)


# ---------------------------------------------------------------------------
# Samples.

DIFF = [1, 3, 5, 7, 9, 11, 13, 15, -1, -3, -5, -7, -9, -11, -13, -15]
SCALE = [230, 230, 230, 230, 307, 409, 512, 614]


def adpcm_step(signal, step, nibble):
    d = step * DIFF[nibble]
    d = -((-d) // 8) if d < 0 else d // 8
    signal = max(-32768, min(32767, signal + d))
    step = max(127, min(24576, (step * SCALE[nibble & 7]) >> 8))
    return signal, step


def adpcm_encode(samples):
    """Per sample the nibble whose decoded value comes closest; the first
    nibble of a byte is its high half."""
    signal, step = 0, 127
    nibbles = []
    for target in samples:
        best = None
        for n in range(16):
            s, st = adpcm_step(signal, step, n)
            err = abs(s - target)
            if best is None or err < best[0]:
                best = (err, n, s, st)
        _, n, signal, step = best
        nibbles.append(n)
    if len(nibbles) & 1:
        nibbles.append(0)
    return bytes((nibbles[i] << 4) | nibbles[i + 1] for i in range(0, len(nibbles), 2))


def sine(hz, count, amplitude=16000, rate=22050):
    return [int(round(amplitude * math.sin(2 * math.pi * hz * i / rate))) for i in range(count)]


def sample_rom(L):
    rom = bytearray(4 * 1024 * 1024)

    def put(addr, data):
        rom[addr:addr + len(data)] = data

    put(L["SMP_BEEP_ADDR"], adpcm_encode(sine(L["SMP_BEEP_HZ"], L["SMP_BEEP_SAMPLES"])))
    put(L["SMP_TONE8_ADDR"], bytes(((v >> 8) & 0xFF) for v in sine(L["SMP_TONE8_HZ"], L["SMP_TONE8_SAMPLES"])))
    pcm16 = bytearray()
    for v in sine(L["SMP_TONE16_HZ"], L["SMP_TONE16_SAMPLES"]):
        pcm16 += bytes((v & 0xFF, (v >> 8) & 0xFF))
    put(L["SMP_TONE16_ADDR"], pcm16)
    put(L["SMP_LOOP_ADDR"], adpcm_encode(sine(L["SMP_LOOP_HZ"], L["SMP_LOOP_INTRO"] + L["SMP_LOOP_BODY"])))
    return bytes(rom)


# ---------------------------------------------------------------------------
# EEPROM factory image: 64 big-endian words, as the program's defaults.

def eeprom_image(L):
    words = [0] * 64
    words[L["EE_W_MAGIC"]] = L["EE_MAGIC"]
    for i in range(L["EE_SCORES"]):
        words[L["EE_W_SCORES"] + 2 * i + 1] = (5 - i) << 8  # BCD 500, 400, ...
    words[L["EE_W_CHECK"]] = sum(words[:63]) & 0xFFFF
    return b"".join(bytes((w >> 8, w & 0xFF)) for w in words)


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--program", required=True, help="raw 68000 image from address 0")
    ap.add_argument("--layout", required=True, help="layout.h")
    ap.add_argument("--out", required=True, help="output folder")
    args = ap.parse_args()

    L = read_layout(args.layout)
    with open(args.program, "rb") as f:
        even, odd = program_roms(f.read())
    gfx = SpriteGfx()
    gfx.sprite(L["SPR_PLAYER"], 16, 16, player_pen)
    gfx.sprite(L["SPR_ENEMY"], 32, 32, enemy_pen)
    gfx.sprite(L["SPR_QUAD"], 32, 32, quad_pen)
    chip0, chip1 = tile_roms(L)
    contents = [even, odd, bytes(gfx.data[:4194304]), bytes(gfx.data[4194304:]), chip0, chip1,
                sample_rom(L), eeprom_image(L)]

    folder = os.path.join(args.out, "zanthera")
    os.makedirs(folder, exist_ok=True)
    for (name, size), data in zip(FILES, contents):
        assert len(data) == size, name
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    tmp = os.path.join(args.out, "zanthera.zip.tmp")
    with zipfile.ZipFile(tmp, "w", zipfile.ZIP_DEFLATED) as z:
        for (name, _), data in zip(FILES, contents):
            z.writestr(name, data)
    os.replace(tmp, os.path.join(args.out, "zanthera.zip"))


if __name__ == "__main__":
    main()
