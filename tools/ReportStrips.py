#!/usr/bin/env python3
"""Builds the report library's pictures from the Tango icon theme, drawing in the theme's
style (dark outlines, light fills, the theme's palette) each picture the theme has none for.

  python3 tools/ReportStrips.py <Tango folder> <output folder> [--sheet <png>]

writes into the output folder
  frxBUTTONS.bmp      320 x 160: 10 rows of 10 pairs of 16 x 16 cells, a tool picture and its
                      disabled twin, in the order of the tool image indexes below
  frxOBJECTS.bmp      220 x 132: 60 palette icons of 22 x 22 (10 per row)
  PREVIEWBUTTONS.bmp  400 x 16: 25 preview pictures of 16 x 16
  frxPORTRAIT.bmp, frxLANDSCAPE.bmp, frxWIZPORTRAIT.bmp, frxWIZLANDSCAPE.bmp: a sheet upright
                      and on its side, for the orientation boxes of the page dialogs
  frxPRINTER.bmp      16 x 16: the printer of the printer lists
  frxDATASET.bmp      16 x 16: the data set of the data band dialog's list
  frRich*.bmp         16 x 16: the glyphs of the older engine's rich-text editor (RICH_EDITOR)
Every cell keeps its lower-left pixel (and every other pixel the picture leaves clear) in the
key colour, which the image lists leave out; pixels the picture covers only in part are mixed
with the tool bars' face colour. --sheet also writes every picture enlarged, named, for review.
"""
import math
import struct
import sys
import zlib

KEY = (0, 128, 128)       # left out by the image lists; no picture uses it
FACE = (212, 208, 200)    # the tool bars' face colour, behind partly covered pixels

# The theme's palette.
BUTTER = ((252, 233, 79), (237, 212, 0), (196, 160, 0))
CHOCOLATE = ((233, 185, 110), (193, 125, 17), (143, 89, 2))
CHAMELEON = ((138, 226, 52), (115, 210, 22), (78, 154, 6))
SKY = ((114, 159, 207), (52, 101, 164), (32, 74, 135))
PLUM = ((173, 127, 168), (117, 80, 123), (92, 53, 102))
SCARLET = ((239, 41, 41), (204, 0, 0), (164, 0, 0))
ALU = ((238, 238, 236), (211, 215, 207), (186, 189, 182), (136, 138, 133), (85, 87, 83), (46, 52, 54))
WHITE = (255, 255, 255)
INK = ALU[5]
PAPER_LINE = ALU[3]


# ---------------------------------------------------------------- theme files

def read_png(path):
    """The RGBA rows of a non-interlaced 8- or 16-bit RGBA PNG, as (r, g, b, a) with a in 0..1."""
    data = open(path, 'rb').read()
    assert data[:8] == b'\x89PNG\r\n\x1a\n', path
    pos, idat = 8, b''
    while pos < len(data):
        n, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        pos += 12 + n
        if kind == b'IHDR':
            w, h, depth, ctype, _, _, interlace = struct.unpack('>IIBBBBB', body)
        elif kind == b'IDAT':
            idat += body
        elif kind == b'IEND':
            break
    assert ctype == 6 and interlace == 0 and depth in (8, 16), path
    raw = zlib.decompress(idat)
    bpp = 4 * depth // 8
    stride = w * bpp
    prev = bytearray(stride)
    rows, i = [], 0
    for _ in range(h):
        f = raw[i]
        line = bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            if f == 1:
                line[x] = (line[x] + a) & 255
            elif f == 2:
                line[x] = (line[x] + b) & 255
            elif f == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        step = depth // 8
        rows.append([tuple(line[x * bpp + k * step] for k in range(3)) + (line[x * bpp + 3 * step] / 255.0,)
                     for x in range(w)])
        prev = line
    return rows


# ---------------------------------------------------------------- drawing

class Shape:
    """A region given by a point test and the box that holds it."""

    def __init__(self, inside, box):
        self.inside, self.box = inside, box


def rect(x0, y0, x1, y1):
    return Shape(lambda x, y: x0 <= x < x1 and y0 <= y < y1, (x0, y0, x1, y1))


def ellipse(cx, cy, rx, ry):
    return Shape(lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1, (cx - rx, cy - ry, cx + rx, cy + ry))


def line(x0, y0, x1, y1, w=1.0):
    """A stroke of width w from (x0, y0) to (x1, y1), with round ends."""
    dx, dy = x1 - x0, y1 - y0
    n = dx * dx + dy * dy or 1e-9
    r = w / 2

    def inside(x, y):
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / n))
        px, py = x0 + t * dx - x, y0 + t * dy - y
        return px * px + py * py <= r * r
    return Shape(inside, (min(x0, x1) - r, min(y0, y1) - r, max(x0, x1) + r, max(y0, y1) + r))


def poly(points):
    xs, ys = [p[0] for p in points], [p[1] for p in points]

    def inside(x, y):
        c = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                c = not c
            j = i
        return c
    return Shape(inside, (min(xs), min(ys), max(xs), max(ys)))


def minus(a, b):
    return Shape(lambda x, y: a.inside(x, y) and not b.inside(x, y), a.box)


def union(*shapes):
    box = (min(s.box[0] for s in shapes), min(s.box[1] for s in shapes),
           max(s.box[2] for s in shapes), max(s.box[3] for s in shapes))
    return Shape(lambda x, y: any(s.inside(x, y) for s in shapes), box)


SUB = 4  # samples per pixel and axis


class Icon:
    def __init__(self, w, h=None):
        self.w, self.h = w, h or w
        self.px = [[(0, 0, 0, 0.0)] * self.w for _ in range(self.h)]

    def put(self, x, y, c, a):
        r, g, b, da = self.px[y][x]
        oa = a + da * (1 - a)
        if oa <= 0:
            return
        mix = [(c[k] * a + (r, g, b)[k] * da * (1 - a)) / oa for k in range(3)]
        self.px[y][x] = (mix[0], mix[1], mix[2], oa)

    def fill(self, shape, colour, alpha=1.0):
        """Paints the shape in a colour, or in colour(x, y) for a shaded fill."""
        x0, y0, x1, y1 = shape.box
        for y in range(max(0, int(math.floor(y0))), min(self.h, int(math.ceil(y1)) + 1)):
            for x in range(max(0, int(math.floor(x0))), min(self.w, int(math.ceil(x1)) + 1)):
                hits = 0
                for sy in range(SUB):
                    for sx in range(SUB):
                        if shape.inside(x + (sx + 0.5) / SUB, y + (sy + 0.5) / SUB):
                            hits += 1
                if hits:
                    c = colour(x + 0.5, y + 0.5) if callable(colour) else colour
                    self.put(x, y, c, alpha * hits / (SUB * SUB))
        return self

    def paste(self, other, ox=0, oy=0):
        for y in range(other.h):
            for x in range(other.w):
                r, g, b, a = other.px[y][x]
                if a > 0 and 0 <= x + ox < self.w and 0 <= y + oy < self.h:
                    self.put(x + ox, y + oy, (r, g, b), a)
        return self


