#!/usr/bin/env python3
"""Generate src/pc/font8x14.cpp: the 8x14 code page 437 font and the CP437 -> Unicode table.

Usage: tools/make_font.py PATH/TO/Uni2-Fixed14.psf.gz [-o src/pc/font8x14.cpp]

The font comes from Debian's console-setup-linux package (/usr/share/consolefonts/); its
Fixed fonts derive from the public-domain X11 misc-fixed 7x14. Glyphs are looked up through
the PSF1 Unicode table. The box-drawing and block characters are drawn here instead, because
the font fakes the double lines with single ones, its shades are only seven pixels wide and
it lacks most half blocks; a few symbols the font lacks (or only approximates) are drawn
here too.
"""

import argparse
import gzip
import sys
import unicodedata
from pathlib import Path

HEIGHT = 14
WIDTH = 8

# CP437 shows these pictures for the control codes; Python's cp437 codec maps them to controls.
LOW_GLYPHS = [
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
]
HOUSE = 0x2302  # 7Fh


def cp437_to_unicode():
    table = []
    for code in range(256):
        if code < 0x20:
            table.append(LOW_GLYPHS[code])
        elif code == 0x7F:
            table.append(HOUSE)
        else:
            table.append(ord(bytes([code]).decode("cp437")))
    return table


# --- PSF1 ------------------------------------------------------------------------------------

def read_psf1(path):
    """Return (glyphs, owners, first): glyph bitmaps, code point -> glyph index, and for each
    glyph the first code point the font lists for it (the character it was drawn as)."""
    data = Path(path).read_bytes()
    if data[:2] == b"\x1f\x8b":
        data = gzip.decompress(data)
    if data[:2] != b"\x36\x04":
        sys.exit(f"{path}: not a PSF1 font")
    mode, height = data[2], data[3]
    if height != HEIGHT:
        sys.exit(f"{path}: glyphs are {height} rows high, need {HEIGHT}")
    count = 512 if mode & 0x01 else 256
    pos = 4
    glyphs = [data[pos + i * height:pos + (i + 1) * height] for i in range(count)]
    pos += count * height
    if not mode & 0x06:
        sys.exit(f"{path}: no Unicode table, cannot map CP437")

    owners, first = {}, {}
    for index in range(count):
        in_sequences = False  # after 0xFFFE come combining sequences, not single characters
        while True:
            if pos + 2 > len(data):
                sys.exit(f"{path}: Unicode table is cut short")
            value = int.from_bytes(data[pos:pos + 2], "little")
            pos += 2
            if value == 0xFFFF:
                break
            if value == 0xFFFE:
                in_sequences = True
            elif not in_sequences:
                owners.setdefault(value, index)
                first.setdefault(index, value)
    return glyphs, owners, first


# --- drawn glyphs ----------------------------------------------------------------------------

def art(text):
    rows = text.split()
    assert len(rows) == HEIGHT and all(len(r) == WIDTH for r in rows), text
    return [int(r.replace(".", "0").replace("#", "1"), 2) for r in rows]


def blank():
    return [0] * HEIGHT


# Single lines sit on the centre of the 7-pixel glyph area; double lines flank them.
V_LINES = {1: [3], 2: [2, 4]}   # columns of vertical lines
H_LINES = {1: [6], 2: [5, 7]}   # rows of horizontal lines
OPPOSITE = {"UP": "DOWN", "DOWN": "UP", "LEFT": "RIGHT", "RIGHT": "LEFT"}
DIRECTIONS = {"UP": ["UP"], "DOWN": ["DOWN"], "LEFT": ["LEFT"], "RIGHT": ["RIGHT"],
              "VERTICAL": ["UP", "DOWN"], "HORIZONTAL": ["LEFT", "RIGHT"]}


