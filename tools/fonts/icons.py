"""Our own icon outlines, drawn on a 100 x 100 grid (y up), and a tiny shape language.

Each icon is a list of contours. A contour is a closed outline made of line and cubic
segments; it is either ink or a hole. Holes must lie inside an ink contour of the same icon
(the fonts fill with the non-zero rule, so ink and holes get opposite directions).
"""

import math

K = 0.5522847498  # cubic handle length for a quarter circle


class Contour:
    def __init__(self, start, hole=False):
        self.start = start
        self.segs = []  # ('L', p) or ('C', c1, c2, p)
        self.hole = hole

    def line(self, p):
        self.segs.append(('L', p))
        return self

    def cubic(self, c1, c2, p):
        self.segs.append(('C', c1, c2, p))
        return self

    def points(self):
        pts = [self.start]
        for s in self.segs:
            pts.extend(s[1:])
        return pts

    def signed_area(self):
        # Area of the control polygon: its sign is the curve's for the simple shapes drawn here.
        pts = self.points()
        a = 0.0
        for i in range(len(pts)):
            x0, y0 = pts[i]
            x1, y1 = pts[(i + 1) % len(pts)]
            a += x0 * y1 - x1 * y0
        return a / 2

    def reversed(self):
        """The same outline traversed the other way."""
        nodes = [self.start]
        for s in self.segs:
            nodes.append(s[-1])
        out = Contour(nodes[-1], self.hole)
        for i in range(len(self.segs) - 1, -1, -1):
            s = self.segs[i]
            end = nodes[i]
            if s[0] == 'L':
                out.line(end)
            else:
                out.cubic(s[2], s[1], end)
        return out

    def mapped(self, f):
        out = Contour(f(self.start), self.hole)
        for s in self.segs:
            out.segs.append((s[0],) + tuple(f(p) for p in s[1:]))
        return out


def polygon(pts, hole=False):
    c = Contour(pts[0], hole)
    for p in pts[1:]:
        c.line(p)
    return c


def rect(x0, y0, x1, y1, hole=False):
    return polygon([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], hole)


def ellipse(cx, cy, rx, ry, hole=False):
    c = Contour((cx + rx, cy), hole)
    c.cubic((cx + rx, cy + K * ry), (cx + K * rx, cy + ry), (cx, cy + ry))
    c.cubic((cx - K * rx, cy + ry), (cx - rx, cy + K * ry), (cx - rx, cy))
    c.cubic((cx - rx, cy - K * ry), (cx - K * rx, cy - ry), (cx, cy - ry))
    c.cubic((cx + K * rx, cy - ry), (cx + rx, cy - K * ry), (cx + rx, cy))
    return c


def circle(cx, cy, r, hole=False):
    return ellipse(cx, cy, r, r, hole)


def ring(cx, cy, r, w):
    return [circle(cx, cy, r), circle(cx, cy, r - w, hole=True)]


def rrect(x0, y0, x1, y1, r, hole=False):
    r = min(r, (x1 - x0) / 2, (y1 - y0) / 2)
    k = K * r
    c = Contour((x1 - r, y0), hole)
    c.cubic((x1 - r + k, y0), (x1, y0 + r - k), (x1, y0 + r))
    c.line((x1, y1 - r))
    c.cubic((x1, y1 - r + k), (x1 - r + k, y1), (x1 - r, y1))
    c.line((x0 + r, y1))
    c.cubic((x0 + r - k, y1), (x0, y1 - r + k), (x0, y1 - r))
    c.line((x0, y0 + r))
    c.cubic((x0, y0 + r - k), (x0 + r - k, y0), (x0 + r, y0))
    c.line((x1 - r, y0))
    return c


def rrect_ring(x0, y0, x1, y1, r, w):
    return [rrect(x0, y0, x1, y1, r), rrect(x0 + w, y0 + w, x1 - w, y1 - w, max(0, r - w), hole=True)]


def bar(a, b, w):
    """A straight stroke of width w from a to b with square ends (extended by w/2)."""
    (ax, ay), (bx, by) = a, b
    dx, dy = bx - ax, by - ay
    n = math.hypot(dx, dy) or 1.0
    ux, uy = dx / n * w / 2, dy / n * w / 2
    px, py = -uy, ux
    return polygon([(ax - ux + px, ay - uy + py), (ax - ux - px, ay - uy - py),
                    (bx + ux - px, by + uy - py), (bx + ux + px, by + uy + py)])


def butt(a, b, w):
    """A straight stroke with flat ends exactly at a and b."""
    (ax, ay), (bx, by) = a, b
    dx, dy = bx - ax, by - ay
    n = math.hypot(dx, dy) or 1.0
    px, py = -dy / n * w / 2, dx / n * w / 2
    return polygon([(ax + px, ay + py), (ax - px, ay - py), (bx - px, by - py), (bx + px, by + py)])


def polyline(pts, w):
    """Strokes joined with round joins and round ends."""
    out = []
    for a, b in zip(pts, pts[1:]):
        out.append(butt(a, b, w))
    for p in pts:
        out.append(circle(p[0], p[1], w / 2))
    return out


