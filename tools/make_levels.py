#!/usr/bin/env python3
"""Writes the car level parts (content/templates), the car levels (content/levels/level_NN.json),
the bot's intended belt-to-buckle pairs (content/levels/solutions.json), the level list and the
store lists (content/resources). The JSON it writes is the authoring format designers edit; this
script only saves typing the geometry of seats, belts and buckles once per layout.

Car-local axes: x to the right, y up, z forward (the car drives toward +z). Seats sit on a floor
whose top is y = 0.45; their cushions' tops are y = 0.6."""
import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from belt_styles import REELS, ROPES  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content")

# The level camera (a child of the car): high behind the car, looking down the cabin.
CAM_POS = (0.0, 8.0, -0.9)
CAM_LOOK = (0.0, 0.5, 0.4)
CAM_FOV = 50.0
SCREEN = (1080, 1920)
FINGER_OFFSET_PX = 30.0
# The invisible collider sits this far along its forward axis from its pivot. A long lever makes
# the buckle matter: the plate swings sideways by most of the buckle's offset, so a wrong buckle
# moves it off its rider.
PLATE_LEVER = 14.0
PLATE_SIZE = (0.52, 0.92, 0.5)


def v(*a):
    return [round(float(x), 4) for x in a]


def sub(a, b):
    return tuple(x - y for x, y in zip(a, b))


def add(a, b):
    return tuple(x + y for x, y in zip(a, b))


def mul(a, k):
    return tuple(x * k for x in a)


def norm(a):
    length = math.sqrt(sum(x * x for x in a))
    return tuple(x / length for x in a)


def euler_of(f):
    """Euler degrees [pitch, yaw, 0] whose forward is f (pitch positive looks down)."""
    f = norm(f)
    yaw = math.degrees(math.atan2(f[0], f[2]))
    pitch = -math.degrees(math.asin(max(-1.0, min(1.0, f[1]))))
    return v(pitch, yaw, 0)


def inverse_quat(euler):
    """The quaternion [x, y, z, w] undoing Euler degrees [pitch, yaw, 0] (yaw applied after pitch)."""
    hp, hy = math.radians(euler[0]) / 2, math.radians(euler[1]) / 2
    cx, sx, cy, sy = math.cos(hp), math.sin(hp), math.cos(hy), math.sin(hy)
    return [round(x, 6) for x in (-cy * sx, -sy * cx, sy * sx, cy * cx)]


CAM_FWD = norm(sub(CAM_LOOK, CAM_POS))
CAM_PITCH = -math.degrees(math.asin(CAM_FWD[1]))
_p = math.radians(CAM_PITCH)
CAM_UP = (0.0, math.cos(_p), math.sin(_p))
CAM_RIGHT = (1.0, 0.0, 0.0)
TAN = math.tan(math.radians(CAM_FOV) / 2)
ASPECT = SCREEN[0] / SCREEN[1]


def to_screen(p):
    d = sub(p, CAM_POS)
    lx = sum(a * b for a, b in zip(d, CAM_RIGHT))
    ly = sum(a * b for a, b in zip(d, CAM_UP))
    lz = sum(a * b for a, b in zip(d, CAM_FWD))
    return ((lx / (lz * TAN * ASPECT) + 1) * 0.5 * SCREEN[0], (ly / (lz * TAN) + 1) * 0.5 * SCREEN[1], lz)


def to_world(sx, sy, z):
    nx, ny = sx / SCREEN[0] * 2 - 1, sy / SCREEN[1] * 2 - 1
    return add(add(add(CAM_POS, mul(CAM_FWD, z)), mul(CAM_RIGHT, nx * z * TAN * ASPECT)), mul(CAM_UP, ny * z * TAN))


def held_end(end_rest, buckle):
    """Where a belt end is held when the finger rests on `buckle`: one unit nearer the camera
    than its rest depth, 30 pixels above the finger."""
    sx, sy, _ = to_screen(buckle)
    depth = to_screen(end_rest)[2] - 1
    return to_world(sx, sy + FINGER_OFFSET_PX, depth)


def plate_pivot(center, end_held):
    """Pivot of the invisible collider so that, turned toward the held end the way the belt turns
    it, its plate lands at `center`."""
    target = add(end_held, (0, 0, 6))
    pivot = sub(center, (0, 0, PLATE_LEVER))
    for _ in range(50):
        f = norm(sub(target, pivot))
        pivot = sub(center, mul(f, PLATE_LEVER))
    return pivot, norm(sub(target, pivot))


def mr(mesh, color, **kw):
    c = {"type": "MeshRenderer", "mesh": mesh, "material": {"color": color}}
    if "lit" in kw:
        c["material"]["lit"] = kw.pop("lit")
    c.update(kw)
    return c


