"""The truck levels and their parts, for make_levels.py (which writes them with the car levels);
the scene-tree helpers both use are in level_parts.py.

Truck-frame axes: x to the right, y up, z forward (toward the cab). A truck level's root is turned
half a turn about y, so the truck drives toward world -z: the direction the truck level's brake
ramps its world z speed from, and the world +z lean of its first second pushes the load toward
the open tail. The load slides backward when the truck pulls away; a strap holds a load when its
invisible bar crosses the bed just behind that load, at a height the load spans. Loose load slides
off the tail onto the road, where the road detector ends the level."""
import math

from level_parts import belt_component, box_part, mr, node, rope_variants, v

BED_Y = 1.0  # top of the load bed
BED_HALF = 1.15  # inner half width between the side boards
BED_TAIL = -3.3
BED_FRONT = 1.3
RAIL_X = 1.32  # stakes carrying the strap anchors (left) and hooks (right)
BACK_Z = -1.0  # every load's back face; the bars sit just behind it
BAR_Z = BACK_Z - 0.1
BAR_THICK = 0.12
BAR_LEN = 2 * RAIL_X + 0.2
TRUCK_MASS = 3000
# Force once a frame; at 60 frames a second the truck pulls away at about 3.5 m/s^2 (the load
# slides at anything above about 0.5).
KAMYON_SPEED = 11000
TRUCK_FRICTION = 0.15
LOAD_FRICTION = 0.3
# Behind and above the tail, looking down the bed toward the cab; it chases the truck with a lag.
CAM_POS = (0.0, 7.4, -10.0)
CAM_LOOK = (0.0, 0.8, -0.6)
CAM_FOV = 50.0


def _euler_towards(frm, to):
    d = [b - a for a, b in zip(frm, to)]
    length = math.sqrt(sum(x * x for x in d))
    d = [x / length for x in d]
    return v(-math.degrees(math.asin(d[1])), math.degrees(math.atan2(d[0], d[2])), 0)


def truck_body():
    paint, dark, wood, glass = "#2F7DE1", "#2B2E36", "#C8934F", "#A8D8FF"
    kids = [
        # First collider: its friction is the whole body's (on the road and under the load).
        node("Skids", (0, 0.2, 0.05), comps=[{"type": "BoxCollider", "size": [2.2, 0.4, 6.6],
                                               "friction": TRUCK_FRICTION}]),
        box_part("Chassis", (0, 0.72, 0.05), (2.3, 0.44, 6.7), "#3D414B", mesh="RoundedBox", radius=0.06),
        box_part("Bed", (0, BED_Y - 0.05, (BED_TAIL + BED_FRONT) / 2), (2.5, 0.1, BED_FRONT - BED_TAIL), wood),
        box_part("BoardL", (-BED_HALF - 0.05, BED_Y + 0.15, (BED_TAIL + BED_FRONT) / 2), (0.1, 0.3, BED_FRONT - BED_TAIL),
                 paint, mesh="RoundedBox", radius=0.03),
        box_part("BoardR", (BED_HALF + 0.05, BED_Y + 0.15, (BED_TAIL + BED_FRONT) / 2), (0.1, 0.3, BED_FRONT - BED_TAIL),
                 paint, mesh="RoundedBox", radius=0.03),
        box_part("Headboard", (0, BED_Y + 0.6, BED_FRONT + 0.05), (2.5, 1.2, 0.1), paint, mesh="RoundedBox",
                 radius=0.04),
        box_part("Cab", (0, 1.75, 2.4), (2.5, 1.7, 1.9), paint, mesh="RoundedBox", radius=0.18),
        box_part("Window", (0, 2.1, 1.44), (2.1, 0.7, 0.02), glass, collider=False),
        box_part("Bumper", (0, 0.55, 3.4), (2.6, 0.25, 0.2), "#C9CED6", collider=False, mesh="RoundedBox", radius=0.05),
        box_part("TailBar", (0, 0.55, BED_TAIL - 0.05), (2.5, 0.2, 0.12), "#E8343B", collider=False),
        node("LampL", (-0.9, 1.1, 3.36), comps=[mr("Sphere", "#FFF4B0", lit=False, radius=0.14)]),
        node("LampR", (0.9, 1.1, 3.36), comps=[mr("Sphere", "#FFF4B0", lit=False, radius=0.14)]),
        node("TailL", (-1.0, 0.75, BED_TAIL - 0.1), comps=[mr("Sphere", "#FF3030", lit=False, radius=0.1)]),
        node("TailR", (1.0, 0.75, BED_TAIL - 0.1), comps=[mr("Sphere", "#FF3030", lit=False, radius=0.1)]),
    ]
    for i, (x, z) in enumerate([(-1.2, 2.3), (1.2, 2.3), (-1.2, -1.6), (1.2, -1.6), (-1.2, -2.6), (1.2, -2.6)]):
        kids.append(node("Wheel%d" % i, (x, 0.45, z), (0, 0, 90),
                         comps=[mr("Cylinder", "#1E2026", radius=0.45, height=0.34, segments=20)],
                         children=[node("Hub", (0, 0.18 if x > 0 else -0.18, 0),
                                        comps=[mr("Cylinder", "#C9CED6", radius=0.18, height=0.04, segments=16)])]))
    for i in range(6):  # slats on the bed
        z = BED_TAIL + 0.4 + i * 0.75
        kids.append(box_part("Slat%d" % i, (0, BED_Y + 0.01, z), (2.28, 0.02, 0.06), "#A8733A", collider=False))
    return {"name": "Truck", "layer": "Vehicle",
            "components": [{"type": "Rigidbody", "isKinematic": True, "mass": TRUCK_MASS, "angularDrag": 4}],
            "children": kids}