def box_arms(char):
    """Arms and their weights (1 single, 2 double) read from the Unicode character name,
    e.g. BOX DRAWINGS DOWN SINGLE AND LEFT DOUBLE -> {DOWN: 1, LEFT: 2}."""
    words = unicodedata.name(char).split()[2:]
    arms, pending, default = {}, [], None
    for word in words:
        if word in ("LIGHT", "DOUBLE") and not arms and not pending:
            default = 1 if word == "LIGHT" else 2
        elif word in ("SINGLE", "DOUBLE"):
            arms.update((d, 1 if word == "SINGLE" else 2) for d in pending)
            pending = []
        elif word != "AND":
            pending += DIRECTIONS[word]
    arms.update((d, default) for d in pending)
    return arms


def box_glyph(char):
    """Each arm runs from its cell edge to the lines of the perpendicular arms, so that the
    lines reach the edges and neighbouring cells join, and double corners nest."""
    arms = box_arms(char)
    rows = blank()
    last = {"UP": HEIGHT - 1, "DOWN": HEIGHT - 1, "LEFT": WIDTH - 1, "RIGHT": WIDTH - 1}

    for arm, weight in arms.items():
        vertical = arm in ("UP", "DOWN")
        lines = (V_LINES if vertical else H_LINES)[weight]
        across = [d for d in (("LEFT", "RIGHT") if vertical else ("UP", "DOWN")) if d in arms]
        from_low_edge = arm in ("UP", "LEFT")
        for line in lines:
            if not across:
                stop = None
            else:
                cross = (H_LINES if vertical else V_LINES)[arms[across[0]]]
                near, far = (cross[0], cross[-1]) if from_low_edge else (cross[-1], cross[0])
                if len(across) == 2:
                    # A crossing of two double lines leaves the middle open; any other
                    # crossing simply overlays the two straight lines.
                    through = OPPOSITE[arm] in arms and not (weight == 2 and arms[across[0]] == 2)
                    stop = None if through else near
                else:
                    # Corner or tee: the double line on the inside of the bend stops at the
                    # nearer perpendicular line, the outer (or only) one runs to the farther.
                    side_high = across[0] in ("RIGHT", "DOWN")
                    inner = len(lines) == 2 and line == (lines[-1] if side_high else lines[0])
                    stop = near if inner else far
            if stop is None:
                span = range(0, last[arm] + 1)
            elif from_low_edge:
                span = range(0, stop + 1)
            else:
                span = range(stop, last[arm] + 1)
            for p in span:
                if vertical:
                    rows[p] |= 0x80 >> line
                else:
                    rows[line] |= 0x80 >> p
    return rows


def shade(density):
    """Dither patterns with periods dividing 8 and 14, so they tile seamlessly."""
    rows = blank()
    for y in range(HEIGHT):
        for x in range(WIDTH):
            light = (y % 2 == 0 and x % 4 == 0) or (y % 2 == 1 and x % 4 == 2)
            on = {1: light, 2: (x + y) % 2 == 0, 3: not light}[density]
            if on:
                rows[y] |= 0x80 >> x
    return rows


def block(top, bottom, left, right):
    bits = sum(0x80 >> x for x in range(left, right + 1))
    return [bits if top <= y <= bottom else 0 for y in range(HEIGHT)]