def node(name, pos=None, euler=None, scale=None, comps=None, children=None, **kw):
    n = {"name": name}
    n.update(kw)
    t = {}
    if pos is not None:
        t["position"] = v(*pos)
    if euler is not None:
        t["euler"] = v(*euler)
    if scale is not None:
        t["scale"] = v(*scale)
    if t:
        n["transform"] = t
    if comps:
        n["components"] = comps
    if children:
        n["children"] = children
    return n


def box_part(name, pos, size, color, collider=True, mesh="Box", **kw):
    comps = [mr(mesh, color, size=v(*size), **kw)]
    if collider:
        comps.append({"type": "BoxCollider", "size": v(*size)})
    return node(name, pos, comps=comps)


# ---------------------------------------------------------------- templates

def car_body():
    body = "#E8463C"
    trim = "#C9CED6"
    inner = "#C9CDD6"
    wheel = "#1E2026"
    kids = [
        box_part("Floor", (0, 0.35, 0.05), (2.1, 0.2, 4.0), inner),
        box_part("SideL", (-1.1, 0.62, 0.15), (0.16, 0.64, 4.9), body, mesh="RoundedBox", radius=0.06),
        box_part("SideR", (1.1, 0.62, 0.15), (0.16, 0.64, 4.9), body, mesh="RoundedBox", radius=0.06),
        box_part("Hood", (0, 0.63, 2.0), (2.36, 0.46, 1.3), body, mesh="RoundedBox", radius=0.1),
        box_part("HoodStripe", (0, 0.865, 2.0), (0.34, 0.02, 1.26), "#FFFFFF", collider=False),
        box_part("Dashboard", (0, 0.95, 1.25), (2.06, 0.3, 0.3), "#2A2D35", mesh="RoundedBox", radius=0.06),
        box_part("Trunk", (0, 0.63, -2.0), (2.36, 0.46, 0.9), body, mesh="RoundedBox", radius=0.1),
        box_part("BumperF", (0, 0.36, 2.72), (2.4, 0.2, 0.16), trim, collider=False, mesh="RoundedBox", radius=0.05),
        box_part("BumperR", (0, 0.36, -2.5), (2.4, 0.2, 0.16), trim, collider=False, mesh="RoundedBox", radius=0.05),
        box_part("FrameTop", (0, 1.55, 1.36), (2.1, 0.06, 0.06), trim, collider=False),
        box_part("FrameL", (-1.02, 1.24, 1.36), (0.06, 0.62, 0.06), trim, collider=False),
        box_part("FrameR", (1.02, 1.24, 1.36), (0.06, 0.62, 0.06), trim, collider=False),
        node("Steering", (-0.5, 1.18, 1.0), (-55, 0, 0),
             comps=[mr("Ring", "#1E2026", radius=0.2, innerRadius=0.16)]),
        node("LampL", (-0.75, 0.7, 2.66), comps=[mr("Sphere", "#FFF4B0", lit=False, radius=0.11)]),
        node("LampR", (0.75, 0.7, 2.66), comps=[mr("Sphere", "#FFF4B0", lit=False, radius=0.11)]),
        node("TailL", (-0.8, 0.7, -2.46), comps=[mr("Sphere", "#FF3030", lit=False, radius=0.08)]),
        node("TailR", (0.8, 0.7, -2.46), comps=[mr("Sphere", "#FF3030", lit=False, radius=0.08)]),
    ]
    for i, (x, z) in enumerate([(-1.12, 1.7), (1.12, 1.7), (-1.12, -1.5), (1.12, -1.5)]):
        kids.append(node("Wheel%d" % i, (x, 0.38, z), (0, 0, 90),
                         comps=[mr("Cylinder", wheel, radius=0.38, height=0.3, segments=20)],
                         children=[node("Hub", (0, 0.16 if x > 0 else -0.16, 0),
                                        comps=[mr("Cylinder", trim, radius=0.16, height=0.04, segments=16)])]))
    return {
        "name": "Car", "layer": "Vehicle",
        "components": [
            {"type": "Rigidbody", "isKinematic": True, "mass": 800},
            {"type": "GoAnimation", "id": "goAnimation", "ease": "InQuad",
             "keys": [{"time": 0, "offset": [0, 0, 0]}, {"time": 2.5, "offset": [0, 0, 10]}]},
        ],
        "children": kids,
    }