def truck_camera_rig():
    return {"name": "Rig", "transform": {"position": v(*CAM_POS), "euler": _euler_towards(CAM_POS, CAM_LOOK)},
            # A load lost off the tail lands near the rig: closing in less keeps it whole on screen.
            "components": [{"type": "ChaseRig", "catchUp": 1.2},
                           {"type": "CameraRig", "fieldOfView": CAM_FOV, "followCloser": 0.15}]}


def strap():
    """A strap whose anchor stake is on the left board; levels place Sabit, End and Gorunmez."""
    rope_nodes = rope_variants()
    return {
        "name": "Strap",
        "components": [belt_component()],
        "children": [
            node("Sabit", comps=[mr("RoundedBox", "#5B606B", size=[0.14, 0.18, 0.14], radius=0.03)],
                 children=[node("Reel", (-0.16, 0.1, 0), comps=[{"type": "SpriteRenderer", "billboard": True,
                                                                 "size": [0.32, 0.32]}])]),
            node("Ropes", children=rope_nodes),
            # The bar the fastened strap makes across the bed: it runs from the anchor along its
            # forward axis, which the end turns toward the hook it is fastened to.
            node("Gorunmez", active=False, layer="Belt", children=[
                node("Bar", (0, 0, BAR_LEN / 2), layer="Belt",
                     comps=[{"type": "BoxCollider", "size": v(BAR_THICK, BAR_THICK, BAR_LEN)}])]),
            node("End", layer="Belt",
                 comps=[{"type": "Rigidbody", "isKinematic": True},
                        {"type": "BoxCollider", "isTrigger": True, "size": [0.34, 0.34, 0.34]},
                        {"type": "Belt_Truck", "Sabit": {"ref": "Sabit"}, "gorunmezCol": {"ref": "Gorunmez"}},
                        mr("RoundedBox", "#E3E7EE", size=[0.18, 0.08, 0.24], radius=0.02),
                        # the same calls as a car belt's end: a pulsing halo while it waits, the
                        # snap colour over a hook it would fasten to
                        {"type": "BeltEndLook", "halo": {"ref": "Halo", "component": "MeshRenderer"}}],
                 children=[node("Tab", (0, 0.05, -0.08), comps=[mr("RoundedBox", "#E8343B", size=[0.19, 0.04, 0.1],
                                                                  radius=0.012)]),
                           node("Halo", (0, -0.02, 0), comps=[mr("Ring", "#FFFFFF", lit=False, castShadows=False,
                                                                 radius=0.3, innerRadius=0.23, segments=32)])]),
        ],
    }


