#!/usr/bin/python3
"""Write the level map's templates under content/templates/map/.

part.json (one stretch of ten level nodes along a winding road, with trees, hills, houses and a
river under a bridge), node.json (a level disc with its number), end.json (the finish arch and a
small town), overworld.json (the controller with the vehicle, effect, light and camera) and
map_panel.json (the panel with the play button). The scenery is laid out from a fixed seed, so
running this again gives the same files; edit and run it again.
"""
import json
import math
import os
import random

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "content", "templates", "map")

PART_LENGTH = 30.0
NODES = 10
# The road through one part: it leaves and arrives straight along the map at x = 0, so the parts
# join without a kink, and winds in between.
ROAD = [(0, 0, 0), (0, 0, 1.5), (2.0, 0, 5.5), (2.0, 0, 9.5), (-2.0, 0, 15), (-2.0, 0, 19),
        (1.2, 0, 23.5), (0, 0, 27), (0, 0, 30)]
RIVER_Z = 28.5


def mr(mesh, color, **kw):
    d = {"type": "MeshRenderer", "mesh": mesh, "material": {"color": color}}
    for k in ("lit", "castShadows", "receiveShadows"):
        if k in kw:
            d["material"][k] = kw.pop(k)
    d.update(kw)
    return d


def obj(name, pos=(0, 0, 0), comps=(), children=(), euler=None, scale=None, active=True):
    t = {"position": [round(v, 3) for v in pos]}
    if euler:
        t["euler"] = list(euler)
    if scale:
        t["scale"] = list(scale)
    o = {"name": name, "transform": t, "components": list(comps), "children": list(children)}
    if not active:
        o["active"] = False
    return o


def road_x(z):
    for (x0, _, z0), (x1, _, z1) in zip(ROAD, ROAD[1:]):
        if z0 <= z <= z1:
            return x0 + (x1 - x0) * (z - z0) / (z1 - z0)
    return 0.0


def tree(name, pos, rnd):
    kind = rnd.random()
    h = rnd.uniform(0.8, 1.3)
    trunk = obj("Trunk", (0, 0.45 * h, 0), [mr("Cylinder", "#8B5A2B", radius=0.13, height=0.9 * h)])
    greens = ["#3FA34D", "#2E8B57", "#4CBB5A", "#5FBF3F"]
    if kind < 0.5:  # round crown
        crowns = [obj("Crown", (0, 1.15 * h, 0), [mr("Sphere", rnd.choice(greens), radius=0.6 * h)])]
    else:  # pine: stacked shrinking crowns
        crowns = [obj("Crown%d" % i, (0, (0.9 + 0.45 * i) * h, 0),
                      [mr("Sphere", greens[1], radius=(0.62 - 0.16 * i) * h)], scale=(1, 0.75, 1))
                  for i in range(3)]
    return obj(name, pos, [], [trunk] + crowns)


def house(name, pos, rnd, turn=0):
    walls = rnd.choice(["#FFF4DC", "#FDE2E4", "#E0F2FE", "#FEF3C7"])
    roof = rnd.choice(["#E4572E", "#C2410C", "#B91C1C", "#2563EB"])
    return obj(name, pos, [], [
        obj("Walls", (0, 0.45, 0), [mr("Box", walls, size=[1.3, 0.9, 1.1])]),
        obj("RoofLeft", (-0.34, 1.1, 0), [mr("Box", roof, size=[0.86, 0.09, 1.3])], euler=(0, 0, 36)),
        obj("RoofRight", (0.34, 1.1, 0), [mr("Box", roof, size=[0.86, 0.09, 1.3])], euler=(0, 0, -36)),
        obj("Gable", (0, 0.98, 0), [mr("Box", walls, size=[0.9, 0.22, 1.06])]),
        obj("Chimney", (0.42, 1.35, 0.3), [mr("Box", "#9CA3AF", size=[0.16, 0.4, 0.16])]),
        obj("Door", (0, 0.3, -0.56), [mr("Box", "#7C4A1E", size=[0.3, 0.55, 0.04])]),
        obj("Window", (0.38, 0.55, -0.56), [mr("Box", "#93C5FD", size=[0.26, 0.24, 0.04])]),
    ], euler=(0, turn, 0))


