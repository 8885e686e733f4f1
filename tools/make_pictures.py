#!/usr/bin/env python3
"""Draws the belt pictures into content/pictures: the reel sprites reel_1..8.png and the store
pictures rope_0..8.png and reel_0..8.png. Pure Python (zlib only), so every build machine makes
the same bytes. Usage: make_pictures.py [output folder]"""
import math
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from belt_styles import REELS, ROPES, rgb  # noqa: E402


class Canvas:
    def __init__(self, w, h, bg=(0, 0, 0, 0)):
        self.w, self.h = w, h
        self.px = [list(bg) for _ in range(w * h)]

    def blend(self, x, y, c, a):
        if not (0 <= x < self.w and 0 <= y < self.h) or a <= 0:
            return
        p = self.px[y * self.w + x]
        a = min(1.0, a)
        oa = p[3] / 255.0
        na = a + oa * (1 - a)
        for i in range(3):
            p[i] = int(round((c[i] * a + p[i] * oa * (1 - a)) / na)) if na > 0 else 0
        p[3] = int(round(na * 255))

    def shape(self, inside, color, box=None, ss=3, alpha=1.0):
        """Fill where inside(x, y) holds, antialiased by supersampling."""
        x0, y0, x1, y1 = box or (0, 0, self.w, self.h)
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                hits = 0
                for sy in range(ss):
                    for sx in range(ss):
                        if inside(x + (sx + 0.5) / ss, y + (sy + 0.5) / ss):
                            hits += 1
                if hits:
                    self.blend(x, y, color, alpha * hits / (ss * ss))

    def circle(self, cx, cy, r, color):
        self.shape(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, color,
                   (int(cx - r - 1), int(cy - r - 1), int(cx + r + 2), int(cy + r + 2)))

    def ring(self, cx, cy, r0, r1, color):
        self.shape(lambda x, y: r0 * r0 <= (x - cx) ** 2 + (y - cy) ** 2 <= r1 * r1, color,
                   (int(cx - r1 - 1), int(cy - r1 - 1), int(cx + r1 + 2), int(cy + r1 + 2)))

    def rounded_rect(self, x0, y0, x1, y1, r, color):
        def inside(x, y):
            qx = max(x0 + r - x, 0, x - (x1 - r))
            qy = max(y0 + r - y, 0, y - (y1 - r))
            return x0 <= x <= x1 and y0 <= y <= y1 and qx * qx + qy * qy <= r * r
        self.shape(inside, color, (int(x0), int(y0), int(x1) + 1, int(y1) + 1))

    def polygon(self, pts, color):
        xs = [p[0] for p in pts]
        ys = [p[1] for p in pts]

        def inside(x, y):
            c = False
            j = len(pts) - 1
            for i in range(len(pts)):
                (xi, yi), (xj, yj) = pts[i], pts[j]
                if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                    c = not c
                j = i
            return c
        self.shape(inside, color, (int(min(xs)) - 1, int(min(ys)) - 1, int(max(xs)) + 2, int(max(ys)) + 2))

    def png(self, path):
        raw = bytearray()
        for y in range(self.h):
            raw.append(0)
            for x in range(self.w):
                raw.extend(bytes(self.px[y * self.w + x]))

        def chunk(kind, data):
            c = struct.pack(">I", len(data)) + kind + data
            return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
        data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0))
        data += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
        with open(path, "wb") as f:
            f.write(data)


def shade(c, k):
    return tuple(max(0, min(255, int(v * k))) for v in c)