def from_theme(folder, size, name):
    icon = Icon(size)
    for y, row in enumerate(read_png(f'{folder}/{size}x{size}/{name}.png')):
        for x, (r, g, b, a) in enumerate(row):
            icon.px[y][x] = (r, g, b, a)
    return icon


def shade(top, bottom, y0, y1):
    """A vertical blend from top to bottom between the rows y0 and y1."""
    def colour(x, y):
        t = max(0.0, min(1.0, (y - y0) / max(1e-9, y1 - y0)))
        return tuple(top[k] + (bottom[k] - top[k]) * t for k in range(3))
    return colour


# ---------------------------------------------------------------- building blocks

def box(ic, x0, y0, x1, y1, fill, edge=INK, light=None):
    """A framed rectangle: a one-pixel edge round a fill, with an inner highlight."""
    ic.fill(rect(x0, y0, x1, y1), edge)
    ic.fill(rect(x0 + 1, y0 + 1, x1 - 1, y1 - 1), fill)
    if light:
        ic.fill(minus(rect(x0 + 1, y0 + 1, x1 - 1, y1 - 1), rect(x0 + 2, y0 + 2, x1 - 1, y1 - 1)), light)
    return ic


def frame(ic, x0, y0, x1, y1, colour, w=1):
    ic.fill(minus(rect(x0, y0, x1, y1), rect(x0 + w, y0 + w, x1 - w, y1 - w)), colour)


def sheet(ic, x0, y0, x1, y1, lines=True, fold=True):
    """A sheet of paper with a turned corner and lines of text."""
    f = 3 if fold and x1 - x0 > 7 else 0
    outline = poly([(x0, y0), (x1 - f, y0), (x1, y0 + f), (x1, y1), (x0, y1)])
    ic.fill(outline, PAPER_LINE)
    inner = poly([(x0 + 1, y0 + 1), (x1 - 1 - f, y0 + 1), (x1 - 1, y0 + 1 + f), (x1 - 1, y1 - 1), (x0 + 1, y1 - 1)])
    ic.fill(inner, shade(WHITE, ALU[0], y0, y1))
    if f:
        ic.fill(poly([(x1 - f, y0), (x1 - f, y0 + f), (x1, y0 + f)]), ALU[2])
    if lines:
        for y in range(y0 + 3, y1 - 2, 2):
            ic.fill(rect(x0 + 2, y, x1 - 2 - (f if y < y0 + f + 1 else 0), y + 1), ALU[3], 0.8)


def plus(ic, cx, cy, r=3.0):
    """A green plus, the theme's sign for adding."""
    ic.fill(union(rect(cx - r - 0.5, cy - 1.5, cx + r + 0.5, cy + 1.5), rect(cx - 1.5, cy - r - 0.5, cx + 1.5, cy + r + 0.5)),
            CHAMELEON[2])
    ic.fill(union(rect(cx - r + 0.5, cy - 0.5, cx + r - 0.5, cy + 0.5), rect(cx - 0.5, cy - r + 0.5, cx + 0.5, cy + r - 0.5)),
            CHAMELEON[0])


def cross(ic, cx, cy, r=3.0):
    """A red cross, the theme's sign for taking away."""
    for w, c in ((3.2, SCARLET[2]), (1.6, SCARLET[0])):
        ic.fill(line(cx - r, cy - r, cx + r, cy + r, w), c)
        ic.fill(line(cx - r, cy + r, cx + r, cy - r, w), c)


def tick(ic, x0, y0, s=1.0):
    """A green check mark."""
    pts = [(x0, y0 + 4 * s), (x0 + 3 * s, y0 + 7 * s), (x0 + 9 * s, y0)]
    for w, c in ((3.4 * s, CHAMELEON[2]), (1.8 * s, CHAMELEON[0])):
        ic.fill(line(*pts[0], *pts[1], w), c)
        ic.fill(line(*pts[1], *pts[2], w), c)


def arrow(ic, x0, y0, x1, y1, colour=SKY[2], w=1.2, head=2.5):
    """A straight arrow from (x0, y0) to its head at (x1, y1)."""
    ic.fill(line(x0, y0, x1, y1, w), colour)
    d = math.hypot(x1 - x0, y1 - y0) or 1
    ux, uy = (x1 - x0) / d, (y1 - y0) / d
    bx, by = x1 - ux * head, y1 - uy * head
    ic.fill(poly([(x1 + ux * 0.5, y1 + uy * 0.5), (bx - uy * head, by + ux * head), (bx + uy * head, by - ux * head)]), colour)


def glyph(ic, strokes, colour=INK, w=1.5, dx=0, dy=0, scale=1.0):
    """Letters drawn as strokes: a list of point lists."""
    for pts in strokes:
        for (ax, ay), (bx, by) in zip(pts, pts[1:]):
            ic.fill(line(dx + ax * scale, dy + ay * scale, dx + bx * scale, dy + by * scale, w), colour)


SIGMA = [[(12, 3.5), (4, 3.5), (8.5, 8), (4, 12.5), (12, 12.5)]]


def colour_bar(ic, colour, y0=13, x0=1, x1=15):
    box(ic, x0, y0, x1, 16, colour, colour)


def magnifier(ic, cx, cy, r, sign=None):
    ic.fill(line(cx + r * 0.6, cy + r * 0.6, cx + r * 1.7, cy + r * 1.7, r * 0.7), CHOCOLATE[2])
    ic.fill(ellipse(cx, cy, r, r), ALU[4])
    ic.fill(ellipse(cx, cy, r - 1.2, r - 1.2), shade((221, 235, 250), SKY[0], cy - r, cy + r))
    if sign:
        ic.fill(rect(cx - r * 0.55, cy - 0.6, cx + r * 0.55, cy + 0.6), INK)
        if sign == '+':
            ic.fill(rect(cx - 0.6, cy - r * 0.55, cx + 0.6, cy + r * 0.55), INK)