def hook():
    """The ring round the hook shows its state (BuckleLook), as a car buckle's does."""
    return {"name": "Hook", "tag": "Buckle", "layer": "Buckle",
            "components": [{"type": "BoxCollider", "isTrigger": True, "size": [0.32, 0.32, 0.32]},
                           {"type": "Buckle"},
                           {"type": "BuckleLook", "ring": {"ref": "Glow", "component": "MeshRenderer"}}],
            "children": [
                node("Body", comps=[mr("RoundedBox", "#2B2E36", size=[0.12, 0.2, 0.2], radius=0.03)]),
                node("Latch", (0.07, 0, 0), comps=[mr("RoundedBox", "#FFB23F", size=[0.04, 0.12, 0.12],
                                                      radius=0.01)]),
                # Faces the camera behind the tail, so the state reads as a full ring.
                node("Glow", (0, 0, -0.11), (-90, 0, 0),
                     comps=[mr("Ring", "#E8F1FF", lit=False, castShadows=False, radius=0.22, innerRadius=0.16,
                               segments=32)]),
            ]}


# name: (size, mass, colour, mesh, trim colour)
LOADS = {
    "crate": ((0.8, 0.8, 0.8), 40, "#C8934F", "Box", "#8B5A2B"),
    "small_crate": ((0.7, 0.6, 0.7), 30, "#D9A441", "Box", "#8B5A2B"),
    "barrel": ((0.62, 0.9, 0.62), 50, "#2E9E4F", "Cylinder", "#1F6B36"),
    "sofa": ((2.0, 0.8, 0.8), 60, "#B06CFF", "RoundedBox", "#7A45B8"),
    "piano": ((1.3, 1.5, 0.6), 150, "#1B1B1B", "RoundedBox", "#F7F3EE"),
    "tv_box": ((1.0, 0.6, 0.5), 20, "#F7F3EE", "Box", "#3FA9FF"),
}


def load_template(kind):
    size, mass, color, mesh, trim = LOADS[kind]
    sx, sy, sz = size
    look = {"Box": mr("Box", color, size=v(*size)),
            "RoundedBox": mr("RoundedBox", color, size=v(*size), radius=0.08),
            "Cylinder": mr("Cylinder", color, radius=sx / 2, height=sy, segments=20)}[mesh]
    kids = [node("Look", comps=[look])]
    if kind in ("crate", "small_crate"):
        kids += [node("BandTop", (0, sy / 2 - 0.06, 0), comps=[mr("Box", trim, size=v(sx + 0.01, 0.08, sz + 0.01))]),
                 node("BandLow", (0, -sy / 2 + 0.06, 0), comps=[mr("Box", trim, size=v(sx + 0.01, 0.08, sz + 0.01))])]
    elif kind == "barrel":
        kids += [node("Hoop%d" % i, (0, y, 0), comps=[mr("Cylinder", trim, radius=sx / 2 + 0.01, height=0.05)])
                 for i, y in enumerate((-0.3, 0.3))]
    elif kind == "sofa":
        kids += [node("Back", (0, 0.25, 0.3), comps=[mr("RoundedBox", trim, size=[2.0, 0.5, 0.2], radius=0.08)]),
                 node("Cushion", (0, 0.42, -0.05), comps=[mr("RoundedBox", "#C99BFF", size=[1.8, 0.06, 0.55],
                                                             radius=0.03)])]
    elif kind == "piano":
        kids += [node("Keys", (0, 0.05, -0.31), comps=[mr("Box", trim, size=[1.1, 0.06, 0.04])]),
                 node("Lid", (0, 0.76, 0), comps=[mr("RoundedBox", "#3D3D3D", size=[1.32, 0.04, 0.62], radius=0.02)])]
    else:
        kids += [node("Logo", (0, 0, -sz / 2 - 0.005), comps=[mr("Box", trim, size=[0.5, 0.2, 0.01])])]
    return {"name": kind, "tag": "Objects",
            "components": [{"type": "Rigidbody", "isKinematic": True, "mass": mass, "angularDrag": 0.5},
                           {"type": "BoxCollider", "size": v(*size), "friction": LOAD_FRICTION}],
            "children": kids}


