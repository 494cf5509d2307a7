#!/usr/bin/env python3
"""Draws the program's icon: 32x32, 16 colours (one of them transparent).

A red H between two blue vertical bars standing on a blue base line, with a row of small green
letters across its lower half. Writes beside this file: mokuren.png (32x32, 4-bit palette) and
mokuren.xpm, mokuren.svg (the same drawing as squares of a 32-unit grid, for any size) and
hicolor/NxN/mokuren.png for the sizes desktops ask for (larger ones scaled up pixel for pixel,
smaller ones averaged over the pixels each covers). Run it again after changing the drawing;
the outputs are committed.
"""
import os
import struct
import zlib

# Index 0 is transparent; the rest are the classic 16-colour display colours.
PALETTE = [
    (None, None, None),   # 0 transparent
    (0x00, 0x00, 0x00),   # 1 black
    (0x80, 0x00, 0x00),   # 2 maroon
    (0x00, 0x80, 0x00),   # 3 green
    (0x80, 0x80, 0x00),   # 4 olive
    (0x00, 0x00, 0x80),   # 5 navy
    (0x80, 0x00, 0x80),   # 6 purple
    (0x00, 0x80, 0x80),   # 7 teal
    (0xC0, 0xC0, 0xC0),   # 8 silver
    (0x80, 0x80, 0x80),   # 9 grey
    (0xFF, 0x00, 0x00),   # 10 red
    (0x00, 0xFF, 0x00),   # 11 lime
    (0xFF, 0xFF, 0x00),   # 12 yellow
    (0x00, 0x00, 0xFF),   # 13 blue
    (0x00, 0xFF, 0xFF),   # 14 aqua
    (0xFF, 0xFF, 0xFF),   # 15 white
]
T, BLACK, MAROON, GREEN, NAVY, RED, LIME, BLUE, WHITE = 0, 1, 2, 3, 5, 10, 11, 13, 15
SIZE = 32

# 3x5 letters for the green row.
FONT = {
    "L": ["X..", "X..", "X..", "X..", "XXX"],
    "Z": ["XXX", "..X", ".X.", "X..", "XXX"],
    "H": ["X.X", "X.X", "XXX", "X.X", "X.X"],
    "A": [".X.", "X.X", "XXX", "X.X", "X.X"],
}


def draw():
    px = [[T] * SIZE for _ in range(SIZE)]

    def rect(x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                px[y][x] = c

    # Blue bars with a navy edge, standing on the blue base line.
    for x0 in (2, 26):
        rect(x0, 3, x0 + 3, 26, BLUE)
        rect(x0 + 3, 3, x0 + 3, 26, NAVY)
    rect(1, 27, 30, 29, BLUE)
    rect(1, 29, 30, 29, NAVY)

    # The red H with a maroon shadow on its right-hand edges.
    rect(8, 4, 11, 26, RED)
    rect(20, 4, 23, 26, RED)
    rect(12, 10, 19, 13, RED)
    rect(11, 4, 11, 9, MAROON)
    rect(11, 14, 11, 26, MAROON)
    rect(23, 4, 23, 26, MAROON)
    rect(12, 13, 19, 13, MAROON)

    # Small green letters on a black strip across the lower half.
    text = "LZHA"
    width = len(text) * 4 - 1
    x = (SIZE - width) // 2
    y = 18
    rect(x - 1, y - 1, x + width, y + 5, BLACK)
    for ch in text:
        for dy, row in enumerate(FONT[ch]):
            for dx, cell in enumerate(row):
                if cell == "X":
                    px[y + dy][x + dx] = LIME
        x += 4
    return px


def write_png(path, px):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b""
    for row in px:
        raw += b"\x00" + bytes((row[i] << 4) | row[i + 1] for i in range(0, SIZE, 2))
    plte = b"".join(bytes(c if c[0] is not None else (0, 0, 0)) for c in PALETTE)
    trns = bytes([0] + [255] * (len(PALETTE) - 1))
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 4, 3, 0, 0, 0))
    png += chunk(b"PLTE", plte)
    png += chunk(b"tRNS", trns)
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def write_xpm(path, px):
    keys = " .+@#$%&*=-;>,')"
    used = sorted({c for row in px for c in row})
    lines = ["/* XPM */", "static const char* const mokuren_xpm[] = {",
             '"%d %d %d 1",' % (SIZE, SIZE, len(used))]
    for c in used:
        rgb = PALETTE[c]
        colour = "None" if rgb[0] is None else "#%02X%02X%02X" % rgb
        lines.append('"%s c %s",' % (keys[c], colour))
    for i, row in enumerate(px):
        lines.append('"%s"%s' % ("".join(keys[c] for c in row), "," if i + 1 < SIZE else ""))
    lines.append("};")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


SIZES = (16, 22, 24, 32, 48, 64, 128, 256)


def write_svg(path, px):
    # One rectangle per run of equal pixels in a row, on a 32-unit grid.
    rects = []
    for y, row in enumerate(px):
        x = 0
        while x < SIZE:
            c = row[x]
            run = 1
            while x + run < SIZE and row[x + run] == c:
                run += 1
            if c != T:
                rects.append('<rect x="%d" y="%d" width="%d" height="1" fill="#%02X%02X%02X"/>'
                             % ((x, y, run) + PALETTE[c]))
            x += run
    with open(path, "w") as f:
        f.write('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d"'
                ' shape-rendering="crispEdges">\n' % (SIZE, SIZE, SIZE, SIZE))
        f.write("\n".join(rects) + "\n</svg>\n")


def scaled_rgba(px, n):
    """The drawing at n x n pixels: each output pixel averages the drawing over its area."""
    sub = 1 if n % SIZE == 0 else 8  # whole multiples repeat pixels; others are averaged
    hi = n * sub
    out = []
    for oy in range(n):
        row = []
        for ox in range(n):
            r = g = b = a = 0
            for sy in range(sub):
                cy = (oy * sub + sy) * SIZE // hi
                for sx in range(sub):
                    c = px[cy][(ox * sub + sx) * SIZE // hi]
                    if c != T:
                        pr, pg, pb = PALETTE[c]
                        r += pr
                        g += pg
                        b += pb
                        a += 1
            count = sub * sub
            if a:
                row.append((r // a, g // a, b // a, 255 * a // count))
            else:
                row.append((0, 0, 0, 0))
        out.append(row)
    return out


def write_rgba_png(path, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    n = len(rows)
    raw = b"".join(b"\x00" + b"".join(bytes(p) for p in row) for row in rows)
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", n, n, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    pixels = draw()
    write_png(os.path.join(here, "mokuren.png"), pixels)
    write_xpm(os.path.join(here, "mokuren.xpm"), pixels)
    write_svg(os.path.join(here, "mokuren.svg"), pixels)
    for n in SIZES:
        write_rgba_png(os.path.join(here, "hicolor", "%dx%d" % (n, n), "mokuren.png"),
                       scaled_rgba(pixels, n))
