#!/usr/bin/env python3
"""Writes the house-ad player template (content/resources/Tavo/TavoAdsUI.json) and its particle
(content/templates/houseads/particle.json). Layout in 1080x1920 reference pixels."""
import json, os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ROUNDED = "pictures/ui/rounded.png#40,40,40,40"
CIRCLE = "pictures/ui/circle.png"

def rect(amin, amax, pos=(0, 0), size=(0, 0), pivot=(0.5, 0.5)):
    return {"anchorMin": list(amin), "anchorMax": list(amax), "pivot": list(pivot),
            "anchoredPosition": list(pos), "sizeDelta": list(size)}
FILL = rect((0, 0), (1, 1))
def at(anchor, pos, size, pivot=(0.5, 0.5)): return rect(anchor, anchor, pos, size, pivot)
def node(name, r, comps=(), children=(), transform=None):
    n = {"name": name, "rect": r, "components": list(comps), "children": list(children)}
    if transform: n["transform"] = transform
    return n
def img(color, sprite=None, sliced=False, raycast=True):
    c = {"type": "Image", "color": color, "raycastTarget": raycast}
    if sprite: c["sprite"] = sprite
    if sliced: c["imageType"] = "Sliced"
    return c
def text(t, size, color, align="MiddleCenter"):
    return {"type": "Text", "text": t, "fontSize": size, "color": color, "alignment": align, "raycastTarget": False}
def shadow(a, dy): return {"type": "Shadow", "effectColor": [0, 0, 0, a], "effectDistance": [0, dy]}
GROUP = {"type": "CanvasGroup", "alpha": 0, "interactable": False, "blocksRaycasts": False}

video = node("Video", FILL, [GROUP, {"type": "Video", "videoPlayer": {"ref": "Video/Screen", "component": "VideoPlayer"},
                                     "sound_on": "pictures/houseads/sound_on.png", "sound_off": "pictures/houseads/sound_off.png",
                                     "background": {"ref": "Video/Background", "component": "CanvasGroup"}}], [
    node("Background", rect((0, 0), (1, 1), (0, 0), (400, 400)), [GROUP, img("#000000")]),
    node("Screen", FILL, [{"type": "RawImage", "raycastTarget": False}, {"type": "VideoPlayer"}]),
    node("Mute", at((1, 1), (-110, -270), (120, 120)), [img("#00000080", CIRCLE), {"type": "Button"}],
         [node("Icon", at((0.5, 0.5), (0, 0), (80, 80)), [img("#FFFFFF", "pictures/houseads/sound_on.png", raycast=False)])]),
])

timer = node("Timer", at((1, 1), (-110, -110), (130, 130)), [GROUP, {"type": "Timer", "time": {"ref": "Content/Timer/Label", "component": "Text"}},
                                                              img("#00000099", CIRCLE, raycast=False)],
             [node("Label", FILL, [text("5", 64, "#FFFFFF")])])

skip = node("SkipButton", at((0, 1), (190, -110), (280, 110)), [GROUP, {"type": "SkipButton", "pivot": {"ref": "Content/SkipButton/Pivot"}}], [
    node("Pivot", FILL, [img("#000000A0", ROUNDED, True), {"type": "Button"}],
         [node("Label", FILL, [text("Skip  >", 50, "#FFFFFF")])])])

store = node("StoreButton", at((0.5, 0), (0, 230), (820, 180)),
             [GROUP, {"type": "Ads.StoreButton", "pivot": {"ref": "Content/StoreButton/Pivot"},
                      "iconImage": {"ref": "Content/StoreButton/Pivot/Icon", "component": "Image"}}], [
    node("Pivot", FILL, [img("#FFFFFFF2", ROUNDED, True), shadow(0.35, -10), {"type": "Button"}], [
        node("Icon", at((0, 0.5), (95, 0), (130, 130)), [img("#FFFFFF", raycast=False)]),
        node("Label", rect((0, 0), (1, 1), (90, 0), (-200, 0)), [text("INSTALL", 66, "#1B2340")]),
    ])])

emitters = [node("Emitter%d" % i, at((0.5, 0.5), (x, y), (10, 10)), transform={"euler": [0, 0, a]})
            for i, (x, y, a) in enumerate([(-300, 60, 60), (-300, -60, 120), (300, 60, -60), (300, -60, -120),
                                           (0, 95, 0), (0, -95, 180)])]
