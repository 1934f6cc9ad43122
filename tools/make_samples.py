#!/usr/bin/env python3
"""Draw the sample pictures that GLYPHCUT's users cut icons from.

Usage: tools/make_samples.py [OUTDIR] [--ppm DIR] [--boxes]

Writes OUTDIR/ROSE.PCX (640 x 350, 16 colours, 4 planes) and OUTDIR/MOON.PCX (640 x 200,
monochrome); OUTDIR defaults to samples/. Both are drawn here from simple shapes, so the
output is the same bytes on every run.

  --ppm DIR   also write DIR/ROSE.ppm and DIR/MOON.ppm, the exact pixels drawn, to compare
              with what a PCX reader decodes (pcxtoppm samples/ROSE.PCX | cmp - DIR/ROSE.ppm)
  --boxes     print each picture's bounding box
"""

import argparse
import math
import struct
import sys
from pathlib import Path

# On a 4:3 monitor an EGA 640 x 350 pixel is only this fraction as wide as it is tall, so
# shapes are squashed vertically by it to look round on the screen (GLYPHCUT keeps 4:3).
SQUASH = (4 / 640) / (3 / 350)

EGA_RGB = [
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
]
MONO_RGB = [0x000000, 0xFFFFFF]

(BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, LGREY,
 DGREY, LBLUE, LGREEN, LCYAN, LRED, LMAGENTA, YELLOW, WHITE) = range(16)

# ---------------------------------------------------------------------------------------------
# Drawing


class Layer:
    """A rectangle of colour indexes; None is see-through, so a picture drawn on its own layer
    can be outlined and its bounding box measured before it is laid on the sheet."""

    def __init__(self, width, height, fill=None):
        self.width = width
        self.height = height
        self.px = [[fill] * width for _ in range(height)]

    def set(self, x, y, c):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.px[y][x] = c

    def get(self, x, y):
        if 0 <= x < self.width and 0 <= y < self.height:
            return self.px[y][x]
        return None

    def rect(self, x1, y1, x2, y2, c):
        for y in range(y1, y2 + 1):
            for x in range(x1, x2 + 1):
                self.set(x, y, c)

    def frame(self, x1, y1, x2, y2, c):
        for x in range(x1, x2 + 1):
            self.set(x, y1, c)
            self.set(x, y2, c)
        for y in range(y1, y2 + 1):
            self.set(x1, y, c)
            self.set(x2, y, c)

    def ellipse(self, cx, cy, rx, ry, c, where=None):
        """Fills the pixels whose centres lie inside; where(x, y) can narrow it further."""
        for y in range(math.floor(cy - ry) - 1, math.ceil(cy + ry) + 1):
            for x in range(math.floor(cx - rx) - 1, math.ceil(cx + rx) + 1):
                dx = (x + 0.5 - cx) / rx
                dy = (y + 0.5 - cy) / ry
                if dx * dx + dy * dy <= 1.0 and (where is None or where(x, y)):
                    self.set(x, y, c)

    def disc(self, cx, cy, r, c, where=None):
        """A circle as it looks on the screen: r is the horizontal radius."""
        self.ellipse(cx, cy, r, r * SQUASH, c, where)

    def polygon(self, points, c):
        ys = [p[1] for p in points]
        for y in range(math.floor(min(ys)), math.ceil(max(ys)) + 1):
            sy = y + 0.5
            xs = []
            for i, (x0, y0) in enumerate(points):
                x1, y1 = points[(i + 1) % len(points)]
                if (y0 <= sy < y1) or (y1 <= sy < y0):
                    xs.append(x0 + (sy - y0) * (x1 - x0) / (y1 - y0))
            xs.sort()
            for a, b in zip(xs[0::2], xs[1::2]):
                for x in range(math.ceil(a - 0.5), math.ceil(b - 0.5)):
                    self.set(x, y, c)

    def line(self, x0, y0, x1, y1, c):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.set(x0, y0, c)
            if x0 == x1 and y0 == y1:
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def path(self, points, c):
        for (x0, y0), (x1, y1) in zip(points, points[1:]):
            self.line(round(x0), round(y0), round(x1), round(y1), c)

    def outline(self, c):
        """Rings the drawn shapes with c wherever a see-through pixel touches one side-on."""
        edge = []
        for y in range(self.height):
            for x in range(self.width):
                if self.px[y][x] is None and any(
                        self.get(x + dx, y + dy) not in (None, c)
                        for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))):
                    edge.append((x, y))
        for x, y in edge:
            self.px[y][x] = c

    def bbox(self, blank=(None,)):
        cells = [(x, y) for y in range(self.height) for x in range(self.width)
                 if self.px[y][x] not in blank]
        xs = [x for x, _ in cells]
        ys = [y for _, y in cells]
        return min(xs), min(ys), max(xs), max(ys)

    def paste(self, other, ox, oy):
        for y in range(other.height):
            for x in range(other.width):
                if other.px[y][x] is not None:
                    self.set(ox + x, oy + y, other.px[y][x])