def arc_band(cx, cy, r, w, a0, a1):
    """A ring segment from angle a0 to a1 (degrees, counter-clockwise), centre line radius r."""
    ro, ri = r + w / 2, r - w / 2
    steps = max(1, int(math.ceil(abs(a1 - a0) / 90.0)))
    da = math.radians(a1 - a0) / steps

    def arc(c, rad, start, n, d):
        t = 4.0 / 3.0 * math.tan(d / 4)
        a = start
        for _ in range(n):
            b = a + d
            p0 = (cx + rad * math.cos(a), cy + rad * math.sin(a))
            p1 = (cx + rad * math.cos(b), cy + rad * math.sin(b))
            c1 = (p0[0] - t * rad * math.sin(a), p0[1] + t * rad * math.cos(a))
            c2 = (p1[0] + t * rad * math.sin(b), p1[1] - t * rad * math.cos(b))
            c.cubic(c1, c2, p1)
            a = b

    s, e = math.radians(a0), math.radians(a1)
    c = Contour((cx + ro * math.cos(s), cy + ro * math.sin(s)))
    arc(c, ro, s, steps, da)
    c.line((cx + ri * math.cos(e), cy + ri * math.sin(e)))
    arc(c, ri, e, steps, -da)
    c.line(c.start)
    return c


def triangle(a, b, c):
    return polygon([a, b, c])


def rotate(contours, deg, cx=50, cy=50):
    t = math.radians(deg)
    co, si = math.cos(t), math.sin(t)

    def f(p):
        x, y = p[0] - cx, p[1] - cy
        return (cx + x * co - y * si, cy + x * si + y * co)
    return [c.mapped(f) for c in contours]


def scaled(contours, factor, cx=50, cy=50):
    return [c.mapped(lambda p: (cx + (p[0] - cx) * factor, cy + (p[1] - cy) * factor)) for c in contours]


def mirror_x(contours, cx=50):
    return [c.mapped(lambda p: (2 * cx - p[0], p[1])) for c in contours]


def flatten(*items):
    out = []
    for it in items:
        if isinstance(it, Contour):
            out.append(it)
        else:
            out.extend(flatten(*it))
    return out


# ---- the icons -------------------------------------------------------------------------

def gear():
    teeth, ro, rr = 8, 46, 35
    pts = []
    for i in range(teeth):
        a = 2 * math.pi * i / teeth
        hw = math.pi / teeth * 0.45  # half tooth width (angle)
        for ang, rad in ((a - hw * 1.35, rr), (a - hw, ro), (a + hw, ro), (a + hw * 1.35, rr)):
            pts.append((50 + rad * math.cos(ang), 50 + rad * math.sin(ang)))
    return [polygon(pts), circle(50, 50, 14, hole=True)]


def undo():
    band = arc_band(50, 44, 26, 11, -70, 180)
    head = triangle((24 - 17, 47), (24 + 17, 47), (24, 27))
    return [band, head]


def redo():
    return mirror_x(undo())


def chevron(direction):
    # direction: 'up', 'down', 'left', 'right'
    pts = [(20, 35), (50, 65), (80, 35)]
    lines = polyline(pts, 13)
    turn = {'up': 0, 'down': 180, 'left': 90, 'right': -90}[direction]
    return rotate(lines, turn)


def sliders():
    out = []
    for y, kx in ((78, 32), (50, 66), (22, 44)):
        out.append(rrect(8, y - 4, 92, y + 4, 4))
        out.append(circle(kx, y, 12))
    return out


def book():
    return [
        polygon([(6, 16), (47, 10), (47, 82), (6, 88)]),
        polygon([(53, 10), (94, 16), (94, 88), (53, 82)]),
    ]


def globe():
    return [
        *ring(50, 50, 44, 8),
        ellipse(50, 50, 20, 44), ellipse(50, 50, 12, 36, hole=True),
        rect(8, 46, 92, 54),
    ]


def link():
    a = rrect_ring(4, 34, 58, 66, 16, 9)
    b = rrect_ring(42, 34, 96, 66, 16, 9)
    return rotate(a + b, 45)


def pulse():
    return polyline([(6, 50), (28, 50), (38, 80), (52, 18), (63, 62), (70, 50), (94, 50)], 9)


def reset_arrow():
    band = arc_band(50, 50, 34, 11, 100, 400)
    # Arrow head at the start of the band (angle 100 degrees), pointing along the turn.
    a = math.radians(100)
    px, py = 50 + 34 * math.cos(a), 50 + 34 * math.sin(a)
    tx, ty = -math.sin(a), math.cos(a)  # counter-clockwise tangent
    nx, ny = math.cos(a), math.sin(a)
    head = triangle((px + nx * 17, py + ny * 17), (px - nx * 17, py - ny * 17), (px - tx * 20, py - ty * 20))
    return [band, head]