install = node("InstallButton", at((0.5, 0), (0, 250), (680, 190)), [img("#FFFFFF00"), {"type": "Button"}], [
    node("FxHolder", FILL, [], emitters),
    node("Shadow", FILL, [img("#FFB23E59", ROUNDED, True, raycast=False)]),
    node("Background", FILL, [img("#FF9F1C", ROUNDED, True, raycast=False), shadow(0.3, -12)],
         [node("Label", FILL, [text("INSTALL", 80, "#FFFFFF")])]),
])
endcard = node("EndCard", FILL, [GROUP, {"type": "EndCard", "card": {"ref": "Content/EndCard/Gif", "component": "RawImage"},
                                         "gameName": {"ref": "Content/EndCard/Name", "component": "Text"},
                                         "iconImage": {"ref": "Content/EndCard/Icon", "component": "Image"},
                                         "particleSample": "templates/houseads/particle.json"}], [
    node("Backdrop", rect((0, 0), (1, 1), (0, 0), (1200, 1200)), [img("#1B2A5C")]),
    node("Glow", at((0.5, 1), (0, -640), (1000, 1000)), [img("#3D5AA833", CIRCLE, raycast=False)]),
    node("Gif", at((0.5, 1), (0, -190), (900, 900), (0.5, 1)), [{"type": "RawImage", "raycastTarget": False}, shadow(0.35, -14)]),
    node("Icon", at((0.5, 0), (0, 690), (200, 200)), [img("#FFFFFF", raycast=False), shadow(0.3, -10)]),
    node("Name", at((0.5, 0), (0, 510), (980, 110)), [text("", 76, "#FFFFFF")]),
    install,
])
close = node("CloseButton", at((1, 1), (-85, -85), (110, 110)), [GROUP, {"type": "CloseButton"}], [
    node("Button", FILL, [img("#00000080", CIRCLE), {"type": "Button"}], [node("Label", FILL, [text("X", 60, "#FFFFFF")])])])

helpers = node("Helpers", FILL, [], [node("H%d" % i, at((0.5, 0.5), (0, 0), (2, 2)), transform={"position": list(p)})
                                     for i, p in enumerate([(0, 450, 0), (-960, 0, 0), (0, -450, 0), (960, 0, 0)])])
# The end card covers what the video had on top of it; only the close button lies above it.
content = node("Content", FILL, [], [helpers, store, timer, skip, endcard, close])

tmpl = {"name": "TavoAdsUI", "rect": FILL,
        "components": [{"type": "Canvas", "sortingOrder": 29200, "ignoreInsets": True},
                       {"type": "AdCore", "responsiveLayer": {"ref": "Content", "component": "RectTransform"},
                        "sizeHelpers": [{"ref": "Content/Helpers/H%d" % i} for i in range(4)],
                        "gif": {"ref": "Content/EndCard/Gif", "component": "RectTransform"},
                        "onScreen": {"ref": "OnScreen"}}],
        "children": [video, content,
                     # Active only while the ad is on screen: what automation (the bot) looks for.
                     {"name": "OnScreen", "active": False, "rect": FILL, "components": [], "children": []}]}
particle = {"name": "Particle", "rect": at((0.5, 0.5), (0, 0), (34, 34)), "components": [img("#FFE27A", CIRCLE, raycast=False)]}

def dump(path, obj):
    with open(os.path.join(ROOT, path), "w", encoding="utf-8") as f:
        f.write(json.dumps(obj, indent=1, ensure_ascii=False) + "\n")
dump("content/resources/Tavo/TavoAdsUI.json", tmpl)
dump("content/templates/houseads/particle.json", particle)

# The mute button's two pictures: a speaker with sound waves, and one with a cross.
import math, struct, zlib
def png(path, size, inside):
    rows = b""
    for y in range(size):
        row = b"\x00"
        for x in range(size):
            a = 0
            for sy in range(3):  # 3x3 supersampling for soft edges
                for sx in range(3):
                    if inside((x + (sx + 0.5) / 3) / size, (y + (sy + 0.5) / 3) / size): a += 1
            row += bytes([255, 255, 255, round(255 * a / 9)])
        rows += row
    def chunk(t, d): return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) + \
        chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(os.path.join(ROOT, path)), exist_ok=True)
    open(os.path.join(ROOT, path), "wb").write(data)
def speaker(u, v):
    if 0.12 <= u <= 0.3 and 0.38 <= v <= 0.62: return True
    if 0.3 <= u <= 0.52 and abs(v - 0.5) <= 0.12 + (u - 0.3) * 1.2: return True
    return False
def waves(u, v):
    r = math.hypot(u - 0.5, v - 0.5)
    return u > 0.6 and abs(v - 0.5) < (u - 0.5) * 1.1 and (abs(r - 0.2) < 0.035 or abs(r - 0.33) < 0.035)
def cross(u, v):
    return 0.6 <= u <= 0.9 and 0.35 <= v <= 0.65 and (abs((u - 0.75) - (v - 0.5)) < 0.04 or abs((u - 0.75) + (v - 0.5)) < 0.04)
png("content/pictures/houseads/sound_on.png", 64, lambda u, v: speaker(u, v) or waves(u, v))
png("content/pictures/houseads/sound_off.png", 64, lambda u, v: speaker(u, v) or cross(u, v))