def seat():
    c = "#F2E3C6"
    return {"name": "Seat", "layer": "Vehicle", "children": [
        box_part("Cushion", (0, 0.525, 0), (0.7, 0.15, 0.62), c, mesh="RoundedBox", radius=0.05),
        box_part("Back", (0, 0.8, -0.36), (0.7, 0.5, 0.14), c, mesh="RoundedBox", radius=0.05),
        # Low side bolsters keep a swaying passenger on the seat (and under its belt).
        box_part("BolsterL", (-0.4, 0.72, -0.02), (0.09, 0.24, 0.56), "#E6D2AE", mesh="RoundedBox", radius=0.03),
        box_part("BolsterR", (0.4, 0.72, -0.02), (0.09, 0.24, 0.56), "#E6D2AE", mesh="RoundedBox", radius=0.03),
        box_part("Headrest", (0, 1.2, -0.37), (0.36, 0.22, 0.1), c, mesh="RoundedBox", radius=0.04),
    ]}


BONES = [
    # name, pos (seat-local), collider, mesh renderer, mass, tag, parent
    ("Pelvis", (0, 0.76, -0.08), ("Capsule", 0.14, 0.42, 0), 8, "", None),
    ("Spine", (0, 0.98, -0.1), ("Capsule", 0.15, 0.34, 1), 6, "", "Pelvis"),
    ("Chest", (0, 1.2, -0.12), ("Capsule", 0.16, 0.46, 0), 7, "Objects", "Spine"),
    ("ArmL", (-0.28, 1.06, -0.08), ("Capsule", 0.06, 0.42, 1), 2, "", "Chest"),
    ("Head", (0, 1.47, -0.12), ("Sphere", 0.14), 4, "Objects", "Chest"),
    ("ArmR", (0.28, 1.06, -0.08), ("Capsule", 0.06, 0.42, 1), 2, "", "Chest"),
    ("LegL", (-0.11, 0.73, 0.2), ("Capsule", 0.08, 0.5, 2), 4, "", "Pelvis"),
    ("LegR", (0.11, 0.73, 0.2), ("Capsule", 0.08, 0.5, 2), 4, "", "Pelvis"),
]


SWING = {"Spine": 8, "Chest": 8, "Head": 15, "ArmL": 40, "ArmR": 40, "LegL": 20, "LegR": 20}


def passenger():
    skin, shirt, pants, hair = "#F1C27D", "#3FA9FF", "#2F3A56", "#4A2F1E"
    colors = {"Pelvis": pants, "Spine": shirt, "Chest": shirt, "ArmL": skin, "ArmR": skin,
              "Head": skin, "LegL": pants, "LegR": pants}
    pos = {b[0]: b[1] for b in BONES}
    kids = []
    for name, p, col, mass, tag, parent in BONES:
        comps = [{"type": "Rigidbody", "isKinematic": True, "mass": mass, "drag": 0.3, "angularDrag": 3}]
        if col[0] == "Sphere":
            comps.append({"type": "SphereCollider", "radius": col[1]})
            comps.append(mr("Sphere", colors[name], radius=col[1]))
        else:
            comps.append({"type": "CapsuleCollider", "radius": col[1], "height": col[2], "direction": col[3]})
            euler = {0: [0, 0, 90], 1: [0, 0, 0], 2: [90, 0, 0]}[col[3]]
        children = []
        if col[0] == "Capsule":
            children.append(node("Look", euler=euler, comps=[mr("Capsule", colors[name], radius=col[1],
                                                                height=col[2], segments=14)]))
        if parent:
            anchor = sub(pos[parent], p)
            anchor = mul(anchor, 0.5)
            # A stiff back and neck keep a limp rider sitting up through the drive (looser joints
            # let the body slump sideways out from under its belt); limbs swing freely.
            swing = SWING.get(name, 25)
            comps.append({"type": "CharacterJoint", "connectedBody": {"ref": parent, "component": "Rigidbody"},
                          "anchor": v(*anchor), "twistLimit": 10, "swing1Limit": swing, "swing2Limit": swing})
        if name == "Head":
            children += [node("Hair", (0, 0.05, -0.03), comps=[mr("Sphere", hair, radius=0.145)]),
                         node("EyeL", (-0.05, 0.02, 0.125), comps=[mr("Sphere", "#1B1B1B", radius=0.025)]),
                         node("EyeR", (0.05, 0.02, 0.125), comps=[mr("Sphere", "#1B1B1B", radius=0.025)])]
        if name.startswith("Leg"):
            children.append(node("Shin", (0, -0.2, 0.27), comps=[mr("Capsule", pants, radius=0.075, height=0.42)]))
            children.append(node("Shoe", (0, -0.42, 0.33), comps=[mr("RoundedBox", "#222222", size=[0.12, 0.08, 0.2],
                                                                     radius=0.03)]))
        kids.append(node(name, p, comps=comps, children=children, tag=tag or "Untagged", layer="Ignore Raycast"))
    return {"name": "Passenger",
            "components": [{"type": "Ragdoll", "kemikler": [{"ref": b[0], "component": "Rigidbody"} for b in BONES]}],
            "children": kids}


