#!/usr/bin/env python3
"""Draws the program's icon in the style of the Tango theme, with the drawing helpers of
ReportStrips.py: a sheet of contract paper with lines of text and the red round seal that
closes a contract, a star on it. One picture per size a desktop asks for.

  python3 tools/ProgramIcon.py <output folder> [<hicolor folder>]

writes <output folder>/<size>.png (RGBA) for each size below and, when a hicolor folder is
given, the same pictures as <hicolor folder>/<size>x<size>/apps/kelm.png for the desktop entry.
"""
import math
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ReportStrips as rs  # noqa: E402

SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
GRID = 48.0  # the drawing's own units; every size scales it


def star(cx, cy, r_out, r_in, points=5):
    pts = []
    for i in range(2 * points):
        r = r_out if i % 2 == 0 else r_in
        a = -math.pi / 2 + i * math.pi / points
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return rs.poly(pts)


def draw(size):
    # Large pictures need fewer samples per pixel for the same smoothness.
    rs.SUB = 4 if size <= 48 else 2
    u = size / GRID
    ic = rs.Icon(size)

    def R(x0, y0, x1, y1):
        return rs.rect(x0 * u, y0 * u, x1 * u, y1 * u)

    # The sheet, its corner turned.
    x0, y0, x1, y1, f = 7, 2, 37, 44, 9
    outline = rs.poly([(x0 * u, y0 * u), ((x1 - f) * u, y0 * u), (x1 * u, (y0 + f) * u), (x1 * u, y1 * u), (x0 * u, y1 * u)])
    ic.fill(outline, rs.ALU[4])
    e = max(1.0, 1.2 * u) / u  # one pixel at least
    inner = rs.poly([((x0 + e) * u, (y0 + e) * u), ((x1 - f - e / 2) * u, (y0 + e) * u), ((x1 - e) * u, (y0 + f + e / 2) * u),
                     ((x1 - e) * u, (y1 - e) * u), ((x0 + e) * u, (y1 - e) * u)])
    ic.fill(inner, rs.shade(rs.WHITE, rs.ALU[1], y0 * u, y1 * u))
    ic.fill(rs.poly([((x1 - f) * u, y0 * u), ((x1 - f) * u, (y0 + f) * u), (x1 * u, (y0 + f) * u)]), rs.ALU[2])
    # Lines of text: the title, then the clauses; fewer where the picture is small.
    step = 4 if size >= 32 else 6
    ic.fill(R(x0 + 5, 7, x1 - f - 2, 9.5), rs.SKY[2], 0.9)
    y = 14
    while y < 38:
        right = x1 - 5 if y > y0 + f else x1 - f - 2
        ic.fill(R(x0 + 5, y, right, y + max(1.0, 1.4 * u) / u), rs.ALU[3])
        y += step
    # The seal, over the lower right of the sheet.
    cx, cy, r = 33, 34, 11.5
    ic.fill(rs.ellipse(cx * u, cy * u, r * u, r * u), rs.SCARLET[2])
    ic.fill(rs.ellipse(cx * u, cy * u, (r - 1.6) * u, (r - 1.6) * u), rs.shade(rs.SCARLET[0], rs.SCARLET[1], (cy - r) * u, (cy + r) * u))
    if size >= 24:
        ring = rs.minus(rs.ellipse(cx * u, cy * u, (r - 3) * u, (r - 3) * u), rs.ellipse(cx * u, cy * u, (r - 4.2) * u, (r - 4.2) * u))
        ic.fill(ring, rs.WHITE, 0.85)
    ic.fill(star(cx * u, (cy + 0.3) * u, (r - 5.2 if size >= 24 else r - 3.5) * u, (r - 5.2 if size >= 24 else r - 3.5) * u * 0.42),
            rs.WHITE)
    return ic


def write_rgba_png(path, ic):
    rows = []
    for row in ic.px:
        line = bytearray(b'\0')
        for r, g, b, a in row:
            line += bytes((int(round(r)), int(round(g)), int(round(b)), int(round(a * 255))))
        rows.append(bytes(line))

    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
    ihdr = struct.pack('>IIBBBBB', ic.w, ic.h, 8, 6, 0, 0, 0)
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', ihdr) + chunk(b'IDAT', zlib.compress(b''.join(rows), 9)) +
                chunk(b'IEND', b''))


def main(argv):
    out = argv[1]
    hicolor = argv[2] if len(argv) > 2 else None
    os.makedirs(out, exist_ok=True)
    for size in SIZES:
        ic = draw(size)
        write_rgba_png(f'{out}/{size}.png', ic)
        if hicolor:
            folder = f'{hicolor}/{size}x{size}/apps'
            os.makedirs(folder, exist_ok=True)
            write_rgba_png(f'{folder}/kelm.png', ic)


if __name__ == '__main__':
    main(sys.argv)
