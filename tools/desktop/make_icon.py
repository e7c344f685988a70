#!/usr/bin/env python3
"""Renders the desktop icon with the game itself and writes it at the usual icon sizes:
content/desktop/icons/<N>x<N>/io.github.skidlark.Skidlark.png (N = 16 ... 512).

The game draws scenes/desktop_icon (a car on a plinth) in a portrait window with software GL;
this script cuts the square around the car, scales it down to each size by averaging the
pixels each output pixel covers, and rounds the corners. Generated files: run from the
repository root after a build:
    python3 tools/desktop/make_icon.py [path/to/skidlark]
"""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

APP_ID = "io.github.skidlark.Skidlark"
OUT_DIR = os.path.join("content", "desktop", "icons")
WINDOW = (1024, 2220)
CROP_TOP = 600  # rows above the square that holds the car
SIZES = (16, 24, 32, 48, 64, 128, 256, 512)


def read_png(path):
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, width, height, ctype = 8, b"", 0, 0, 0
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and interlace == 0 and ctype in (2, 6), "unsupported PNG"
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    bpp = 4 if ctype == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * bpp:x * bpp + 3]) for x in range(width)])
        prev = line
    return width, height, rows


def write_png(path, size, pixels):
    raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in pixels)
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def summed_area(rows, top, side):
    """Per channel, the sums of every rectangle from (0, 0) of the side x side square at top."""
    table = [[(0, 0, 0)] * (side + 1)]
    for y in range(side):
        line = rows[top + y]
        prev = table[-1]
        out = [(0, 0, 0)]
        r = g = b = 0
        for x in range(side):
            px = line[x]
            r += px[0]
            g += px[1]
            b += px[2]
            up = prev[x + 1]
            out.append((r + up[0], g + up[1], b + up[2]))
        table.append(out)
    return table


def scaled(table, side, size):
    radius = size * 0.22
    out = []
    for y in range(size):
        y0, y1 = y * side // size, (y + 1) * side // size
        row = []
        for x in range(size):
            x0, x1 = x * side // size, (x + 1) * side // size
            n = (y1 - y0) * (x1 - x0)
            a, b, c, d = table[y1][x1], table[y0][x1], table[y1][x0], table[y0][x0]
            rgb = [(a[i] - b[i] - c[i] + d[i] + n // 2) // n for i in range(3)]
            # Rounded corners, with one pixel of soft edge.
            cx = min(max(x + 0.5, radius), size - radius)
            cy = min(max(y + 0.5, radius), size - radius)
            dist = ((x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2) ** 0.5
            alpha = max(0.0, min(1.0, radius - dist + 0.5))
            row.append((rgb[0], rgb[1], rgb[2], int(round(alpha * 255))))
        out.append(row)
    return out


def main():
    game = sys.argv[1] if len(sys.argv) > 1 else os.path.join("build", "skidlark")
    with tempfile.TemporaryDirectory() as tmp:
        shot = os.path.join(tmp, "icon.png")
        env = dict(os.environ, SDL_VIDEODRIVER="offscreen", LIBGL_ALWAYS_SOFTWARE="1", ALSOFT_DRIVERS="null")
        subprocess.run([game, "--profile", os.path.join(tmp, "profile"), "--scene", "scenes/desktop_icon",
                        "--window", "%dx%d" % WINDOW, "--frames", "20", "--screenshot", shot, "--quiet"],
                       check=True, env=env)
        width, height, rows = read_png(shot)
    side = width
    table = summed_area(rows, CROP_TOP, side)
    for size in SIZES:
        folder = os.path.join(OUT_DIR, "%dx%d" % (size, size))
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, APP_ID + ".png")
        write_png(path, size, scaled(table, side, size))
        print("wrote", path)


if __name__ == "__main__":
    main()