def truck_scenery():
    """The dusty road the truck drives off along (toward +z in the truck frame), with its ground and
    the road detector that catches load sliding off."""
    kids = [node("Ground", (0, -0.5, 60), comps=[{"type": "BoxCollider", "size": [200, 1, 300]}]),
            node("Sand", (0, 0.02, 60), comps=[mr("Plane", "#D8C08A", size=[120, 240, 1])]),
            node("Road", (0, 0.03, 60), comps=[mr("Plane", "#7A6A58", size=[6.4, 240, 1])]),
            node("EdgeL", (-3.1, 0.04, 60), comps=[mr("Plane", "#F2E6C8", size=[0.14, 240, 1])]),
            node("EdgeR", (3.1, 0.04, 60), comps=[mr("Plane", "#F2E6C8", size=[0.14, 240, 1])])]
    for i in range(-4, 40):
        kids.append(node("Dash%d" % i, (0, 0.04, i * 4.0), comps=[mr("Plane", "#FFD23F", size=[0.16, 1.6, 1])]))
    for i, (x, z, h) in enumerate([(-6, -4, 1.6), (6.5, 4, 2.2), (-7, 14, 2.6), (6, 24, 1.8), (-6.5, 34, 2.0),
                                   (7, 46, 2.4), (-6, 58, 1.7), (6.5, 70, 2.1), (-7, 84, 2.5), (6, 96, 1.9)]):
        kids.append(node("Cactus%d" % i, (x, 0, z), children=[
            node("Stem", (0, h / 2, 0), comps=[mr("Capsule", "#3E9E5A", radius=0.28, height=h)]),
            node("Arm", (0.35, h * 0.6, 0), (0, 0, -30), comps=[mr("Capsule", "#4DB36A", radius=0.16, height=0.9)])]))
    for i, (x, z, r) in enumerate([(-4.5, 8, 0.5), (4.2, 18, 0.7), (-4.8, 30, 0.4), (4.6, 52, 0.6), (-4.4, 76, 0.5)]):
        kids.append(node("Rock%d" % i, (x, r * 0.4, z), comps=[mr("Sphere", "#A8957A", radius=r)]))
    for i in range(6):
        kids.append(node("Sign%d" % i, (3.8, 0, 10 + i * 18), children=[
            node("Pole", (0, 0.7, 0), comps=[mr("Cylinder", "#C9CED6", radius=0.05, height=1.4)]),
            node("Board", (0, 1.45, 0), comps=[mr("RoundedBox", "#FFB23F", size=[0.6, 0.45, 0.05], radius=0.04)])]))
    # Load that slides off lands on the road: a sheet lying on it (under the bed, above the ground).
    kids.append({"template": "templates/detector.json", "name": "DetectorRoad",
                 "transform": {"position": v(0, 0.3, 40)}, "components": [{"type": "BoxCollider", "size": v(40, 0.6, 200)}]})
    return {"name": "TruckScenery", "children": kids}


# ---------------------------------------------------------------- the levels

def stack(kind, n, x=0.0):
    """n loads of `kind` stacked, back faces flush at BACK_Z."""
    h = LOADS[kind][0][1]
    return [(kind, x, i * h) for i in range(n)]


def mid(kind, base):
    return base + LOADS[kind][0][1] / 2


# Each level: title, loads [(kind, x, base height above the bed)], strap heights above the bed
# (anchors on the left), hooks {name: height} on the right, the intended strap -> hook pairs, decoy
# hooks, and the mistakes as {name: (pairs, indices of the loads one of which must be thrown)}.
# Heights are above the bed top; every bar crosses the bed at BAR_Z.
def _level(title, loads, straps, hooks, pairs, mistakes, raised=0.0, note=""):
    return {"title": title, "loads": loads, "straps": straps, "hooks": hooks, "pairs": pairs,
            "mistakes": mistakes, "raised": raised, "note": note}


