#!/usr/bin/env python3
"""Draws Meshwright's icons and about-box picture and embeds them in the GUI.

Writes gui/artwork/*.png and gui/artwork_data.cpp (byte arrays of the same PNGs).
Standard library only; run it again after changing a drawing and commit both outputs.
"""
import math
import os
import struct
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT_DIR = os.path.join(ROOT, "gui", "artwork")
OUT_CPP = os.path.join(ROOT, "gui", "artwork_data.cpp")

# Palette
INK = (28, 52, 92)
TEAL = (32, 150, 160)
ORANGE = (236, 132, 36)
LEAF = (84, 170, 72)
PAPER = (250, 250, 246)
GREY = (120, 128, 140)


class Canvas:
    """RGBA canvas with 4x4 supersampled coverage for smooth edges."""

    def __init__(self, w, h, fill=(0, 0, 0, 0)):
        self.w, self.h = w, h
        self.px = [list(fill) for _ in range(w * h)]

    def blend(self, x, y, rgb, alpha):
        if alpha <= 0 or not (0 <= x < self.w and 0 <= y < self.h):
            return
        p = self.px[y * self.w + x]
        a0 = p[3] / 255.0
        a = alpha + a0 * (1 - alpha)
        for i in range(3):
            c = (rgb[i] * alpha + p[i] * a0 * (1 - alpha)) / a if a > 0 else 0
            p[i] = int(round(c))
        p[3] = int(round(a * 255))

    def cover(self, x0, y0, x1, y1, inside, rgb, opacity=1.0):
        """Fills every pixel of the box by the fraction of 16 samples for which inside(x, y) holds."""
        for y in range(max(0, int(y0)), min(self.h, int(math.ceil(y1)) + 1)):
            for x in range(max(0, int(x0)), min(self.w, int(math.ceil(x1)) + 1)):
                hits = 0
                for sy in range(4):
                    for sx in range(4):
                        if inside(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4):
                            hits += 1
                if hits:
                    self.blend(x, y, rgb, opacity * hits / 16.0)

    def rect(self, x0, y0, x1, y1, rgb, opacity=1.0):
        self.cover(x0, y0, x1, y1, lambda x, y: x0 <= x < x1 and y0 <= y < y1, rgb, opacity)

    def polygon(self, pts, rgb, opacity=1.0):
        xs = [p[0] for p in pts]
        ys = [p[1] for p in pts]

        def inside(x, y):
            c = False
            j = len(pts) - 1
            for i in range(len(pts)):
                xi, yi = pts[i]
                xj, yj = pts[j]
                if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                    c = not c
                j = i
            return c

        self.cover(min(xs), min(ys), max(xs), max(ys), inside, rgb, opacity)

    def line(self, a, b, width, rgb, opacity=1.0):
        (ax, ay), (bx, by) = a, b
        r = width / 2.0
        dx, dy = bx - ax, by - ay
        ll = dx * dx + dy * dy or 1e-9

        def inside(x, y):
            t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / ll))
            qx, qy = ax + t * dx - x, ay + t * dy - y
            return qx * qx + qy * qy <= r * r

        self.cover(min(ax, bx) - r, min(ay, by) - r, max(ax, bx) + r, max(ay, by) + r, inside, rgb, opacity)

    def disc(self, c, radius, rgb, opacity=1.0):
        cx, cy = c
        self.cover(cx - radius, cy - radius, cx + radius, cy + radius,
                   lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius, rgb, opacity)

    def png(self, alpha=True):
        rows = []
        for y in range(self.h):
            row = bytearray([0])
            for x in range(self.w):
                p = self.px[y * self.w + x]
                row += bytes(p[:4] if alpha else p[:3])
            rows.append(bytes(row))
        raw = b"".join(rows)

        def chunk(tag, data):
            body = tag + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.w, self.h, 8, 6 if alpha else 2, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
                + chunk(b"IEND", b""))