def hand(ic, s=16):
    """Arrows to all four sides: the tool that drags the view."""
    m = s / 2.0
    d = m - 1
    head = s * 0.2
    for tx, ty in ((m, m - d), (m, m + d), (m - d, m), (m + d, m)):
        arrow(ic, m, m, tx, ty, INK, s * 0.14, head)
    ic.fill(ellipse(m, m, s * 0.12, s * 0.12), SKY[1])


def expand(shape, d):
    """The shape grown by d in every direction (tested on a small ring of points)."""
    ring = [(d * math.cos(a * math.pi / 4), d * math.sin(a * math.pi / 4)) for a in range(8)] + [(0, 0)]
    x0, y0, x1, y1 = shape.box
    return Shape(lambda x, y: any(shape.inside(x + ox, y + oy) for ox, oy in ring), (x0 - d, y0 - d, x1 + d, y1 + d))


def mouse_arrow(ic, x, y, s):
    pts = [(0, 0), (0, 11), (2.6, 8.6), (4.6, 13), (6.4, 12.2), (4.5, 7.9), (8, 7.9)]
    pts = [(x + px * s, y + py * s) for px, py in pts]
    ic.fill(expand(poly(pts), 0.8), INK)
    ic.fill(poly(pts), WHITE)


def band_strip(ic, x0, y0, x1, y1, colour=SKY):
    """A report band: a strip with its caption bar at the left."""
    box(ic, x0, y0, x1, y1, WHITE, ALU[4])
    ic.fill(rect(x0 + 1, y0 + 1, x0 + 4, y1 - 1), colour[1])


def bars(ic, spans, vertical=False, colour=SKY):
    """Objects to be aligned: blue bars given as (start, end, across0, across1)."""
    for a0, a1, b0, b1 in spans:
        if vertical:
            box(ic, b0, a0, b1, a1, colour[0], colour[2])
        else:
            box(ic, a0, b0, a1, b1, colour[0], colour[2])


def guide(ic, x0, y0, x1, y1):
    ic.fill(rect(x0, y0, x1, y1), SCARLET[1])


# ---------------------------------------------------------------- the drawn pictures

def p_outline(ic):
    box(ic, 1, 1, 15, 15, WHITE, ALU[3])
    for y, indent in ((3, 3), (6, 5), (9, 5), (12, 3)):
        ic.fill(rect(indent, y, indent + 2, y + 2), SKY[1])
        ic.fill(rect(indent + 3, y + 0.5, 13, y + 1.5), ALU[4])
    ic.fill(rect(3.5, 5, 4.5, 12), ALU[3])


def p_whole_page(ic):
    frame(ic, 1, 1, 15, 15, SKY[1])
    sheet(ic, 4, 3, 12, 13, fold=False)


def p_page_width(ic):
    sheet(ic, 3, 1, 13, 15, lines=False, fold=False)
    arrow(ic, 8, 8, 1.5, 8, SKY[2], 1.3, 2.8)
    arrow(ic, 8, 8, 14.5, 8, SKY[2], 1.3, 2.8)


def p_actual_size(ic):
    sheet(ic, 1, 1, 15, 15, lines=False, fold=False)
    glyph(ic, [[(3.5, 5.5), (5, 4), (5, 12)], [(8, 6), (8, 6.5)], [(8, 10), (8, 10.5)], [(10.5, 5.5), (12, 4), (12, 12)]],
          INK, 1.4)


def p_two_pages(ic):
    sheet(ic, 0, 2, 8, 14, fold=False)
    sheet(ic, 8, 2, 16, 14, fold=False)


def p_zoom_tool(ic):
    magnifier(ic, 6.5, 6.5, 5, '+')


def p_new_page(ic):
    sheet(ic, 2, 1, 13, 15)
    plus(ic, 11.5, 11.5)


def p_delete_page(ic):
    sheet(ic, 2, 1, 13, 15)
    cross(ic, 11.5, 11.5, 2.8)


def p_group(ic):
    frame(ic, 0, 0, 16, 16, ALU[4])
    ic.fill(union(*[rect(x, y, x + 1, y + 1) for x in range(0, 16, 2) for y in (0, 15)]
                  + [rect(x, y, x + 1, y + 1) for y in range(0, 16, 2) for x in (0, 15)]), WHITE)
    box(ic, 3, 3, 9, 9, SKY[0], SKY[2])
    box(ic, 7, 7, 13, 13, BUTTER[0], BUTTER[2])


def p_ungroup(ic):
    box(ic, 1, 1, 8, 8, SKY[0], SKY[2])
    box(ic, 8, 8, 15, 15, BUTTER[0], BUTTER[2])
    arrow(ic, 6, 10, 2.5, 13.5, ALU[4], 1, 2)
    arrow(ic, 10, 6, 13.5, 2.5, ALU[4], 1, 2)


def p_grid(ic):
    box(ic, 1, 1, 15, 15, WHITE, ALU[3])
    for k in range(4, 14, 3):
        for j in range(4, 14, 3):
            ic.fill(rect(k, j, k + 1, j + 1), INK)


def p_align_to_grid(ic):
    p_grid(ic)
    box(ic, 4, 4, 11, 11, SKY[0], SKY[2])


def p_fit_to_grid(ic):
    p_grid(ic)
    box(ic, 4, 4, 11, 11, SKY[0], SKY[2])
    arrow(ic, 13.5, 13.5, 10.5, 10.5, SCARLET[1], 1, 2)


def p_word_wrap(ic):
    for y, w in ((2, 13), (6, 13), (10, 6)):
        ic.fill(rect(1, y, 1 + w, y + 2), ALU[4])
    ic.fill(line(14, 3, 14, 11.5, 1.4), SKY[2])
    ic.fill(line(14, 11.5, 10, 11.5, 1.4), SKY[2])
    arrow(ic, 11, 11.5, 8, 11.5, SKY[2], 1.4, 2.5)


def p_sample_format(ic):
    """A paint brush: copies a text object's format."""
    ic.fill(line(10, 2, 10, 8, 3), CHOCOLATE[1])
    ic.fill(line(10, 2, 10, 8, 1.2), CHOCOLATE[0])
    box(ic, 6, 8, 14, 10, ALU[2], ALU[4])
    ic.fill(poly([(6, 10), (14, 10), (15, 15), (5, 15)]), SKY[2])
    ic.fill(poly([(7, 10.5), (13, 10.5), (13.8, 14), (6.2, 14)]), SKY[0])
    box(ic, 1, 1, 5, 5, BUTTER[0], BUTTER[2])