# Symbols the font lacks, or only approximates (its triangles are its arrows), drawn in the
# font's 7-pixel-wide style. Each strip is a row of characters over their 14-row pictures.
HAND_DRAWN_STRIPS = [
    """
    ☺        ☻        ♥        ♣        ♠        ◘        ○
    ........ ........ ........ ........ ........ ######## ........
    ........ ........ ........ ........ ........ ######## ........
    ........ ........ ........ ........ ........ ######## ........
    ..###... ..###... ........ ..###... ...#.... ######## ........
    .#...#.. .#####.. .##.##.. ..###... ..###... ##...### ..###...
    #.#.#.#. ##.#.##. #######. ..###... .#####.. #.....## .#...#..
    #.....#. #######. #######. ##.#.##. #######. #.....## .#...#..
    ##...##. #.###.#. #######. #######. #######. #.....## .#...#..
    #.###.#. ##...##. .#####.. ##.#.##. #######. #.....## .#...#..
    .#...#.. .#####.. ..###... ...#.... .#.#.#.. ##...### ..###...
    ..###... ..###... ...#.... ..###... ...#.... ######## ........
    ........ ........ ........ ........ ..###... ######## ........
    ........ ........ ........ ........ ........ ######## ........
    ........ ........ ........ ........ ........ ######## ........
    """,
    """
    ◙        ♂        ♀        ♪        ♫        ☼        ►
    ######## ........ ........ ........ ........ ........ ........
    ######## ........ ........ ........ ........ ........ ........
    ######## ...####. ..###... ...##... ..#####. ...#.... ........
    ######## .....##. .#...#.. ...#.#.. ..#...#. #..#..#. #.......
    ##...### ....#.#. .#...#.. ...#..#. ..#####. .#####.. ###.....
    #.###.## ..##.... .#...#.. ...#.... ..#...#. .#...#.. #####...
    #.###.## .#..#... ..###... ...#.... ..#...#. ##...##. #######.
    #.###.## #....#.. ...#.... ...#.... ..#...#. .#...#.. #####...
    #.###.## #....#.. .#####.. .###.... .##..##. .#####.. ###.....
    ##...### #....#.. ...#.... ####.... ###.###. #..#..#. #.......
    ######## .#..#... ...#.... .##..... ##..##.. ...#.... ........
    ######## ..##.... ........ ........ ........ ........ ........
    ######## ........ ........ ........ ........ ........ ........
    ######## ........ ........ ........ ........ ........ ........
    """,
    """
    ◄        ↕        ▬        ↨        ∟        ↔        ▲        ▼        ⌂
    ........ ........ ........ ........ ........ ........ ........ ........ ........
    ........ ........ ........ ...#.... ........ ........ ........ ........ ........
    ........ ...#.... ........ ..###... ........ ........ ........ ........ ........
    ......#. ..###... ........ .#.#.#.. ........ ........ ........ ........ ........
    ....###. .#.#.#.. ........ ...#.... ........ ........ ...#.... #######. ...#....
    ..#####. ...#.... ........ ...#.... ........ ..#.#... ...#.... .#####.. ..#.#...
    #######. ...#.... ........ ...#.... ........ .#...#.. ..###... .#####.. .#...#..
    ..#####. ...#.... ........ ...#.... .#...... #######. ..###... ..###... #.....#.
    ....###. ...#.... #######. .#.#.#.. .#...... .#...#.. .#####.. ..###... #.....#.
    ......#. .#.#.#.. #######. ..###... .#...... ..#.#... .#####.. ...#.... #.....#.
    ........ ..###... #######. ...#.... .######. ........ #######. ...#.... #.....#.
    ........ ...#.... ........ ........ ........ ........ ........ ........ #######.
    ........ ........ ........ .#####.. ........ ........ ........ ........ ........
    ........ ........ ........ ........ ........ ........ ........ ........ ........
    """,
]


def read_strips(strips):
    glyphs = {}
    for strip in strips:
        lines = [line for line in strip.splitlines() if line.strip()]
        chars, pictures = lines[0].split(), [line.split() for line in lines[1:]]
        assert len(pictures) == HEIGHT and all(len(p) == len(chars) for p in pictures), chars
        for i, char in enumerate(chars):
            glyphs[ord(char)] = art(" ".join(p[i] for p in pictures))
    return glyphs


HAND_DRAWN = read_strips(HAND_DRAWN_STRIPS)

BLANKS = {0x00, 0x20, 0xFF}


