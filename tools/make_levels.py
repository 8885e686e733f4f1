#!/usr/bin/env python3
"""Writes the car level parts (content/templates), the car levels (content/levels/level_NN.json),
the bot's intended belt-to-buckle pairs (content/levels/solutions.json), the level list and the
store lists (content/resources). The JSON it writes is the authoring format designers edit; this
script only saves typing the geometry of seats, belts and buckles once per layout.

Car-local axes: x to the right, y up, z forward (the car drives toward +z). Seats sit on a floor
whose top is y = 0.45; their cushions' tops are y = 0.6."""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from belt_styles import REELS, ROPES  # noqa: E402
from content_json import write  # noqa: E402
from level_parts import belt_component, box_part, mr, node, rope_variants, v  # noqa: E402
import make_trucks  # noqa: E402  the truck levels and parts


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


# ---------------------------------------------------------------- templates

# Car bodies share one frame (floor, sides, hood, dashboard, trunk: the colliders the crash and the
# detectors are tuned to); a body adds only its own colours and shapes that nothing collides with.
BODIES = {
    "hatchback": {"body": "#E8463C", "stripe": "#FFFFFF", "trim": "#C9CED6", "inner": "#C9CDD6"},
    "van": {"body": "#2F80ED", "stripe": "#F2F6FF", "trim": "#DCE3EE", "inner": "#D5DAE3"},
    "bus": {"body": "#FFC928", "stripe": "#2B2E36", "trim": "#3A3F4A", "inner": "#E2DCCB"},
}