def p_bring_to_front(ic):
    box(ic, 2, 2, 10, 10, ALU[1], ALU[4])
    box(ic, 6, 6, 14, 14, SKY[0], SKY[2])


def p_send_to_back(ic):
    box(ic, 2, 2, 10, 10, SKY[0], SKY[2])
    box(ic, 6, 6, 14, 14, ALU[1], ALU[4])


FRAME_SIDES = {'top': (2, 2, 14, 3.5), 'bottom': (2, 12.5, 14, 14), 'left': (2, 2, 3.5, 14), 'right': (12.5, 2, 14, 14)}


def p_frame(sides):
    def draw(ic):
        ic.fill(rect(1, 1, 15, 15), WHITE)
        for x in range(2, 14, 2):
            for y in (2, 13):
                ic.fill(rect(x, y, x + 1, y + 1), ALU[3])
        for y in range(2, 14, 2):
            for x in (2, 13):
                ic.fill(rect(x, y, x + 1, y + 1), ALU[3])
        for side in sides:
            ic.fill(rect(*FRAME_SIDES[side]), INK)
        if not sides:
            cross(ic, 8, 8, 3)
    return draw


def p_fill_colour(ic):
    """A tipped bucket over the colour it pours."""
    ic.fill(poly([(2, 7), (7, 2), (12, 7), (7, 12)]), ALU[4])
    ic.fill(poly([(3.5, 7), (7, 3.5), (10.5, 7), (7, 10.5)]), ALU[0])
    ic.fill(poly([(12, 7), (14, 9), (14, 11), (13, 11), (12.5, 9)]), SCARLET[1])
    colour_bar(ic, SCARLET[1])


def p_frame_colour(ic):
    """A pencil over the colour of the frame lines."""
    ic.fill(line(3, 11, 12, 2, 3.6), INK)
    ic.fill(line(4, 10, 12, 2, 2.2), BUTTER[1])
    ic.fill(poly([(2, 12.5), (2.5, 9.5), (5, 11.5)]), CHOCOLATE[0])
    colour_bar(ic, SKY[1])


def p_frame_style(ic):
    ic.fill(rect(1, 2, 15, 4), INK)
    for x in range(1, 15, 4):
        ic.fill(rect(x, 7, x + 3, 9), INK)
    for x in range(1, 15, 2):
        ic.fill(rect(x, 12, x + 1, 13.5), INK)


def p_font_colour(ic):
    glyph(ic, [[(3, 12), (7.5, 1.5), (12, 12)], [(5, 8.5), (10, 8.5)]], INK, 1.7)
    colour_bar(ic, SCARLET[1])


def p_highlight(ic):
    """A marker pen over a yellow streak: shows objects by a condition."""
    ic.fill(rect(1, 11, 15, 15), BUTTER[0])
    ic.fill(line(5, 10, 12, 3, 4.2), INK)
    ic.fill(line(5.5, 9.5, 12, 3, 2.6), ALU[1])
    ic.fill(poly([(3, 12), (3.5, 9), (6, 11)]), BUTTER[2])


def p_rotate(ic):
    glyph(ic, [[(4, 13), (4, 3)], [(4, 3), (9, 3)], [(4, 8), (8, 8)]], INK, 1.6)
    for a0 in range(0, 100, 10):
        a1 = a0 + 10
        r = 5.5
        ic.fill(line(8 + r * math.cos(math.radians(a0 - 90)), 8 + r * math.sin(math.radians(a0 - 90)),
                     8 + r * math.cos(math.radians(a1 - 90)), 8 + r * math.sin(math.radians(a1 - 90)), 1.3), SKY[2])
    arrow(ic, 13.2, 7, 13.5, 9, SKY[2], 1.3, 2.4)


def p_variables(ic):
    box(ic, 1, 2, 15, 14, WHITE, ALU[3])
    glyph(ic, [[(3.5, 5), (7.5, 11)], [(7.5, 5), (3.5, 11)], [(9.5, 7), (13, 7)], [(9.5, 9.5), (13, 9.5)]], SKY[2], 1.4)


def database(ic, x0, y0, x1, y1, colour=SKY):
    """A stack of disks: a data set."""
    h = (y1 - y0)
    rx = (x1 - x0) / 2
    cx = x0 + rx
    ry = max(1.5, h / 7)
    body = union(rect(x0, y0 + ry, x1, y1 - ry), ellipse(cx, y1 - ry, rx, ry), ellipse(cx, y0 + ry, rx, ry))
    ic.fill(body, colour[2])
    inner = union(rect(x0 + 1, y0 + ry, x1 - 1, y1 - ry), ellipse(cx, y1 - ry, rx - 1, ry - 0.8))
    ic.fill(inner, shade(colour[0], colour[1], y0, y1))
    ic.fill(ellipse(cx, y0 + ry, rx - 1, ry - 0.8), colour[0])
    for k in (1, 2):
        y = y0 + ry + (h - 2 * ry) * k / 3
        ic.fill(minus(ellipse(cx, y, rx - 0.5, ry), ellipse(cx, y - 0.9, rx - 0.5, ry)), colour[2], 0.8)


def p_dataset(ic):
    database(ic, 2, 1, 14, 15)


def p_field(ic):
    box(ic, 1, 3, 15, 13, WHITE, ALU[4])
    ic.fill(rect(2, 4, 14, 7), SKY[0])
    ic.fill(rect(6, 7, 7, 12), ALU[3])
    ic.fill(rect(2, 9, 14, 10), ALU[3])
    ic.fill(rect(7, 7, 14, 9), BUTTER[0])


def p_ok(ic):
    tick(ic, 2.5, 4, 1.15)


def p_text_valign(where):
    def draw(ic):
        box(ic, 1, 1, 15, 15, WHITE, ALU[3])
        top = {'top': 3, 'middle': 6, 'bottom': 9}[where]
        for y in (top, top + 3):
            ic.fill(rect(3, y, 13, y + 2), INK)
    return draw


def p_shadow(ic):
    ic.fill(rect(5, 5, 15, 15), ALU[4])
    box(ic, 1, 1, 12, 12, WHITE, INK)


