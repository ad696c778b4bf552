#!/usr/bin/env python3
# Turns a screenshot of the chart screen into the desktop icon: a part of the 640x350 picture,
# cut out, stretched back to the monitor's shape (the screen's pixels are taller than wide) and
# scaled down to a square icon by averaging, so that thin lines stay visible as shades.
import argparse
import struct
import sys
import zlib

# On the 4:3 monitor a pixel of the 640x350 screen is this many times as tall as it is wide.
PIXEL_ASPECT = (640 / 350) / (4 / 3)


def read_png(path):
    """Returns (width, height, rows of (r, g, b) tuples) of an 8-bit RGB or RGBA PNG or of a
    palette PNG of 1, 2, 4 or 8 bits (as the program writes its shots)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"{path}: not a PNG file")
    pos = 8
    idat = b""
    width = height = None
    channels = 0
    depth = 8
    palette = None
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos : pos + 4])
        kind = data[pos + 4 : pos + 8]
        body = data[pos + 8 : pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            rgb = depth == 8 and colour in (2, 6)
            indexed = depth in (1, 2, 4, 8) and colour == 3
            if not (rgb or indexed) or interlace != 0:
                sys.exit(f"{path}: only 8-bit RGB or RGBA or palette PNG without interlace is read")
            channels = {2: 3, 3: 1, 6: 4}[colour]
        elif kind == b"PLTE":
            palette = [tuple(body[i : i + 3]) for i in range(0, len(body) - 2, 3)]
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    raw = zlib.decompress(idat)
    if channels == 1 and palette is None:
        sys.exit(f"{path}: a palette PNG without its palette")
    stride = (width * channels * depth + 7) // 8
    rows = []
    previous = bytearray(stride)
    at = 0
    for _ in range(height):
        filter_type = raw[at]
        line = bytearray(raw[at + 1 : at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            up_left = previous[i - channels] if i >= channels else 0
            if filter_type == 1:
                line[i] = (line[i] + left) & 0xFF
            elif filter_type == 2:
                line[i] = (line[i] + up) & 0xFF
            elif filter_type == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif filter_type == 4:
                p = left + up - up_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - up_left)
                predictor = left if pa <= pb and pa <= pc else (up if pb <= pc else up_left)
                line[i] = (line[i] + predictor) & 0xFF
        if channels == 1:
            per_byte = 8 // depth
            mask = (1 << depth) - 1
            numbers = [
                (line[x // per_byte] >> (8 - depth * (x % per_byte + 1))) & mask for x in range(width)
            ]
            rows.append([palette[n] for n in numbers])
        else:
            rows.append([tuple(line[x * channels : x * channels + 3]) for x in range(width)])
        previous = line
    return width, height, rows


def write_png(path, size, pixels):
    """Writes size x size RGBA pixels (rows of (r, g, b, a)) as a PNG."""
    raw = b"".join(b"\x00" + bytes(v for pixel in row for v in pixel) for row in pixels)

    def chunk(kind, body):
        return (
            struct.pack(">I", len(body))
            + kind
            + body
            + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
        )

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def scaled(rows, left, top, width, size):
    """The square of the screen `width` pixels wide from (left, top), averaged down to size x size.
    Every icon pixel covers a rectangle of source pixels; partly covered ones count by their part."""
    height = width / PIXEL_ASPECT
    step_x = width / size
    step_y = height / size
    out = []
    for j in range(size):
        y0, y1 = top + j * step_y, top + (j + 1) * step_y
        line = []
        for i in range(size):
            x0, x1 = left + i * step_x, left + (i + 1) * step_x
            total = [0.0, 0.0, 0.0]
            area = 0.0
            y = int(y0)
            while y < y1:
                wy = min(y + 1, y1) - max(y, y0)
                x = int(x0)
                while x < x1:
                    wx = min(x + 1, x1) - max(x, x0)
                    r, g, b = rows[y][x]
                    w = wx * wy
                    total[0] += r * w
                    total[1] += g * w
                    total[2] += b * w
                    area += w
                    x += 1
                y += 1
            line.append(tuple(round(c / area) for c in total) + (255,))
        out.append(line)
    return out


def main():
    parser = argparse.ArgumentParser(description="Cuts the desktop icon out of a chart screenshot.")
    parser.add_argument("screenshot", help="a 640x350 PNG of the chart screen")
    parser.add_argument("--left", type=int, required=True, help="left edge of the cut-out")
    parser.add_argument("--top", type=int, required=True, help="top edge of the cut-out")
    parser.add_argument("--width", type=int, required=True, help="width of the cut-out")
    parser.add_argument(
        "--icon", nargs=2, action="append", metavar=("SIZE", "PATH"), required=True,
        help="writes a SIZE x SIZE icon to PATH (may be given more than once)")
    args = parser.parse_args()
    width, height, rows = read_png(args.screenshot)
    if args.left < 0 or args.top < 0 or args.left + args.width > width or \
            args.top + args.width / PIXEL_ASPECT > height:
        sys.exit("the cut-out does not lie inside the screenshot")
    for size, path in args.icon:
        write_png(path, int(size), scaled(rows, args.left, args.top, args.width, int(size)))


if __name__ == "__main__":
    main()