def mesh_mark(c, s, ox=0.0, oy=0.0, line_scale=1.0):
    """The Meshwright mark: a triangulated facet with its wireframe, in a square of size s."""
    p = lambda u, v: (ox + u * s, oy + v * s)
    a, b, d, e, f = p(0.50, 0.08), p(0.92, 0.84), p(0.08, 0.84), p(0.30, 0.46), p(0.70, 0.46)
    m = p(0.50, 0.84)
    c.polygon([a, f, e], TEAL)
    c.polygon([e, f, m], ORANGE)
    c.polygon([d, e, m], INK)
    c.polygon([f, b, m], LEAF)
    w = max(0.6, s * 0.045 * line_scale)
    for u, v in [(a, b), (b, d), (d, a), (e, f), (e, m), (f, m)]:
        c.line(u, v, w, PAPER)
    if s >= 48:  # vertex dots only where they stay visible as dots
        for q in [a, b, d, e, f, m]:
            c.disc(q, w * 1.1, PAPER)


def icon_app(size):
    c = Canvas(size, size)
    mesh_mark(c, size)
    return c


def icon_options():
    # Three sliders.
    c = Canvas(24, 24)
    for i, (y, knob) in enumerate([(6, 15), (12, 8), (18, 13)]):
        c.line((3, y), (21, y), 2, GREY)
        c.disc((knob, y), 3, [TEAL, ORANGE, LEAF][i])
        c.disc((knob, y), 1.2, PAPER)
    return c


def icon_folder():
    c = Canvas(24, 24)
    c.polygon([(2, 6), (9, 6), (11, 8), (22, 8), (22, 20), (2, 20)], ORANGE)
    c.polygon([(2, 10), (22, 10), (22, 20), (2, 20)], (250, 180, 80))
    return c


def icon_convert():
    # Mesh facet, arrow, block of bytes.
    c = Canvas(24, 24)
    c.polygon([(2, 14), (8, 4), (11, 14)], TEAL)
    c.line((2, 14), (8, 4), 1, INK)
    c.line((8, 4), (11, 14), 1, INK)
    c.line((11, 14), (2, 14), 1, INK)
    c.polygon([(6, 17), (14, 17), (14, 14), (20, 19), (14, 24), (14, 21), (6, 21)], ORANGE)
    c.rect(15, 3, 22, 11, INK)
    for y in (5, 7, 9):
        c.line((16.5, y), (20.5, y), 0.8, PAPER)
    return c


def icon_disk():
    c = Canvas(24, 24)
    c.polygon([(3, 3), (18, 3), (21, 6), (21, 21), (3, 21)], INK)
    c.rect(7, 3, 16, 9, PAPER)
    c.rect(6, 13, 18, 21, (210, 220, 235))
    return c


def icon_post_export():
    # A terminal window with a prompt.
    c = Canvas(24, 24)
    c.rect(2, 4, 22, 20, INK)
    c.rect(3, 7, 21, 19, (20, 30, 40))
    c.line((5.5, 10), (8.5, 12.5), 1.4, LEAF)
    c.line((8.5, 12.5), (5.5, 15), 1.4, LEAF)
    c.line((10.5, 15.5), (16, 15.5), 1.4, PAPER)
    return c


def icon_output():
    # A page of log lines.
    c = Canvas(24, 24)
    c.polygon([(4, 2), (15, 2), (20, 7), (20, 22), (4, 22)], PAPER)
    for u, v in [((4, 2), (15, 2)), ((15, 2), (20, 7)), ((20, 7), (20, 22)), ((20, 22), (4, 22)), ((4, 22), (4, 2))]:
        c.line(u, v, 1, GREY)
    for i, y in enumerate([8, 11, 14, 17]):
        c.line((7, y), (17 - (i % 2) * 4, y), 1.3, [INK, TEAL, INK, ORANGE][i])
    return c