def p_position(ic):
    ic.fill(rect(7.4, 1, 8.6, 15), INK)
    ic.fill(rect(1, 7.4, 15, 8.6), INK)
    ic.fill(ellipse(8, 8, 3, 3), SCARLET[1])
    ic.fill(ellipse(8, 8, 1.6, 1.6), WHITE)


def p_size(ic):
    box(ic, 1, 1, 15, 15, WHITE, ALU[3])
    arrow(ic, 8, 8, 3, 3, SKY[2], 1.3, 2.6)
    arrow(ic, 8, 8, 13, 13, SKY[2], 1.3, 2.6)


def p_new_variable(ic):
    p_variables(ic)
    plus(ic, 12, 12, 2.8)


def p_expression(ic):
    box(ic, 1, 1, 15, 15, WHITE, ALU[3])
    glyph(ic, [[(5, 3.5), (3.5, 3.5), (3.5, 12.5), (5, 12.5)], [(11, 3.5), (12.5, 3.5), (12.5, 12.5), (11, 12.5)]],
          INK, 1.3)
    glyph(ic, [[(9.5, 4.5), (8, 4.5), (7.4, 5.5), (7.4, 12)], [(6, 7.5), (9.5, 7.5)]], SKY[2], 1.3)


def p_member(ic):
    ic.fill(poly([(8, 2), (14, 8), (8, 14), (2, 8)]), PLUM[2])
    ic.fill(poly([(8, 4), (12, 8), (8, 12), (4, 8)]), PLUM[0])


def p_variable(ic):
    ic.fill(ellipse(8, 8, 5.5, 5.5), SKY[2])
    ic.fill(ellipse(8, 8, 4.3, 4.3), shade(SKY[0], SKY[1], 3, 13))
    glyph(ic, [[(6, 6), (10, 10)], [(10, 6), (6, 10)]], WHITE, 1.3)


def p_aggregate(ic):
    glyph(ic, SIGMA, INK, 1.8)


def p_format(ic):
    box(ic, 1, 1, 15, 15, WHITE, ALU[3])
    glyph(ic, [[(4, 12), (12, 4)]], INK, 1.3)
    ic.fill(ellipse(5, 5, 1.8, 1.8), INK)
    ic.fill(ellipse(11, 11, 1.8, 1.8), INK)


def p_align(kind):
    """Objects lined up by an edge or a centre, the line they meet on in red."""
    def draw(ic):
        if kind == 'lefts':
            guide(ic, 1, 1, 2, 15)
            bars(ic, [(2, 13, 2, 6), (2, 9, 9, 13)])
        elif kind == 'hcentres':
            bars(ic, [(2, 14, 2, 6), (5, 11, 9, 13)])
            guide(ic, 7.5, 1, 8.5, 15)
        elif kind == 'rights':
            guide(ic, 14, 1, 15, 15)
            bars(ic, [(3, 14, 2, 6), (7, 14, 9, 13)])
        elif kind == 'tops':
            guide(ic, 1, 1, 15, 2)
            bars(ic, [(2, 13, 2, 6), (2, 9, 9, 13)], vertical=True)
        elif kind == 'vcentres':
            bars(ic, [(2, 14, 2, 6), (5, 11, 9, 13)], vertical=True)
            guide(ic, 1, 7.5, 15, 8.5)
        elif kind == 'bottoms':
            guide(ic, 1, 14, 15, 15)
            bars(ic, [(3, 14, 2, 6), (7, 14, 9, 13)], vertical=True)
        elif kind == 'hspace':
            bars(ic, [(1, 4, 3, 13), (6.5, 9.5, 3, 13), (12, 15, 3, 13)])
            for x in (4.5, 10):
                ic.fill(rect(x, 7.5, x + 1.5, 8.5), SCARLET[1])
        elif kind == 'vspace':
            bars(ic, [(1, 4, 3, 13), (6.5, 9.5, 3, 13), (12, 15, 3, 13)], vertical=True)
            for y in (4.5, 10):
                ic.fill(rect(7.5, y, 8.5, y + 1.5), SCARLET[1])
        elif kind == 'centre-h':
            frame(ic, 0, 3, 16, 13, ALU[3])
            box(ic, 5, 5, 11, 11, SKY[0], SKY[2])
            arrow(ic, 1.5, 8, 4.5, 8, SCARLET[1], 1, 2)
            arrow(ic, 14.5, 8, 11.5, 8, SCARLET[1], 1, 2)
        elif kind == 'centre-v':
            frame(ic, 3, 0, 13, 16, ALU[3])
            box(ic, 5, 5, 11, 11, SKY[0], SKY[2])
            arrow(ic, 8, 1.5, 8, 4.5, SCARLET[1], 1, 2)
            arrow(ic, 8, 14.5, 8, 11.5, SCARLET[1], 1, 2)
        elif kind == 'width':
            bars(ic, [(2, 14, 1, 6), (2, 14, 9, 14)])
            arrow(ic, 8, 7.5, 2, 7.5, SCARLET[1], 1, 2)
            arrow(ic, 8, 7.5, 14, 7.5, SCARLET[1], 1, 2)
        elif kind == 'height':
            bars(ic, [(2, 14, 1, 6), (2, 14, 9, 14)], vertical=True)
            arrow(ic, 7.5, 8, 7.5, 2, SCARLET[1], 1, 2)
            arrow(ic, 7.5, 8, 7.5, 14, SCARLET[1], 1, 2)
    return draw


def p_tree_report(ic):
    sheet(ic, 1, 0, 12, 13, fold=False)
    sheet(ic, 4, 3, 15, 16)


def p_tree_page(ic):
    sheet(ic, 2, 1, 14, 15)


def p_tree_dialog(ic):
    box(ic, 1, 2, 15, 14, ALU[1], ALU[4])
    ic.fill(rect(2, 3, 14, 5.5), SKY[1])
    box(ic, 3, 7, 13, 9, WHITE, ALU[3])
    box(ic, 9, 10.5, 13, 12.5, ALU[0], ALU[4])


def p_tree_band(ic):
    band_strip(ic, 0, 4, 16, 12)


def p_run(ic):
    ic.fill(poly([(3, 1.5), (14, 8), (3, 14.5)]), CHAMELEON[2])
    ic.fill(poly([(4.2, 3.6), (11.8, 8), (4.2, 12.4)]), shade(CHAMELEON[0], CHAMELEON[1], 3, 13))


