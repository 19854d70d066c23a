#!/usr/bin/env python3
"""Draws the application icon: a twist drill coming down onto a circuit board.

Writes, into the folder given (this script's own folder by default):
  pertolan.ico        the icon resource: a 32x32 and a 16x16 image, 4 bits per
                      pixel in the standard 16-colour palette, with a mask
  pertolan-windows.ico
                      the same with a 48x48 image first, for Windows (whose
                      shell shows 48 px icons)
  pertolan-16.png, pertolan-32.png, pertolan-48.png
                      the same pictures (and a 48 px one) for the desktop theme

The output depends on nothing but this file, so running it again gives the
same bytes; the build checks that the committed files are what it draws.
Standard library only.
"""

import os
import struct
import sys
import zlib

# The standard 16-colour palette, in its usual order (index: R, G, B).
PALETTE = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]
BLACK, GREEN, OLIVE, TEAL, SILVER, GRAY, YELLOW, WHITE = 0, 2, 3, 6, 7, 8, 11, 15
CLEAR = None  # transparent pixel


def inside_polygon(px, py, poly):
    """Even-odd test of the point (px, py) against a closed polygon."""
    hit = False
    j = len(poly) - 1
    for i in range(len(poly)):
        xi, yi = poly[i]
        xj, yj = poly[j]
        if (yi > py) != (yj > py) and px < (xj - xi) * (py - yi) / (yj - yi) + xi:
            hit = not hit
        j = i
    return hit


class Canvas:
    """A square of palette indices. Shapes are given in a 32-unit design space
    and sampled at pixel centres, so one drawing serves every size."""

    def __init__(self, size):
        self.size = size
        self.unit = size / 32.0
        self.px = [[CLEAR] * size for _ in range(size)]

    def mask(self, poly):
        n, u = self.size, self.unit
        return {(x, y) for y in range(n) for x in range(n)
                if inside_polygon((x + 0.5) / u, (y + 0.5) / u, poly)}

    def fill(self, cells, colour, outline=None):
        """Paints cells; with an outline colour, cells on the shape's edge
        (a 4-neighbour outside the shape) take that colour instead."""
        for (x, y) in cells:
            edge = any((x + dx, y + dy) not in cells
                       for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
            self.px[y][x] = outline if (edge and outline is not None) else colour

    def poly(self, points, colour, outline=None):
        self.fill(self.mask(points), colour, outline)

    def rect(self, x0, y0, x1, y1, colour, outline=None):
        self.poly([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], colour, outline)

    def dot(self, cx, cy, colour):
        """One pixel at the design point (cx, cy), whatever the size."""
        x, y = int(cx * self.unit), int(cy * self.unit)
        if 0 <= x < self.size and 0 <= y < self.size:
            self.px[y][x] = colour


# At 16 px the shapes of the large drawing blur into each other, so the small
# image is drawn by hand, pixel by pixel: the same drill over the same board.
SMALL_KEY = {".": CLEAR, "k": BLACK, "g": GREEN, "o": OLIVE, "t": TEAL,
             "s": SILVER, "d": GRAY, "y": YELLOW, "w": WHITE}
SMALL = [
    ".....kkkkkk.....",
    ".....kwssdk.....",
    ".....kwssdk.....",
    ".....kkkkkk.....",
    "......kdsk......",
    "......ksdk......",
    "......kdsk......",
    "......ksdk......",
    "....kkkdskkk....",
    "..kkggksskggkk..",
    "kkgyyoykkyoyygkk",
    "kggyyoyyyyoyyggk",
    "kkkggggyyggggkkk",
    "kttkkggggggkkttk",
    ".kkttkkkkkkttkk.",
    "...kkkttttkkk...",
]


def draw(size):
    if size == 16:
        return [[SMALL_KEY[ch] for ch in row] for row in SMALL]
    c = Canvas(size)
    # The board, seen slightly from above: a green slab with a dark edge and
    # a visible front side.
    c.poly([(0, 21), (8, 28), (32, 21), (32, 24.5), (8, 31.5), (0, 24.5)], TEAL, BLACK)
    c.poly([(0, 21), (23, 14), (32, 21), (8, 28)], GREEN, BLACK)
    # Copper: a trace and the pads it joins, each with its hole.
    c.poly([(6, 21.4), (21, 17.4), (21.8, 19.0), (6.8, 23.0)], OLIVE)
    for (x, y) in ((6.5, 22.0), (21.5, 18.2), (16.0, 24.5)):
        c.rect(x - 2.0, y - 1.5, x + 2.0, y + 1.5, YELLOW)
        c.dot(x, y, BLACK)
    # The twist drill, point down onto the middle pad: shank, flutes, tip.
    c.rect(11.5, 0, 20.5, 7, SILVER, BLACK)
    c.rect(12.0, 6.5, 20.0, 17.5, SILVER, BLACK)
    for k in range(3):  # the helix: grey bands running down to the left
        y = 7.5 + 3.4 * k
        c.poly([(19.6, y), (19.6, y + 1.8), (12.4, y + 3.6), (12.4, y + 1.8)], GRAY)
    c.poly([(12.0, 17.0), (20.0, 17.0), (16.0, 23.0)], SILVER, BLACK)
    c.rect(18.5, 0.5, 20, 6.5, GRAY)  # the shank's shaded side
    c.rect(13, 1, 14.5, 6, WHITE)     # its highlight
    return c.px


def bmp_rows(rows, bits):
    """Packs rows of small integers into bytes, each row padded to 4 bytes."""
    out = bytearray()
    per_byte = 8 // bits
    for row in rows:
        packed = bytearray()
        for i in range(0, len(row), per_byte):
            b = 0
            for v in row[i:i + per_byte]:
                b = (b << bits) | v
            b <<= bits * (per_byte - len(row[i:i + per_byte]))
            packed.append(b)
        packed.extend(b"\0" * (-len(packed) % 4))
        out += packed
    return bytes(out)


def ico_image(px):
    """One icon image: header, palette, colour bits and the mask, bottom-up."""
    n = len(px)
    colour = bmp_rows([[v or 0 for v in row] for row in reversed(px)], 4)
    mask = bmp_rows([[1 if v is None else 0 for v in row] for row in reversed(px)], 1)
    header = struct.pack("<IiiHHIIiiII", 40, n, 2 * n, 1, 4, 0,
                         len(colour) + len(mask), 0, 0, 16, 0)
    palette = b"".join(struct.pack("BBBB", b, g, r, 0) for (r, g, b) in PALETTE)
    return header + palette + colour + mask


def ico_file(images):
    data = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    blobs = [ico_image(px) for px in images]
    for px, blob in zip(images, blobs):
        n = len(px)
        data += struct.pack("<BBBBHHII", n % 256, n % 256, 16, 0, 1, 4, len(blob), offset)
        offset += len(blob)
    return data + b"".join(blobs)


def png_file(px):
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    n = len(px)
    raw = bytearray()
    for row in px:
        raw.append(0)  # no filter
        for v in row:
            raw += bytes((0, 0, 0, 0)) if v is None else bytes(PALETTE[v] + (255,))
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", n, n, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + chunk(b"IEND", b""))


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    files = {"pertolan.ico": ico_file([draw(32), draw(16)]),
             "pertolan-windows.ico": ico_file([draw(48), draw(32), draw(16)])}
    for n in (16, 32, 48):
        files["pertolan-%d.png" % n] = png_file(draw(n))
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