def buckle():
    return {"name": "Buckle", "tag": "Buckle", "layer": "Buckle",
            "components": [{"type": "BoxCollider", "isTrigger": True, "size": [0.22, 0.22, 0.22]},
                           {"type": "Buckle"}],
            "children": [
                node("Body", comps=[mr("RoundedBox", "#2B2E36", size=[0.16, 0.08, 0.2], radius=0.03)]),
                node("Button", (0, 0.045, 0.03), comps=[mr("RoundedBox", "#E8343B", size=[0.1, 0.02, 0.08],
                                                          radius=0.01)]),
                node("Glow", (0, -0.03, 0), comps=[mr("Ring", "#FFE23B", lit=False, radius=0.2, innerRadius=0.15)]),
            ]}


def belt():
    """A belt whose anchor and end sit on the seat's left; levels mirror positions for the right."""
    rope_nodes = []
    for i, s in enumerate(ROPES):
        rope_nodes.append(node("Rope%d" % i, active=(i == 0), comps=[{
            "type": "BeltStrap", "anchor": {"ref": "Sabit"}, "tip": {"ref": "End"}, "segments": 12,
            "mesh": s["mesh"], "width": s["width"], "thickness": s["thickness"], "lanes": s["lanes"],
            "colors": s["colors"], "lit": s["lit"], "twist": s["twist"]}]))
    return {
        "name": "Belt",
        "components": [{"type": "Belt", "ropes": [{"ref": "Ropes/Rope%d" % i} for i in range(len(ROPES))],
                        "reels": ["pictures/reel_%d.png" % i for i in range(1, len(REELS) + 1)],
                        "reel": {"ref": "Sabit/Reel", "component": "SpriteRenderer"}}],
        "children": [
            node("Sabit", (-0.36, 1.32, -0.25), comps=[mr("RoundedBox", "#5B606B", size=[0.1, 0.16, 0.06],
                                                         radius=0.02)],
                 children=[node("Reel", (0, 0.14, 0), comps=[{"type": "SpriteRenderer", "billboard": True,
                                                             "size": [0.26, 0.26]}])]),
            node("Ropes", children=rope_nodes),
            # The plate sits at the end of the lever; levels turn it back so that, aimed from the
            # intended buckle, it faces straight down the car (a slanted plate lets a rider thrown
            # into it slide off sideways).
            node("Gorunmez", active=False, layer="Belt", children=[
                node("Plate", (0, 0, PLATE_LEVER), layer="Belt",
                     comps=[{"type": "BoxCollider", "size": list(PLATE_SIZE)},
                            # the lap part: keeps a belted body from sliding down under the chest
                            # plate; it clears the pelvis and thighs of a rider sitting still
                            {"type": "BoxCollider", "size": [PLATE_SIZE[0], 0.13, 0.26], "center": [0, -0.40, -0.05]}])]),
            node("End", (-0.36, 0.85, 0.05), layer="Belt",
                 comps=[{"type": "Rigidbody", "isKinematic": True},
                        {"type": "Belt_Car", "Sabit": {"ref": "Sabit"}, "gorunmezCol": {"ref": "Gorunmez"}},
                        mr("RoundedBox", "#E3E7EE", size=[0.14, 0.05, 0.22], radius=0.02)],
                 children=[node("Tab", (0, 0.03, -0.08), comps=[mr("RoundedBox", "#E8343B", size=[0.15, 0.03, 0.08],
                                                                  radius=0.012)]),
                           node("Grip", euler=(CAM_PITCH, 0, 0), layer="Belt",
                                comps=[{"type": "BoxCollider", "isTrigger": True, "size": [0.3, 0.3, 2.0],
                                        "center": [0, 0, 0.75]}])]),
        ],
    }


def detector():
    return {"name": "Detector", "layer": "Detector",
            "components": [{"type": "BoxCollider", "isTrigger": True, "size": [1, 1, 1]}, {"type": "GameOver"}]}


def camera_rig():
    return {"name": "Rig", "transform": {"position": v(*CAM_POS), "euler": v(CAM_PITCH, 0, 0)},
            "components": [{"type": "CameraRig", "fieldOfView": CAM_FOV},
                           {"type": "CameraNoise", "positionAmplitude": [0.05, 0.05, 0.03],
                            "rotationAmplitude": [0.5, 0.5, 0.4]}]}