SHADES = {0xB0: 1, 0xB1: 2, 0xB2: 3}
BLOCKS = {  # code: (top, bottom, left, right)
    0xDB: (0, HEIGHT - 1, 0, WIDTH - 1),
    0xDC: (HEIGHT // 2, HEIGHT - 1, 0, WIDTH - 1),
    0xDD: (0, HEIGHT - 1, 0, WIDTH // 2 - 1),
    0xDE: (0, HEIGHT - 1, WIDTH // 2, WIDTH - 1),
    0xDF: (0, HEIGHT // 2 - 1, 0, WIDTH - 1),
}


def generated_glyph(code, char):
    if 0xB3 <= code <= 0xDA:
        return box_glyph(char)
    if code in SHADES:
        return shade(SHADES[code])
    if code in BLOCKS:
        return block(*BLOCKS[code])
    return None


def build(psf_path):
    glyphs, owners, first = read_psf1(psf_path)
    unicode = cp437_to_unicode()
    font, drawn = [], []
    for code, cp in enumerate(unicode):
        char = chr(cp)
        if code in BLANKS:
            font.append(blank())
            continue
        rows = generated_glyph(code, char)
        if rows is not None:
            font.append(rows)
            continue
        index = owners.get(cp)
        if index is not None and first[index] == cp:
            font.append(list(glyphs[index]))
        elif cp in HAND_DRAWN:
            why = "missing" if index is None else f"font shows U+{first[index]:04X} instead"
            drawn.append(f"  {code:02X}h U+{cp:04X} {char} ({why})")
            font.append(HAND_DRAWN[cp])
        elif index is not None:
            print(f"warning: {code:02X}h {char} only approximated by the font's "
                  f"U+{first[index]:04X}", file=sys.stderr)
            font.append(list(glyphs[index]))
        else:
            sys.exit(f"{code:02X}h U+{cp:04X} {char}: not in the font and no drawing for it")
    if drawn:
        print("drawn by the script instead of taken from the font:", file=sys.stderr)
        print("\n".join(drawn), file=sys.stderr)
    return font, unicode


# --- output ----------------------------------------------------------------------------------

def label(code, cp):
    if code in BLANKS:
        return {0x00: "(blank)", 0x20: "space", 0xFF: "no-break space"}[code]
    return "backslash" if cp == 0x5C else chr(cp)


def render(font, unicode, font_name):
    out = [
        f"// Generated by tools/make_font.py from {font_name} (Debian console-setup); do not edit.",
        "// The glyphs are public domain (X11 misc-fixed 7x14); the box-drawing and block",
        "// characters and the few symbols the font lacks are drawn by the script.",
        "#include \"pc/font8x14.h\"",
        "",
        "namespace pc {",
        "",
        "// clang-format off",
        "// Rows top to bottom, bit 7 is the leftmost pixel.",
        "const std::array<std::array<std::uint8_t, 14>, 256> kFont8x14 = {{",
    ]
    for code, rows in enumerate(font):
        body = ",".join(f"0x{r:02X}" for r in rows)
        out.append(f"    {{{{{body}}}}},  // 0x{code:02X} {label(code, unicode[code])}")
    out += ["}};", "", "const std::array<char32_t, 256> kCp437ToUnicode = {{"]
    for start in range(0, 256, 8):
        values = ", ".join(f"0x{cp:04X}" for cp in unicode[start:start + 8])
        chars = "".join(" " if c in BLANKS else chr(unicode[c]) for c in range(start, start + 8))
        out.append(f"    {values},  // 0x{start:02X} {chars}".rstrip())
    out += ["}};", "// clang-format on", "", "}  // namespace pc", ""]
    return "\n".join(out)


def main():
    repo = Path(__file__).resolve().parent.parent
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("psf", help="PSF1 font, e.g. /usr/share/consolefonts/Uni2-Fixed14.psf.gz")
    parser.add_argument("-o", "--output", default=repo / "src/pc/font8x14.cpp")
    args = parser.parse_args()
    font, unicode = build(args.psf)
    Path(args.output).write_text(render(font, unicode, Path(args.psf).name), encoding="utf-8")


if __name__ == "__main__":
    main()
