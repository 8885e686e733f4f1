#!/usr/bin/env python3
"""Writes the particle effect templates (content/templates/effects) that ParticleManager plays by
number: 0 confetti (played in front of the camera), 1 dust puff, 2 sparkle, 3 smoke. Each effect
is a small tree of ParticleSystem components; the manager removes it after its delay."""
import json
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content")


def system(**kw):
    c = {"type": "ParticleSystem", "duration": 1.0, "loop": False, "playOnAwake": True}
    c.update(kw)
    return c


def confetti():
    # A camera child: four metres ahead and a little low, shot upward so it rains over the view.
    colours = [[1.0, 0.33, 0.37], [1.0, 0.82, 0.25], [0.3, 0.85, 0.45], [0.25, 0.66, 1.0], [0.72, 0.45, 1.0]]
    kids = []
    for i, (r, g, b) in enumerate(colours):
        side = (i - 2) * 0.45
        kids.append({"name": "Paper%d" % i, "transform": {"position": [side, -1.2, 4.0], "euler": [-10, 0, side * 12]},
                     "components": [system(burstCount=26, startLifetime=2.6, startSpeed=[3.5, 6.5],
                                           startSize=[0.07, 0.13], sizeOverLife=[1, 0.7],
                                           startColor=[r, g, b, 1], endColor=[r, g, b, 0], gravityModifier=0.35,
                                           shape="Cone", coneAngle=32, shapeRadius=0.2, maxParticles=60)]})
    return {"name": "Confetti", "children": kids}


def dust_puff():
    return {"name": "DustPuff", "components": [system(
        burstCount=20, startLifetime=0.9, startSpeed=[0.6, 1.6], startSize=[0.22, 0.36], sizeOverLife=[0.6, 1.9],
        startColor=[0.86, 0.77, 0.58, 0.85], endColor=[0.9, 0.83, 0.68, 0], gravityModifier=-0.04,
        shape="Sphere", shapeRadius=0.25, maxParticles=40)]}


def sparkle():
    return {"name": "Sparkle", "children": [
        {"name": "Stars", "components": [system(
            burstCount=14, startLifetime=0.45, startSpeed=[1.4, 2.8], startSize=[0.07, 0.12], sizeOverLife=[1, 0],
            startColor=[1.0, 0.95, 0.55, 1], endColor=[1.0, 0.8, 0.2, 0], shape="Sphere", shapeRadius=0.05,
            maxParticles=30)]},
        {"name": "Flash", "components": [system(
            burstCount=1, startLifetime=0.22, startSpeed=[0, 0], startSize=[0.5, 0.5], sizeOverLife=[0.4, 1.4],
            startColor=[1, 1, 0.85, 0.9], endColor=[1, 1, 0.85, 0], maxParticles=1)]}]}


def smoke():
    return {"name": "Smoke", "components": [system(
        duration=1.0, burstCount=6, rateOverTime=22, startLifetime=1.4, startSpeed=[0.5, 1.2], startSize=[0.3, 0.5],
        sizeOverLife=[0.7, 2.3], startColor=[0.42, 0.42, 0.46, 0.75], endColor=[0.7, 0.7, 0.72, 0],
        gravityModifier=-0.06, shape="Cone", coneAngle=20, shapeRadius=0.3, maxParticles=60)]}


EFFECTS = [("confetti", confetti), ("dust_puff", dust_puff), ("sparkle", sparkle), ("smoke", smoke)]


def main():
    for name, make in EFFECTS:
        path = os.path.join(ROOT, "templates", "effects", name + ".json")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            json.dump(make(), f, indent=1)
            f.write("\n")
    print("wrote %d effects" % len(EFFECTS))


if __name__ == "__main__":
    main()