def cargo(kind):
    if kind == "suitcase":
        h = 0.21
        comps = [{"type": "BoxCollider", "size": [0.5, 0.42, 0.2]}]
        kids = [node("Shell", comps=[mr("RoundedBox", "#7B3FE4", size=[0.5, 0.42, 0.2], radius=0.04)]),
                node("Band", comps=[mr("Box", "#FFD23F", size=[0.52, 0.06, 0.21])]),
                node("Handle", (0, 0.25, 0), comps=[mr("RoundedBox", "#2B2E36", size=[0.16, 0.05, 0.04],
                                                       radius=0.015)])]
    elif kind == "box":
        h = 0.2
        comps = [{"type": "BoxCollider", "size": [0.4, 0.4, 0.4]}]
        kids = [node("Card", comps=[mr("Box", "#C8934F", size=[0.4, 0.4, 0.4])]),
                node("Tape", (0, 0.201, 0), comps=[mr("Box", "#E9D8A6", size=[0.08, 0.005, 0.41])])]
    elif kind == "plant":
        h = 0.13
        comps = [{"type": "CapsuleCollider", "radius": 0.17, "height": 0.62, "center": [0, 0.17, 0]}]
        kids = [node("Pot", comps=[mr("Cylinder", "#D2693C", radius=0.13, height=0.26)]),
                node("Leaves", (0, 0.33, 0), comps=[mr("Sphere", "#3DBE5A", radius=0.2)]),
                node("Leaves2", (0.1, 0.45, 0.05), comps=[mr("Sphere", "#55D870", radius=0.12)]),
                node("Flower", (-0.08, 0.5, -0.04), comps=[mr("Sphere", "#FF6FB5", radius=0.06)])]
    else:  # fish bowl
        h = 0.2
        comps = [{"type": "SphereCollider", "radius": 0.2}]
        kids = [node("Glass", comps=[mr("Sphere", "#A8E6FF", radius=0.2)]),
                node("Water", (0, 0.06, 0), comps=[mr("Ring", "#4FB8F0", radius=0.17, innerRadius=0.0)]),
                node("Fish", (0.05, 0.0, 0.12), comps=[mr("Sphere", "#FF8A1F", lit=False, radius=0.05)])]
    comps.insert(0, {"type": "Rigidbody", "isKinematic": True, "mass": 3})
    return {"name": kind.capitalize(), "tag": "Objects", "layer": "Ignore Raycast", "components": comps,
            "children": kids}, h


def scenery():
    kids = [
        node("Ground", (0, -0.5, 20), comps=[{"type": "BoxCollider", "size": [200, 1, 200]}]),
        node("Grass", (0, 0, 20), comps=[mr("Plane", "#7CC26B", size=[120, 120, 1])]),
        node("Road", (0, 0.01, 20), comps=[mr("Plane", "#4A4E57", size=[7, 120, 1])]),
        node("EdgeL", (-3.3, 0.02, 20), comps=[mr("Plane", "#F2F2F2", size=[0.15, 120, 1])]),
        node("EdgeR", (3.3, 0.02, 20), comps=[mr("Plane", "#F2F2F2", size=[0.15, 120, 1])]),
    ]
    for i in range(-3, 16):
        kids.append(node("Dash%d" % i, (0, 0.02, i * 4.0), comps=[mr("Plane", "#FFD23F", size=[0.18, 1.8, 1])]))
    # The barrier the car stops at, and a little roadside life.
    for i in range(7):
        c = "#E8343B" if i % 2 == 0 else "#F7F3EE"
        kids.append(node("Barrier%d" % i, (-1.8 + i * 0.6, 0.45, 13.2),
                         comps=[mr("RoundedBox", c, size=[0.6, 0.9, 0.4], radius=0.06)]))
    for i, (x, z, r) in enumerate([(-5, 2, 1.1), (5.5, 6, 1.3), (-6, 12, 1.4), (6, 16, 1.0), (-5.5, 20, 1.2),
                                   (5.8, -3, 1.2), (-6.2, -6, 1.0)]):
        kids.append(node("Tree%d" % i, (x, 0, z), children=[
            node("Trunk", (0, 0.6, 0), comps=[mr("Cylinder", "#8B5A2B", radius=0.16, height=1.2)]),
            node("Crown", (0, 1.7, 0), comps=[mr("Sphere", "#2E9E4F", radius=r)])]))
    for i, (x, z) in enumerate([(-3.8, 9), (3.8, 11), (-3.8, 15)]):
        kids.append(node("Cone%d" % i, (x, 0.3, z), comps=[mr("Cylinder", "#FF7A1A", radius=0.16, height=0.6)]))
    return {"name": "Scenery", "children": kids}