def p_step(ic):
    ic.fill(poly([(2, 2.5), (10, 8), (2, 13.5)]), SKY[2])
    ic.fill(poly([(3.2, 4.6), (7.9, 8), (3.2, 11.4)]), SKY[0])
    box(ic, 11, 2.5, 14.5, 13.5, SKY[0], SKY[2])


def p_stop(ic):
    box(ic, 2.5, 2.5, 13.5, 13.5, SCARLET[0], SCARLET[2])


# Palette icons (22 x 22).

def o_select(ic):
    mouse_arrow(ic, 6, 3, 1.15)


def o_band(ic):
    band_strip(ic, 1, 2, 21, 9, SKY)
    band_strip(ic, 1, 12, 21, 19, CHAMELEON)


def o_text(ic):
    box(ic, 2, 2, 20, 20, WHITE, ALU[4])
    glyph(ic, [[(5, 17), (11, 4.5), (17, 17)], [(7.5, 12.5), (14.5, 12.5)]], INK, 2.0)


def o_subreport(ic):
    sheet(ic, 2, 1, 20, 21, lines=False)
    box(ic, 6, 8, 16, 18, ALU[0], SKY[2])
    for y in (10, 12, 14):
        ic.fill(rect(8, y, 14, y + 1), ALU[3])


def o_line(ic):
    ic.fill(rect(2, 10, 20, 12), INK)


def o_draw(ic):
    box(ic, 2, 3, 14, 13, SKY[0], SKY[2])
    ic.fill(ellipse(14, 14, 6, 6), CHAMELEON[2])
    ic.fill(ellipse(14, 14, 5, 5), CHAMELEON[0])


def o_diagonal(ic):
    ic.fill(line(3, 19, 19, 3, 2), INK)


def o_rect(ic):
    box(ic, 2, 4, 20, 18, SKY[0], SKY[2])


def o_round_rect(ic):
    r = 4.5
    outer = union(rect(2, 4 + r, 20, 18 - r), rect(2 + r, 4, 20 - r, 18),
                  *[ellipse(x, y, r, r) for x in (2 + r, 20 - r) for y in (4 + r, 18 - r)])
    ic.fill(outer, SKY[2])
    r -= 1.2
    inner = union(rect(3.2, 5.2 + r, 18.8, 16.8 - r), rect(3.2 + r, 5.2, 18.8 - r, 16.8),
                  *[ellipse(x, y, r, r) for x in (3.2 + r, 18.8 - r) for y in (5.2 + r, 16.8 - r)])
    ic.fill(inner, SKY[0])


def o_ellipse(ic):
    ic.fill(ellipse(11, 11, 9.5, 7), SKY[2])
    ic.fill(ellipse(11, 11, 8.3, 5.8), SKY[0])


def o_triangle(ic):
    ic.fill(poly([(11, 2), (21, 19), (1, 19)]), SKY[2])
    ic.fill(poly([(11, 4.5), (19, 18), (3, 18)]), SKY[0])


def o_diamond(ic):
    ic.fill(poly([(11, 1), (21, 11), (11, 21), (1, 11)]), SKY[2])
    ic.fill(poly([(11, 3), (19, 11), (11, 19), (3, 11)]), SKY[0])


def o_other(ic):
    """Several small objects of other kinds."""
    box(ic, 2, 2, 10, 10, BUTTER[0], BUTTER[2])
    ic.fill(ellipse(16, 6, 4.5, 4.5), CHAMELEON[2])
    ic.fill(ellipse(16, 6, 3.4, 3.4), CHAMELEON[0])
    ic.fill(poly([(6, 12), (11, 20.5), (1, 20.5)]), PLUM[2])
    ic.fill(poly([(6, 14.3), (9.3, 19.5), (2.7, 19.5)]), PLUM[0])
    box(ic, 12, 13, 21, 20, SKY[0], SKY[2])


def o_hand(ic):
    hand(ic, 22)


def o_zoom(ic):
    magnifier(ic, 9, 9, 6.5, '+')


def o_text_tool(ic):
    glyph(ic, [[(3, 18), (8, 5), (13, 18)], [(5, 13.5), (11, 13.5)]], INK, 2)
    glyph(ic, [[(16, 3), (16, 19)], [(14, 3), (18, 3)], [(14, 19), (18, 19)]], SKY[2], 1.2)


def o_format_tool(ic):
    ic.fill(line(13, 2, 13, 10, 4), CHOCOLATE[1])
    ic.fill(line(13, 2, 13, 10, 1.6), CHOCOLATE[0])
    box(ic, 8, 10, 18, 13, ALU[2], ALU[4])
    ic.fill(poly([(8, 13), (18, 13), (19.5, 20), (6.5, 20)]), SKY[2])
    ic.fill(poly([(9, 13.5), (17, 13.5), (18, 19), (8, 19)]), SKY[0])
    box(ic, 2, 2, 7, 7, BUTTER[0], BUTTER[2])


def o_system_text(ic):
    box(ic, 2, 2, 20, 20, WHITE, ALU[4])
    glyph(ic, [[(15.5, 5.5), (6.5, 5.5), (11.5, 11), (6.5, 16.5), (15.5, 16.5)]], SKY[2], 2)


def o_command(ic):
    box(ic, 1, 4, 21, 18, INK, INK)
    glyph(ic, [[(7, 7), (4, 7), (4, 15), (7, 15)], [(4, 11), (6.5, 11)],
               [(12.5, 7), (9.5, 7), (9.5, 11), (12.5, 11), (12.5, 15), (9.5, 15)],
               [(18, 7), (15, 7), (15, 15), (18, 15)]], CHAMELEON[0], 1.2)


# The dialog controls.

def o_label(ic):
    glyph(ic, [[(3, 17), (8, 5), (13, 17)], [(5, 13), (11, 13)]], INK, 1.8)
    glyph(ic, [[(15, 17), (15, 11), (19, 11), (19, 17), (15, 17)]], INK, 1.2)


def o_edit(ic):
    box(ic, 1, 6, 21, 16, WHITE, ALU[4])
    ic.fill(rect(4, 8, 5, 14), INK)
    ic.fill(rect(3, 8, 6, 9), INK)
    ic.fill(rect(3, 13, 6, 14), INK)