def car_body(kind="hatchback"):
    look = BODIES[kind]
    body, trim, inner = look["body"], look["trim"], look["inner"]
    wheel = "#1E2026"
    kids = [
        box_part("Floor", (0, 0.35, 0.05), (2.1, 0.2, 4.0), inner),
        box_part("SideL", (-1.1, 0.62, 0.15), (0.16, 0.64, 4.9), body, mesh="RoundedBox", radius=0.06),
        box_part("SideR", (1.1, 0.62, 0.15), (0.16, 0.64, 4.9), body, mesh="RoundedBox", radius=0.06),
        box_part("Hood", (0, 0.63, 2.0), (2.36, 0.46, 1.3), body, mesh="RoundedBox", radius=0.1),
        box_part("HoodStripe", (0, 0.865, 2.0), (0.34, 0.02, 1.26), look["stripe"], collider=False),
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
    kids += body_extras(kind, look)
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


def body_extras(kind, look):
    """What tells the bodies apart at a glance; none of it collides."""
    body, trim = look["body"], look["trim"]
    if kind == "hatchback":
        # A short roof over the back seats and a spoiler.
        return [box_part("RoofBarL", (-1.02, 1.3, -0.9), (0.06, 0.06, 1.4), trim, collider=False),
                box_part("RoofBarR", (1.02, 1.3, -0.9), (0.06, 0.06, 1.4), trim, collider=False),
                box_part("Spoiler", (0, 0.98, -2.35), (2.0, 0.06, 0.22), "#2A2D35", collider=False)]
    if kind == "van":
        # Tall sides with a door line, roof rails and a third row of seats over the back.
        out = [box_part("RailL", (-1.12, 1.0, 0.15), (0.12, 0.12, 4.9), trim, collider=False,
                        mesh="RoundedBox", radius=0.04),
               box_part("RailR", (1.12, 1.0, 0.15), (0.12, 0.12, 4.9), trim, collider=False,
                        mesh="RoundedBox", radius=0.04),
               box_part("DoorLineL", (-1.185, 0.62, 0.0), (0.01, 0.5, 0.03), "#1B4F9A", collider=False),
               box_part("DoorLineR", (1.185, 0.62, 0.0), (0.01, 0.5, 0.03), "#1B4F9A", collider=False)]
        for i, x in enumerate((-0.62, 0.0, 0.62)):
            out.append(box_part("Row3Seat%d" % i, (x, 0.93, -2.05), (0.52, 0.12, 0.5), "#F2E3C6", collider=False,
                                mesh="RoundedBox", radius=0.04))
            out.append(box_part("Row3Back%d" % i, (x, 1.12, -2.32), (0.52, 0.34, 0.1), "#F2E3C6", collider=False,
                                mesh="RoundedBox", radius=0.04))
        return out
    # The small bus: window posts down both sides, a long nose and a back bench.
    out = [box_part("Nose", (0, 0.9, 2.35), (2.3, 0.12, 0.6), "#2B2E36", collider=False),
           box_part("BeltLineL", (-1.19, 0.78, 0.15), (0.01, 0.1, 4.8), "#2B2E36", collider=False),
           box_part("BeltLineR", (1.19, 0.78, 0.15), (0.01, 0.1, 4.8), "#2B2E36", collider=False),
           box_part("BackBench", (0, 0.93, -2.05), (1.9, 0.12, 0.5), "#C85A3C", collider=False,
                    mesh="RoundedBox", radius=0.04)]
    for i, z in enumerate((-2.2, -1.3, -0.4, 0.5)):
        for side, x in (("L", -1.1), ("R", 1.1)):
            out.append(box_part("Post%s%d" % (side, i), (x, 1.15, z), (0.08, 0.5, 0.08), body, collider=False))
    return out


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


GLOW_POS = (0, -0.03, 0)  # a buckle's ring, just under it
HALO_POS = (0, -0.02, 0)  # a belt end's halo, just under the tongue


def buckle():
    """The clue colour is the button's; levels paint it to match the belt it belongs to. The ring
    under the buckle shows its state (BuckleLook): free, reserved under the finger, taken."""
    return {"name": "Buckle", "tag": "Buckle", "layer": "Buckle",
            "components": [{"type": "BoxCollider", "isTrigger": True, "size": [0.22, 0.22, 0.22]},
                           {"type": "Buckle"},
                           # a dark free ring: its shape (the clue) reads on the pale seats and floors
                           {"type": "BuckleLook", "ring": {"ref": "Glow", "component": "MeshRenderer"},
                            "freeColor": "#28324A"}],
            "children": [
                node("Body", comps=[mr("RoundedBox", "#2B2E36", size=[0.18, 0.08, 0.22], radius=0.03)]),
                node("Button", (0, 0.045, 0.03), comps=[mr("RoundedBox", "#E8343B", size=[0.12, 0.024, 0.1],
                                                          radius=0.01)]),
                node("Slot", (0, 0.042, -0.07), comps=[mr("Box", "#0E0F12", size=[0.12, 0.01, 0.03])]),
                node("Glow", GLOW_POS, comps=[mr("Ring", "#E8F1FF", lit=False, castShadows=False,
                                                       radius=0.21, innerRadius=0.145, segments=32)]),
            ]}


def belt():
    """A belt whose anchor and end sit on the seat's left; levels mirror positions for the right."""
    rope_nodes = rope_variants()
    return {
        "name": "Belt",
        "components": [belt_component()],
        "children": [
            node("Sabit", (-0.36, 1.32, -0.25), comps=[mr("RoundedBox", "#5B606B", size=[0.1, 0.16, 0.06],
                                                         radius=0.02)],
                 children=[node("Reel", (0, 0.14, 0), comps=[{"type": "SpriteRenderer", "billboard": True,
                                                             "size": [0.26, 0.26]}])]),
            node("Ropes", children=rope_nodes),
            # The lap part, shown while the belt is fastened (BeltEndLook): the camera sees it
            # across the thighs. Levels place its anchor at the rider's outer hip.
            node("LapAnchor", (-0.32, 0.78, 0.12)),
            # While fastened the shown strap runs through these (BeltEndLook's route): over the
            # rider's outer shoulder and down the front of the chest, where the camera above sees
            # it beside and below the head. Levels place them on their rider.
            node("ShoulderGuide", (-0.19, 1.4, -0.1)),
            node("ChestGuide", (0.03, 1.12, 0.08)),
            node("Lap", active=False, comps=[{
                "type": "BeltStrap", "anchor": {"ref": "LapAnchor"}, "tip": {"ref": "End"}, "segments": 10,
                "mesh": ROPES[0]["mesh"], "width": ROPES[0]["width"], "thickness": ROPES[0]["thickness"],
                "lanes": ROPES[0]["lanes"], "colors": ROPES[0]["colors"], "lit": ROPES[0]["lit"],
                "twist": ROPES[0]["twist"], "bow": [0, 0.08, 0.04]}]),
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
                        # the metal tongue: big enough to see and grab on a phone
                        mr("RoundedBox", "#E3E7EE", size=[0.2, 0.06, 0.3], radius=0.025),
                        {"type": "BeltEndLook", "halo": {"ref": "Halo", "component": "MeshRenderer"},
                         "lap": {"ref": "Lap", "component": "BeltStrap"},
                         "route": [{"ref": "ShoulderGuide"}, {"ref": "ChestGuide"}]}],
                 children=[node("Tab", (0, 0.035, -0.11), comps=[mr("RoundedBox", "#E8343B", size=[0.21, 0.035, 0.1],
                                                                   radius=0.014)]),
                           node("Hole", (0, 0.032, 0.07), comps=[mr("RoundedBox", "#5B606B", size=[0.1, 0.01, 0.06],
                                                                   radius=0.01)]),
                           node("Halo", HALO_POS, comps=[mr("Ring", "#FFFFFF", lit=False, castShadows=False,
                                                                 radius=0.26, innerRadius=0.2, segments=32)]),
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


# Half the height of each load above its centre (the plant to the top of its leaves' collider).
CARGO_HALF_HEIGHT = {"suitcase": 0.21, "box": 0.2, "plant": 0.48, "fishbowl": 0.2}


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


# The level camera sees about 2.3 m either side of the car, so what sets a scenery apart has to
# lie close to the road: its width, its verges and what passes on them.
SCENERIES = {
    "country": {"ground": "#7CC26B", "road": "#5B5F68", "edge": "#F2F2F2", "dash": "#FFD23F", "width": 3.8},
    "city": {"ground": "#B9BEC8", "road": "#3E424B", "edge": "#FFFFFF", "dash": "#FFFFFF", "width": 4.2},
    "coast": {"ground": "#F1D9A0", "road": "#6A6F7A", "edge": "#FFFFFF", "dash": "#FFD23F", "width": 3.6},
}


def mover(velocity, run, offset):
    return {"type": "RoadsideMover", "velocity": v(*velocity), "range": run, "startOffset": offset}


def scenery(kind="country"):
    """The planes lie a few centimetres above the game scene's own car road, which stays on under
    every car level, so the level's road and verges are the ones seen."""
    look = SCENERIES[kind]
    kids = [
        node("Ground", (0, -0.5, 20), comps=[{"type": "BoxCollider", "size": [200, 1, 200]}]),
        node("Grass", (0, 0.03, 20), comps=[mr("Plane", look["ground"], size=[120, 120, 1])]),
        node("Road", (0, 0.04, 20), comps=[mr("Plane", look["road"], size=[look["width"], 120, 1])]),
        node("EdgeL", (-look["width"] / 2 + 0.15, 0.05, 20), comps=[mr("Plane", look["edge"], size=[0.12, 120, 1])]),
        node("EdgeR", (look["width"] / 2 - 0.15, 0.05, 20), comps=[mr("Plane", look["edge"], size=[0.12, 120, 1])]),
    ]
    for i in range(-3, 16):
        kids.append(node("Dash%d" % i, (0, 0.05, i * 4.0), comps=[mr("Plane", look["dash"], size=[0.18, 1.8, 1])]))
    # The barrier the car stops at.
    for i in range(7):
        c = "#E8343B" if i % 2 == 0 else "#F7F3EE"
        kids.append(node("Barrier%d" % i, (-1.8 + i * 0.6, 0.45, 13.2),
                         comps=[mr("RoundedBox", c, size=[0.6, 0.9, 0.4], radius=0.06)]))
    kids += {"country": country_side, "city": city_side, "coast": coast_side}[kind]()
    return {"name": "Scenery", "children": kids}


def passing_car(name, x, color, speed, offset):
    """A car on the other lane coming the other way: it passes the player's car, drive or not."""
    return node(name, (x, 0, 40), comps=[mover((0, 0, -speed), 70, offset)], children=[
        node("Body", (0, 0.45, 0), comps=[mr("RoundedBox", color, size=[1.5, 0.6, 2.8], radius=0.12)]),
        node("Cabin", (0, 0.95, -0.2), comps=[mr("RoundedBox", "#DDEBFA", size=[1.3, 0.45, 1.4], radius=0.1)])])


def country_side():
    kids = []
    for i, (x, z, r) in enumerate([(-5, 2, 1.1), (5.5, 6, 1.3), (-6, 12, 1.4), (6, 16, 1.0), (-5.5, 20, 1.2),
                                   (5.8, -3, 1.2), (-6.2, -6, 1.0)]):
        kids.append(node("Tree%d" % i, (x, 0, z), children=[
            node("Trunk", (0, 0.6, 0), comps=[mr("Cylinder", "#8B5A2B", radius=0.16, height=1.2)]),
            node("Crown", (0, 1.7, 0), comps=[mr("Sphere", "#2E9E4F", radius=r)])]))
    for i, (x, z) in enumerate([(-3.8, 9), (3.8, 11), (-3.8, 15)]):
        kids.append(node("Cone%d" % i, (x, 0.3, z), comps=[mr("Cylinder", "#FF7A1A", radius=0.16, height=0.6)]))
    for i in range(-3, 14):  # tufts and flowers along the verges
        for side, x in (("L", -2.1), ("R", 2.1)):
            c = "#FF6FB5" if (i + len(side)) % 3 == 0 else ("#FFE23B" if i % 2 else "#4FAF4A")
            kids.append(node("Tuft%s%d" % (side, i), (x + (0.25 if i % 2 else -0.1), 0.12, i * 2.1 + 0.7),
                             comps=[mr("Sphere", c, radius=0.14 if c == "#4FAF4A" else 0.09)]))
    for i, (x, z) in enumerate([(-9, 4), (-10.5, 10), (9.5, 8)]):
        kids.append(node("Sheep%d" % i, (x, 0.35, z), children=[
            node("Wool", comps=[mr("Sphere", "#F7F7F2", radius=0.4)]),
            node("Face", (0, 0.1, 0.38), comps=[mr("Sphere", "#2B2E36", radius=0.15)])]))
    # Birds drift across the fields.
    for i, (x, z, sp) in enumerate([(-30, 6, 3.0), (-30, 14, 2.2)]):
        kids.append(node("Bird%d" % i, (x, 4.5 + i, z), comps=[mover((sp, 0, 0), 60, 18 + 20 * i)], children=[
            node("WingL", (-0.18, 0, 0), (0, 0, 20), comps=[mr("Box", "#2B2E36", size=[0.36, 0.04, 0.12])]),
            node("WingR", (0.18, 0, 0), (0, 0, -20), comps=[mr("Box", "#2B2E36", size=[0.36, 0.04, 0.12])])]))
    kids.append(passing_car("Tractor", -2.2, "#3BA55C", 2.5, 30))
    return kids


def city_side():
    kids = [node("KerbL", (-2.7, 0.08, 20), comps=[mr("Box", "#DADDE3", size=[1.2, 0.16, 120])]),
            node("KerbR", (2.7, 0.08, 20), comps=[mr("Box", "#DADDE3", size=[1.2, 0.16, 120])])]
    for i in range(-2, 12):  # paving joints on the pavements
        for side, x in (("L", -2.7), ("R", 2.7)):
            kids.append(node("Joint%s%d" % (side, i), (x, 0.165, i * 1.6),
                             comps=[mr("Plane", "#9EA3AD", size=[1.2, 0.06, 1])]))
    for i in range(6):  # a zebra crossing the car drives over
        kids.append(node("Zebra%d" % i, (-2.0 + i * 0.8, 0.05, 6.5), comps=[mr("Plane", "#F4F4F4", size=[0.45, 2.2, 1])]))
    colors = ["#E9A17C", "#8FB3E0", "#F4D58D", "#B5A7D6", "#9CCFB2", "#E58C8A"]
    for i in range(9):
        for side, x in (("L", -7.5), ("R", 7.5)):
            h = 3 + ((i * 7 + (3 if side == "R" else 0)) % 5)
            z = -8 + i * 5.2
            kids.append(node("House%s%d" % (side, i), (x, h / 2, z), children=[
                node("Block", comps=[mr("RoundedBox", colors[(i + len(side) + (side == "R")) % len(colors)],
                                        size=[5, h, 4.6], radius=0.1)]),
                node("Roof", (0, h / 2 + 0.05, 0), comps=[mr("Box", "#5B606B", size=[5.1, 0.1, 4.7])])]))
    for i, z in enumerate((0, 8, 16)):
        kids.append(node("Lamp%d" % i, (2.5, 0, z), children=[
            node("Post", (0, 1.2, 0), comps=[mr("Cylinder", "#3A3F4A", radius=0.06, height=2.4)]),
            node("Light", (-0.2, 2.4, 0), comps=[mr("Sphere", "#FFF4B0", lit=False, radius=0.14)])]))
    kids.append(passing_car("OncomingA", -2.2, "#3FA9FF", 6, 10))
    kids.append(passing_car("OncomingB", -2.2, "#FFB23F", 6, 45))
    return kids


def coast_side():
    kids = [node("Sea", (-31.9, 0.035, 20), comps=[mr("Plane", "#3BA7E0", size=[60, 120, 1])]),
            node("Foam", (-1.95, 0.045, 20), comps=[mr("Plane", "#E9F7FF", size=[0.25, 120, 1])])]
    for i in range(-3, 14):  # a low sea wall of white posts, and shells in the sand
        kids.append(node("Post%d" % i, (-1.84, 0.2, i * 2.0), comps=[mr("RoundedBox", "#F7F3EE", size=[0.16, 0.4, 0.16],
                                                                        radius=0.03)]))
        kids.append(node("Shell%d" % i, (1.95 + (i % 3) * 0.2, 0.06, i * 2.0 + 1),
                         comps=[mr("Sphere", "#FFB38A" if i % 2 else "#FFFFFF", radius=0.08)]))
    for i, z in enumerate((-4, 4, 12, 20)):
        kids.append(node("Palm%d" % i, (5.5 + (i % 2), 0, z), children=[
            node("Trunk", (0, 1.1, 0), comps=[mr("Cylinder", "#A9784A", radius=0.14, height=2.2)]),
            node("Leaves", (0, 2.3, 0), comps=[mr("Sphere", "#35B45A", radius=0.8)])]))
    for i, (x, z) in enumerate([(-6, 3), (-7.5, 14), (6.5, 8)]):
        kids.append(node("Umbrella%d" % i, (x, 0, z), children=[
            node("Pole", (0, 0.8, 0), comps=[mr("Cylinder", "#F7F3EE", radius=0.04, height=1.6)]),
            node("Top", (0, 1.6, 0), comps=[mr("Cylinder", "#FF5F5F" if i % 2 == 0 else "#FFD23F",
                                                 radius=0.9, height=0.12)])]))
    # Boats sail by on the sea.
    for i, (x, sp, off) in enumerate([(-2.6, 1.8, 10), (-4, 1.2, 40)]):
        kids.append(node("Boat%d" % i, (x, 0.2, -20), comps=[mover((0, 0, sp), 60, off)], children=[
            node("Hull", comps=[mr("RoundedBox", "#F7F3EE", size=[1.0, 0.4, 2.6], radius=0.12)]),
            node("Sail", (0, 1.1, 0), comps=[mr("Box", "#FF7A1A", size=[0.05, 1.6, 1.2])])]))
    kids.append(passing_car("OncomingA", -2.2, "#B06CFF", 5, 25))
    return kids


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


# Each car level's body and scenery, keyed by the level itself so reordering the list keeps its
# look; neighbours in the list are given different looks.
LOOKS = {
    "First Ride": ("hatchback", "country"),
    "Road Trip Buddies": ("van", "city"),
    "Luggage Day": ("bus", "coast"),
    "Back Seat Driver": ("hatchback", "city"),
    "Moving House": ("van", "coast"),
    "Full House": ("bus", "country"),
    "Crossed Wires": ("hatchback", "coast"),
    "Goldie Goes Along": ("van", "country"),
    "Rush Hour": ("bus", "city"),
    "Holiday Packing": ("hatchback", "country"),
    "Green Fingers": ("van", "city"),
    "The Grand Tour": ("bus", "coast"),
}
BODY_TEMPLATES = {"hatchback": "templates/car_body.json", "van": "templates/car_body_van.json",
                  "bus": "templates/car_body_bus.json"}
SCENERY_TEMPLATES = {"country": "templates/scenery.json", "city": "templates/scenery_city.json",
                     "coast": "templates/scenery_coast.json"}
# The clue: a belt's tab and reel housing share their colour with its own buckle's button, so
# the right buckle can be found by looking (crossed belts included); decoys are plain grey.
CLUES = ["#E8343B", "#2F80ED", "#22B35A", "#FF9F1C", "#9B51E0"]
DECOY_BUTTON = "#8A8F99"
# The clue that needs no colour: a belt end's halo and its own buckle's ring have one outline
# shape, big enough to read on a phone; a decoy's ring has a shape no belt of its level has.
# name: (ring segments, yaw putting a corner or a side up the screen, outer and inner radius on a
# buckle; the band across each side is about as wide as the round ring's)
SYMBOLS = {
    "triangle": (3, -90, 0.26, 0.14),
    "square": (4, 45, 0.23, 0.14),
    "circle": (32, 0, 0.21, 0.145),
    "diamond": (4, 0, 0.24, 0.15),
    "hexagon": (6, -90, 0.215, 0.14),
    "pentagon": (5, -90, 0.22, 0.14),
}
BELT_SYMBOLS = ["triangle", "square", "circle", "diamond", "hexagon"]
DECOY_SYMBOLS = ["pentagon", "hexagon", "diamond"]
HALO_GROWTH = 1.24  # a belt end's halo is this much larger than its buckle's ring


def symbol_ring(name, symbol, pos, grow=1.0):
    """An override of the Ring named `name` (a halo or a buckle's glow) giving it the symbol's shape."""
    segments, yaw, outer, inner = SYMBOLS[symbol]
    return {"name": name, "transform": {"position": v(*pos), "euler": v(0, yaw, 0)},
            "components": [{"type": "MeshRenderer", "segments": segments, "radius": round(outer * grow, 4),
                            "innerRadius": round(inner * grow, 4)}]}


def decoy_symbols(belt_count, decoy_count):
    """Shapes for the decoys: ones no belt of the level carries, in turn."""
    free = [s for s in DECOY_SYMBOLS if s not in BELT_SYMBOLS[:belt_count]]
    return [free[j % len(free)] for j in range(decoy_count)]


def colored(name, color, children=None):
    n = {"name": name, "components": [{"type": "MeshRenderer", "material": {"color": color}}]}
    if children:
        n["children"] = children
    return n


def level(number, title, occupants, buckles_extra=(), crossings=None):
    """occupants: list of (seat, kind) with kind "person" or a cargo kind. Each occupant has a belt
    on its seat's outer side; its buckle sits on the inner side unless `crossings` names another
    seat's buckle spot for it. buckles_extra: decoy buckle positions (x, z)."""
    crossings = crossings or {}
    used = {s for s, _ in occupants}
    seats = SEATS_THREE_BACK if "BM" in used else SEATS
    body_kind, scenery_kind = LOOKS.get(title, ("hatchback", "country"))
    car_kids = [{"template": BODY_TEMPLATES[body_kind], "name": "Car"}]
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
            # Over the top of the outer shoulder, beside the head, then in front of the chest.
            route = [(sx + s * 0.19, 1.4, sz - 0.1), (sx - s * 0.03, 1.12, sz + 0.08)]
        else:
            tmpl = "templates/%s.json" % kind
            _, h = cargo(kind)
            objects.append({"template": tmpl, "name": kind.capitalize() + str(n),
                            "transform": {"position": v(sx, 0.6 + h, sz - 0.08)}})
            occupant_paths.append("/Objects/%s%d " % (kind.capitalize(), n))
            plate = (sx, 0.95, sz + 0.39)
            # Across the top of the load, outer back edge to inner front edge.
            top = 0.6 + h + CARGO_HALF_HEIGHT[kind] + 0.03
            route = [(sx + s * 0.12, top, sz - 0.12), (sx - s * 0.06, top, sz - 0.02)]
        # belt on the outer side: anchor at the shoulder, end by the hip
        anchor = (sx + s * end_off, 1.32, sz - 0.25)
        end = (sx + s * end_off, 0.93, sz + 0.05)
        tx, tz, ts, _, buckle_off = seat_geometry(seats, crossings.get(seat_name, seat_name))
        buckle_pos = (tx - ts * buckle_off, 0.68, tz + 0.12)
        held = held_end(end, buckle_pos)
        pivot, fwd = plate_pivot(plate, held)
        bname, kname = "Belt%d" % n, "Buckle%d" % n
        clue = CLUES[i % len(CLUES)]
        symbol = BELT_SYMBOLS[i % len(BELT_SYMBOLS)]
        belts.append({"template": "templates/belt.json", "name": bname, "children": [
            {"name": "Sabit", "transform": {"position": v(*anchor)},
             "components": [{"type": "MeshRenderer", "material": {"color": clue}}]},
            {"name": "End", "transform": {"position": v(*end)},
             "children": [colored("Tab", clue), symbol_ring("Halo", symbol, HALO_POS, HALO_GROWTH)]},
            {"name": "LapAnchor", "transform": {"position": v(sx + s * (end_off - 0.04), 0.8, sz + 0.12)}},
            {"name": "ShoulderGuide", "transform": {"position": v(*route[0])}},
            {"name": "ChestGuide", "transform": {"position": v(*route[1])}},
            {"name": "Gorunmez", "transform": {"position": v(*pivot), "euler": euler_of(fwd)},
             "children": [{"name": "Plate", "transform": {"euler": inverse_quat(euler_of(fwd))}}]},
        ]})
        buckles.append({"template": "templates/buckle.json", "name": kname,
                        "transform": {"position": v(*buckle_pos)},
                        "children": [colored("Button", clue), symbol_ring("Glow", symbol, GLOW_POS)]})
        pairs.append(["Ropes/%s/End" % bname, "Buckles/%s" % kname])
        buckle_spots.append(buckle_pos)
    # The mistakes a player is likely to make, each of which must lose the level (the bot's tests
    # play them): leaving one belt loose, taking the decoy nearest a belt's own buckle, and
    # fastening crossed belts straight.
    mistakes = []
    for i, path in enumerate(occupant_paths):
        if len(occupant_paths) > 1:  # with one occupant this is the "nothing fastened" case
            mistakes.append({"name": "Loose%d" % (i + 1), "pairs": pairs[:i] + pairs[i + 1:], "thrown": [path]})
    shapes = decoy_symbols(len(occupants), len(buckles_extra))
    for j, (x, z) in enumerate(buckles_extra):
        buckles.append({"template": "templates/buckle.json", "name": "Decoy%d" % (j + 1),
                        "transform": {"position": v(x, 0.68, z)},
                        "children": [colored("Button", DECOY_BUTTON), symbol_ring("Glow", shapes[j], GLOW_POS)]})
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
        "children": [{"template": SCENERY_TEMPLATES[scenery_kind], "name": "Scenery"}, car,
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


def main():
    for kind, path in BODY_TEMPLATES.items():
        write(path, car_body(kind))
    write("templates/seat.json", seat())
    write("templates/passenger.json", passenger())
    write("templates/belt.json", belt())
    write("templates/buckle.json", buckle())
    write("templates/detector.json", detector())
    write("templates/camera_rig.json", camera_rig())
    for kind, path in SCENERY_TEMPLATES.items():
        write(path, scenery(kind))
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