# ---------------------------------------------------------------- levels

SEATS = {
    "FL": (-0.5, 0.5), "FR": (0.5, 0.5),
    "BL": (-0.62, -0.9), "BR": (0.62, -0.9),
}
# With a middle seat the back row closes up and its seats are narrower.
SEATS_THREE_BACK = dict(SEATS, BL=(-0.68, -0.9), BM=(0.0, -0.9), BR=(0.68, -0.9))
NARROW_SEAT = 0.88


def seat_geometry(seats, name):
    """(x, z, side, end offset, buckle offset) of a seat: the belt's end rests on the seat's outer
    side, its buckle on the inner side. The middle seat's belt runs from its left to its right."""
    x, z = seats[name]
    if name == "BM":
        return x, z, -1, 0.2, 0.2
    s = 1 if x > 0.01 else -1
    if name in ("BL", "BR") and "BM" in seats:
        return x, z, s, 0.34, 0.27
    return x, z, s, 0.4, 0.3


SHIRTS = ["#3FA9FF", "#FF5F5F", "#4CD964", "#FFB23F", "#B06CFF"]
SKINS = ["#F1C27D", "#C68642", "#FFDBAC", "#8D5524", "#E0AC69"]
HAIR = ["#4A2F1E", "#1B1B1B", "#D9A441", "#7A3B10", "#B5B5B5"]
PANTS = ["#2F3A56", "#3D3D3D", "#5A4632", "#1F4E5F", "#4B2E5A"]