def o_memo_control(ic):
    box(ic, 1, 2, 21, 20, WHITE, ALU[4])
    for y in (5, 8, 11, 14):
        ic.fill(rect(4, y, 15, y + 1), ALU[3])
    ic.fill(rect(17, 3, 20, 19), ALU[1])


def o_button(ic):
    box(ic, 1, 5, 21, 17, ALU[1], ALU[4], WHITE)
    ic.fill(rect(6, 10, 16, 12), INK)


def o_check_box(ic):
    box(ic, 3, 5, 15, 17, WHITE, ALU[4])
    tick(ic, 5, 7, 0.9)
    ic.fill(rect(17, 10, 21, 12), ALU[3])


def o_combo_box(ic):
    box(ic, 1, 6, 21, 16, WHITE, ALU[4])
    box(ic, 13, 7, 20, 15, ALU[1], ALU[2])
    ic.fill(poly([(14.5, 9.5), (18.5, 9.5), (16.5, 12.5)]), INK)
    ic.fill(rect(3, 10, 11, 12), ALU[3])


def p_bullets(ic):
    for y in (3, 7.5, 12):
        ic.fill(ellipse(3, y, 1.6, 1.6), SKY[2])
        ic.fill(rect(6, y - 0.8, 14, y + 0.8), INK)


# Orientation and other dialog pictures.

def orientation_sheet(w, h, iw, ih):
    ic = Icon(iw, ih)
    x0, y0 = (iw - w) // 2, (ih - h) // 2
    ic.fill(rect(x0 + 2, y0 + 2, x0 + w, y0 + h), ALU[3])
    box(ic, x0, y0, x0 + w - 2, y0 + h - 2, WHITE, ALU[4])
    glyph(ic, [[(x0 + 5, y0 + 12), (x0 + 9, y0 + 3.5), (x0 + 13, y0 + 12)], [(x0 + 6.5, y0 + 9), (x0 + 11.5, y0 + 9)]],
          INK, 1.5)
    for y in range(y0 + 15, y0 + h - 5, 3):
        ic.fill(rect(x0 + 4, y, x0 + w - 6, y + 1), ALU[3])
    return ic


# ---------------------------------------------------------------- the tables

def theme(name):
    return ('theme', name)


# Tool pictures by image index; the designer's tool bars, menus, dialogs and trees use them.
TOOLS = {
    0: theme('actions/document-new'), 1: theme('actions/document-open'), 2: theme('actions/document-save'),
    3: theme('actions/document-print-preview'), 4: theme('actions/document-save-as'), 5: theme('actions/edit-cut'),
    6: theme('actions/edit-copy'), 7: theme('actions/edit-paste'), 8: theme('actions/edit-undo'),
    9: theme('actions/edit-redo'), 10: p_new_page, 11: theme('actions/window-new'), 12: p_delete_page,
    13: theme('actions/document-properties'), 14: p_group, 15: p_ungroup, 17: theme('actions/edit-select-all'),
    18: p_bring_to_front, 19: p_send_to_back, 20: theme('mimetypes/x-office-document-template'),
    21: theme('actions/system-log-out'), 22: p_sample_format, 23: p_grid, 24: p_align_to_grid, 25: p_word_wrap,
    26: p_fit_to_grid,
    # the report tree's kinds of object
    28: p_tree_report, 29: p_tree_page, 30: p_tree_dialog, 31: p_tree_band,
    32: p_frame(['top']), 33: p_frame(['bottom']), 34: p_frame(['left']), 35: p_frame(['right']),
    36: p_frame(['top', 'bottom', 'left', 'right']), 37: p_frame([]), 38: p_fill_colour, 39: p_frame_colour,
    40: p_frame_style, 41: theme('actions/format-text-bold'), 42: theme('actions/format-text-italic'),
    43: theme('actions/format-text-underline'), 44: theme('apps/preferences-desktop-font'), 45: p_font_colour,
    46: p_highlight, 47: p_rotate, 48: theme('actions/format-justify-left'), 49: theme('actions/format-justify-center'),
    50: theme('actions/format-justify-right'), 51: theme('actions/format-justify-fill'), 52: p_variables,
    53: p_dataset, 54: p_field, 55: theme('actions/process-stop'), 56: p_ok, 57: p_text_valign('top'),
    58: p_text_valign('middle'), 59: p_text_valign('bottom'), 60: p_shadow, 62: p_position, 63: p_size,
    65: theme('actions/folder-new'), 66: theme('places/folder'), 67: p_new_variable,
    68: theme('apps/accessories-text-editor'), 69: theme('mimetypes/text-x-generic'), 70: p_expression,
    71: p_align('lefts'), 72: p_align('hcentres'), 73: p_align('rights'), 74: p_align('tops'), 75: p_member,
    76: p_align('vcentres'), 77: p_align('bottoms'), 78: p_align('hspace'), 79: p_align('vspace'), 80: p_variable,
    81: theme('actions/edit-delete'), 82: theme('actions/edit-clear'), 83: p_align('centre-h'),
    84: p_align('centre-v'), 85: p_aggregate, 86: p_format, 87: p_align('width'), 88: theme('actions/list-remove'),
    89: theme('actions/list-add'), 90: p_align('height'), 91: p_run,
    92: p_step, 93: p_stop,
    94: theme('apps/accessories-calculator'), 95: theme('actions/edit-find'), 96: theme('actions/edit-find-replace'),
}

# Preview window buttons by image index.
PREVIEW = {
    0: theme('actions/document-open'), 1: theme('actions/document-save'), 2: theme('actions/document-print'),
    3: theme('actions/document-save-as'), 4: theme('actions/edit-find'), 5: p_outline,
    7: theme('actions/document-properties'), 8: theme('actions/go-first'), 9: theme('actions/go-previous'),
    10: theme('actions/go-next'), 11: theme('actions/go-last'), 12: p_whole_page, 13: p_page_width,
    14: p_actual_size, 15: p_two_pages, 16: lambda ic: hand(ic, 16), 17: p_zoom_tool, 19: p_new_page,
    20: p_delete_page, 21: theme('apps/accessories-text-editor'), 22: theme('actions/view-fullscreen'),
    23: theme('actions/mail-message-new'), 24: theme('mimetypes/gnome-mime-application-pdf'),
}

