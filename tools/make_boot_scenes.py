#!/usr/bin/python3
"""Write content/scenes/boot.json (scene 0) and content/scenes/example.json (scene 2).

The boot object (TavoCore with its consent panel, ad overlay, ad facade, tracking prompt and
loading screen) is laid out here once and shared by both scenes; edit this and run it again.
"""
import os
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
import json
def rect(amin, amax, pos=(0,0), size=(0,0), pivot=(0.5,0.5)):
    return {"anchorMin": list(amin), "anchorMax": list(amax), "pivot": list(pivot), "anchoredPosition": list(pos), "sizeDelta": list(size)}
FILL = rect((0,0),(1,1))
def center(pos, size, pivot=(0.5,0.5)): return rect((0.5,0.5),(0.5,0.5),pos,size,pivot)
def node(name, r, comps=(), children=(), active=True):
    n = {"name": name, "rect": r, "components": list(comps), "children": list(children)}
    if not active: n["active"] = False
    return n
ROUNDED = "pictures/ui/rounded.png#40,40,40,40"
def img(color, raycast=True, **kw):
    d = {"type": "Image", "color": color, "raycastTarget": raycast}; d.update(kw); return d
def rimg(color, raycast=True, **kw):
    return img(color, raycast, sprite=ROUNDED, imageType="Sliced", **kw)
def text(t, size, color, align="MiddleCenter", **kw):
    d = {"type": "Text", "text": t, "fontSize": size, "alignment": align, "color": color, "raycastTarget": False}; d.update(kw); return d
def shadow(a, dy, color=(0,0,0)): return {"type": "Shadow", "effectColor": [color[0], color[1], color[2], a], "effectDistance": [0, dy]}
def button(target, method, interactable=True, **kw):
    d = {"type": "Button", "interactable": interactable, "onClick": [{"target": {"ref": target[0], "component": target[1]}, "method": method}]}
    d.update(kw); return d
def canvas(name, order, children, active=True, ignore_insets=False):
    c = {"type": "Canvas", "sortingOrder": order}
    if ignore_insets:
        c["ignoreInsets"] = True
    n = {"name": name, "rect": {}, "components": [c], "children": children}
    if not active: n["active"] = False
    return n

CORE = ("TavoCore", "GDPRPanel")
# The loading screen covers the whole screen and lays out on all of it: the banner arrives while
# it is still up, and a canvas that made room for the banner would jump the logo up as it did.
# Nothing of it lies where a banner or a cut-out goes.
loading = canvas("LoadingCanvas", 20000, [
    node("LoadingScreen", FILL, [img("#FFB23E")], [
        node("Strap", center((0, -60), (1300, 120)), [img("#3C4A7A", False), shadow(0.18, -10, (0.55,0.28,0))], [
            node("Stitch", rect((0,0.5),(1,0.5),(0,0),(0,6)), [img("#5D6C9E", False)])]),
        node("Buckle", center((0, -60), (220, 190)), [rimg("#FFFFFF", False), shadow(0.25, -8, (0.2,0.2,0.3))], [
            node("Hole", center((0,0),(120,90)), [rimg("#FF7A1A", False)]),
            node("Tongue", center((0,0),(26,120)), [img("#3C4A7A", False)])]),
        node("Logo", center((0, 360), (760, 400)), [rimg("#FFFFFF", False), shadow(0.22, -16, (0.55,0.28,0))], [
            node("Stripe", rect((0,0),(1,0),(60,-32),(-120,24),(0.5,0)), [rimg("#FF7A1A", False)]),
            node("Title", rect((0,0),(1,1),(0,30),(0,-60)), [text("Strap & Go", 120, "#FF7A1A")]),
        ]),
        # Left-aligned in a box as wide as the longest frame, so the text grows in place.
        node("Text", rect((0.5,0),(0.5,0),(0, 330),(270, 140),(0.5,0)), [text("\u52a0    ", 84, "#FFFFFF", "MiddleLeft", wrap=False), shadow(0.25, -5, (0.55,0.28,0))]),
    ])
], ignore_insets=True)

def check_row():
    return node("ConsentBox", center((0,-100),(800,150)), [rimg("#F3F5FA"), button(CORE, "ConsentButtonPressed")], [
        node("Box", rect((0,0.5),(0,0.5),(30,0),(90,90),(0,0.5)), [rimg("#3C4A7A", False)], [
            node("Inner", center((0,0),(70,70)), [rimg("#FFFFFF", False)]),
            node("Check", center((0,0),(50,50)), [rimg("#3BD16F", False)], active=False)]),
        node("Label", rect((0,0),(1,1),(80,0),(-200,0)), [text("我同意处理我的数据，用于展示个性化广告。", 40, "#1B2340", "MiddleLeft")]),
    ])
