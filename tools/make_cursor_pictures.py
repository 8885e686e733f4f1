#!/usr/bin/python3
"""Generates the cursor overlay's pictures (content/pictures/cursors): a pointing hand and its
pressed pose, and eight more cursors each with a pressed look, plus pivots.json, the hot spot of
every picture in pixels from its bottom-left corner. The hand also serves the first level's
tutorial. Pure Python (zlib + struct), so it needs nothing beyond the standard library.

usage: tools/make_cursor_pictures.py [OUT_DIR]   (default content/pictures/cursors)
"""
import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_ui_pictures import write_png  # noqa: E402

SIZE = 128
OUTLINE = 5.0


def capsule(px, py, ax, ay, bx, by, r):
    vx, vy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy or 1)))
    return math.hypot(px - ax - vx * t, py - ay - vy * t) - r


def rbox(px, py, cx, cy, hx, hy, r):
    dx, dy = abs(px - cx) - hx + r, abs(py - cy) - hy + r
    return math.hypot(max(dx, 0), max(dy, 0)) + min(max(dx, dy), 0) - r


def circle(px, py, cx, cy, r):
    return math.hypot(px - cx, py - cy) - r


def polygon(px, py, pts):
    d, inside = 1e9, False
    for i in range(len(pts)):
        (ax, ay), (bx, by) = pts[i], pts[(i + 1) % len(pts)]
        d = min(d, capsule(px, py, ax, ay, bx, by, 0))
        if (ay > py) != (by > py) and px < (bx - ax) * (py - ay) / (by - ay) + ax:
            inside = not inside
    return -d if inside else d


def hand_sdf(pressed):
    tip = 34 if pressed else 12
    def sdf(x, y):
        parts = [capsule(x, y, 54, tip, 54, 66, 11),  # index finger
                 rbox(x, y, 66, 88, 28, 24, 13),  # palm
                 circle(x, y, 70, 64, 10), circle(x, y, 84, 67, 10), circle(x, y, 93, 74, 8),  # folded fingers
                 capsule(x, y, 40, 90, 27, 72, 9)]  # thumb
        return min(parts)
    return sdf


ARROW = [(8, 8), (8, 92), (28, 72), (42, 104), (56, 98), (42, 66), (70, 66)]
BIG_ARROW = [(8, 8), (8, 110), (34, 84), (52, 122), (70, 114), (52, 78), (86, 78)]


def render(sdf, fill, line=(27, 27, 27), extra=None):
    """RGBA pixels: `fill` inside, `line` along the edge, 2x2 samples per pixel."""
    px = []
    for y in range(SIZE):
        for x in range(SIZE):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in (0.25, 0.75):
                for sx in (0.25, 0.75):
                    d = sdf(x + sx, y + sy)
                    if d < -OUTLINE:
                        c = extra(x + sx, y + sy) if extra else None
                        col, a = (c or fill), 1.0
                    elif d < 0.0:
                        col, a = line, 1.0
                    else:
                        continue
                    for k in range(3):
                        acc[k] += col[k] * a
                    acc[3] += a
            if acc[3] > 0:
                px += [int(acc[0] / acc[3] + 0.5), int(acc[1] / acc[3] + 0.5), int(acc[2] / acc[3] + 0.5),
                       int(acc[3] / 4 * 255 + 0.5)]
            else:
                px += [0, 0, 0, 0]
    return px


def cuff(x, y):
    return (63, 169, 255) if y > 104 else None


def ring_sdf(r, thick, cross):
    def sdf(x, y):
        d = abs(math.hypot(x - 64, y - 64) - r) - thick
        if cross:
            d = min(d, rbox(x, y, 64, 64, 4, 40, 2), rbox(x, y, 64, 64, 40, 4, 2))
        return d
    return sdf


def dot_sdf(r, ring):
    def sdf(x, y):
        d = circle(x, y, 64, 64, r)
        if ring:
            d = min(d, abs(math.hypot(x - 64, y - 64) - ring) - 5)
        return d
    return sdf


SKIN, SKIN_PRESSED = (255, 214, 170), (240, 190, 145)
WHITE, GREY = (255, 255, 255), (214, 218, 226)

# name: (sdf, fill, outline, fill override, hot spot in pixels from the top-left)
PICTURES = {
    "hand_outline": (hand_sdf(False), SKIN, (27, 27, 27), cuff, (54, 3)),
    "hand_outline_pressed": (hand_sdf(True), SKIN_PRESSED, (27, 27, 27), cuff, (54, 25)),
    "cursor1": (lambda x, y: polygon(x, y, ARROW), WHITE, (20, 20, 20), None, (8, 8)),
    "cursor1.2": (lambda x, y: polygon(x, y, ARROW), GREY, (20, 20, 20), None, (8, 8)),
    "cursor2": (lambda x, y: polygon(x, y, ARROW), (30, 30, 34), (250, 250, 250), None, (8, 8)),
    "cursor2.2": (lambda x, y: polygon(x, y, ARROW), (80, 84, 92), (250, 250, 250), None, (8, 8)),
    "cursor3": (lambda x, y: polygon(x, y, ARROW), (255, 210, 63), (60, 40, 0), None, (8, 8)),
    "cursor3.2": (lambda x, y: polygon(x, y, ARROW), (255, 150, 40), (60, 40, 0), None, (8, 8)),
    "cursor4": (ring_sdf(34, 4, True), (232, 52, 59), (232, 52, 59), None, (64, 64)),
    "cursor4.2": (ring_sdf(24, 6, True), (180, 30, 40), (180, 30, 40), None, (64, 64)),
    "cursor5": (dot_sdf(12, 34), (63, 169, 255), (20, 60, 120), None, (64, 64)),
    "cursor5.2": (dot_sdf(20, 28), (30, 120, 220), (20, 60, 120), None, (64, 64)),
    # For 6 and 7 the ".2" picture is the normal one and the plain picture the pressed one.
    "cursor6.2": (hand_sdf(False), WHITE, (27, 27, 27), None, (54, 3)),
    "cursor6": (hand_sdf(True), GREY, (27, 27, 27), None, (54, 25)),
    "cursor7.2": (lambda x, y: polygon(x, y, BIG_ARROW), (76, 217, 100), (10, 70, 30), None, (8, 8)),
    "cursor7": (lambda x, y: polygon(x, y, BIG_ARROW), (40, 160, 70), (10, 70, 30), None, (8, 8)),
    "cursor8": (lambda x, y: polygon(x, y, ARROW), (255, 111, 181), (90, 20, 60), None, (8, 8)),
    "cursor8.2": (lambda x, y: polygon(x, y, ARROW), (220, 70, 150), (90, 20, 60), None, (8, 8)),
    # The highlight ring left where a press happened (tinted and faded at run time).
    "ring": (lambda x, y: abs(math.hypot(x - 64, y - 64) - 52) - 7, WHITE, WHITE, None, (64, 64)),
}


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "content/pictures/cursors"
    os.makedirs(out, exist_ok=True)
    pivots = {}
    for name, (sdf, fill, line, extra, (hx, hy)) in PICTURES.items():
        write_png(os.path.join(out, name + ".png"), SIZE, SIZE, render(sdf, fill, line, extra))
        pivots[name] = [hx, SIZE - hy]
    with open(os.path.join(out, "pivots.json"), "w", encoding="utf-8") as f:
        json.dump({"size": [SIZE, SIZE], "pivots": pivots}, f, indent=1)
        f.write("\n")
    print("wrote %d cursor pictures" % len(PICTURES))


if __name__ == "__main__":
    main()
