#!/usr/bin/env python3
"""Converts an 8x14 console font (PSF1 or PSF2 with a Unicode table) into the machine's committed
table of the 256 code page 437 characters, src/pc/font8x14.cpp.

Usage: tools/psf_to_font.py [-o OUTPUT.cpp] [FONT.psf.gz ...]
The first font gives every character it has; the others fill in what it lacks.
The build uses the committed table; run this only to regenerate it.
"""

import gzip
import os
import sys

# The font, then fonts of the same drawing that fill in the characters it lacks.
DEFAULT_FONTS = [
    "/usr/share/consolefonts/Uni2-Terminus14.psf.gz",
    "/usr/share/consolefonts/FullGreek-Terminus14.psf.gz",
]
DEFAULT_OUTPUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "pc",
                              "font8x14.cpp")
WIDTH = 8
HEIGHT = 14

# Code page 437 as Unicode code points, 16 to a line. 0x00 is a blank cell.
CP437 = [
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
] + list(range(0x20, 0x7F)) + [
    0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
]
assert len(CP437) == 256

# Code points to try, in order, when the font lacks the character itself.
ALTERNATES = {
    0x263A: [0x263B],
    0x2022: [0x25CF, 0x2219, 0x00B7],
    0x25D8: [0x25D9, 0x2588],
    0x25CB: [0x25EF, 0x006F],
    0x25D9: [0x25D8, 0x2588],
    0x263C: [0x2600, 0x00A4],
    0x25BA: [0x25B6, 0x25B8, 0x2192],
    0x25C4: [0x25C0, 0x25C2, 0x2190],
    0x25AC: [0x2582, 0x2584],
    0x21A8: [0x2195],
    0x221F: [0x2514],
    0x2302: [0x25B3, 0x005E],
    0x20A7: [0x0050],
    0x2310: [0x00AC],
    0x2320: [0x222B],
    0x2321: [0x222B],
    0x2219: [0x00B7, 0x2022],
    0x207F: [0x006E],
    0x00A0: [0x0020],
    0x03A6: [0x0424],
    0x03B5: [0x2208],
    0x03C6: [0x0444],
}

def read_psf(path):
    """Returns (glyphs, unicode map) of a PSF1 or PSF2 font; glyphs are lists of row bytes. The map
    gives for a code point its glyph and whether the code point is the first one the glyph lists:
    the others are often look-alikes (a single-line corner standing in for a double one)."""
    with open(path, "rb") as handle:
        data = handle.read()
    if data[:2] == b"\x1f\x8b":
        data = gzip.decompress(data)
    if data[:2] == b"\x36\x04":
        mode, charsize = data[2], data[3]
        count = 512 if mode & 0x01 else 256
        width, height, row_bytes = 8, charsize, 1
        offset = 4
        table = data[offset + count * charsize:] if mode & 0x06 else None
        unicode_map = {}
        if table is not None:
            position = 0
            for glyph in range(count):
                in_sequence = False
                first = True
                while position + 1 < len(table):
                    value = table[position] | table[position + 1] << 8
                    position += 2
                    if value == 0xFFFF:
                        break
                    if value == 0xFFFE:
                        in_sequence = True
                    elif not in_sequence:
                        unicode_map.setdefault(value, (glyph, first))
                        first = False
    elif data[:4] == b"\x72\xb5\x4a\x86":
        fields = [int.from_bytes(data[4 * i:4 * i + 4], "little") for i in range(8)]
        _, _, offset, flags, count, charsize, height, width = fields
        row_bytes = (width + 7) // 8
        unicode_map = {}
        if flags & 0x01:
            table = data[offset + count * charsize:]
            position = 0
            for glyph in range(count):
                end = table.index(b"\xff", position)
                entry = table[position:end]
                position = end + 1
                single = entry.split(b"\xfe")[0]
                for number, character in enumerate(single.decode("utf-8")):
                    unicode_map.setdefault(ord(character), (glyph, number == 0))
    else:
        sys.exit("%s: not a PSF font" % path)
    if width != WIDTH or height != HEIGHT:
        sys.exit("%s: the font is %dx%d, not %dx%d" % (path, width, height, WIDTH, HEIGHT))
    glyphs = []
    for glyph in range(count):
        start = offset + glyph * charsize
        glyphs.append([data[start + row * row_bytes] for row in range(height)])
    if not unicode_map:
        # Without a table the font is taken to be in code page 437 order already.
        unicode_map = {code: (index, True) for index, code in enumerate(CP437) if index < count}
    return glyphs, unicode_map