def _stack_level(title, kind, n, note, decoys=()):
    h = LOADS[kind][0][1]
    loads = stack(kind, n)
    straps = [i * h + h / 2 for i in range(n)]
    hooks = {"Hook%d" % (i + 1): straps[i] for i in range(n)}
    for j, dh in enumerate(decoys):
        hooks["Decoy%d" % (j + 1)] = dh
    pairs = [(i + 1, "Hook%d" % (i + 1)) for i in range(n)]
    mistakes = {}
    if n > 1:
        for i in range(n):
            mistakes["Loose%d" % (i + 1)] = ([p for p in pairs if p[0] != i + 1], [i])
    for j, dh in enumerate(decoys):
        near = min(range(n), key=lambda i: abs(straps[i] - dh))
        wrong = [(s, "Decoy%d" % (j + 1) if s == near + 1 else k) for s, k in pairs]
        mistakes["Decoy%dFor%d" % (j + 1, near + 1)] = (wrong, [near])
    return _level(title, loads, straps, hooks, pairs, mistakes, note=note)


TRUCKS = [
    _stack_level("Loading Dock", "crate", 1, "one strap behind one crate; the hand shows the drag"),
    _stack_level("Double Stack", "crate", 2, "two straps: each crate of a stack needs its own"),
    _stack_level("Three High", "small_crate", 3, "three straps, one per crate of the stack"),
    _stack_level("Barrel Run", "barrel", 2, "barrels stack and slide like crates; a hook beside the straps holds "
                 "nothing", decoys=(1.35,)),
    _level("Sofa Day", [("sofa", 0.0, 0.0), ("tv_box", 0.0, 0.8)], [0.4, 1.1],
           {"Hook1": 0.4, "Hook2": 1.1, "Decoy1": 1.1}, [(1, "Hook1"), (2, "Hook2")],
           {"Loose1": ([(2, "Hook2")], [0]), "Loose2": ([(1, "Hook1")], [1]),
            "Decoy1For2": ([(1, "Hook1"), (2, "Decoy1")], [1])},
           note="a low wide sofa and the box on top of it"),
    _level("Crossed Straps", [("tv_box", -0.58, 0.45), ("tv_box", 0.58, 0.45)], [0.25, 1.15],
           {"Hook1": 1.15, "Hook2": 0.25}, [(1, "Hook1"), (2, "Hook2")],
           {"Straight12": ([(1, "Hook2"), (2, "Hook1")], [0, 1])}, raised=0.45,
           note="boxes on the raised deck: straps fastened straight across pass under and over them; "
                "crossed, they run through both"),
    _level("Piano Movers", [("piano", -0.5, 0.0), ("small_crate", 0.72, 0.0), ("small_crate", 0.72, 0.6)],
           [0.3, 0.9], {"Hook1": 0.3, "Hook2": 0.9, "Decoy1": 0.9}, [(1, "Hook1"), (2, "Hook2")],
           {"Loose1": ([(2, "Hook2")], [1]), "Loose2": ([(1, "Hook1")], [2]),
            "Decoy1For2": ([(1, "Hook1"), (2, "Decoy1")], [2])},
           note="a heavy piano beside a stack; both straps cross the piano"),
    _stack_level("Decoy Hook", "crate", 2, "two hooks that hold nothing beside the two that do", decoys=(0.4, 1.2)),
    _stack_level("Topple Tower", "crate", 3, "three big crates high: every level of the stack needs its strap",
                 decoys=(2.0,)),
    _level("Deck Hands", [("tv_box", -0.58, 0.45), ("tv_box", 0.58, 0.45), ("tv_box", 0.0, 1.05)],
           [0.25, 1.15, 1.35], {"Hook1": 1.15, "Hook2": 0.25, "Hook3": 1.35, "Decoy1": 1.35},
           [(1, "Hook1"), (2, "Hook2"), (3, "Hook3")],
           {"Straight12": ([(1, "Hook2"), (2, "Hook1"), (3, "Hook3")], [0, 1]),
            "Decoy1For3": ([(1, "Hook1"), (2, "Hook2"), (3, "Decoy1")], [2])}, raised=0.45,
           note="the crossed pair on the deck and a third box on top"),
    _level("Barrel Tower", stack("barrel", 3), [0.45, 1.35, 2.25], {"Hook1": 0.45, "Hook2": 1.35, "Hook3": 2.25,
                                                                     "Decoy1": 2.25},
           [(1, "Hook1"), (2, "Hook2"), (3, "Hook3")],
           {"Loose1": ([(2, "Hook2"), (3, "Hook3")], [0]), "Loose2": ([(1, "Hook1"), (3, "Hook3")], [1]),
            "Loose3": ([(1, "Hook1"), (2, "Hook2")], [2]),
            "Decoy1For3": ([(1, "Hook1"), (2, "Hook2"), (3, "Decoy1")], [2])},
           note="three barrels stacked, a decoy beside the top strap"),
    _level("Big Move", [("sofa", 0.0, 0.0), ("small_crate", -0.6, 0.8), ("small_crate", 0.6, 0.8),
                        ("tv_box", 0.0, 1.4)],
           [0.4, 1.1, 1.7], {"Hook1": 0.4, "Hook2": 1.1, "Hook3": 1.7, "Decoy1": 0.4, "Decoy2": 1.7},
           [(1, "Hook1"), (2, "Hook2"), (3, "Hook3")],
           {"Loose1": ([(2, "Hook2"), (3, "Hook3")], [0]), "Loose2": ([(1, "Hook1"), (3, "Hook3")], [1, 2]),
            "Loose3": ([(1, "Hook1"), (2, "Hook2")], [3]),
            "Decoy2For3": ([(1, "Hook1"), (2, "Hook2"), (3, "Decoy2")], [3])},
           note="the whole household: sofa, two crates on it and a box on top"),
]