# 5x7 capitals for the picture's title.
GLYPHS = {
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "H": ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    "W": ["10001", "10001", "10001", "10101", "10101", "10101", "01010"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "I": ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    "G": ["01110", "10001", "10000", "10111", "10001", "10001", "01111"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
}


def text(c, s, x, y, cell, rgb):
    for ch in s:
        g = GLYPHS[ch]
        for r, row in enumerate(g):
            for k, bit in enumerate(row):
                if bit == "1":
                    c.rect(x + k * cell, y + r * cell, x + (k + 1) * cell, y + (r + 1) * cell, rgb)
        x += 6 * cell


def about_picture():
    w, h = 500, 320
    c = Canvas(w, h, (0, 0, 0, 255))
    # Vertical gradient from deep ink to teal, so each text row sits on its own shade.
    for y in range(h):
        t = y / (h - 1)
        rgb = tuple(int(INK[i] * (1 - t) + (18, 96, 112)[i] * t) for i in range(3))
        for x in range(w):
            c.px[y * w + x] = [rgb[0], rgb[1], rgb[2], 255]
    # A loose wireframe surface on the right.
    cols, rows = 9, 7
    pts = {}
    for j in range(rows):
        for i in range(cols):
            u, v = i / (cols - 1), j / (rows - 1)
            x = 372 + u * 110 + v * 10
            y = 22 + v * 104 - 16 * math.sin(u * math.pi) * math.cos(v * 1.6)
            pts[i, j] = (x, y)
    for j in range(rows - 1):
        for i in range(cols - 1):
            shade = 0.12 + 0.18 * ((i + j) % 3) / 2
            c.polygon([pts[i, j], pts[i + 1, j], pts[i + 1, j + 1]], TEAL, shade)
    for j in range(rows):
        for i in range(cols):
            if i + 1 < cols:
                c.line(pts[i, j], pts[i + 1, j], 1.0, PAPER, 0.55)
            if j + 1 < rows:
                c.line(pts[i, j], pts[i, j + 1], 1.0, PAPER, 0.55)
            if i + 1 < cols and j + 1 < rows:
                c.line(pts[i, j], pts[i + 1, j + 1], 0.8, PAPER, 0.3)
    mesh_mark(c, 70, 30, 28, 0.8)
    text(c, "MESHWRIGHT", 112, 46, 4, PAPER)
    c.rect(112, 84, 348, 86, ORANGE)
    # White band for the check button and the OK button.
    c.rect(0, h - 52, w, h, (255, 255, 255))
    c.rect(0, h - 54, w, h - 52, ORANGE)
    return c


ARTWORK = [
    # (file stem, C++ array name, drawing, alpha)
    ("icon16", "kIconMini", lambda: icon_app(16), True),
    ("icon24_options", "kIconOptions", icon_options, True),
    ("icon24_open", "kIconOpen", icon_folder, True),
    ("icon24_convert", "kIconConvert", icon_convert, True),
    ("icon24_save", "kIconSave", icon_disk, True),
    ("icon24_post_export", "kIconPostExport", icon_post_export, True),
    ("icon24_output", "kIconOutput", icon_output, True),
    ("icon256", "kIconLarge", lambda: icon_app(256), True),
    ("about", "kAboutPicture", about_picture, False),
]


def main():
    os.makedirs(OUT_DIR, exist_ok=True)
    lines = [
        "// Generated by scripts/make-artwork.py from its drawings; do not edit.",
        '#include "gui/artwork_data.h"',
        "",
        "namespace {",
    ]
    for stem, name, draw, alpha in ARTWORK:
        data = draw().png(alpha)
        with open(os.path.join(OUT_DIR, stem + ".png"), "wb") as f:
            f.write(data)
        lines.append(f"const unsigned char {name}[] = {{")
        for i in range(0, len(data), 20):
            lines.append("    " + ", ".join(f"0x{b:02x}" for b in data[i:i + 20]) + ",")
        lines.append("};")
    lines += ["}  // namespace", "", "namespace artwork {", ""]
    lines.append("const ArtworkImage kIconTable[kIconTableSize] = {")
    for stem, name, _, _ in ARTWORK[:7]:
        lines.append(f"    {{{name}, sizeof({name})}},")
    lines.append("};")
    lines.append("const ArtworkImage kLargeIcon = {kIconLarge, sizeof(kIconLarge)};")
    lines.append("const ArtworkImage kAboutImage = {kAboutPicture, sizeof(kAboutPicture)};")
    lines += ["", "}  // namespace artwork", ""]
    with open(OUT_CPP, "w") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
