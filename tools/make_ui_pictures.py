#!/usr/bin/python3
"""Generates the UI's shape pictures (white, anti-aliased, tinted by the Image colour at run time):
a rounded rectangle for 9-slice buttons and panels, a circle, a soft drop-shadow blob, and a
pointing-hand badge. Pure Python (zlib + struct), so it needs nothing beyond the standard library.

usage: tools/make_ui_pictures.py [OUT_DIR]   (default content/pictures/ui)
"""
import math
import os
import struct
import sys
import zlib


def write_png(path, w, h, pixels):
    rows = b"".join(b"\x00" + bytes(pixels[y * w * 4:(y + 1) * w * 4]) for y in range(h))

    def chunk(tag, data):
        c = struct.pack(">I", len(data)) + tag + data
        return c + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def shape(w, h, coverage):
    px = []
    for y in range(h):
        for x in range(w):
            a = coverage(x + 0.5, y + 0.5)
            px += [255, 255, 255, int(max(0.0, min(1.0, a)) * 255 + 0.5)]
    return px


def rounded_rect(size, radius):
    def cov(x, y):
        dx = max(radius - x, 0, x - (size - radius))
        dy = max(radius - y, 0, y - (size - radius))
        d = math.hypot(dx, dy) - radius
        return 0.5 - d
    return shape(size, size, cov)


def circle(size):
    r = size / 2.0

    def cov(x, y):
        return 0.5 - (math.hypot(x - r, y - r) - (r - 1))
    return shape(size, size, cov)


def soft_blob(size):
    r = size / 2.0

    def cov(x, y):
        d = math.hypot(x - r, y - r) / r
        return max(0.0, 1.0 - d) ** 1.8
    return shape(size, size, cov)


def hand(size):
    # A round badge with an upward arrow cut out: reads as "press here" at any size.
    r = size / 2.0

    def cov(x, y):
        inside = 0.5 - (math.hypot(x - r, y - r) - (r - 2))
        ax, ay = x - r, y - r
        head = ay > -0.32 * size and ay < 0.02 * size and abs(ax) < (ay + 0.32 * size) * 0.8
        stem = abs(ax) < 0.08 * size and ay >= 0.0 and ay < 0.3 * size
        return 0.0 if (head or stem) else inside
    return shape(size, size, cov)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "content/pictures/ui"
    os.makedirs(out, exist_ok=True)
    write_png(os.path.join(out, "rounded.png"), 128, 128, rounded_rect(128, 40))
    write_png(os.path.join(out, "circle.png"), 128, 128, circle(128))
    write_png(os.path.join(out, "blob.png"), 128, 128, soft_blob(128))
    write_png(os.path.join(out, "hand.png"), 128, 128, hand(128))


if __name__ == "__main__":
    main()