# Object palette icons by image index.
PALETTE = {
    0: o_select, 1: o_band, 2: o_text, 3: theme('mimetypes/image-x-generic'), 4: o_subreport, 5: o_line,
    6: o_draw, 7: o_diagonal, 8: o_rect, 9: o_round_rect, 10: o_ellipse, 11: o_triangle,
    12: o_label, 13: o_edit, 14: o_memo_control, 15: o_button, 16: o_check_box, 17: o_combo_box,
    21: o_other, 27: o_hand, 28: o_zoom, 29: o_text_tool, 30: o_format_tool,
    31: o_diamond, 32: o_system_text, 53: o_command,
}


# The older engine's rich-text editor: its speed buttons' glyphs, one bitmap each.
RICH_EDITOR = {
    'frRichOpen': theme('actions/document-open'), 'frRichSave': theme('actions/document-save-as'),
    'frRichUndo': theme('actions/edit-undo'), 'frRichFont': theme('apps/preferences-desktop-font'),
    'frRichExpr': p_expression, 'frRichBold': theme('actions/format-text-bold'),
    'frRichItalic': theme('actions/format-text-italic'), 'frRichUnderline': theme('actions/format-text-underline'),
    'frRichLeft': theme('actions/format-justify-left'), 'frRichCenter': theme('actions/format-justify-center'),
    'frRichRight': theme('actions/format-justify-right'), 'frRichBullets': p_bullets,
    'frRichCancel': theme('actions/process-stop'), 'frRichOk': p_ok,
}


def picture(folder, size, source):
    if source is None:
        return Icon(size)
    if isinstance(source, tuple):
        return from_theme(folder, size, source[1])
    ic = Icon(size)
    source(ic)
    return ic


# ---------------------------------------------------------------- output

def flatten(ic):
    """Opaque pixels on the key colour: clear pixels take the key, partly covered ones the face."""
    out = []
    for y in range(ic.h):
        row = []
        for x in range(ic.w):
            r, g, b, a = ic.px[y][x]
            if a < 0.2 or (x == 0 and y == ic.h - 1):
                row.append(KEY)
                continue
            c = tuple(int(round(v * a + f * (1 - a))) for v, f in zip((r, g, b), FACE))
            row.append(c if c != KEY else (0, 129, 128))
        out.append(row)
    return out


def disabled(cells):
    """The greyed twin: every picture pixel lightened to a grey of its brightness."""
    out = []
    for row in cells:
        out.append([KEY if c == KEY else (lambda v: (v, v, v))(int(150 + (0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2]) * 0.38))
                    for c in row])
    return out


def strip(cells, columns, w, h):
    rows = (len(cells) + columns - 1) // columns
    pixels = [[KEY] * (columns * w) for _ in range(rows * h)]
    for i, cell in enumerate(cells):
        ox, oy = i % columns * w, i // columns * h
        for y in range(h):
            pixels[oy + y][ox:ox + w] = cell[y]
    return pixels


def write_bmp(path, pixels):
    height, width = len(pixels), len(pixels[0])
    row_bytes = (width * 3 + 3) // 4 * 4
    data = bytearray()
    for y in range(height - 1, -1, -1):  # bottom-up rows
        row = bytearray()
        for r, g, b in pixels[y]:
            row += bytes((b, g, r))
        row += b'\0' * (row_bytes - len(row))
        data += row
    header = struct.pack('<2sIHHI', b'BM', 54 + len(data), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, 'wb') as f:
        f.write(header + info + data)


def write_png(path, pixels):
    raw = b''.join(b'\0' + bytes(v for p in row for v in p) for row in pixels)

    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
    ihdr = struct.pack('>IIBBBBB', len(pixels[0]), len(pixels), 8, 2, 0, 0, 0)
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', ihdr) + chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))


def review_sheet(path, groups):
    """Every picture enlarged four times on the face colour, a row per group, for a look."""
    scale, gap = 4, 6
    width = max(len(cells) for _, cells in groups) * (22 * scale + gap) + gap
    rows = []
    for _, cells in groups:
        h = max(len(c) for c in cells) * scale + 2 * gap
        band = [[(255, 255, 255)] * width for _ in range(h)]
        for i, cell in enumerate(cells):
            ox = gap + i * (22 * scale + gap)
            for y, row in enumerate(cell):
                for x, c in enumerate(row):
                    for yy in range(scale):
                        for xx in range(scale):
                            band[gap + y * scale + yy][ox + x * scale + xx] = FACE if c == KEY else c
        rows += band
    write_png(path, rows)


def main(argv):
    folder, out = argv[1], argv[2]
    sheet_path = argv[argv.index('--sheet') + 1] if '--sheet' in argv else None

    tools, review = [], []
    for i in range(100):
        cell = flatten(picture(folder, 16, TOOLS.get(i)))
        tools += [cell, disabled(cell)]
    previews = [flatten(picture(folder, 16, PREVIEW.get(i))) for i in range(25)]
    palette = [flatten(picture(folder, 22, PALETTE.get(i))) for i in range(60)]
    for name, cells, columns, w, h, expect in [
            ('frxBUTTONS', tools, 20, 16, 16, (320, 160)),
            ('frxOBJECTS', palette, 10, 22, 22, (220, 132)),
            ('PREVIEWBUTTONS', previews, 25, 16, 16, (400, 16))]:
        pixels = strip(cells, columns, w, h)
        assert (len(pixels[0]), len(pixels)) == expect, name
        write_bmp(f'{out}/{name}.bmp', pixels)

    singles = {
        'frxPORTRAIT': orientation_sheet(26, 34, 32, 40), 'frxLANDSCAPE': orientation_sheet(34, 26, 40, 32),
        'frxWIZPORTRAIT': orientation_sheet(22, 30, 32, 32), 'frxWIZLANDSCAPE': orientation_sheet(30, 22, 32, 32),
        'frxPRINTER': from_theme(folder, 16, 'devices/printer'), 'frxDATASET': picture(folder, 16, p_dataset),
    }
    for name, source in RICH_EDITOR.items():
        singles[name] = picture(folder, 16, source)
    for name, ic in singles.items():
        write_bmp(f'{out}/{name}.bmp', flatten(ic))

    if sheet_path:
        review_sheet(sheet_path, [('tools', [tools[2 * i] for i in range(50)]),
                                  ('tools', [tools[2 * i] for i in range(50, 100)]),
                                  ('disabled', [tools[2 * i + 1] for i in range(50)]),
                                  ('preview', previews), ('palette', palette[:30]), ('palette', palette[30:]),
                                  ('dialogs', [flatten(ic) for ic in singles.values()])])


if __name__ == '__main__':
    main(sys.argv)