# The list interleaves car and truck levels: three tutorial trucks, then cars and trucks in turn
# with rising difficulty.
ORDER = (["T0", "T1", "T2", "C0", "C1", "C2", "T3", "C3", "C4", "T4", "C5", "C6", "T5", "C7", "T6", "C8",
          "T7", "C9", "T8", "C10", "T9", "C11", "T10", "T11"])


def play_order(car_count):
    """[("car" | "truck", index)] in play order; cars beyond the table's length are left out."""
    out = []
    for key in ORDER:
        kind, k = ("car" if key[0] == "C" else "truck"), int(key[1:])
        if kind == "truck" or k < car_count:
            out.append((kind, k))
    return out


DECOY_FORWARD = 0.9  # decoy hooks sit on the anchors' own side, this far toward the cab


def _hook_pos(name, height):
    """Hooks face the anchors across the bed; a decoy sits beside the anchors, so a strap fastened
    to it runs along the side board and crosses nothing."""
    if name.startswith("Decoy"):
        return (-RAIL_X, BED_Y + height, BAR_Z + DECOY_FORWARD)
    return (RAIL_X, BED_Y + height, BAR_Z)


def truck_level(number, k):
    """The k-th truck level written as level `number`: (doc, pairs, hasCargo, mistakes, title)."""
    spec = TRUCKS[k]
    raised = spec["raised"]
    straps, buckles, objects = [], [], []
    load_paths = []
    for i, (kind, x, base) in enumerate(spec["loads"]):
        size = LOADS[kind][0]
        name = "%s%d" % ("".join(p.capitalize() for p in kind.split("_")), i + 1)
        objects.append({"template": "templates/truck_%s.json" % kind, "name": name,
                        "transform": {"position": v(x, BED_Y + base + size[1] / 2 + 0.002, BACK_Z + size[2] / 2)}})
        load_paths.append("/Objects/%s " % name)
    hook_names = {}
    for i, h in enumerate(spec["straps"]):
        y = BED_Y + h
        anchor = (-RAIL_X, y, BAR_Z)
        end = (-RAIL_X - 0.2, y - 0.28, BAR_Z - 0.25)
        straps.append({"template": "templates/truck_strap.json", "name": "Belt%d" % (i + 1), "children": [
            {"name": "Sabit", "transform": {"position": v(*anchor)}},
            {"name": "End", "transform": {"position": v(*end)}},
            {"name": "Gorunmez", "transform": {"position": v(*anchor), "euler": v(0, 90, 0)}},
        ]})
    for hname, h in spec["hooks"].items():
        kname = hname.replace("Hook", "Buckle")
        hook_names[hname] = kname
        buckles.append({"template": "templates/truck_hook.json", "name": kname,
                        "transform": {"position": v(*_hook_pos(hname, h))}})
    stakes = []
    tallest = max([h for h in spec["straps"]] + list(spec["hooks"].values()))
    posts = [("L", -RAIL_X, BAR_Z), ("R", RAIL_X, BAR_Z)]
    if any(n.startswith("Decoy") for n in spec["hooks"]):
        posts.append(("D", -RAIL_X, BAR_Z + DECOY_FORWARD))
    for side, x, z in posts:
        stakes.append(node("Stake" + side, (x + (0.1 if x > 0 else -0.1), BED_Y + (tallest + 0.2) / 2, z),
                           comps=[mr("RoundedBox", "#5B606B", size=v(0.08, tallest + 0.2, 0.08), radius=0.03)]))
    deck = []
    if raised > 0:
        deck.append(box_part("Deck", (0, BED_Y + raised / 2, (BED_TAIL + BACK_Z + 0.6) / 2),
                             (2.28, raised, BACK_Z + 0.6 - BED_TAIL), "#8B5A2B"))

    def pair_paths(pairs):
        return [["Ropes/Belt%d/End" % s, "Buckles/%s" % hook_names[h]] for s, h in pairs]

    pairs = pair_paths(spec["pairs"])
    mistakes = [{"name": name, "pairs": pair_paths(p), "thrown": [load_paths[i] for i in thrown]}
                for name, (p, thrown) in spec["mistakes"].items()]
    truck = {"template": "templates/truck_body.json", "name": "Truck", "children": stakes + deck}
    root = "Level%02d" % number
    level_comp = {"type": "LevelTruck", "truck": {"ref": "Truck", "component": "Rigidbody"},
                  "ropesHolder": {"ref": "Ropes"}, "bucklesHolder": {"ref": "Buckles"},
                  "objectsHolder": {"ref": "Objects"}, "kamyonSpeed": KAMYON_SPEED}
    rig = {"template": "templates/truck_camera_rig.json", "name": "Rig",
           "components": [{"type": "ChaseRig", "target": {"ref": "Truck"}}]}
    children = [{"template": "templates/truck_scenery.json", "name": "Scenery"}, truck, rig,
                {"name": "Ropes", "children": straps}, {"name": "Buckles", "children": buckles},
                {"name": "Objects", "children": objects}]
    comps = [level_comp]
    if number == 1:
        children.append(tutorial_hand(straps[0], buckles[0]))
        # No still hand: once the strap is fastened the Go button's hand takes over, and a hand
        # left on the hook would point at it through the whole drive.
        comps.append({"type": "Tutorial_Hand_01", "drag": {"ref": "Ropes/Belt1/End", "component": "Belt_Truck"},
                      "elmove": {"ref": "Hand/Moving"}})
    doc = {"name": root, "title": spec["title"], "transform": {"euler": [0, 180, 0]},
           "components": comps, "children": children}
    return doc, pairs, True, mistakes, spec["title"]