def arc(cx, cy, rx, ry, start, end, steps=40):
    """Points along part of an ellipse, angles in degrees clockwise from the right."""
    out = []
    for i in range(steps + 1):
        a = math.radians(start + (end - start) * i / steps)
        out.append((cx + rx * math.cos(a), cy + ry * math.sin(a)))
    return out


def leaf(base, tip, width, bulge=0.5):
    """Outline of a pointed leaf from base to tip, widest at bulge along its length."""
    (bx, by), (tx, ty) = base, tip
    length = math.hypot(tx - bx, ty - by)
    nx, ny = -(ty - by) / length, (tx - bx) / length
    side_a, side_b = [], []
    for i in range(17):
        t = i / 16
        w = width * math.sin(math.pi * t ** (math.log(0.5) / math.log(bulge)))
        px, py = bx + (tx - bx) * t, by + (ty - by) * t
        side_a.append((px + nx * w, py + ny * w))
        side_b.append((px - nx * w, py - ny * w))
    return side_a + side_b[::-1]


# ---------------------------------------------------------------------------------------------
# A blocky 5 x 7 pixel font of our own; square corners keep it crisp when scaled up.

FONT = {
    "A": ["#####", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "B": ["####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."],
    "C": ["#####", "#....", "#....", "#....", "#....", "#....", "#####"],
    "D": ["####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "F": ["#####", "#....", "#....", "####.", "#....", "#....", "#...."],
    "G": ["#####", "#....", "#....", "#.###", "#...#", "#...#", "#####"],
    "H": ["#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "I": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"],
    "J": ["..###", "....#", "....#", "....#", "#...#", "#...#", "#####"],
    "K": ["#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "M": ["#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"],
    "N": ["#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"],
    "O": ["#####", "#...#", "#...#", "#...#", "#...#", "#...#", "#####"],
    "P": ["#####", "#...#", "#...#", "#####", "#....", "#....", "#...."],
    "Q": ["#####", "#...#", "#...#", "#...#", "#.#.#", "#..##", "#####"],
    "R": ["#####", "#...#", "#...#", "#####", "#.#..", "#..#.", "#...#"],
    "S": ["#####", "#....", "#....", "#####", "....#", "....#", "#####"],
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "U": ["#...#", "#...#", "#...#", "#...#", "#...#", "#...#", "#####"],
    "V": ["#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    "W": ["#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"],
    "X": ["#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"],
    "Y": ["#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."],
    "Z": ["#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"],
    "0": ["#####", "#...#", "#..##", "#.#.#", "##..#", "#...#", "#####"],
    "1": ["..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "2": ["#####", "....#", "....#", "#####", "#....", "#....", "#####"],
    "3": ["#####", "....#", "....#", ".####", "....#", "....#", "#####"],
    "4": ["#...#", "#...#", "#...#", "#####", "....#", "....#", "....#"],
    "5": ["#####", "#....", "#....", "#####", "....#", "....#", "#####"],
    "6": ["#####", "#....", "#....", "#####", "#...#", "#...#", "#####"],
    "7": ["#####", "....#", "...#.", "..#..", "..#..", "..#..", "..#.."],
    "8": ["#####", "#...#", "#...#", "#####", "#...#", "#...#", "#####"],
    "9": ["#####", "#...#", "#...#", "#####", "....#", "....#", "#####"],
    " ": ["....."] * 7,
    ".": [".....", ".....", ".....", ".....", ".....", ".....", "..#.."],
    ",": [".....", ".....", ".....", ".....", ".....", "..#..", ".#..."],
    "-": [".....", ".....", ".....", ".###.", ".....", ".....", "....."],
    ":": [".....", "..#..", ".....", ".....", ".....", "..#..", "....."],
    "!": ["..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."],
    "(": ["...#.", "..#..", "..#..", "..#..", "..#..", "..#..", "...#."],
    ")": [".#...", "..#..", "..#..", "..#..", "..#..", "..#..", ".#..."],
}
GLYPH_W, GLYPH_H = 5, 7


def text_width(text, sx):
    return len(text) * (GLYPH_W + 1) * sx - sx


def draw_text(layer, x, y, text, c, sx=1, sy=1):
    """c is one colour, or a list of one per glyph row for a banded title."""
    colours = c if isinstance(c, list) else [c] * GLYPH_H
    for i, ch in enumerate(text):
        for gy, row in enumerate(FONT[ch]):
            for gx, bit in enumerate(row):
                if bit == "#":
                    left = x + (i * (GLYPH_W + 1) + gx) * sx
                    layer.rect(left, y + gy * sy, left + sx - 1, y + gy * sy + sy - 1,
                               colours[gy])


def draw_text_centred(layer, cx, y, text, c, sx=1, sy=1):
    draw_text(layer, cx - text_width(text, sx) // 2, y, text, c, sx, sy)


# ---------------------------------------------------------------------------------------------
# The icons, each on a 64 x 64 layer; the black outline is added afterwards.

ICON = 64


def icon_rose(g):
    # Stem first, so the bloom and leaves sit over its ends.
    stem = [(31 + 1.5 * math.sin((y - 30) / 9.0), y) for y in range(30, 62)]
    for x, y in stem:
        g.set(round(x), y, LGREEN)
        g.set(round(x) + 1, y, GREEN)
    g.set(round(stem[12][0]) + 2, 42, GREEN)  # thorns
    g.set(round(stem[22][0]) - 1, 52, GREEN)
    g.polygon(leaf((31, 50), (13, 40), 5.5, 0.45), GREEN)
    g.polygon(leaf((31, 49), (14, 40.5), 3.5, 0.45), LGREEN)
    g.path([(30, 49), (22, 44), (16, 41)], GREEN)
    g.polygon(leaf((33, 44), (51, 36), 5.0, 0.45), GREEN)
    g.polygon(leaf((33, 43), (50, 36.5), 3.0, 0.45), LGREEN)
    g.path([(34, 43), (42, 39), (48, 37)], GREEN)
    # Sepals under the bloom.
    g.polygon([(25, 27), (32, 29), (22, 35)], GREEN)
    g.polygon([(39, 27), (32, 29), (42, 35)], GREEN)
    # Bloom: five dark petals round a lighter heart, with a dark spiral for the folds.
    cx, cy = 32, 17
    for k in range(5):
        a = math.radians(-90 + 72 * k)
        g.disc(cx + 9.5 * math.cos(a), cy + 9.5 * SQUASH * math.sin(a), 9.5, RED)
    g.disc(cx, cy, 12, LRED)
    spiral = []
    for i in range(60):
        t = i / 59
        a = math.radians(200 + 2.3 * 360 * t)
        r = 1.0 + 11.5 * t
        spiral.append((cx + r * math.cos(a), cy + r * SQUASH * math.sin(a)))
    g.path(spiral, RED)
    g.set(cx - 5, cy - 5, WHITE)  # glint
    g.set(cx - 4, cy - 5, WHITE)


def icon_star(g):
    cx, cy, outer, inner = 32, 34, 31, 12.5
    tips, notches = [], []
    for k in range(5):
        a = math.radians(-90 + 72 * k)
        tips.append((cx + outer * math.cos(a), cy + outer * SQUASH * math.sin(a)))
        a = math.radians(-90 + 36 + 72 * k)
        notches.append((cx + inner * math.cos(a), cy + inner * SQUASH * math.sin(a)))
    points = []
    for k in range(5):
        points += [tips[k], notches[k]]
    g.polygon(points, YELLOW)
    # The facets turned away from the light (top left) are gold.
    for k in range(5):
        g.polygon([(cx, cy), tips[k], notches[k]], BROWN)
    g.set(32, 13, WHITE)
    g.set(32, 14, WHITE)


def icon_heart(g):
    def curve(scale, ox, oy):
        pts = []
        for i in range(72):
            t = 2 * math.pi * i / 72
            x = 16 * math.sin(t) ** 3
            y = -(13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t))
            pts.append((ox + x * scale, oy + y * scale * SQUASH))
        return pts

    g.polygon(curve(1.85, 32, 30), RED)
    g.polygon(curve(1.45, 30, 27.5), LRED)
    g.ellipse(21, 19.5, 4, 2.5, WHITE)
    g.set(27, 19, WHITE)


def icon_house(g):
    g.rect(43, 6, 49, 20, DGREY)  # chimney
    g.rect(42, 5, 50, 7, LGREY)
    g.rect(10, 30, 54, 55, WHITE)  # walls
    g.rect(50, 30, 54, 55, LGREY)
    g.polygon([(3, 32), (32, 7), (61, 32)], RED)  # roof
    for y in range(14, 32, 4):  # rows of tiles, kept off the roof's edge
        for x in range(64):
            if g.get(x - 1, y) == RED and g.get(x + 1, y) == RED and g.get(x, y - 1) == RED:
                g.set(x, y, LRED)
    g.rect(3, 32, 61, 33, BROWN)  # eaves
    g.rect(27, 39, 37, 55, BROWN)  # door
    g.rect(28, 40, 36, 40, BLACK)
    g.set(35, 47, YELLOW)
    for wx in (14, 42):  # windows
        g.rect(wx, 38, wx + 8, 47, BLUE)
        g.rect(wx + 1, 39, wx + 7, 46, LCYAN)
        g.rect(wx + 4, 39, wx + 4, 46, BLUE)
        g.rect(wx + 1, 42, wx + 7, 42, BLUE)
        g.rect(wx + 1, 39, wx + 3, 39, WHITE)
    g.rect(2, 56, 61, 58, GREEN)  # grass
    g.rect(2, 56, 61, 56, LGREEN)


def icon_tree(g):
    g.polygon([(27, 36), (37, 36), (38, 56), (42, 59), (22, 59), (26, 56)], BROWN)
    g.line(31, 40, 31, 56, BLACK)
    g.line(34, 44, 34, 55, BLACK)
    blobs = [(32, 16, 16), (18, 26, 13), (46, 26, 13), (25, 33, 11), (39, 33, 11), (32, 26, 14)]
    for x, y, r in blobs:
        g.disc(x, y, r, GREEN)
    for x, y, r in blobs:
        g.disc(x - 2.5, y - 2, r - 4.5, LGREEN)
    for x, y, r in blobs[:3]:
        g.disc(x - 4, y - 3, r - 10, WHITE if r > 14 else LGREEN)
    for ax, ay in ((20, 22), (41, 17), (45, 31), (29, 30), (14, 31)):  # apples
        g.rect(ax, ay, ax + 2, ay + 1, LRED)
        g.set(ax + 2, ay + 1, RED)
        g.set(ax, ay, WHITE)
    g.rect(12, 59, 52, 60, GREEN)
    g.rect(14, 59, 50, 59, LGREEN)


def icon_mushroom(g):
    # Stem, wider at the foot.
    g.polygon([(24, 31), (40, 31), (42, 54), (45, 58), (19, 58), (22, 54)], WHITE)
    g.polygon([(35, 31), (40, 31), (42, 54), (45, 58), (36, 58)], LGREY)
    # Cap: the top half of an oval, with the gills showing below its rim.
    g.ellipse(32, 32, 30, 28, RED, where=lambda x, y: y < 32)
    g.ellipse(30, 30, 25, 23, LRED, where=lambda x, y: y < 26)
    g.ellipse(32, 32, 29.5, 5, BROWN, where=lambda x, y: y >= 32)
    g.ellipse(32, 32, 20, 3, DGREY, where=lambda x, y: y >= 32)
    for sx, sy, r in ((20, 15, 5), (37, 10, 4), (46, 21, 5), (31, 22, 3.5), (10, 26, 3)):
        g.disc(sx, sy, r, WHITE)
    g.rect(10, 58, 54, 59, GREEN)
    g.rect(12, 58, 52, 58, LGREEN)
    for gx in (14, 17, 47, 50):
        g.line(gx, 57, gx - 1, 55, LGREEN)


def icon_clock(g):
    cx, cy = 32, 36
    # Bells and the hammer between them.
    for side in (-1, 1):
        bx = cx + side * 17
        g.disc(bx, 14, 9, YELLOW, where=lambda x, y: y < 16)
        g.disc(bx - 2, 13, 5, WHITE, where=lambda x, y: y < 14)
        g.rect(bx - 9, 14, bx + 8, 15, BROWN)
    g.rect(31, 7, 32, 13, DGREY)
    g.rect(28, 6, 35, 7, LGREY)
    # Feet.
    g.polygon([(17, 52), (22, 54), (14, 61), (11, 61)], DGREY)
    g.polygon([(47, 52), (42, 54), (50, 61), (53, 61)], DGREY)
    # Case and face.
    g.disc(cx, cy, 26, RED)
    g.disc(cx - 1, cy - 1, 24, LRED)
    g.disc(cx, cy, 21, LGREY)
    g.disc(cx - 0.7, cy - 0.5, 20.3, WHITE)
    for k in range(12):
        a = math.radians(30 * k)
        x, y = cx + 17.5 * math.cos(a), cy + 17.5 * SQUASH * math.sin(a)
        if k % 3 == 0:
            g.rect(round(x) - 1, round(y) - 1, round(x), round(y), BLACK)
        else:
            g.set(round(x), round(y), DGREY)
    # Ten past ten; the hour hand is two pixels thick.
    def hand(x, degrees, length, c):
        a = math.radians(degrees)
        g.path([(x, cy), (x + length * math.cos(a), cy - length * SQUASH * math.sin(a))], c)

    hand(cx, 150, 10, BLACK)
    hand(cx + 1, 150, 10, BLACK)
    hand(cx, 60, 14, BLACK)
    g.path([(cx, cy), (cx - 6, cy + 12)], RED)
    g.rect(cx - 1, cy - 1, cx + 1, cy, RED)


def icon_disk(g):
    x1, y1, x2, y2 = 6, 11, 57, 53
    g.polygon([(x1, y1), (x2 - 5, y1), (x2 + 1, y1 + 5), (x2 + 1, y2 + 1), (x1, y2 + 1)], LBLUE)
    g.rect(x2 - 1, y1 + 5, x2, y2, BLUE)
    g.rect(x1 + 1, y2, x2, y2, BLUE)
    # Metal shutter with its window onto the medium.
    g.rect(17, y1, 45, 24, LGREY)
    g.rect(17, 24, 45, 24, DGREY)
    g.rect(17, y1, 17, 23, WHITE)
    g.rect(36, y1 + 2, 41, 22, DGREY)
    g.rect(37, y1 + 3, 40, 21, BLACK)
    # Label.
    g.rect(12, 29, 51, y2 - 1, WHITE)
    g.rect(12, 29, 51, 32, LRED)
    for ly in (37, 41, 45, 49):
        g.rect(15, ly, 48, ly, LBLUE)


def icon_smiley(g):
    cx, cy = 32, 32
    g.disc(cx, cy, 29, BROWN)
    g.disc(cx - 2, cy - 1.5, 27, YELLOW)
    g.ellipse(cx - 14, cy - 12, 4, 1.5, WHITE)
    for ex in (cx - 9, cx + 9):
        g.ellipse(ex, cy - 5, 3, 5, BLACK)
        g.set(ex - 1, cy - 8, WHITE)
    for sx in (cx - 17, cx + 16):
        g.ellipse(sx, cy + 4, 4, 2, LRED)
    smile = arc(cx, cy + 1, 15, 10, 20, 160)
    g.path(smile, BLACK)
    g.path([(x, y + 1) for x, y in smile], BLACK)
    g.set(round(smile[0][0]) + 1, round(smile[0][1]) - 1, BLACK)
    g.set(round(smile[-1][0]) - 1, round(smile[-1][1]) - 1, BLACK)


def icon_sword(g):
    # Blade: bright edge on the left, shaded on the right, a fuller down the middle.
    g.polygon([(32, 1), (36.5, 8), (36.5, 41), (27.5, 41), (27.5, 8)], LGREY)
    g.polygon([(32, 1), (32, 41), (27.5, 41), (27.5, 8)], WHITE)
    g.rect(32, 10, 32, 38, DGREY)
    g.rect(17, 41, 46, 45, YELLOW)  # guard
    g.rect(17, 45, 46, 45, BROWN)
    g.rect(17, 41, 46, 41, WHITE)
    g.rect(15, 42, 16, 44, YELLOW)
    g.rect(47, 42, 48, 44, BROWN)
    g.rect(30, 43, 33, 43, LRED)
    g.rect(28, 46, 35, 56, BROWN)  # grip with its wraps
    for y in range(47, 56, 3):
        g.line(28, y + 1, 35, y - 1, YELLOW)
    g.disc(31.5, 59.5, 5, YELLOW)  # pommel
    g.rect(31, 59, 32, 60, LRED)
    g.set(30, 58, WHITE)


def icon_key(g):
    cy = 32
    g.disc(16.5, cy + 0.5, 13, BROWN)
    g.disc(15.8, cy - 0.2, 12.4, YELLOW)
    g.disc(16, cy, 6.5, BROWN)
    g.disc(16.5, cy + 0.5, 5.5, None)
    g.rect(27, cy - 3, 59, cy + 2, YELLOW)  # shaft
    g.rect(27, cy + 2, 59, cy + 2, BROWN)
    g.rect(28, cy - 2, 58, cy - 2, WHITE)
    g.rect(27, cy - 5, 29, cy + 4, YELLOW)  # collar
    g.rect(29, cy - 5, 29, cy + 4, BROWN)
    g.rect(46, cy + 3, 49, cy + 8, YELLOW)  # bit
    g.rect(53, cy + 3, 59, cy + 10, YELLOW)
    g.rect(49, cy + 3, 49, cy + 8, BROWN)
    g.rect(59, cy + 3, 59, cy + 10, BROWN)
    g.rect(56, cy + 6, 56, cy + 10, None)
    g.rect(8, cy - 6, 10, cy - 6, WHITE)
    g.set(7, cy - 5, WHITE)


def icon_mug(g):
    # Handle: an open loop on the right.
    g.ellipse(45, 38, 11, 12, LGREY)
    g.ellipse(45, 38, 5, 6.5, None)
    # Body with rounded bottom corners, lit from the left.
    g.polygon([(8, 20), (46, 20), (46, 55), (43, 58), (11, 58), (8, 55)], WHITE)
    g.polygon([(36, 20), (46, 20), (46, 55), (43, 58), (36, 58)], LGREY)
    g.rect(11, 24, 11, 52, WHITE)
    # A red band round it.
    g.rect(8, 40, 46, 44, LRED)
    g.rect(36, 40, 46, 44, RED)
    g.rect(8, 45, 46, 45, RED)
    # Rim and coffee.
    g.ellipse(27, 20, 19, 5, LGREY)
    g.ellipse(27, 20.5, 16.5, 3.5, BROWN)
    g.rect(18, 20, 22, 20, LGREY)  # the light on the coffee
    # Steam.
    for sx in (19, 27, 35):
        pts = [(sx + 2.2 * math.sin(y / 2.5 + sx), y) for y in range(3, 14)]
        g.path(pts, LGREY)


# ---------------------------------------------------------------------------------------------
# ROSE.PCX: the colour icon sheet

COLS = [24 + 88 * i for i in range(7)]  # seven 64-pixel cells, centred, 24 pixels apart
ROW_Y = (100, 204)
SHEET = [  # name, drawer, cell left, cell top
    ("STAR", icon_star, COLS[0], ROW_Y[0]),
    ("HEART", icon_heart, COLS[1], ROW_Y[0]),
    ("ROSE", icon_rose, COLS[2], ROW_Y[0]),
    ("HOUSE", icon_house, COLS[3], ROW_Y[0]),
    ("TREE", icon_tree, COLS[4], ROW_Y[0]),
    ("MUSHROOM", icon_mushroom, COLS[5], ROW_Y[0]),
    ("CLOCK", icon_clock, COLS[6], ROW_Y[0]),
    ("DISK", icon_disk, COLS[1], ROW_Y[1]),
    ("SMILEY", icon_smiley, COLS[2], ROW_Y[1]),
    ("SWORD", icon_sword, COLS[3], ROW_Y[1]),
    ("KEY", icon_key, COLS[4], ROW_Y[1]),
    ("MUG", icon_mug, COLS[5], ROW_Y[1]),
]

# build.sh's demo cuts exactly this box; the rose must lie wholly inside it.
ROSE_CUT = (200, 100, 263, 163)


def draw_rose_sheet():
    sheet = Layer(640, 350, BLUE)
    sheet.frame(3, 3, 636, 346, LBLUE)
    sheet.frame(5, 5, 634, 344, CYAN)

    title = "GLYPHCUT SAMPLE ICONS"
    draw_text_centred(sheet, 320 + 2, 30 + 2, title, BLACK, 3, 4)
    draw_text_centred(sheet, 320, 30, title, [YELLOW] * 6 + [LRED], 3, 4)
    w = text_width(title, 3)
    sheet.rect(320 - w // 2, 66, 320 + w // 2, 66, LBLUE)

    boxes = {}
    for name, draw, cx, cy in SHEET:
        # A tile with rounded corners keeps each icon apart from its neighbours.
        sheet.frame(cx - 5, cy - 5, cx + ICON + 4, cy + ICON + 4, LBLUE)
        for dx, dy in ((-5, -5), (ICON + 4, -5), (-5, ICON + 4), (ICON + 4, ICON + 4)):
            sheet.set(cx + dx, cy + dy, BLUE)
        g = Layer(ICON, ICON)
        draw(g)
        g.outline(BLACK)
        x1, y1, x2, y2 = g.bbox()
        boxes[name] = (cx + x1, cy + y1, cx + x2, cy + y2)
        sheet.paste(g, cx, cy)
        draw_text_centred(sheet, cx + ICON // 2, cy + ICON + 9, name, LGREY, 1, 2)

    draw_text_centred(sheet, 320, 316, "PULL A BOX OVER AN ICON WITH THE MOUSE TO CUT IT",
                      LCYAN, 1, 2)

    r = boxes["ROSE"]
    assert (ROSE_CUT[0] <= r[0] and ROSE_CUT[1] <= r[1]
            and r[2] <= ROSE_CUT[2] and r[3] <= ROSE_CUT[3]), r
    return sheet, boxes


# ---------------------------------------------------------------------------------------------
# MOON.PCX: white on black


def mono_moon(g):
    g.disc(32, 32, 30, 1)
    g.disc(44, 27, 27, 0)
    for x, y, r in ((12, 30, 3), (20, 44, 2.5), (9, 40, 1.5)):  # craters
        g.disc(x, y, r, 0)
        g.disc(x + 0.5, y + 0.5, r - 1, 1)


def mono_cat(g):
    # A cat sitting with its back to us, tail curled up at its side.
    g.ellipse(30, 46, 16, 16, 1)
    g.polygon([(21, 22), (39, 22), (45, 40), (15, 40)], 1)
    g.ellipse(30, 19, 11, 9, 1)
    g.polygon([(19.5, 17), (21, 3), (28, 11)], 1)
    g.polygon([(40.5, 17), (39, 3), (32, 11)], 1)
    tail = [(40, 60), (48, 60), (54, 58), (57, 54), (58, 49), (56, 44), (53, 41)]
    for (x0, y0), (x1, y1) in zip(tail, tail[1:]):
        for ox in (0, 1, 2):
            for oy in (0, 1):
                g.line(x0 + ox - 1, y0 + oy - 1, x1 + ox - 1, y1 + oy - 1, 1)
    g.rect(17, 61, 43, 61, 1)


def mono_bat(g):
    cx, cy = 32, 30
    wing = [(0, 0), (8, -8), (17, -10), (27, -13), (31, -4), (26, -5), (22, 0), (17, -3),
            (12, 2), (7, -2), (4, 6)]
    for side in (-1, 1):
        g.polygon([(cx + side * (3 + x), cy + y) for x, y in wing], 1)
    g.ellipse(cx, cy + 1, 5, 7, 1)
    g.ellipse(cx, cy - 7, 4, 3.5, 1)
    g.polygon([(cx - 4, cy - 8), (cx - 4, cy - 15), (cx - 1, cy - 10)], 1)
    g.polygon([(cx + 4, cy - 8), (cx + 4, cy - 15), (cx + 1, cy - 10)], 1)
    g.set(cx - 2, cy - 7, 0)
    g.set(cx + 2, cy - 7, 0)


def mono_owl(g):
    cx = 32
    g.rect(4, 56, 59, 58, 1)  # branch
    g.ellipse(cx, 38, 17, 19, 1)
    g.ellipse(cx, 18, 16, 12, 1)
    g.polygon([(cx - 16, 14), (cx - 15, 2), (cx - 8, 9)], 1)
    g.polygon([(cx + 16, 14), (cx + 15, 2), (cx + 8, 9)], 1)
    for ex in (cx - 7, cx + 7):
        g.ellipse(ex, 17, 6, 5, 0)
        g.ellipse(ex, 17, 4, 3, 1)
        g.rect(ex - 1, 16, ex, 18, 0)
    g.polygon([(cx - 2, 22), (cx + 2, 22), (cx, 27)], 0)
    for row, y in enumerate(range(34, 52, 5)):  # breast feathers
        for x in range(cx - 10 + 3 * (row % 2), cx + 10, 6):
            g.line(x, y, x + 2, y + 2, 0)
            g.line(x + 2, y + 2, x + 4, y, 0)
    g.rect(cx - 8, 55, cx - 5, 57, 0)
    g.rect(cx + 5, 55, cx + 8, 57, 0)


def mono_pine(g):
    g.rect(29, 52, 34, 62, 1)
    for top, bottom, half in ((2, 22, 12), (12, 36, 20), (24, 52, 28)):
        g.polygon([(32, top), (32 + half, bottom), (32 - half, bottom)], 1)
    g.set(32, 1, 1)


def mono_sparkle(g):
    cx, cy = 32, 32
    g.polygon([(cx, cy - 31), (cx + 3, cy - 3), (cx + 30, cy), (cx + 3, cy + 3), (cx, cy + 31),
               (cx - 3, cy + 3), (cx - 30, cy), (cx - 3, cy - 3)], 1)
    for dx, dy in ((1, 1), (1, -1), (-1, 1), (-1, -1)):
        g.line(cx, cy, cx + 13 * dx, cy + 10 * dy, 1)
        g.line(cx + dx, cy, cx + 9 * dx, cy + 7 * dy, 1)
    g.disc(cx, cy, 5, 1)


def mono_cloud(g):
    for x, y, r in ((20, 38, 11), (31, 30, 13), (44, 35, 11), (53, 41, 8), (11, 43, 7)):
        g.disc(x, y, r, 1)
    g.rect(11, 34, 53, 47, 1)
    # Rain.
    for x in range(12, 56, 6):
        for y in range(51 + (x // 6) % 3 * 2, 62, 6):
            g.line(x, y, x - 1, y + 2, 1)


def mono_candle(g):
    g.rect(24, 28, 39, 56, 1)
    g.rect(22, 27, 41, 28, 1)  # wax rim, with a drip running down
    g.rect(36, 29, 37, 36, 0)
    g.rect(35, 37, 36, 38, 0)
    g.rect(27, 30, 27, 52, 0)  # shine
    g.rect(31, 21, 32, 26, 1)  # wick
    g.ellipse(32, 14, 5, 9, 1)  # flame
    g.polygon([(32, 1), (37, 12), (27, 12)], 1)
    g.ellipse(32, 16, 2, 4, 0)
    g.ellipse(32, 58.5, 22, 3.5, 1)  # dish


def mono_house(g):
    # Outline drawing: a cottage at night with a lit window.
    g.polygon([(4, 30), (32, 6), (60, 30)], 1)
    g.polygon([(10, 28), (32, 10), (54, 28)], 0)
    g.rect(44, 8, 49, 20, 1)
    g.rect(46, 10, 47, 20, 0)
    g.frame(10, 30, 54, 60, 1)
    g.frame(11, 31, 53, 59, 1)
    g.frame(27, 42, 37, 59, 1)
    g.set(35, 51, 1)
    g.rect(15, 37, 22, 46, 1)
    g.rect(18, 37, 18, 46, 0)
    g.rect(15, 41, 22, 41, 0)
    g.frame(42, 37, 49, 46, 1)
    g.rect(2, 61, 61, 61, 1)


MONO_ITEMS = [  # name, drawer, left, top
    ("MOON", mono_moon, 24, 44),
    ("CAT", mono_cat, 124, 44),
    ("BAT", mono_bat, 224, 44),
    ("SPARKLE", mono_sparkle, 330, 44),
    ("OWL", mono_owl, 424, 44),
    ("PINE", mono_pine, 520, 44),
    ("CLOUD", mono_cloud, 152, 122),
    ("COTTAGE", mono_house, 288, 122),
    ("CANDLE", mono_candle, 424, 122),
]


def draw_moon_sheet():
    sheet = Layer(640, 200, 0)
    boxes = {}
    taken = []
    for name, draw, left, top in MONO_ITEMS:
        g = Layer(ICON, ICON)
        draw(g)
        x1, y1, x2, y2 = g.bbox(blank=(None, 0))  # the black is the sky's
        boxes[name] = (left + x1, top + y1, left + x2, top + y2)
        taken.append((left - 8, top - 8, left + ICON + 8, top + ICON + 8))
        sheet.paste(g, left, top)

    draw_text_centred(sheet, 320, 14, "GOOD NIGHT", 1, 2, 3)
    taken.append((320 - text_width("GOOD NIGHT", 2) // 2 - 8, 6, 320 + 70, 44))

    # Scattered stars from a fixed little generator, kept out of the pictures' boxes.
    seed = 12345
    placed = 0
    while placed < 60:
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        x = 6 + (seed >> 8) % 628
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        y = 4 + (seed >> 8) % 192
        size = (seed >> 4) % 7
        if any(a - 4 <= x <= c + 4 and b - 4 <= y <= d + 4 for a, b, c, d in taken):
            continue
        if size == 0:  # a cross
            for dx, dy in ((0, 0), (1, 0), (-1, 0), (0, 1), (0, -1)):
                sheet.set(x + dx, y + dy, 1)
        elif size == 1:
            sheet.rect(x, y, x + 1, y, 1)
        else:
            sheet.set(x, y, 1)
        taken.append((x - 6, y - 6, x + 6, y + 6))
        placed += 1
    return sheet, boxes


# ---------------------------------------------------------------------------------------------
# PCX output


def rle_slice(data):
    """Run-length codes for one slice; runs stop at its end, as slice-by-slice readers need."""
    out = bytearray()
    i = 0
    while i < len(data):
        value = data[i]
        run = 1
        while i + run < len(data) and run < 63 and data[i + run] == value:
            run += 1
        if run == 1 and value < 0xC0:
            out.append(value)
        else:
            out += bytes((0xC0 | run, value))
        i += run
    return out


def pcx_bytes(layer, planes, rgb):
    width, height = layer.width, layer.height
    line_bytes = (width + 7) // 8
    line_bytes += line_bytes % 2  # PCX lines are a whole number of 16-bit words
    colormap = bytearray(48)
    for i, c in enumerate(rgb):
        colormap[3 * i:3 * i + 3] = bytes(((c >> 16) & 255, (c >> 8) & 255, c & 255))
    header = struct.pack("<BBBBHHHHHH48sBBHHHH54s", 10, 5, 1, 1, 0, 0, width - 1, height - 1,
                         72, 72, bytes(colormap), 0, planes, line_bytes, 1, 0, 0, bytes(54))
    assert len(header) == 128
    out = bytearray(header)
    for y in range(height):
        row = layer.px[y]
        for p in range(planes):
            slice_ = bytearray(line_bytes)
            for x in range(width):
                if (row[x] >> p) & 1:
                    slice_[x >> 3] |= 0x80 >> (x & 7)
            out += rle_slice(slice_)
    return bytes(out)


def ppm_bytes(layer, rgb):
    out = bytearray(b"P6\n%d %d\n255\n" % (layer.width, layer.height))
    for row in layer.px:
        for c in row:
            v = rgb[c]
            out += bytes(((v >> 16) & 255, (v >> 8) & 255, v & 255))
    return bytes(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("outdir", nargs="?", default="samples")
    parser.add_argument("--ppm", metavar="DIR", help="also write the drawn pixels as PPM here")
    parser.add_argument("--boxes", action="store_true", help="print the pictures' boxes")
    args = parser.parse_args()

    rose, rose_boxes = draw_rose_sheet()
    moon, moon_boxes = draw_moon_sheet()
    outdir = Path(args.outdir)
    outdir.mkdir(parents=True, exist_ok=True)
    (outdir / "ROSE.PCX").write_bytes(pcx_bytes(rose, 4, EGA_RGB))
    (outdir / "MOON.PCX").write_bytes(pcx_bytes(moon, 1, MONO_RGB))
    if args.ppm:
        ppm_dir = Path(args.ppm)
        ppm_dir.mkdir(parents=True, exist_ok=True)
        (ppm_dir / "ROSE.ppm").write_bytes(ppm_bytes(rose, EGA_RGB))
        (ppm_dir / "MOON.ppm").write_bytes(ppm_bytes(moon, MONO_RGB))
    if args.boxes:
        for title, boxes in (("ROSE.PCX", rose_boxes), ("MOON.PCX", moon_boxes)):
            print(title)
            for name, (x1, y1, x2, y2) in boxes.items():
                print(f"  {name:<9} {x1:3},{y1:3} - {x2:3},{y2:3}  ({x2 - x1 + 1} x {y2 - y1 + 1})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