def level(number, title, occupants, buckles_extra=(), crossings=None):
    """occupants: list of (seat, kind) with kind "person" or a cargo kind. Each occupant has a belt
    on its seat's outer side; its buckle sits on the inner side unless `crossings` names another
    seat's buckle spot for it. buckles_extra: decoy buckle positions (x, z)."""
    crossings = crossings or {}
    used = {s for s, _ in occupants}
    seats = SEATS_THREE_BACK if "BM" in used else SEATS
    car_kids = [{"template": "templates/car_body.json", "name": "Car"}]
    ragdolls = []
    belts, buckles, objects, pairs, passengers = [], [], [], [], []
    occupant_paths, buckle_spots = [], []
    def seat_node(seat_name):
        sx, sz = seats[seat_name]
        narrow = "BM" in seats and seat_name.startswith("B")
        return {"template": "templates/seat.json", "name": "Seat" + seat_name,
                "transform": {"position": v(sx, 0, sz), "scale": v(NARROW_SEAT if narrow else 1, 1, 1)}}

    for seat_name, _ in occupants:
        car_kids.append(seat_node(seat_name))
    for seat_name in seats:  # every car has its seats, taken or not
        if seat_name not in used:
            car_kids.append(seat_node(seat_name))
    car = car_kids[0]
    car["children"] = []
    for i, (seat_name, kind) in enumerate(occupants):
        sx, sz, s, end_off, _ = seat_geometry(seats, seat_name)
        n = i + 1
        if kind == "person":
            k = (number + i) % len(SHIRTS)
            pname = "Passenger%d" % n
            over = [{"name": b, "components": [{"type": "MeshRenderer", "material": {"color": SKINS[k]}}]}
                    for b in ("Head",)]
            over += [{"name": b, "children": [{"name": "Look", "components": [
                {"type": "MeshRenderer", "material": {"color": SHIRTS[k]}}]}]} for b in ("Chest", "Spine")]
            over += [{"name": b, "children": [{"name": "Look", "components": [
                {"type": "MeshRenderer", "material": {"color": SKINS[k]}}]}]} for b in ("ArmL", "ArmR")]
            over += [{"name": b, "children": [{"name": "Look", "components": [
                {"type": "MeshRenderer", "material": {"color": PANTS[k]}}]}]} for b in ("Pelvis", "LegL", "LegR")]
            over[0]["children"] = [{"name": "Hair", "components": [
                {"type": "MeshRenderer", "material": {"color": HAIR[k]}}]}]
            # Passengers stay outside the moving car: once limp they are free bodies, and a parent
            # that moves would carry them a second time on top of their own motion.
            passengers.append({"template": "templates/passenger.json", "name": pname,
                               "transform": {"position": v(sx, 0, sz)}, "children": over})
            ragdolls.append({"ref": "Passengers/" + pname, "component": "Ragdoll"})
            occupant_paths.append("/Passengers/%s/" % pname)
            plate = (sx, 1.3, sz + 0.31)
        else:
            tmpl = "templates/%s.json" % kind
            _, h = cargo(kind)
            objects.append({"template": tmpl, "name": kind.capitalize() + str(n),
                            "transform": {"position": v(sx, 0.6 + h, sz - 0.08)}})
            occupant_paths.append("/Objects/%s%d " % (kind.capitalize(), n))
            plate = (sx, 0.95, sz + 0.39)
        # belt on the outer side: anchor at the shoulder, end by the hip
        anchor = (sx + s * end_off, 1.32, sz - 0.25)
        end = (sx + s * end_off, 0.93, sz + 0.05)
        tx, tz, ts, _, buckle_off = seat_geometry(seats, crossings.get(seat_name, seat_name))
        buckle_pos = (tx - ts * buckle_off, 0.68, tz + 0.12)
        held = held_end(end, buckle_pos)
        pivot, fwd = plate_pivot(plate, held)
        bname, kname = "Belt%d" % n, "Buckle%d" % n
        belts.append({"template": "templates/belt.json", "name": bname, "children": [
            {"name": "Sabit", "transform": {"position": v(*anchor)}},
            {"name": "End", "transform": {"position": v(*end)}},
            {"name": "Gorunmez", "transform": {"position": v(*pivot), "euler": euler_of(fwd)},
             "children": [{"name": "Plate", "transform": {"euler": inverse_quat(euler_of(fwd))}}]},
        ]})
        buckles.append({"template": "templates/buckle.json", "name": kname,
                        "transform": {"position": v(*buckle_pos)}})
        pairs.append(["Ropes/%s/End" % bname, "Buckles/%s" % kname])
        buckle_spots.append(buckle_pos)
    # The mistakes a player is likely to make, each of which must lose the level (the bot's tests
    # play them): leaving one belt loose, taking the decoy nearest a belt's own buckle, and
    # fastening crossed belts straight.
    mistakes = []
    for i, path in enumerate(occupant_paths):
        if len(occupant_paths) > 1:  # with one occupant this is the "nothing fastened" case
            mistakes.append({"name": "Loose%d" % (i + 1), "pairs": pairs[:i] + pairs[i + 1:], "thrown": [path]})
    for j, (x, z) in enumerate(buckles_extra):
        buckles.append({"template": "templates/buckle.json", "name": "Decoy%d" % (j + 1),
                        "transform": {"position": v(x, 0.68, z)}})
        near = min(range(len(buckle_spots)), key=lambda i: math.hypot(buckle_spots[i][0] - x, buckle_spots[i][2] - z))
        wrong = [list(p) for p in pairs]
        wrong[near][1] = "Buckles/Decoy%d" % (j + 1)
        mistakes.append({"name": "Decoy%dFor%d" % (j + 1, near + 1), "pairs": wrong, "thrown": [occupant_paths[near]]})
    seats_in_order = [s for s, _ in occupants]
    done = set()
    for a, b in crossings.items():
        if (b, a) in done or a not in seats_in_order or b not in seats_in_order:
            continue
        done.add((a, b))
        ia, ib = seats_in_order.index(a), seats_in_order.index(b)
        wrong = [list(p) for p in pairs]
        wrong[ia][1], wrong[ib][1] = pairs[ib][1], pairs[ia][1]
        mistakes.append({"name": "Straight%d%d" % (ia + 1, ib + 1), "pairs": wrong,
                         "thrown": [occupant_paths[ia], occupant_paths[ib]]})
    car["children"] = [{"template": "templates/camera_rig.json", "name": "Rig"}] + [
        {"template": "templates/detector.json", "name": "DetectorHood",
         "transform": {"position": v(0, 1.7, 4.0)}, "components": [{"type": "BoxCollider", "size": v(3.2, 1.6, 4.0)}]},
        {"template": "templates/detector.json", "name": "DetectorRoad",
         "transform": {"position": v(0, 0.35, 7.5)}, "components": [{"type": "BoxCollider", "size": v(6, 0.7, 8)}]},
        {"template": "templates/detector.json", "name": "DetectorFrontWell",
         "transform": {"position": v(0, 0.53, 1.0)}, "components": [{"type": "BoxCollider", "size": v(1.9, 0.14, 0.3)}]},
        # A thin sheet just behind the front seat backs: a loose back-row rider is thrown into them.
        {"template": "templates/detector.json", "name": "DetectorSeatBacks",
         "transform": {"position": v(0, 1.05, -0.2)}, "components": [{"type": "BoxCollider", "size": v(2.0, 0.9, 0.08)}]},
    ] + car_kids[1:]
    doc = {
        "name": "Level%02d" % number, "title": title,
        "components": [{"type": "LevelCar", "ropesHolder": {"ref": "Ropes"}, "bucklesHolder": {"ref": "Buckles"},
                        "objectsHolder": {"ref": "Objects"}, "anim": {"ref": "Car", "component": "GoAnimation"},
                        "ragdolls": ragdolls, "_virtualCamera": {"ref": "Car/Rig"}}],
        "children": [{"template": "templates/scenery.json", "name": "Scenery"}, car,
                     {"name": "Passengers", "children": passengers},
                     {"name": "Ropes", "children": belts}, {"name": "Buckles", "children": buckles},
                     {"name": "Objects", "children": objects}],
    }
    return doc, pairs, bool(objects) or bool(ragdolls), mistakes