def tutorial_hand(strap_node, buckle_node):
    """The pointing hand of the first level: a moving hand that drags from the strap's end to its
    hook (a looping tween) until the strap is fastened."""
    end = strap_node["children"][1]["transform"]["position"]
    hook_pos = buckle_node["transform"]["position"]
    lift = [0.15, -0.41, -0.15]  # the picture's centre, so its fingertip rests on the point
    start = [round(a + b, 4) for a, b in zip(end, lift)]
    stop = [round(a + b, 4) for a, b in zip(hook_pos, lift)]
    offset = [round(b - a, 4) for a, b in zip(start, stop)]
    hand = {"type": "SpriteRenderer", "sprite": "pictures/cursors/hand_outline.png", "billboard": True, "depthTest": False,
            "size": [0.95, 0.95]}
    return {"name": "Hand", "children": [
        node("Moving", start, comps=[dict(hand), {"type": "HandLoop", "offset": v(*offset), "seconds": 1.4}]),
    ]}


def truck_templates():
    """{path: document} of every part the truck levels use."""
    out = {"templates/truck_body.json": truck_body(), "templates/truck_camera_rig.json": truck_camera_rig(),
           "templates/truck_strap.json": strap(), "templates/truck_hook.json": hook(),
           "templates/truck_scenery.json": truck_scenery()}
    for kind in LOADS:
        out["templates/truck_%s.json" % kind] = load_template(kind)
    return out
