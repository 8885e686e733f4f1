#!/usr/bin/python3
"""Generates the settings panel's icons (white, anti-aliased, tinted at run time like the other UI
shapes): a gear for the in-game panel's settings button, and a speaker, a music note and a
buzzing phone for the three switches. Pure Python, using make_ui_pictures' PNG writer.

usage: tools/make_settings_pictures.py [OUT_DIR]   (default content/pictures/ui)
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_ui_pictures import write_png  # noqa: E402

SIZE = 128
SUB = 4  # samples per axis per pixel: smooth edges without a distance function per shape


def render(inside):
    px = []
    for y in range(SIZE):
        for x in range(SIZE):
            hits = 0
            for sy in range(SUB):
                for sx in range(SUB):
                    u = (x + (sx + 0.5) / SUB) / SIZE - 0.5
                    v = (y + (sy + 0.5) / SUB) / SIZE - 0.5
                    hits += inside(u, v)
            px += [255, 255, 255, int(255 * hits / (SUB * SUB) + 0.5)]
    return px


def gear(u, v):
    r = math.hypot(u, v)
    a = math.atan2(v, u)
    teeth = 8
    # Trapezoid teeth: the tooth's half-width narrows with the radius.
    phase = (a * teeth / (2 * math.pi)) % 1.0
    tooth = abs(phase - 0.5) < (0.22 if r < 0.4 else 0.16)
    outer = 0.47 if tooth else 0.36
    return r < outer and r > 0.14


def speaker(u, v):
    body = -0.36 < u < -0.18 and abs(v) < 0.12
    cone = -0.18 <= u < 0.04 and abs(v) < 0.12 + (u + 0.18) * 1.3
    r = math.hypot(u - 0.02, v)
    waves = u > 0.1 and abs(math.atan2(v, u - 0.02)) < 0.75 and (0.17 < r < 0.23 or 0.3 < r < 0.36)
    return body or cone or waves


def note(u, v):
    head1 = ((u + 0.2) / 0.13) ** 2 + ((v - 0.24) / 0.1) ** 2 < 1
    head2 = ((u - 0.2) / 0.13) ** 2 + ((v - 0.16) / 0.1) ** 2 < 1
    stem1 = -0.1 < u < -0.04 and -0.3 < v < 0.24
    stem2 = 0.3 < u < 0.36 and -0.38 < v < 0.16
    beam = -0.1 < u < 0.36 and (-0.3 - 0.08 * (u + 0.1) / 0.46) - 0.1 < v < (-0.3 - 0.08 * (u + 0.1) / 0.46)
    return head1 or head2 or stem1 or stem2 or beam


def phone(u, v):
    outline = abs(u) < 0.17 and abs(v) < 0.32
    screen = abs(u) < 0.11 and -0.24 < v < 0.2
    button = math.hypot(u, v - 0.26) < 0.03
    body = outline and not screen and not button
    buzz = False
    for side in (-1, 1):
        for k, off in enumerate((0.25, 0.34)):
            x = side * u - off
            buzz |= abs(x) < 0.025 and abs(v) < 0.16 - 0.05 * k
    return body or buzz


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "content/pictures/ui"
    os.makedirs(out, exist_ok=True)
    for name, shape in (("gear", gear), ("speaker", speaker), ("note", note), ("phone", phone)):
        write_png(os.path.join(out, name + ".png"), SIZE, SIZE, render(shape))


if __name__ == "__main__":
    main()