def midi():
    out = ring(50, 50, 45, 8)
    for deg in (180, 135, 90, 45, 0):
        a = math.radians(deg)
        out.append(circle(50 + 25 * math.cos(a), 45 + 25 * math.sin(a), 6.5))
    out.append(rect(43, 14, 57, 22))
    return out


def ab_state(upper_filled):
    top = [rrect(14, 54, 86, 96, 8)] if upper_filled else rrect_ring(14, 54, 86, 96, 8, 8)
    bottom = rrect_ring(14, 4, 86, 46, 8, 8) if upper_filled else [rrect(14, 4, 86, 46, 8)]
    return top + bottom


def submenu_arrow():
    return [triangle((34, 20), (34, 80), (74, 50))]


def plus():
    return [rect(43, 10, 57, 90), rect(10, 43, 90, 57)]


def minus():
    return [rect(10, 43, 90, 57)]


def xmark():
    return [bar((18, 18), (82, 82), 13), bar((18, 82), (82, 18), 13)]


def check_mark(weight):
    """A tick with round ends and join; weight is the stroke width (light and heavy marks)."""
    return polyline([(12, 50), (38, 22), (88, 80)], weight)


def arrow_head(direction):
    tri = [triangle((30, 14), (30, 86), (78, 50))]
    return mirror_x(tri) if direction == 'left' else tri


def star():
    pts = []
    for i in range(10):
        a = math.pi / 2 + i * math.pi / 5
        r = 48 if i % 2 == 0 else 20
        pts.append((50 + r * math.cos(a), 46 + r * math.sin(a)))
    return [polygon(pts)]


def sharp():
    return [bar((38, 6), (38, 94), 9), bar((62, 2), (62, 90), 9),
            butt((18, 30), (82, 40), 11), butt((18, 60), (82, 70), 11)]


def flat():
    stem = rect(26, 4, 36, 96)
    bowl = Contour((36, 4))
    bowl.cubic((60, 14), (78, 28), (74, 44))
    bowl.cubic((70, 60), (50, 62), (36, 50))
    bowl.line((36, 40))
    bowl.cubic((48, 50), (60, 48), (60, 38))
    bowl.cubic((60, 28), (50, 20), (36, 14))
    bowl.line((36, 4))
    return [stem, bowl]


def download_tray():
    return [
        rect(43, 38, 57, 94),
        triangle((24, 44), (76, 44), (50, 16)),
        polygon([(6, 4), (94, 4), (94, 30), (82, 30), (82, 16), (18, 16), (18, 30), (6, 30)]),
    ]


def dots():
    return [circle(18, 50, 11), circle(50, 50, 11), circle(82, 50, 11)]


# Icons of the numbers font (private-use code points and a few symbols): code point ->
# (glyph name, outline).
NUMBERS_ICONS = {
    0xE104: ('Gear', gear),
    0xE110: ('Undo', undo),
    0xE111: ('Redo', redo),
    0xE113: ('FoldOpen', lambda: chevron('up')),
    0xE114: ('FoldClosed', lambda: chevron('down')),
    0xE118: ('Sliders', sliders),
    0xE11B: ('Manual', book),
    0xE11C: ('Globe', globe),
    0xE11D: ('Link', link),
    0xE11E: ('Pulse', pulse),
    0xE11F: ('ResetArrow', reset_arrow),
    0xE120: ('Midi', midi),
    0xE207: ('StateA', lambda: ab_state(True)),
    0xE208: ('StateB', lambda: ab_state(False)),
    0xE238: ('SubmenuArrow', submenu_arrow),
    0xE23A: ('Minus', minus),
    0xE23B: ('Plus', plus),
    0xE80A: ('ChevronLeft', lambda: chevron('left')),
    0xE80B: ('ChevronRight', lambda: chevron('right')),
    0xE80C: ('ArrowLeft', lambda: arrow_head('left')),
    0xE80D: ('ArrowRight', lambda: arrow_head('right')),
    0xE906: ('XMark', xmark),
    0xE907: ('Star', star),
    0x266F: ('Sharp', sharp),
    0x266D: ('Flat', flat),
    0x2713: ('CheckMark', lambda: check_mark(10)),
    0x2714: ('HeavyCheckMark', lambda: check_mark(17)),
}

# Unit labels drawn as small composite words: code point -> text. Three sets: the plain
# labels (E800..), a smaller set on the baseline (EB00..) and a raised one (EC00..).
UNIT_TEXTS = ['dB/Oct', 'kHz', 'Hz', 'dB', '%', 's', 'ms']
UNIT_LABELS = {0xE800 + i: t for i, t in enumerate(UNIT_TEXTS)}
UNIT_LABELS.update({0xE808: 'BPM', 0xE809: 'x'})

# Letters of the symbol font that are icons. The task column sets "A" at 62 px over its whole
# 62 px button, so that icon is drawn small in the middle of its em, the size of the column's
# other icons.
SYMBOL_ICONS = {
    ord('A'): ('GetSettings', lambda: scaled(download_tray(), 0.42)),
    ord('D'): ('Options', dots),
}
