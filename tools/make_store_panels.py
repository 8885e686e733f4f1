#!/usr/bin/python3
"""Writes the store's panel templates: the store (tabs, item grids, unlock button), its item
button, the gift box of the end-of-level screen and the instant offer of closed gifts. Layout is
anchored to the centre of the 1080x1920 reference canvas and kept within 960 x 1660 reference
pixels, so every phone shape from 4:3 to 20:9 shows all of it.

usage: tools/make_store_panels.py   (writes under content/templates/ui)
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from content_json import write  # noqa: E402

ROUNDED = "pictures/ui/rounded.png#40,40,40,40"
STORE = "/Canvas/StorePanel"
GIFT = "/Canvas/WatchAndGetPanel"
OFFER = "/Canvas/InstantOfferPanel"
PIC = "pictures/ui/store/"


def rect(pos=(0, 0), size=(100, 100), anchor=(0.5, 0.5), pivot=(0.5, 0.5)):
    return {"anchorMin": list(anchor), "anchorMax": list(anchor), "pivot": list(pivot),
            "anchoredPosition": list(pos), "sizeDelta": list(size)}


def fill():
    return {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}


def image(color="#FFFFFF", sprite=None, sliced=False, raycast=False, **extra):
    c = {"type": "Image", "color": color, "raycastTarget": raycast}
    if sprite:
        c["sprite"] = sprite
    if sliced:
        c["imageType"] = "Sliced"
    c.update(extra)
    return c


def text(value, size, color="#FFFFFF", align="MiddleCenter", **extra):
    c = {"type": "Text", "text": value, "fontSize": size, "alignment": align, "color": color,
         "raycastTarget": False}
    c.update(extra)
    return c


def shadow(color, dist):
    return {"type": "Shadow", "effectColor": color, "effectDistance": dist}


def node(name, r, components=(), children=(), active=True):
    n = {"name": name, "rect": r, "components": list(components)}
    if children:
        n["children"] = list(children)
    if not active:
        n["active"] = False
    return n


def click(target, component, method):
    return {"type": "Button", "onClick": [{"target": {"ref": target, "component": component},
                                           "method": method}]}


def big_button(name, pos, size, color, deep, label, target, component, method, icon=None, active=True,
               label_size=84):
    kids = [node("Label", fill() if not icon else {"anchorMin": [0, 0], "anchorMax": [1, 1],
                                                    "sizeDelta": [-130, 0], "anchoredPosition": [55, 0]},
                 [text(label, label_size), shadow([0, 0, 0, 0.3], [0, -5])])]
    if icon:
        kids.insert(0, node("Icon", rect((70, 0), (110, 110), anchor=(0, 0.5), pivot=(0, 0.5)),
                            [image("#FFFFFF", PIC + icon)]))
    return node(name, rect(pos, size),
                [image(color, ROUNDED, sliced=True, raycast=True), shadow(deep, [0, -14]),
                 click(target, component, method)], kids, active)


def store_button():
    return {
        "name": "StoreButton", "rect": rect(size=(250, 250)),
        "components": [
            image("#FFFFFF", ROUNDED, sliced=True, raycast=True),
            shadow([0.1, 0.14, 0.35, 0.35], [0, -10]),
            {"type": "Button", "interactable": False, "disabledColor": [0.86, 0.88, 0.94, 1],
             "onClick": [{"target": {"ref": ".", "component": "StoreButton"},
                          "method": "OnStoreButtonPressed"}]},
            {"type": "StoreButton", "image": {"ref": "Picture", "component": "Image"},
             "flashObject": {"ref": "Flash"}, "padlock": {"ref": "Padlock"},
             "selectedMark": {"ref": "Selected"}}],
        "children": [
            node("Well", {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-30, -30]},
                 [image("#EAF1FF", ROUNDED, sliced=True)]),
            node("Picture", rect(size=(200, 200)), [image("#FFFFFF", preserveAspect=True)], active=False),
            node("Padlock", rect(size=(120, 120)), [image("#8E9AB8", PIC + "padlock.png"),
                                                      shadow([1, 1, 1, 0.9], [0, -4])]),
            node("Selected", fill(), [], [
                node("Ring", {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [16, 16]},
                     [image("#FFD23F", ROUNDED, sliced=True, fillCenter=False)]),
                node("Badge", rect((-20, -20), (76, 76), anchor=(1, 1)),
                     [image("#22C55E", "pictures/ui/circle.png"), shadow([0, 0.3, 0.1, 0.6], [0, -4])],
                     [node("Tick", rect(size=(56, 56)), [image("#FFFFFF", PIC + "tick.png")])])], active=False),
            node("Flash", fill(), [image("#FFFFFF", ROUNDED, sliced=True), {"type": "FlashOnEnable"}],
                 active=False)]}


def tab(name, x, label, color, method):
    return node(name, rect((x, 0), (290, 150), anchor=(0.5, 0.5)),
                [image(color, ROUNDED, sliced=True, raycast=True), shadow([0, 0, 0, 0.25], [0, -8]),
                 click(STORE, "StorePanel", method)],
                [node("Label", {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, -40],
                                "anchoredPosition": [0, 18]},
                      [text(label, 62), shadow([0, 0, 0, 0.3], [0, -4])])])


def grid(name, active):
    return node(name, rect((0, 420), (840, 840), anchor=(0.5, 0.5), pivot=(0.5, 1)),
                [{"type": "StoreGrid", "columns": 3, "cellSize": [250, 250], "spacing": [45, 45]}],
                active=active)


def store_panel():
    premium_card = node("ComingSoon", rect((0, 0), (740, 560)),
                        [image("#FFFFFF30", ROUNDED, sliced=True)],
                        [node("Crown", rect((0, 110), (220, 220)), [image("#FFD23F", PIC + "sparkle.png")]),
                         node("Title", rect((0, -40), (700, 110)), [text("高级皮肤", 84, "#FFF4C2"),
                                                                     shadow([0.3, 0.1, 0.4, 0.6], [0, -5])]),
                         node("Sub", rect((0, -150), (700, 90)), [text("敬请期待！", 60, "#FFFFFF")])])
    return {
        "name": "StorePanel", "rect": fill(), "transform": {"position": [0, -2500, 0]},
        "components": [
            {"type": "CanvasGroup"},
            {"type": "StorePanel",
             "unlockRandomButton": {"ref": "UnlockRandomButton"},
             "storeButtonTemplate": "templates/ui/store_button.json",
             "ropesButton": {"ref": "Tabs/RopesTab"}, "reelsButton": {"ref": "Tabs/ReelsTab"},
             "premiumButton": {"ref": "Tabs/PremiumTab"},
             "layoutBG": {"ref": "Board", "component": "Image"},
             "defaultColor": [0.36, 0.55, 0.98, 1], "premiumColor": [0.55, 0.3, 0.86, 1],
             "ropesLayout": {"ref": "Board/RopesLayout"}, "reelsLayout": {"ref": "Board/ReelsLayout"},
             "premiumLayout": {"ref": "Board/PremiumLayout"},
             "ropesList": "Store/Ropes", "reelsList": "Store/Reels", "show": "rope"}],
        "children": [
            node("Dim", fill(), [image("#0B1530D8", raycast=True)]),
            node("Header", rect((0, 750), (940, 130)), [],
                 [node("Title", fill(), [text("商店", 110), shadow([0.05, 0.1, 0.35, 0.7], [0, -8])]),
                  node("CloseButton", rect((400, 0), (130, 130)),
                       [image("#FF5F5F", "pictures/ui/circle.png", raycast=True), shadow([0.4, 0, 0.1, 0.6], [0, -8]),
                        click(STORE, "StorePanel", "OnCloseButtonPressed")],
                       [node("X", rect(size=(70, 70)), [image("#FFFFFF", PIC + "close.png")])])]),
            node("Tabs", rect((0, 600), (940, 150)), [], [
                tab("PremiumTab", 310, "高级", "#A855F7", "OnPremiumButtonPressed"),
                tab("ReelsTab", 0, "卷轴", "#22B8CF99", "OnReelsTabButtonPressed"),
                tab("RopesTab", -310, "绳子", "#FF9F1C", "OnRopesTapButtonPressed")]),
            node("Board", rect((0, -40), (960, 1180)),
                 [image("#5C8CFA", ROUNDED, sliced=True, raycast=True), shadow([0, 0, 0, 0.35], [0, -16])],
                 [node("PremiumDecor", fill(), [image("#FFFFFF00")],
                       [node("Ray", rect((0, 0), (1000, 1000)), [image("#FFE9A860", PIC + "god_ray.png")])],
                       active=False),
                  grid("RopesLayout", True), grid("ReelsLayout", False),
                  node("PremiumLayout", rect((0, 420), (840, 840), pivot=(0.5, 1)), [], [premium_card],
                       active=False)]),
            big_button("UnlockRandomButton", (0, -740), (700, 170), "#22C55E", [0.05, 0.35, 0.15, 0.9],
                       "随机解锁", STORE, "StorePanel", "OnUnlockRandomButtonPressed", icon="video.png",
                       label_size=78)]}


def gift_box_panel():
    ray = node("Ray", rect((0, 10), (820, 820)), [image("#FFB23DC0", PIC + "god_ray.png")])
    return {
        "name": "WatchAndGetPanel", "rect": fill(),
        "components": [
            {"type": "CanvasGroup"},
            {"type": "WatchAndGetPanel", "giftBox": {"ref": "GiftBox"}, "reward": {"ref": "Reward"},
             "collectButton": {"ref": "CollectButton"}, "watchAndGetNextButton": {"ref": "NoThanksButton"},
             "rewardImage": {"ref": "Reward/Picture", "component": "Image"},
             "boxFillImage": {"ref": "GiftBox/Bar/Fill", "component": "Image"},
             "boxPercentageText": {"ref": "GiftBox/Percent", "component": "Text"}}],
        "children": [
            # Top to bottom under the end panel's Next (or this panel's Collect): the plate with the
            # box, the percentage and the gauge, then No thanks below the plate with clear space.
            # Everything hangs from the centre, so a banner under the canvas moves it all alike.
            node("GiftBox", rect((0, -505), (900, 330)), [], [
                node("Plate", rect((0, 0), (640, 330)), [image("#17214A", ROUNDED, sliced=True),
                                                         shadow([0, 0, 0, 0.35], [0, -10])]),
                node("Glow", rect((0, 62), (320, 320)), [image("#FFE38A80", PIC + "god_ray.png")]),
                node("Box", rect((0, 62), (170, 170)), [image("#FFFFFF", PIC + "gift.png")]),
                # Above the gauge, on the dark plate: white reads at every fill.
                node("Percent", rect((0, -55), (400, 60)),
                     [text("%0", 52, "#FFFFFF"), shadow([0, 0, 0, 0.6], [0, -4])]),
                node("Bar", rect((0, -118), (520, 52)),
                     [image("#0B1230", ROUNDED, sliced=True)], [
                         node("Fill", {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-12, -12]},
                              [image("#FFC83D", imageType="Filled",
                                     fillMethod="Horizontal", fillOrigin=0, fillAmount=0)])])]),
            big_button("CollectButton", (0, -220), (620, 190), "#A855F7", [0.3, 0.1, 0.45, 0.9], "领取",
                       GIFT, "WatchAndGetPanel", "OnCollectButtonPressed", icon="video.png", active=False),
            node("NoThanksButton", rect((0, -738), (480, 88)),
                 [image("#4B5A86", ROUNDED, sliced=True, raycast=True), shadow([0, 0, 0, 0.35], [0, -8]),
                  click(GIFT, "WatchAndGetPanel", "OnNoThanksButtonPressed")],
                 [node("Label", fill(), [text("不用了，谢谢", 54, "#FFFFFF"), shadow([0, 0, 0, 0.4], [0, -4])])],
                 active=False),
            node("Reward", rect((0, 260), (900, 560)), [], [
                ray,
                node("Sparkle1", rect((-300, 150), (110, 110)), [image("#FFF6C8", PIC + "sparkle.png")]),
                node("Sparkle2", rect((320, 90), (80, 80)), [image("#FFFFFF", PIC + "sparkle.png")]),
                node("Sparkle3", rect((260, -170), (120, 120)), [image("#FFE23B", PIC + "sparkle.png")]),
                node("Frame", rect((0, 10), (330, 330)), [image("#FFFFFF", ROUNDED, sliced=True),
                                                         shadow([0.1, 0.1, 0.3, 0.4], [0, -10])]),
                node("Picture", rect((0, 10), (280, 280)), [image("#FFFFFF", preserveAspect=True)]),
                node("NewItem", rect((0, -210), (700, 110)),
                     [text("新物品！", 88, "#FF6A1A"), shadow([0.45, 0.12, 0, 0.55], [0, -6])])], active=False)]}


def gift_slot(i, x):
    return node("Slot%d" % (i + 1), rect((x, -130), (290, 380)), [], [
        node("RewardBG", rect((0, 40), (260, 260)), [image("#FFF3B0", "pictures/ui/circle.png")], active=False),
        node("Empty", rect((0, 40), (250, 250)), [image("#FFFFFF", PIC + "gift_open.png")], active=False),
        node("Gift", rect((0, 40), (250, 250)), [image("#FFFFFF", PIC + "gift.png")]),
        node("ClaimButton", rect((0, -140), (260, 110)),
             [image("#22C55E", ROUNDED, sliced=True, raycast=True), shadow([0.05, 0.35, 0.15, 0.9], [0, -8]),
              {"type": "GiftSlot", "panel": {"ref": OFFER, "component": "InstantOfferPanel"}, "index": i},
              {"type": "Button", "onClick": [{"target": {"ref": ".", "component": "GiftSlot"},
                                              "method": "OnClaimButtonPressed"}]}],
             [node("Icon", rect((50, 0), (70, 70), anchor=(0, 0.5)), [image("#FFFFFF", PIC + "video.png")]),
              node("Label", {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-90, 0],
                             "anchoredPosition": [40, 0]}, [text("打开", 56)])])])


def instant_offer_panel():
    xs = [-310, 0, 310]
    slots = [gift_slot(i, x) for i, x in enumerate(xs)]
    return {
        "name": "InstantOfferPanel", "rect": fill(),
        "components": [
            {"type": "CanvasGroup"},
            {"type": "InstantOfferPanel",
             "bestRewardImage": {"ref": "Card/Prize/Picture", "component": "Image"},
             "emptyImages": [{"ref": "Card/Gifts/Slot%d/Empty" % (i + 1)} for i in range(3)],
             "claimButtons": [{"ref": "Card/Gifts/Slot%d/ClaimButton" % (i + 1)} for i in range(3)],
             "rewardImageBG": [{"ref": "Card/Gifts/Slot%d/RewardBG" % (i + 1)} for i in range(3)],
             "giftImages": [{"ref": "Card/Gifts/Slot%d/Gift" % (i + 1), "component": "Image"} for i in range(3)],
             "godRay": {"ref": "Card/Prize/GodRay"}, "sparkles": {"ref": "Card/Prize/Sparkles"},
             "newItemText": {"ref": "Card/Prize/NewItem"},
             "continueButton": {"ref": "ContinueButton"}, "noThanksButton": {"ref": "NoThanksButton"}}],
        "children": [
            node("Dim", fill(), [image("#0B1530", raycast=True)]),
            node("Card", rect((0, 90), (980, 1360)),
                 [image("#FFF6E0", ROUNDED, sliced=True), shadow([0, 0, 0, 0.35], [0, -16])], [
                     node("Ribbon", rect((0, 0), (820, 160), anchor=(0.5, 1)),
                          [image("#FF5F5F", ROUNDED, sliced=True), shadow([0.5, 0.1, 0.1, 0.5], [0, -10])],
                          [node("Title", fill(), [text("限时礼物", 96), shadow([0.5, 0.1, 0.1, 0.7], [0, -6])])]),
                     node("Prize", rect((0, 330), (900, 500)), [], [
                         node("GodRay", rect((0, 0), (700, 700)), [image("#FFD86AB0", PIC + "god_ray.png")],
                              active=False),
                         node("Frame", rect((0, 0), (320, 320)),
                              [image("#5C8CFA", ROUNDED, sliced=True), shadow([0.1, 0.1, 0.3, 0.4], [0, -10])]),
                         node("Picture", rect((0, 0), (260, 260)), [image("#FFFFFF", preserveAspect=True)]),
                         node("Sparkles", fill(), [], [
                             node("S1", rect((-260, 140), (110, 110)), [image("#FFE23B", PIC + "sparkle.png")]),
                             node("S2", rect((270, 170), (80, 80)), [image("#FFFFFF", PIC + "sparkle.png")]),
                             node("S3", rect((230, -150), (120, 120)), [image("#FFB84D", PIC + "sparkle.png")]),
                             node("S4", rect((-240, -130), (70, 70)), [image("#FFFFFF", PIC + "sparkle.png")])],
                              active=False),
                         node("NewItem", rect((0, -215), (700, 110)),
                              [text("新物品！", 90, "#FF7A1A"), shadow([1, 1, 1, 0.9], [0, -6])], active=False)]),
                     node("Hint", rect((0, -40), (900, 90)), [text("打开礼物，赢取新皮肤！", 58, "#2B3A67")]),
                     node("Gifts", rect((0, -230), (960, 420)), [], slots)]),
            big_button("ContinueButton", (0, -700), (620, 180), "#3BD16F", [0.05, 0.35, 0.15, 0.9], "继续",
                       OFFER, "InstantOfferPanel", "OnCloseButtonPressed", active=False),
            node("NoThanksButton", rect((0, -720), (480, 96)),
                 [image("#4B5A86", ROUNDED, sliced=True, raycast=True), shadow([0, 0, 0, 0.35], [0, -8]),
                  click(OFFER, "InstantOfferPanel", "OnCloseButtonPressed")],
                 [node("Label", fill(), [text("不用了，谢谢", 54, "#FFFFFF"), shadow([0, 0, 0, 0.4], [0, -4])])])]}


def main():
    write("templates/ui/store_button.json", store_button())
    write("templates/ui/store_panel.json", store_panel())
    write("templates/ui/watch_and_get_panel.json", gift_box_panel())
    write("templates/ui/instant_offer_panel.json", instant_offer_panel())


if __name__ == "__main__":
    main()