LEVELS = [
    ("First Ride", [("FL", "person")], [], None),
    ("Road Trip Buddies", [("FL", "person"), ("FR", "person")], [], None),
    ("Luggage Day", [("FL", "person"), ("FR", "suitcase")], [], None),
    ("Back Seat Driver", [("FL", "person"), ("FR", "person"), ("BL", "person")], [(0.32, -0.78)], None),
    ("Moving House", [("FL", "person"), ("FR", "box"), ("BL", "plant"), ("BR", "person")], [], None),
    ("Full House", [("FL", "person"), ("FR", "person"), ("BL", "person"), ("BR", "person")], [(-0.9, -0.45)], None),
    ("Crossed Wires", [("FL", "person"), ("BL", "person"), ("BR", "person")], [],
     {"BL": "BR", "BR": "BL"}),
    ("Goldie Goes Along", [("FL", "person"), ("FR", "fishbowl"), ("BL", "person")], [(-0.8, 0.62), (0.85, -0.78)],
     None),
    ("Rush Hour", [("FL", "person"), ("FR", "person"), ("BL", "person"), ("BR", "person")],
     [(0.0, -0.78), (0.8, 1.0)], {"BL": "BR", "BR": "BL"}),
    ("Holiday Packing", [("FL", "person"), ("FR", "suitcase"), ("BL", "box"), ("BR", "person")],
     [(0.9, 0.62)], None),
    ("Green Fingers", [("FL", "person"), ("FR", "plant"), ("BL", "person"), ("BR", "fishbowl")],
     [(-0.85, -0.78), (-0.85, 1.0)], {"BL": "BR", "BR": "BL"}),
    ("The Grand Tour", [("FL", "person"), ("FR", "person"), ("BL", "person"), ("BM", "suitcase"), ("BR", "person")],
     [(0.9, 0.62), (-0.9, -0.78)], None),
]


def write(path, doc):
    full = os.path.join(ROOT, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w", encoding="utf-8") as f:
        json.dump(doc, f, ensure_ascii=False, indent=1)
        f.write("\n")


def main():
    import make_trucks  # the truck levels and parts; it builds on the helpers above
    write("templates/car_body.json", car_body())
    write("templates/seat.json", seat())
    write("templates/passenger.json", passenger())
    write("templates/belt.json", belt())
    write("templates/buckle.json", buckle())
    write("templates/detector.json", detector())
    write("templates/camera_rig.json", camera_rig())
    write("templates/scenery.json", scenery())
    for kind in ("suitcase", "box", "plant", "fishbowl"):
        write("templates/%s.json" % kind, cargo(kind)[0])
    for path, doc in make_trucks.truck_templates().items():
        write(path, doc)
    solutions, files = {}, []
    for i, (kind, k) in enumerate(make_trucks.play_order(len(LEVELS)), start=1):
        if kind == "truck":
            doc, pairs, cargo_present, mistakes, title = make_trucks.truck_level(i, k)
        else:
            title, occ, decoys, cross = LEVELS[k]
            doc, pairs, cargo_present, mistakes = level(i, title, occ, decoys, cross)
        name = "levels/level_%02d.json" % i
        write(name, doc)
        files.append(name)
        solutions[name] = {"root": "Level%02d" % i, "title": title, "pairs": pairs, "hasCargo": cargo_present,
                           "mistakes": mistakes}
    write("levels/solutions.json", {"levels": solutions})
    write("resources/LevelList.json", {"all": files})
    write("resources/Store/Ropes.json", {"storeObjects": [
        {"name": r["name"], "objectType": "rope", "screenshot": "pictures/rope_shot_%d.png" % i}
        for i, r in enumerate(ROPES)]})
    reels = [{"name": "No Reel", "objectType": "reel", "screenshot": "pictures/reel_shot_0.png"}]
    reels += [{"name": r["name"], "objectType": "reel", "screenshot": "pictures/reel_shot_%d.png" % (i + 1)}
              for i, r in enumerate(REELS)]
    write("resources/Store/Reels.json", {"storeObjects": reels})
    print("wrote %d levels" % len(files))


if __name__ == "__main__":
    main()
