#!/usr/bin/python3
"""Writes the two progressive JPEG "bombs" that cost a decoder far more than
their size suggests, for measuring the loader with /usr/bin/time -v:

    bench/load/make_bombs.py DIR

DIR/scans.jpg  10000 x 10000 grey, its refinement scan repeated 3,000 times
               (each repeat makes the decoder pass over every block again);
DIR/huge.jpg   40000 x 40000 grey, one DC and one AC scan (a progressive
               decoder holds 2 bytes of coefficients for every pixel).

DIR/deep.png   8000 x 8000 RGBA of 16-bit samples, flat, deflated small;
DIR/rle.bmp    10000 x 10000 run-length BMP of 64 bytes whose data ends at once.

The JPEGs are a flat grey written by hand: every block codes a zero DC difference
in one bit and the AC scans are runs of empty blocks, so the files stay small.
"""
import os
import struct
import sys
import zlib


class Bits:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.n = 0

    def put(self, value, length):
        for k in range(length - 1, -1, -1):
            self.acc = self.acc << 1 | (value >> k & 1)
            self.n += 1
            if self.n == 8:
                self.out.append(self.acc)
                if self.acc == 0xFF:
                    self.out.append(0)
                self.acc = self.n = 0

    def zeros(self, count):
        """count zero bits, fast for the DC scan of millions of blocks."""
        while count and self.n:
            self.put(0, 1)
            count -= 1
        self.out += bytes(count // 8)
        self.put(0, count % 8)

    def done(self):
        if self.n:
            self.put((1 << (8 - self.n)) - 1, 8 - self.n)
        return bytes(self.out)


def segment(marker, body):
    return bytes([0xFF, marker]) + (len(body) + 2).to_bytes(2, "big") + body


# AC table: EOB runs EOB0..EOB14 (symbol r << 4); EOB14 gets the 1-bit code.
AC_SYMBOLS = [0xE0] + [r << 4 for r in range(14)]
AC_CODES = {0xE0: (0, 1)}
for i, sym in enumerate(AC_SYMBOLS[1:]):
    AC_CODES[sym] = (0b10000 + i, 5)


def tables():
    dqt = segment(0xDB, bytes([0]) + bytes([1] * 64))
    dc = bytes([0x00]) + bytes([1] + [0] * 15) + bytes([0])
    counts = [1, 0, 0, 0, len(AC_SYMBOLS) - 1] + [0] * 11
    ac = bytes([0x10]) + bytes(counts) + bytes(AC_SYMBOLS)
    return dqt + segment(0xC4, dc) + segment(0xC4, ac)


def sos(ss, se, ah, al):
    return segment(0xDA, bytes([1, 1, 0x00, ss, se, ah << 4 | al]))


def dc_scan(blocks):
    b = Bits()
    b.zeros(blocks)
    return sos(0, 0, 0, 0) + b.done()


def ac_scan(blocks, ah, al):
    """Every block empty: one EOB run over them all (no correction bits)."""
    b = Bits()
    left = blocks
    while left:
        run = min(left, 32767)
        r = run.bit_length() - 1
        code, length = AC_CODES[r << 4]
        b.put(code, length)
        b.put(run - (1 << r), r)
        left -= run
    return sos(1, 63, ah, al) + b.done()


def jpeg(width, height, scans):
    sof = segment(0xC2, bytes([8]) + height.to_bytes(2, "big") + width.to_bytes(2, "big") + bytes([1, 1, 0x11, 0]))
    return b"\xFF\xD8" + tables() + sof + b"".join(scans) + b"\xFF\xD9"


def blocks(width, height):
    return ((width + 7) // 8) * ((height + 7) // 8)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    os.makedirs(out, exist_ok=True)
    n = blocks(10000, 10000)
    refine = ac_scan(n, 1, 0)
    with open(os.path.join(out, "scans.jpg"), "wb") as f:
        f.write(jpeg(10000, 10000, [dc_scan(n), ac_scan(n, 0, 1), refine] + [refine] * 3000))
    n = blocks(40000, 40000)
    with open(os.path.join(out, "deep.png"), "wb") as f:
        f.write(deep_png(8000, 8000))
    with open(os.path.join(out, "rle.bmp"), "wb") as f:
        f.write(rle_bmp(10000, 10000))
    with open(os.path.join(out, "huge.jpg"), "wb") as f:
        f.write(jpeg(40000, 40000, [dc_scan(n), ac_scan(n, 0, 0)]))


def png_chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def deep_png(width, height):
    row = b"\0" + b"\x80\x00\x40\x00\xc0\x00\xff\xff" * width
    packer = zlib.compressobj(9)
    packed = b"".join(packer.compress(row) for _ in range(height)) + packer.flush()
    ihdr = struct.pack(">IIBBBBB", width, height, 16, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) + png_chunk(b"IDAT", packed) +
            png_chunk(b"IEND", b""))


def rle_bmp(width, height):
    header = struct.pack("<2sIIIIiiHHIIiiII", b"BM", 64, 0, 62, 40, width, height, 1, 8, 1, 2, 2835, 2835, 2, 0)
    return header + struct.pack("<II", 0x000000, 0xFFFFFF) + b"\x00\x01"


if __name__ == "__main__":
    main()