def hill(name, pos, r, color):
    return obj(name, pos, [mr("Sphere", color, radius=r, segments=28)], scale=(1, 0.32, 1.2))


def scenery(rnd):
    items = []
    # Hills at the sides, half sunk into the grass.
    for i, (x, z, r) in enumerate([(-8.5, 6, 3.4), (8.0, 17, 3.8), (-9.0, 24, 3.0), (9.5, 3, 2.8)]):
        items.append(hill("Hill%d" % i, (x, 0, z), r, rnd.choice(["#7CC461", "#6DB856", "#88CF6C"])))
    # Houses beside the road, turned to face it.
    for i, z in enumerate([8.0, 20.5]):
        side = 1 if road_x(z) < 0 else -1
        x = road_x(z) + side * rnd.uniform(2.6, 3.2)
        items.append(house("House%d" % i, (x, 0, z), rnd, turn=90 * side))
    # Trees anywhere off the road, the river bank and the houses.
    placed = [(it["transform"]["position"][0], it["transform"]["position"][2]) for it in items if "House" in it["name"]]
    trees = 0
    while trees < 14:
        x, z = rnd.uniform(-7.5, 7.5), rnd.uniform(0.5, 29.5)
        if abs(x - road_x(z)) < 1.9 or abs(z - RIVER_Z) < 1.4:
            continue
        if any(math.hypot(x - px, z - pz) < 1.6 for px, pz in placed):
            continue
        placed.append((x, z))
        items.append(tree("Tree%d" % trees, (x, 0, z), rnd))
        trees += 1
    # Flowers: small bright dots on the grass.
    for i in range(10):
        x, z = rnd.uniform(-6, 6), rnd.uniform(1, 29)
        if abs(x - road_x(z)) < 1.6 or abs(z - RIVER_Z) < 1.2:
            continue
        items.append(obj("Flower%d" % i, (x, 0.06, z),
                         [mr("Sphere", rnd.choice(["#F472B6", "#FDE047", "#FFFFFF", "#A78BFA"]), radius=0.12,
                             segments=10, castShadows=False)]))
    return items


def river_and_bridge():
    return [
        obj("River", (0, 0.012, RIVER_Z), [mr("Plane", "#4FA3E0", size=[60, 1.7, 1], receiveShadows=True)]),
        obj("RiverShine", (0, 0.016, RIVER_Z - 0.25), [mr("Plane", "#A5D8FF", size=[60, 0.18, 1], lit=False)]),
        obj("Bridge", (0, 0, RIVER_Z), [], [
            obj("Deck", (0, 0.14, 0), [mr("Box", "#A16207", size=[2.9, 0.16, 2.5])]),
            obj("RailLeft", (-1.4, 0.38, 0), [mr("Box", "#78350F", size=[0.12, 0.32, 2.5])]),
            obj("RailRight", (1.4, 0.38, 0), [mr("Box", "#78350F", size=[0.12, 0.32, 2.5])]),
        ]),
    ]


def road(points, length_marks=True):
    pts = [list(p) for p in points]
    parts = [
        obj("Road", (0, 0, 0), [{"type": "SplinePath", "points": pts}, mr("Custom", "#6B6F7B"),
                                {"type": "MapRoad", "width": 2.1, "lift": 0.03}]),
        obj("Verge", (0, 0, 0), [mr("Custom", "#E9D8A6", castShadows=False),
                                 {"type": "MapRoad", "path": {"ref": "../Road", "component": "SplinePath"},
                                  "width": 2.8, "lift": 0.02}]),
    ]
    if length_marks:
        parts.append(obj("CentreLine", (0, 0, 0), [
            mr("Custom", "#FFFFFF", lit=False, castShadows=False),
            {"type": "MapRoad", "path": {"ref": "../Road", "component": "SplinePath"}, "width": 0.14,
             "lift": 0.045, "dashLength": 0.45, "gapLength": 0.45}]))
    return parts


def part():
    rnd = random.Random(20261224)
    nodes = [{"template": "templates/map/node.json", "name": "Node%d" % j} for j in range(NODES)]
    return obj("OverworldPart", (0, 0, 0), [{
        "type": "OverworldPart", "partLength": PART_LENGTH,
        "spline": {"ref": "Road", "component": "SplinePath"},
        "levelNodes": [{"ref": "Nodes/Node%d" % j, "component": "LevelNode"} for j in range(NODES)],
        "placeNodesOnPath": True}],
        [obj("Grass", (0, 0, PART_LENGTH / 2), [mr("Plane", "#8BCB6A", size=[60, PART_LENGTH + 0.05, 1])])]
        + road(ROAD) + river_and_bridge() + scenery(rnd)
        + [obj("Nodes", (0, 0, 0), [], nodes)])