# The controls sit directly under Panel (input scripts tap "TavoCore/GDPRPanel/Panel/ConsentBox"); the
# card is their background.
gdpr = canvas("GDPRPanel", 25000, [
    node("Panel", FILL, [img("#141A30B8")], [
        node("Card", center((0, 0), (920, 1240)), [rimg("#FFFFFF"), shadow(0.35, -18)], [
            node("Header", rect((0,1),(1,1),(0,-24),(-48,180),(0.5,1)), [rimg("#FF9F1C", False)], [
                node("Title", FILL, [text("隐私保护", 84, "#FFFFFF")])]),
            node("Body", rect((0,1),(1,1),(0,-240),(-120,430),(0.5,1)), [text(
                "我们和广告合作伙伴会使用设备数据来展示和衡量广告，让 Strap & Go 保持免费。"
                "你可以随时在隐私设置中更改选择。", 42, "#3C4566", "UpperLeft", lineSpacing=1.15)]),
        ]),
        check_row(),
        node("PrivacyLink", center((0, -280), (620, 80)), [text("阅读隐私政策", 40, "#2F7BEA"), {"type": "Image", "color": "#FFFFFF00"}, button(CORE, "OpenPrivacySettings")]),
        node("OkButton", center((0, -445), (600, 170)), [rimg("#C9CEDB"), shadow(1, -10, (0.6,0.62,0.68)), button(CORE, "OkButtonPressed", interactable=False, disabledColor=[1,1,1,1])], [
            node("Label", FILL, [text("确定", 80, "#FFFFFF")])]),
    ])
])

adpanel = canvas("OnAdPanel", 29000, [
    node("Panel", FILL, [img("#141A30E6")], [
        node("TopGear", center((95, 150), (150, 150)), [{"type": "Gear", "color": "#FFB23E", "teeth": 8, "raycastTarget": False}]),
        node("CenterGear", center((-40, 20), (230, 230)), [{"type": "Gear", "color": "#FFFFFF", "teeth": 10, "raycastTarget": False}]),
        node("Text", center((0, -200), (700, 100)), [text("\u8bf7\u7a0d\u7b49\u2026", 60, "#FFFFFF")]),
    ])
], active=True)

notice = canvas("NoticeCanvas", 29500, [
    node("NoAdNotice", rect((0.5,0),(0.5,0),(0, 360),(640, 120),(0.5,0)), [rimg("#1B2340E0", False), shadow(0.3, -6)], [
        node("Text", FILL, [text("\u6682\u65e0\u53ef\u7528\u5e7f\u544a", 52, "#FFFFFF")])], active=False)
])

def dlg_button(name, label, method, pos, bold):
    return node(name, rect((0,0),(0.5,0),pos,(0,110),(0.5,0)) if pos[0] < 0 else rect((0.5,0),(1,0),(0,0),(0,110),(0.5,0)),
                [img("#FFFFFF00"), button(("TavoCore", "FakeNative"), method)],
                [node("Label", FILL, [text(label, 44, "#2F7BEA")])])
native = canvas("FakeNative", 26000, [
    node("Panel", FILL, [img("#00000066")], [
        node("Dialog", center((0,0),(760, 560)), [rimg("#F2F2F7"), shadow(0.25, -8)], [
            node("Header", rect((0,1),(1,1),(0,-40),(-80,180),(0.5,1)), [text("", 40, "#000000", "UpperCenter")]),
            node("Body", rect((0,1),(1,1),(0,-230),(-80,150),(0.5,1)), [text("", 32, "#3C3C43", "UpperCenter")]),
            node("Line", rect((0,0),(1,0),(0,110),(0,2),(0.5,0)), [img("#C6C6C8", False)]),
            node("Divider", rect((0.5,0),(0.5,0),(0,0),(2,110),(0.5,0)), [img("#C6C6C8", False)]),
            node("Deny", rect((0,0),(0.5,0),(0,0),(0,110),(0.5,0)), [img("#FFFFFF00"), button(("TavoCore", "FakeNative"), "DenyTracking")],
                 [node("Label", FILL, [text("要求 App 不跟踪", 34, "#2F7BEA")])]),
            node("Allow", rect((0.5,0),(1,0),(0,0),(0,110),(0.5,0)), [img("#FFFFFF00"), button(("TavoCore", "FakeNative"), "AllowTracking")],
                 [node("Label", FILL, [text("允许", 34, "#2F7BEA")])]),
        ])
    ])
])

