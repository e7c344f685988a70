#!/usr/bin/env python3
"""Renders the web app's icons with the game itself and writes web/icons/.

The same scene as the desktop icon (scenes/desktop_icon, see tools/desktop/make_icon.py),
drawn twice as large, then cut to size with an area filter:
    skidlark-192.png, skidlark-512.png   rounded corners, for "any" use (home screen, tab)
    skidlark-maskable-512.png            full bleed, the car inside the central 80 % circle,
                                          for launchers that cut their own shape
Generated files: run from the repository root after a build:
    python3 tools/web/make_web_icons.py [path/to/skidlark]
"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "desktop"))
from make_icon import read_png, write_png  # noqa: E402  (the desktop icon's PNG reader and writer)

OUT = os.path.join("web", "icons")
WINDOW = (1024, 2220)
CROP_TOP = 600  # rows above the square that holds the car (twice the desktop icon's)


def area_scale(rows, x0, y0, side, size):
    """The square (x0, y0, side) of `rows` scaled to size x size by averaging every source
    pixel a target pixel covers (partially covered ones by their share)."""
    scale = side / size
    out = []
    for ty in range(size):
        sy0, sy1 = ty * scale, (ty + 1) * scale
        row = []
        for tx in range(size):
            sx0, sx1 = tx * scale, (tx + 1) * scale
            acc = [0.0, 0.0, 0.0]
            total = 0.0
            y = int(sy0)
            while y < sy1:
                wy = min(sy1, y + 1) - max(sy0, y)
                x = int(sx0)
                line = rows[y0 + y]
                while x < sx1:
                    w = wy * (min(sx1, x + 1) - max(sx0, x))
                    px = line[x0 + x]
                    acc[0] += px[0] * w
                    acc[1] += px[1] * w
                    acc[2] += px[2] * w
                    total += w
                    x += 1
                y += 1
            row.append(tuple(int(round(c / total)) for c in acc))
        out.append(row)
    return out


def rounded(pixels, size):
    """Rounded corners with one pixel of soft edge, as the desktop icon has."""
    radius = size * 0.22
    out = []
    for y in range(size):
        row = []
        for x in range(size):
            cx = min(max(x + 0.5, radius), size - radius)
            cy = min(max(y + 0.5, radius), size - radius)
            d = ((x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2) ** 0.5
            alpha = max(0.0, min(1.0, radius - d + 0.5))
            row.append(pixels[y][x] + (int(round(alpha * 255)),))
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
    os.makedirs(OUT, exist_ok=True)
    for size in (192, 512):
        path = os.path.join(OUT, "skidlark-%d.png" % size)
        write_png(path, size, rounded(area_scale(rows, 0, CROP_TOP, side, size), size))
        print("wrote", path)
    # Maskable: a launcher may keep only the central circle of 80 % of the side, so the
    # square is widened by a quarter around the car (the scene's sky above, its ground
    # below and at the sides), with no transparency.
    wide = int(side * 1.25)
    top = max(0, CROP_TOP - (wide - side) // 2)
    wide = min(wide, height - top)
    left = (side - wide) // 2  # negative: the square is wider than the window
    padded = []
    for y in range(wide):
        line = rows[top + y]
        padded.append([line[min(max(x + left, 0), side - 1)] for x in range(wide)])
    path = os.path.join(OUT, "skidlark-maskable-512.png")
    write_png(path, 512, [[px + (255,) for px in row] for row in area_scale(padded, 0, 0, wide, 512)])
    print("wrote", path)


if __name__ == "__main__":
    main()