def draw_reel(cv, cx, cy, R, style):
    rim, face, hub = rgb(style["rim"]), rgb(style["face"]), rgb(style["hub"])
    cv.circle(cx + R * 0.05, cy + R * 0.07, R, (0, 0, 0))  # drop shadow
    cv.circle(cx, cy, R, shade(rim, 0.8))
    cv.circle(cx, cy, R * 0.92, rim)
    cv.circle(cx, cy, R * 0.74, face)
    p, n = style["pattern"], style["n"]
    if p == "spokes":
        for i in range(n):
            a = 2 * math.pi * i / n
            d = (math.cos(a), math.sin(a))
            w = R * 0.07
            pts = [(cx + d[0] * R * 0.2 - d[1] * w, cy + d[1] * R * 0.2 + d[0] * w),
                   (cx + d[0] * R * 0.7 - d[1] * w, cy + d[1] * R * 0.7 + d[0] * w),
                   (cx + d[0] * R * 0.7 + d[1] * w, cy + d[1] * R * 0.7 - d[0] * w),
                   (cx + d[0] * R * 0.2 + d[1] * w, cy + d[1] * R * 0.2 - d[0] * w)]
            cv.polygon(pts, rim)
    elif p == "star":
        pts = []
        for i in range(2 * n):
            r = R * (0.62 if i % 2 == 0 else 0.28)
            a = math.pi * i / n - math.pi / 2
            pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
        cv.polygon(pts, hub)
    elif p == "swirl":
        for k in range(n):
            for t in range(40):
                a = 2 * math.pi * k / n + t * 0.09
                r = R * (0.18 + 0.5 * t / 40)
                cv.circle(cx + r * math.cos(a), cy + r * math.sin(a), R * 0.06, rim)
    elif p == "dots":
        for i in range(n):
            a = 2 * math.pi * i / n
            cv.circle(cx + R * 0.48 * math.cos(a), cy + R * 0.48 * math.sin(a), R * 0.12, rim)
    elif p == "rings":
        for i in range(n):
            r = R * (0.3 + 0.14 * i)
            cv.ring(cx, cy, r, r + R * 0.05, rim)
    elif p == "smile":
        cv.circle(cx - R * 0.25, cy - R * 0.15, R * 0.09, (60, 40, 20))
        cv.circle(cx + R * 0.25, cy - R * 0.15, R * 0.09, (60, 40, 20))
        cv.shape(lambda x, y: (R * 0.38) ** 2 <= (x - cx) ** 2 + (y - cy - R * 0.02) ** 2 <= (R * 0.48) ** 2
                 and y > cy + R * 0.12, (60, 40, 20))
    elif p == "bolt":
        s = R * 0.6
        pts = [(cx + 0.1 * s, cy - s), (cx - 0.45 * s, cy + 0.1 * s), (cx - 0.02 * s, cy + 0.1 * s),
               (cx - 0.15 * s, cy + s), (cx + 0.45 * s, cy - 0.15 * s), (cx + 0.02 * s, cy - 0.15 * s)]
        cv.polygon(pts, hub)
    if p not in ("smile", "bolt", "star"):
        cv.circle(cx, cy, R * 0.2, hub)
        cv.circle(cx - R * 0.05, cy - R * 0.05, R * 0.07, shade(face, 1.1))
    # highlight
    cv.shape(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= (R * 0.9) ** 2 and
             (x - cx + R * 0.3) ** 2 + (y - cy + R * 0.3) ** 2 <= (R * 0.45) ** 2, (255, 255, 255),
             alpha=0.28)


def card(size, top, bottom):
    cv = Canvas(size, size)
    for y in range(size):
        t = y / (size - 1)
        c = tuple(int(top[i] * (1 - t) + bottom[i] * t) for i in range(3))
        for x in range(size):
            cv.px[y * size + x] = [c[0], c[1], c[2], 0]
    # rounded card shape by alpha
    r = size * 0.16
    for y in range(size):
        for x in range(size):
            qx = max(r - x, 0, x - (size - 1 - r))
            qy = max(r - y, 0, y - (size - 1 - r))
            d = math.sqrt(qx * qx + qy * qy)
            cv.px[y * size + x][3] = int(255 * max(0.0, min(1.0, r - d + 0.5)))
    return cv