def build_table(fonts):
    """Returns (rows of the 256 characters, notes on characters not taken from the first font).

    fonts: (name, glyphs, unicode map) in the order they are asked: the character itself in each
    font, then its alternates in each font; first among glyphs drawn for the character, then among
    look-alikes."""
    table = []
    notes = []
    for code in range(256):
        point = CP437[code]
        if code == 0:
            table.append([0] * HEIGHT)
            continue
        found = None
        # A glyph drawn for the character (in any font) beats a look-alike standing in for it.
        for drawn_for_it in (True, False):
            for wanted in [point] + ALTERNATES.get(point, []):
                for index, (name, glyphs, unicode_map) in enumerate(fonts):
                    entry = unicode_map.get(wanted)
                    if entry is not None and (entry[1] or not drawn_for_it):
                        found = (index, name, wanted, glyphs[entry[0]])
                        break
                if found is not None:
                    break
            if found is not None:
                break
        if found is None:
            table.append([0] * HEIGHT)
            notes.append("0x%02X U+%04X left blank" % (code, point))
            continue
        index, name, wanted, rows = found
        table.append(rows)
        if wanted != point:
            notes.append("0x%02X U+%04X shown as U+%04X from %s" % (code, point, wanted, name))
        elif index > 0:
            notes.append("0x%02X U+%04X taken from %s" % (code, point, name))
    return table, notes


def write_table(path, table, notes, names):
    lines = [
        "// Generated by tools/psf_to_font.py; do not edit.",
        "// The glyphs are from Terminus Font 8x14 (the console fonts %s)," % ", ".join(names),
        "// Copyright (c) 2010 Dimitar Toshkov Zhekov, with Reserved Font Name \"Terminus Font\",",
        "// licensed under the SIL Open Font License, Version 1.1 (see font8x14.LICENSE).",
    ]
    taken = {}
    for note in notes:
        words = note.split()
        if words[2:4] == ["taken", "from"]:
            taken.setdefault(words[4].split(".")[0], []).append(words[0])
        else:
            lines.append("// %s." % note)
    for name, codes in taken.items():
        text = "// From %s:" % name
        for code in codes:
            if len(text) + len(code) + 1 > 100:
                lines.append(text)
                text = "//"
            text += " " + code
        lines.append(text + ".")
    lines += ['#include "pc/font8x14.h"', "", "const uint8_t font8x14[256][14] = {"]
    for code, rows in enumerate(table):
        body = ", ".join("0x%02X" % row for row in rows)
        lines.append("    {%s}, // 0x%02X" % (body, code))
    lines += ["};", ""]
    with open(path, "w", encoding="ascii") as handle:
        handle.write("\n".join(lines))


def main():
    arguments = sys.argv[1:]
    output = DEFAULT_OUTPUT
    if len(arguments) >= 2 and arguments[0] == "-o":
        output = arguments[1]
        arguments = arguments[2:]
    paths = arguments or DEFAULT_FONTS
    fonts = [(os.path.basename(path),) + read_psf(path) for path in paths]
    table, notes = build_table(fonts)
    write_table(output, table, notes, [font[0].split(".")[0] for font in fonts])
    for note in notes:
        print(note)
    print("wrote %s" % os.path.normpath(output))


if __name__ == "__main__":
    main()
