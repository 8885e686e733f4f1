"""Scene-tree helpers shared by the level generators (make_levels.py for the cars, make_trucks.py
for the trucks): vectors rounded as the files store them, nodes, mesh parts, and a belt's rope
variants and Belt component over the rope and reel skins."""
from belt_styles import REELS, ROPES


def v(*a):
    return [round(float(x), 4) for x in a]


def mr(mesh, color, **kw):
    c = {"type": "MeshRenderer", "mesh": mesh, "material": {"color": color}}
    for key in ("lit", "castShadows"):
        if key in kw:
            c["material"][key] = kw.pop(key)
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


def rope_variants():
    """One strap mesh per rope skin, from the anchor "Sabit" to the tip "End"; only the first shows."""
    return [node("Rope%d" % i, active=(i == 0), comps=[{
        "type": "BeltStrap", "anchor": {"ref": "Sabit"}, "tip": {"ref": "End"}, "segments": 12,
        "mesh": s["mesh"], "width": s["width"], "thickness": s["thickness"], "lanes": s["lanes"],
        "colors": s["colors"], "lit": s["lit"], "twist": s["twist"]}]) for i, s in enumerate(ROPES)]


def belt_component():
    """The Belt component over those rope variants and the reel pictures."""
    return {"type": "Belt", "ropes": [{"ref": "Ropes/Rope%d" % i} for i in range(len(ROPES))],
            "reels": ["pictures/reel_%d.png" % i for i in range(1, len(REELS) + 1)],
            "reel": {"ref": "Sabit/Reel", "component": "SpriteRenderer"}}
