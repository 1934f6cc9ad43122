#!/usr/bin/env python3
"""Write the fuzz targets' seeds: fuzz/seeds/run/*.pcx and fuzz/seeds/events/*.txt.

Usage: tools/make_fuzz_seeds.py

Each picture is a few hundred bytes at most, followed by the eight bytes that give the run
target its box and what the disk does when the icon is saved (fuzz/run_fuzz.cpp says how).
The output is the same on every run, so `git diff` shows what a change to this script did.
"""

import struct
from pathlib import Path

SEEDS = Path(__file__).resolve().parent.parent / "fuzz" / "seeds"


def header(width, height, planes=4, bits=1, line=None, manufacturer=10, ymin=0):
    line = (width + 7) // 8 if line is None else line
    colormap = bytes(sum(([0xAA * (c >> 2 & 1), 0xAA * (c >> 1 & 1), 0xAA * (c & 1)]
                          for c in range(16)), []))
    out = struct.pack("<BBBBHHHHHH", manufacturer, 5, 1, bits, 0, ymin, width - 1,
                      (ymin + height - 1) & 0xFFFF, 72, 72)
    out += colormap + bytes([0, planes]) + struct.pack("<HH", line, 1)
    return out + bytes(128 - len(out))


def encode(data):
    """Run-length codes that never cross the end of `data`."""
    out = bytearray()
    i = 0
    while i < len(data):
        run = 1
        while i + run < len(data) and run < 63 and data[i + run] == data[i]:
            run += 1
        if run == 1 and data[i] < 0xC0:
            out.append(data[i])
        else:
            out += bytes([0xC0 | run, data[i]])
        i += run
    return bytes(out)


def planar(pixels, line=None):
    """A 16-colour picture from rows of colour indices, one slice per plane and row."""
    width = len(pixels[0])
    line = (width + 7) // 8 if line is None else line
    out = header(width, len(pixels), line=line)
    for row in pixels:
        for plane in range(4):
            bits = bytearray(line)
            for x, colour in enumerate(row):
                if colour >> plane & 1:
                    bits[x // 8] |= 0x80 >> (x % 8)
            out += encode(bits)
    return out


# What the disk holds and does, by the number that the run target reads from the first word.
DISK = {"plain": 0, "old-icon": 8, "temp-names-taken": 9, "create-fails": 10,
        "close-fails": 11, "rename-fails": 12, "fills-up": 13}


def box(x1, y1, x2, y2, disk="plain", room=0):
    return struct.pack("<HHHH", x1 | DISK[disk] << 12, y1 | room << 9, x2, y2)


def pictures():
    stripes = [[(x + y) % 16 for x in range(24)] for y in range(10)]
    yield "colour16-stripes", planar(stripes) + box(3, 2, 20, 9)
    yield "colour16-dragged-up-left", planar(stripes) + box(21, 8, 1, 0)
    yield "colour16-narrow-box", planar(stripes) + box(9, 1, 11, 6)
    yield "colour16-odd-line-bytes", planar(stripes, line=5) + box(0, 0, 23, 9)
    wide = [[x // 40 % 16 for x in range(640)] for _ in range(2)]
    yield "colour16-full-width", planar(wide) + box(5, 0, 634, 1)
    yield "colour16-box-too-large", planar(stripes) + box(0, 0, 639, 349)
    for disk in ("old-icon", "temp-names-taken", "create-fails", "close-fails", "rename-fails"):
        yield "save-" + disk, planar(stripes) + box(3, 2, 20, 9, disk)
    yield "save-fills-the-disk", planar(stripes) + box(3, 2, 20, 9, "fills-up", room=101)
    yield "save-fits-the-disk", planar(stripes) + box(3, 2, 20, 9, "fills-up", room=102)
    # One run of 63 bytes for a slice of 3: the rest of the run is dropped, not carried over.
    yield "run-crosses-slice", header(24, 2) + bytes([0xFF, 0x5A]) * 8 + box(0, 0, 23, 1)
    yield "truncated-data", planar(stripes)[:160] + box(0, 0, 7, 7)
    mono = header(16, 4, planes=1) + encode(bytes([0xF0, 0x0F, 0xAA, 0x55, 0xFF, 0x00, 0x81, 0x18]))
    yield "mono", mono + box(0, 0, 15, 3)
    yield "zero-height", header(16, 0, planes=1, ymin=5) + box(0, 0, 8, 8)
    yield "colour256-refused", header(8, 2, planes=1, bits=8, line=8) + bytes([0xC8, 1] * 2) \
        + b"\x0c" + bytes(768) + box(0, 0, 3, 3)
    yield "not-a-pcx", header(8, 8, manufacturer=0x0B) + box(0, 0, 1, 1)
    yield "short-header", header(8, 8)[:60]


EVENTS = {
    "select": "move 10 20\ndown\nmove 100 80\nup\n",
    "keys-and-comments": "# a comment\n\nkey a\nkey enter   # trailing comment\n\tkey esc\n"
                         "key space\n",
    "key-is-a-comment": "key #\n",
    "crlf-and-signs": "move -5 +7\r\ndown\r\nmove 639 349\r\nup\r\n",
    "missing-y": "move 1\n",
    "unknown-event": "down\njump 3\n",
    "extra-word": "up now\n",
    "long-key-name": "key tab\n",
    "huge-number": "move 99999999999 0\n",
}


def main():
    for folder, items in (("run", dict(pictures())), ("events", EVENTS)):
        out = SEEDS / folder
        out.mkdir(parents=True, exist_ok=True)
        for old in out.iterdir():
            old.unlink()
        for name, content in items.items():
            data = content.encode() if isinstance(content, str) else content
            (out / (name + (".pcx" if folder == "run" else ".txt"))).write_bytes(data)


if __name__ == "__main__":
    main()
