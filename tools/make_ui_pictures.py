#!/usr/bin/python3
"""Generates the UI's shape pictures (white, anti-aliased, tinted by the Image colour at run time):
a rounded rectangle for 9-slice buttons and panels, a circle, a soft drop-shadow blob, a
pointing-hand badge and a band that fades downward under a header. Pure Python (zlib + struct),
so it needs nothing beyond the standard library.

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


def clamp01(a):
    return max(0.0, min(1.0, a))


def rect_cov(x, y, x0, y0, x1, y1, r=0.0):
    # Coverage of a rounded rectangle [x0, x1] x [y0, y1] with corner radius r.
    cx, cy = min(max(x, x0 + r), x1 - r), min(max(y, y0 + r), y1 - r)
    return clamp01(0.5 - (math.hypot(x - cx, y - cy) - r))


def padlock(size):
    # Shackle (a ring's upper half) over a rounded body with a keyhole cut out.
    s = size

    def cov(x, y):
        body = rect_cov(x, y, 0.16 * s, 0.44 * s, 0.84 * s, 0.94 * s, 0.1 * s)
        d = math.hypot(x - 0.5 * s, y - 0.44 * s)
        ring = clamp01(0.5 - (abs(d - 0.24 * s) - 0.07 * s)) if y < 0.5 * s else 0.0
        hole = max(clamp01(0.5 - (math.hypot(x - 0.5 * s, y - 0.64 * s) - 0.07 * s)),
                   rect_cov(x, y, 0.46 * s, 0.64 * s, 0.54 * s, 0.8 * s))
        return max(ring, body * (1 - hole))
    return shape(s, s, cov)


def video_icon(size):
    # A camera: rounded body and a lens wedge on the right, a play triangle cut from the body.
    s = size

    def cov(x, y):
        body = rect_cov(x, y, 0.06 * s, 0.24 * s, 0.7 * s, 0.76 * s, 0.1 * s)
        t = (x - 0.7 * s) / (0.24 * s)
        wedge = 1.0 if 0 <= t <= 1 and abs(y - 0.5 * s) < (0.12 + 0.16 * t) * s else 0.0
        u = (x - 0.28 * s) / (0.22 * s)
        play = 1.0 if 0 <= u <= 1 and abs(y - 0.5 * s) < (1 - u) * 0.15 * s else 0.0
        return max(body * (1 - play), wedge)
    return shape(s, s, cov)


def cross(size):
    # A bold X with rounded ends, for close buttons.
    s = size

    def cov(x, y):
        u, v = (x - s / 2) / s, (y - s / 2) / s
        best = 0.0
        for a, b in ((1, 1), (1, -1)):
            t = max(-0.3, min(0.3, (u * a + v * b) / 2))
            d = math.hypot(u - t * a, v - t * b) * s
            best = max(best, clamp01(0.5 - (d - 0.09 * s)))
        return best
    return shape(s, s, cov)


def tick(size):
    # A bold check mark: two rounded strokes meeting at the bottom.
    s = size

    def seg(x, y, ax, ay, bx, by, w):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        return clamp01(0.5 - (math.hypot(x - ax - t * dx, y - ay - t * dy) - w))

    def cov(x, y):
        a = seg(x, y, 0.2 * s, 0.52 * s, 0.42 * s, 0.74 * s, 0.08 * s)
        b = seg(x, y, 0.42 * s, 0.74 * s, 0.8 * s, 0.3 * s, 0.08 * s)
        return max(a, b)
    return shape(s, s, cov)


def sparkle(size):
    # A four-pointed star with a soft glow.
    r = size / 2.0

    def cov(x, y):
        dx, dy = abs(x - r) / r, abs(y - r) / r
        star = 1.0 if (dx ** 0.5 + dy ** 0.5) < 0.75 else 0.0
        glow = max(0.0, 1 - math.hypot(dx, dy)) ** 3 * 0.6
        return max(star, glow)
    return shape(size, size, cov)


def god_ray(size, beams=12):
    # Soft beams from the centre, fading out toward the rim.
    r = size / 2.0

    def cov(x, y):
        d = math.hypot(x - r, y - r) / r
        if d >= 1:
            return 0.0
        a = math.atan2(y - r, x - r)
        beam = 0.5 + 0.5 * math.cos(a * beams)
        return clamp01(beam ** 3 * (1 - d) ** 1.2 * 1.4 + (1 - d) ** 4 * 0.5)
    return shape(size, size, cov)


def gift(size, open_lid=False):
    # A coloured gift box: red box, gold ribbon and bow; opened, the lid floats up and the box
    # shows its dark, empty inside.
    s = size
    px = []
    red, dark, gold, shade = (235, 64, 86), (120, 26, 46), (255, 206, 58), (196, 40, 66)
    lift = 0.16 * s if open_lid else 0.0
    for yi in range(s):
        for xi in range(s):
            x, y = xi + 0.5, yi + 0.5
            col, a = (0, 0, 0), 0.0
            box = rect_cov(x, y, 0.14 * s, 0.46 * s, 0.86 * s, 0.94 * s, 0.05 * s)
            lid = rect_cov(x, y, 0.08 * s, 0.32 * s - lift, 0.92 * s, 0.48 * s - lift, 0.05 * s)
            if box > 0:
                col, a = (shade if x > 0.62 * s else red), box
                if open_lid and y < 0.56 * s:
                    col = dark
                if abs(x - 0.5 * s) < 0.07 * s:
                    col = gold
            if lid > 0:
                col, a = (red if x < 0.62 * s else shade), max(a, lid)
                if abs(x - 0.5 * s) < 0.08 * s:
                    col = gold
            for cx in (0.36, 0.64):
                bow = clamp01(0.5 - (math.hypot((x - cx * s) * 1.0, (y - (0.25 * s - lift)) * 1.6)
                                     - 0.12 * s))
                ring = bow * (1 - clamp01(0.5 - (math.hypot((x - cx * s), (y - (0.25 * s - lift)) * 1.6)
                                                  - 0.05 * s)))
                if ring > 0:
                    col, a = gold, max(a, ring)
            px += [col[0], col[1], col[2], int(a * 255 + 0.5)]
    return px


def shade_down(w, h):
    """Opaque at the top, fading smoothly to nothing at the bottom: a soft band under a header."""
    def cov(x, y):
        return (1.0 - y / h) ** 1.8  # y counts from the top row
    return shape(w, h, cov)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "content/pictures/ui"
    os.makedirs(out, exist_ok=True)
    write_png(os.path.join(out, "rounded.png"), 128, 128, rounded_rect(128, 40))
    write_png(os.path.join(out, "circle.png"), 128, 128, circle(128))
    write_png(os.path.join(out, "blob.png"), 128, 128, soft_blob(128))
    write_png(os.path.join(out, "hand.png"), 128, 128, hand(128))
    write_png(os.path.join(out, "shade_down.png"), 4, 128, shade_down(4, 128))
    store = os.path.join(out, "store")
    os.makedirs(store, exist_ok=True)
    write_png(os.path.join(store, "padlock.png"), 128, 128, padlock(128))
    write_png(os.path.join(store, "video.png"), 128, 128, video_icon(128))
    write_png(os.path.join(store, "sparkle.png"), 96, 96, sparkle(96))
    write_png(os.path.join(store, "close.png"), 96, 96, cross(96))
    write_png(os.path.join(store, "tick.png"), 96, 96, tick(96))
    write_png(os.path.join(store, "god_ray.png"), 256, 256, god_ray(256))
    write_png(os.path.join(store, "gift.png"), 192, 192, gift(192))
    write_png(os.path.join(store, "gift_open.png"), 192, 192, gift(192, open_lid=True))


if __name__ == "__main__":
    main()