def node():
    return obj("Node", (0, 0, 0), [{
        "type": "LevelNode", "activeSurface": {"ref": "Disc", "component": "MeshRenderer"},
        "levelText": {"ref": "Number", "component": "TextLabel"},
        "levelTextShade": {"ref": "NumberShade", "component": "TextLabel"}}], [
        obj("Rim", (0, 0.1, 0), [mr("Cylinder", "#FFFFFF", radius=0.92, height=0.2, segments=32)]),
        obj("Disc", (0, 0.13, 0), [mr("Cylinder", "#FFB020", radius=0.74, height=0.22, segments=32)]),
        obj("Number", (0, 0.95, 0.05), [{"type": "TextLabel", "text": "1", "fontSize": 1.05, "color": "#FFFFFF",
                                         "alignment": "MiddleCenter"}], euler=(52, 0, 0)),
        obj("NumberShade", (0.035, 0.915, 0.1), [{"type": "TextLabel", "text": "", "fontSize": 1.05,
                                                  "color": [0.1, 0.14, 0.3, 0.55], "alignment": "MiddleCenter"}],
            euler=(52, 0, 0)),
    ])


def end_piece():
    rnd = random.Random(7)
    checks = []
    for i in range(10):
        for row in range(2):
            checks.append(obj("Check%d_%d" % (i, row), (-1.8 + 0.4 * i + 0.2, 2.45 - 0.4 * row, 0),
                              [mr("Box", "#111827" if (i + row) % 2 else "#FFFFFF", size=[0.4, 0.4, 0.08])]))
    town = [house("TownHouse%d" % i, (x, 0, z), rnd, turn=t) for i, (x, z, t) in
            enumerate([(-3.2, 6, 90), (3.4, 7.5, -90), (-3.6, 10, 90), (3.0, 11.5, -90), (-1.2, 14, 0), (1.6, 15, 0)])]
    tower = obj("Tower", (4.6, 0, 14), [], [
        obj("Body", (0, 1.3, 0), [mr("Box", "#FDE68A", size=[1.1, 2.6, 1.1])]),
        obj("Top", (0, 2.95, 0), [mr("Box", "#DC2626", size=[0.85, 0.85, 0.85])], euler=(0, 45, 45),
            scale=(1, 0.8, 1)),
    ])
    trees = [tree("TownTree%d" % i, (x, 0, z), rnd) for i, (x, z) in
             enumerate([(-5.5, 4, ), (5.8, 5), (-6, 12), (6.2, 17), (-4.4, 17.5), (0, 18.5)])]
    return obj("MapEnd", (0, 0, 0), [], [
        obj("Grass", (0, 0, 12), [mr("Plane", "#8BCB6A", size=[60, 24, 1])]),
        obj("Square", (0, 0.02, 10.5), [mr("Plane", "#E9D8A6", size=[5, 9, 1], castShadows=False)]),
    ] + road([(0, 0, 0), (0, 0, 3), (0, 0, 6)], length_marks=True) + [
        obj("Arch", (0, 0, 1.5), [], [
            obj("PoleLeft", (-1.9, 1.3, 0), [mr("Cylinder", "#EF4444", radius=0.12, height=2.6)]),
            obj("PoleRight", (1.9, 1.3, 0), [mr("Cylinder", "#EF4444", radius=0.12, height=2.6)]),
        ] + checks),
        obj("Fountain", (0, 0, 10.5), [], [
            obj("Basin", (0, 0.18, 0), [mr("Cylinder", "#CBD5E1", radius=1.0, height=0.36)]),
            obj("Water", (0, 0.37, 0), [mr("Cylinder", "#60A5FA", radius=0.85, height=0.04)]),
            obj("Spout", (0, 0.7, 0), [mr("Cylinder", "#E2E8F0", radius=0.15, height=0.7)]),
        ]),
        tower] + town + trees)