core = {"name": "TavoCore", "components": [
    {"type": "TavoCore", "reviewStartLevel": 5, "reviewLoopCount": 10, "manualLoading": True, "useTavoTracker": True,
     "loading": {"ref": "TavoCore/LoadingCanvas/LoadingScreen/Text", "component": "Text"}},
    {"type": "GDPRPanel", "gdprPanel": {"ref": "TavoCore/GDPRPanel/Panel"},
     "consentCheck": {"ref": "TavoCore/GDPRPanel/Panel/ConsentBox/Box/Check"},
     "consentButton": {"ref": "TavoCore/GDPRPanel/Panel/ConsentBox", "component": "Button"},
     "confirmButton": {"ref": "TavoCore/GDPRPanel/Panel/OkButton", "component": "Button"},
     "onColor": "#3BD16F", "onShadowColor": "#24A150", "offColor": "#C9CEDB", "offShadowColor": "#9EA3AE"},
    {"type": "OnAdPanel", "onAdPanel": {"ref": "TavoCore/OnAdPanel/Panel"},
     "center_gear": {"ref": "TavoCore/OnAdPanel/Panel/CenterGear", "component": "RectTransform"},
     "top_gear": {"ref": "TavoCore/OnAdPanel/Panel/TopGear", "component": "RectTransform"}},
    {"type": "Advertisements", "noAdNotice": {"ref": "TavoCore/NoticeCanvas/NoAdNotice"}, "noAdNoticeSeconds": 2},
    {"type": "FakeNative", "panel": {"ref": "TavoCore/FakeNative/Panel"},
     "header": {"ref": "TavoCore/FakeNative/Panel/Dialog/Header", "component": "Text"},
     "body": {"ref": "TavoCore/FakeNative/Panel/Dialog/Body", "component": "Text"},
     "consentButton": {"ref": "TavoCore/FakeNative/Panel/Dialog/Allow/Label", "component": "Text"},
     "notConsentButton": {"ref": "TavoCore/FakeNative/Panel/Dialog/Deny/Label", "component": "Text"}},
], "children": [loading, gdpr, adpanel, notice, native]}

# The house-ad manager: its own surviving object, parent of every house-ad player.
houseads = {"name": "TavoAds", "components": [{"type": "TavoAdsCore"}]}

scene = {"name": "Boot", "index": 0, "objects": [
    {"name": "Main Camera", "tag": "MainCamera", "transform": {"position": [0, 6, -9], "euler": [28, 0, 0]},
     "components": [{"type": "Camera", "fieldOfView": 50, "clearFlags": "SkyGradient", "skyTop": [1.0, 0.7, 0.24, 1], "skyBottom": [1.0, 0.8, 0.4, 1]}]},
    core, houseads]}
open(os.path.join(ROOT, 'content/scenes/boot.json'), 'w', encoding='utf-8').write(json.dumps(scene, indent=1, ensure_ascii=False) + "\n")

# ---- the ad test scene: the same surviving TavoCore (it stays here), plus one button per handler
import copy, re
core2 = copy.deepcopy(core)
core2["components"][0]["loadGameScene"] = False
core2["components"][0]["manualLoading"] = False
EX = ("Example", "Example")
def ex_button(name, label, method, y, color):
    return node(name, rect((0.5,1),(0.5,1),(0, y),(760, 130),(0.5,1)), [rimg(color), shadow(0.3, -8), button(EX, method)],
                [node("Label", FILL, [text(label, 50, "#FFFFFF")])])
rows = [("Interstitial", "Interstitial", "InsterstitialClick", "#FF9F1C"),
        ("Rewarded", "Rewarded", "RewardClick", "#3BD16F"),
        ("Banner", "Banner on / off", "BannerCick", "#2F7BEA"),
        ("Win", "Log level completed", "WinClick", "#8E5CF7"),
        ("Debugger", "Mediation debugger", "DebuggerClick", "#3C4A7A"),
        ("HouseInterstitial", "House interstitial", "ShowTavoInterstitial", "#E85D75"),
        ("HouseReward", "House rewarded", "ShowTavoReward", "#13A89E")]
buttons = [ex_button(n, l, m, -330 - i * 165, c) for i, (n, l, m, c) in enumerate(rows)]
ui = canvas("Canvas", 0, [
    node("Background", FILL, [img("#FFF4E0", False)]),
    node("Title", rect((0.5,1),(0.5,1),(0,-110),(900,140),(0.5,1)), [text("Ad test screen", 84, "#1B2340")]),
    node("RemoteConnection", rect((0.5,1),(0.5,1),(0,-230),(900,70),(0.5,1)), [text("Remote settings: local", 36, "#6B7390")]),
    *buttons,
    node("RewardCallbackTest", rect((0.5,1),(0.5,1),(0,-1530),(760,110),(0.5,1)), [rimg("#3BD16F33", False)],
         [node("Text", FILL, [text("Reward received!", 52, "#1E8C4A")])]),
])
example = {"name": "Example", "index": 2, "objects": [
    {"name": "Main Camera", "tag": "MainCamera", "transform": {"position": [0, 6, -9], "euler": [28, 0, 0]},
     "components": [{"type": "Camera", "fieldOfView": 50}]},
    {"name": "Example", "components": [{"type": "Example", "rewardCallbackTest": {"ref": "Example/Canvas/RewardCallbackTest"},
                                        "remoteConnection": {"ref": "Example/Canvas/RemoteConnection", "component": "Text"}}],
     "children": [ui]},
    core2, copy.deepcopy(houseads)]}

def dump(obj):
    t = json.dumps(obj, indent=2, ensure_ascii=False)
    # Keep short number lists on one line.
    return re.sub(r"\[\s*([-0-9.e, \n]+?)\s*\]", lambda m: "[" + ", ".join(x.strip() for x in m.group(1).split(",")) + "]", t) + "\n"
open(os.path.join(ROOT, 'content/scenes/boot.json'), 'w', encoding='utf-8').write(dump(scene))
open(os.path.join(ROOT, 'content/scenes/example.json'), 'w', encoding='utf-8').write(dump(example))