# How the belts draw a strap (game/levels/BeltStrap.cpp), so the store pictures match them.
BAND_LENGTH = 0.05      # one colour band along the strap, world units
WIDE_ROPES = {0, 5, 6, 7, 8}  # Belt::ChangeRope scales these variants' width by 1.71
WIDE_SCALE = 1.71
HEM_SHADE = 0.78        # the stitched edges of a flat strap
SPIRAL_STEP = 0.25      # a tube's stripes turn `twist` degrees per this many diameters


def strap_colour(style, world_w, s, a):
    """Colour of the strap at distance s (world units) from the tongue and a in -1..1 across the
    visible width, or None off the strap."""
    cols = [rgb(c) for c in style["colors"]] or [(255, 255, 255)]
    n = len(cols)
    mesh, twist, lit = style["mesh"], style["twist"], style["lit"]
    flat = mesh in ("Box", "RoundedBox")
    if flat and twist:
        # chain: oval links 1.5 widths long, each turned `twist` degrees from the last
        link = max(BAND_LENGTH, 1.5 * world_w)
        k = int(s // link)
        f = s / link - k
        roll = math.radians(twist * k)
        ratio = style["thickness"] / style["width"]
        bulge = math.sqrt(max(0.0, 1 - (2 * f - 1) ** 2))
        half = (0.35 + 0.65 * bulge) * (abs(math.cos(roll)) + abs(math.sin(roll)) * ratio)
        if abs(a) > half:
            return None
        q = a / half
        c = cols[k % n]
        k_shade = 0.62 + 0.38 * math.sqrt(max(0.0, 1 - q * q)) if lit else 1.0
        c = shade(c, k_shade)
        if lit and abs(q + 0.35) < 0.18:
            c = tuple(min(255, int(v + (255 - v) * 0.45)) for v in c)
        return c
    if flat:
        lanes = max(1, min(8, style["lanes"]))
        band = int(s // BAND_LENGTH)
        lane = min(lanes - 1, int((a + 1) / 2 * lanes))
        c = cols[(band + lane) % n]
        if abs(a) > 1 - 2.0 / (8 * lanes):
            c = shade(c, HEM_SHADE)
        if lit:
            c = shade(c, 0.96 - 0.06 * a)
        return c
    # round tubes: the visible half of the circumference, angle 0 facing the viewer
    theta = math.asin(max(-1.0, min(1.0, a)))
    if mesh == "Sphere":
        bead = max(BAND_LENGTH, world_w)
        f = s / bead - int(s // bead)
        if abs(a) > 0.3 + 0.7 * math.sqrt(max(0.0, 1 - (2 * f - 1) ** 2)):
            return None
    if twist:
        u = theta / (2 * math.pi) + twist * (s / (SPIRAL_STEP * world_w)) / 360.0
        u -= math.floor(u)
        c = cols[min(n - 1, int(u * n))]
        if mesh == "Capsule":  # rope strands, darker towards their sides
            c = shade(c, 0.7 + 0.3 * math.sin(math.pi * (u * n - int(u * n))))
    else:
        c = cols[int(s // BAND_LENGTH) % n]
    if lit:
        c = shade(c, 0.55 + 0.45 * math.cos(theta + 0.45))
        if abs(theta + 0.5) < 0.2:
            c = tuple(min(255, int(v + (255 - v) * 0.3)) for v in c)
    return c


def draw_rope(cv, style, index):
    size = cv.w
    flat = style["mesh"] in ("Box", "RoundedBox")
    x0, y0, x1, y1 = size * 0.12, size * 0.85, size * 0.88, size * 0.15
    length = math.hypot(x1 - x0, y1 - y0)
    dx, dy = (x1 - x0) / length, (y1 - y0) / length
    nx, ny = -dy, dx
    chain = flat and style["twist"]
    half = size * (0.07 if chain else 0.13 if flat else 0.09)
    world_w = style["width"] * (WIDE_SCALE if index in WIDE_ROPES else 1.0)
    units = world_w / (2 * half)  # world units per pixel
    # shadow
    sh = half * (0.6 if chain else 1.0)
    cv.polygon([(x0 + nx * sh + 6, y0 + ny * sh + 8), (x1 + nx * sh + 6, y1 + ny * sh + 8),
                (x1 - nx * sh + 6, y1 - ny * sh + 8), (x0 - nx * sh + 6, y0 - ny * sh + 8)], (0, 0, 0))
    cols = [rgb(c) for c in style["colors"]]
    if not style["lit"]:  # neon glow under the tube
        for g in (1.9, 1.6, 1.3):
            w = half * g
            glowc = tuple(int(v * 0.5 + 255 * 0.5 * (1.9 - g)) for v in cols[0])
            cv.polygon([(x0 + nx * w, y0 + ny * w), (x1 + nx * w, y1 + ny * w),
                        (x1 - nx * w, y1 - ny * w), (x0 - nx * w, y0 - ny * w)], glowc)
    ss = 3
    bx0, bx1 = int(min(x0, x1) - half - 2), int(max(x0, x1) + half + 3)
    by0, by1 = int(min(y0, y1) - half - 2), int(max(y0, y1) + half + 3)
    for y in range(max(0, by0), min(cv.h, by1)):
        for x in range(max(0, bx0), min(cv.w, bx1)):
            acc, hits = [0, 0, 0], 0
            for sy in range(ss):
                for sx in range(ss):
                    px, py = x + (sx + 0.5) / ss, y + (sy + 0.5) / ss
                    along = (x1 - px) * dx + (y1 - py) * dy  # from the tongue back to the reel
                    across = (px - x0) * nx + (py - y0) * ny
                    if along < 0 or along > length or abs(across) > half:
                        continue
                    c = strap_colour(style, world_w, along * units, across / half)
                    if c is None:
                        continue
                    hits += 1
                    for i in range(3):
                        acc[i] += c[i]
            if hits:
                cv.blend(x, y, tuple(int(round(v / hits)) for v in acc), hits / (ss * ss))
    # the metal tongue at the end
    cv.rounded_rect(x1 - size * 0.09, y1 - size * 0.07, x1 + size * 0.07, y1 + size * 0.09, size * 0.03, (200, 205, 214))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "content", "pictures")
    os.makedirs(out, exist_ok=True)
    for i, style in enumerate(REELS, start=1):
        cv = Canvas(128, 128)
        draw_reel(cv, 64, 64, 56, style)
        cv.png(os.path.join(out, "reel_%d.png" % i))
        shot = card(192, (255, 246, 214), (255, 214, 150))
        draw_reel(shot, 96, 96, 70, style)
        shot.png(os.path.join(out, "reel_shot_%d.png" % i))
    none = card(192, (236, 240, 245), (200, 208, 220))
    none.ring(96, 96, 52, 64, (150, 158, 170))
    none.polygon([(58, 50), (66, 42), (134, 142), (126, 150)], (150, 158, 170))
    none.png(os.path.join(out, "reel_shot_0.png"))
    for i, style in enumerate(ROPES):
        shot = card(192, (214, 238, 255), (160, 200, 245))
        draw_rope(shot, style, i)
        shot.png(os.path.join(out, "rope_shot_%d.png" % i))
    # UI pieces: a white rounded rectangle for 9-sliced buttons and cards, and a soft disc.
    ui = Canvas(96, 96)
    ui.rounded_rect(0, 0, 95.99, 95.99, 30, (255, 255, 255))
    ui.png(os.path.join(out, "ui_round.png"))
    disc = Canvas(128, 128)
    for r in range(60, 0, -4):
        disc.circle(64, 64, r, (255, 255, 255))
        for p in disc.px:
            p[3] = min(p[3], 255)
    disc.png(os.path.join(out, "ui_disc.png"))
    print("pictures written to", os.path.abspath(out))


if __name__ == "__main__":
    main()