def start_piece():
    """Where the road comes from, before level 1: a garage, a signpost and a few trees."""
    rnd = random.Random(11)
    trees = [tree("StartTree%d" % i, (x, 0, z), rnd) for i, (x, z) in
             enumerate([(-5.2, -5.5), (5.0, -5), (-6.5, -8), (3.2, -10), (6.8, -1.5), (-3.0, -11.5), (0.8, -14)])]
    return obj("MapStart", (0, 0, 0), [], [
        obj("Grass", (0, 0, -9), [mr("Plane", "#8BCB6A", size=[60, 18, 1])]),
    ] + road([(0, 0, -12), (0, 0, -6), (0, 0, 0)]) + [
        obj("Garage", (-3.1, 0, -2.8), [], [
            obj("Walls", (0, 0.55, 0), [mr("Box", "#FDE68A", size=[1.8, 1.1, 1.6])]),
            obj("Roof", (0, 1.15, 0), [mr("Box", "#2563EB", size=[2.0, 0.12, 1.8])]),
            obj("Door", (0.91, 0.45, 0), [mr("Box", "#E5E7EB", size=[0.04, 0.8, 1.1])]),
        ]),
        obj("Sign", (1.9, 0, -1.4), [], [
            obj("Post", (0, 0.6, 0), [mr("Cylinder", "#78350F", radius=0.06, height=1.2)]),
            obj("Board", (0, 1.25, 0), [mr("Box", "#FFB020", size=[1.0, 0.55, 0.08])], euler=(50, 0, 0)),
        ]),
    ] + trees)


def confetti(name, color):
    return obj(name, (0, 0.3, 0), [{
        "type": "ParticleSystem", "duration": 1.8, "loop": False, "playOnAwake": True, "burstCount": 30,
        "maxParticles": 80, "startLifetime": 1.8, "startSpeed": [6.0, 10.5], "startSize": [0.3, 0.55],
        "sizeOverLife": [1, 0.6], "startColor": color, "endColor": color[:7] + "00", "gravityModifier": 1.1,
        "shape": "Cone", "shapeRadius": 0.5, "coneAngle": 42}])


def car():
    wheels = [obj("Wheel%d" % i, (x, 0.2, z), [mr("Cylinder", "#1F2937", radius=0.2, height=0.16)],
                  euler=(0, 0, 90)) for i, (x, z) in enumerate([(-0.46, 0.5), (0.46, 0.5), (-0.46, -0.5), (0.46, -0.5)])]
    return obj("Car", (0, 0.22, 0), [], scale=(1.25, 1.25, 1.25), children=[
        obj("Body", (0, 0.42, 0), [mr("RoundedBox", "#EF4444", size=[0.92, 0.42, 1.55], radius=0.14)]),
        obj("Cabin", (0, 0.77, -0.12), [mr("RoundedBox", "#FFFFFF", size=[0.78, 0.34, 0.82], radius=0.12)]),
        obj("Windscreen", (0, 0.78, 0.3), [mr("Box", "#93C5FD", size=[0.66, 0.24, 0.04])], euler=(-20, 0, 0)),
        obj("LampLeft", (-0.3, 0.45, 0.78), [mr("Sphere", "#FEF08A", radius=0.08, lit=False)]),
        obj("LampRight", (0.3, 0.45, 0.78), [mr("Sphere", "#FEF08A", radius=0.08, lit=False)]),
    ] + wheels)


def overworld():
    return obj("Overworld", (3000, 0, 0), [{
        "type": "OverworldController", "partAmount": 4,
        "partTemplate": "templates/map/part.json", "endTemplate": "templates/map/end.json",
        "activeNodeMaterial": {"color": "#34C759"}, "inactiveNodeMaterial": {"color": "#A7B1C2"},
        "vehiclePositioner": {"ref": "Vehicle", "component": "SplinePositioner"},
        "vehicleVisuals": {"ref": "Vehicle/Car"}, "levelCompleteFX": {"ref": "CompleteFX"},
        "cameraHolder": {"ref": "CameraHolder", "component": "Transform"},
        "cameraDestination": {"ref": "CameraDestination", "component": "Transform"},
        "firstLight": {"ref": "MapLight"}, "moveSensitivity": 0.05}], [
        obj("MapLight", (0, 0, 0), [{"type": "Light", "color": [1.0, 0.94, 0.84, 1], "intensity": 0.9,
                                     "shadowStrength": 0.55, "ambientColor": [0.45, 0.5, 0.6, 1]}],
            euler=(55, -35, 0)),
        obj("Backdrop", (0, -0.02, 60), [mr("Plane", "#8BCB6A", size=[200, 320, 1], castShadows=False)]),
        start_piece(),
        obj("Vehicle", (0, 0, 0), [{"type": "SplinePositioner"}], [car()]),
        obj("CompleteFX", (0, 0, 0), [], [
            confetti("Red", "#FF4D6DFF"), confetti("Yellow", "#FFD60AFF"),
            confetti("Blue", "#4CC9F0FF"), confetti("Green", "#80ED99FF"),
            obj("Flash", (0, 0.2, 0), [{
                "type": "ParticleSystem", "duration": 0.6, "loop": False, "burstCount": 1, "maxParticles": 2,
                "startLifetime": 0.5, "startSpeed": [0, 0], "startSize": [4.0, 4.0], "sizeOverLife": [0.4, 1.4],
                "startColor": "#FFF7C2D0", "endColor": "#FFF7C200"}])], active=False),
        obj("CameraHolder", (0, 0, 0), [], [
            obj("MapCamera", (0, 15.5, -10.5), [{"type": "Camera", "fieldOfView": 50, "depth": 1,
                                               "farClipPlane": 150, "clearFlags": "SolidColor",
                                               "backgroundColor": [0.49, 0.75, 0.37, 1]}], euler=(55, 0, 0))]),
        obj("CameraDestination", (0, 0, 0)),
    ])


def panel():
    fill = {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}
    target = {"ref": "..", "component": "OverworldPanel"}
    return {
        "name": "OverworldPanel", "rect": fill,
        "components": [{"type": "CanvasGroup"},
                       {"type": "OverworldPanel", "playLevelText": {"ref": "PlayButton/Label", "component": "Text"}}],
        "children": [
            # Takes the taps meant for the panels beneath; dragging the map reads the raw pointer.
            {"name": "Blocker", "rect": fill, "components": [{"type": "Image", "color": [0, 0, 0, 0]}]},
            # A shade that fades out downward behind the title, so the nodes under it show
            # through without a hard edge.
            {"name": "TopShade", "rect": {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
                                          "sizeDelta": [0, 420]},
             "components": [{"type": "Image", "sprite": "pictures/ui/shade_down.png",
                             "color": [0.05, 0.1, 0.25, 0.5], "raycastTarget": False, "coverCutOut": True}]},
            {"name": "Title", "rect": {"anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "pivot": [0.5, 1],
                                       "anchoredPosition": [0, -70], "sizeDelta": [900, 150]},
             "components": [{"type": "Text", "text": "闯关地图", "fontSize": 104, "alignment": "MiddleCenter",
                             "color": "#FFFFFF", "raycastTarget": False},
                            {"type": "Shadow", "effectColor": [0.06, 0.1, 0.3, 0.6], "effectDistance": [0, -7]}]},
            {"template": "templates/ui/button.json", "name": "PlayButton",
             "rect": {"anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "anchoredPosition": [0, 250],
                      "sizeDelta": [640, 230]},
             "components": [{"type": "Image", "color": "#22C55E"},
                            {"type": "Button", "onClick": [{"target": target, "method": "OnPlayButtonPressed"}]}],
             "children": [{"name": "Label", "components": [{"type": "Text", "text": "关卡 1", "fontSize": 104}]}]},
            {"name": "Hint", "rect": {"anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "anchoredPosition": [0, 450],
                                      "sizeDelta": [900, 80]},
             "components": [{"type": "Text", "text": "上下拖动查看地图", "fontSize": 46, "alignment": "MiddleCenter",
                             "color": "#FFFFFF", "raycastTarget": False},
                            {"type": "Shadow", "effectColor": [0, 0, 0, 0.45], "effectDistance": [0, -4]}]},
        ]}


def write(name, data):
    with open(os.path.join(OUT, name), "w", encoding="utf-8") as f:
        json.dump(data, f, ensure_ascii=False, indent=1)
        f.write("\n")


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    write("part.json", part())
    write("node.json", node())
    write("end.json", end_piece())
    write("overworld.json", overworld())
    write("map_panel.json", panel())
