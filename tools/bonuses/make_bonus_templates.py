#!/usr/bin/env python3
"""Writes content/templates/bonuses/*.json (the ten crates) and content/templates/weapons/*.json
(what the bonuses put into the arena).

A crate reads at a glance: its family sets the shape of the box (Heal a rounded cube, Defense
a hex prism, Support a drum, Attack a spiked cube) and the colour of the halo on the ground;
each bonus has its own body colour and an icon built from primitives on two opposite faces
(the crate spins, so one of them always faces the camera).
Run from the repository root: python3 tools/bonuses/make_bonus_templates.py
"""
import json
import os

BONUSES = os.path.join("content", "templates", "bonuses")
WEAPONS = os.path.join("content", "templates", "weapons")

HALO = {"Heal": "#40e070", "Defense": "#40a0ff", "Support": "#ffd23c", "Attack": "#ff4a3c"}
CRATE_Y = 1.6  # height of the crate's centre above its spawn point


def mesh(shape, **kw):
    d = {"shape": shape}
    d.update(kw)
    return d


def renderer(m, color, cast=True, emission=None):
    mat = {"color": color}
    if emission:
        mat["emission"] = emission
    return {"type": "MeshRenderer", "mesh": m, "materials": [mat], "castShadows": cast}


def node(name, pos, m, color, rot=None, scale=None, emission=None, cast=True):
    n = {"name": name, "position": pos, "components": [renderer(m, color, cast, emission)]}
    if rot:
        n["rotation"] = rot
    if scale:
        n["scale"] = scale
    return n


# Crate bodies per family: about 2 units across.
def body(family, color):
    if family == "Heal":
        return [node("Box", [0, 0, 0], mesh("bevel_box", size=[2, 2, 2], bevel=0.35), color)]
    if family == "Defense":
        return [node("Box", [0, 0, 0], mesh("hex_prism", radius=1.15, height=2.0), color)]
    if family == "Support":
        return [node("Box", [0, 0, 0], mesh("cylinder", radius=1.05, height=2.0, segments=16), color),
                node("RimTop", [0, 1.0, 0], mesh("torus", radius=1.05, tube=0.12, segments=16), "#303030"),
                node("RimBottom", [0, -1.0, 0], mesh("torus", radius=1.05, tube=0.12, segments=16), "#303030")]
    spikes = [node("Spike%d" % i, p, mesh("box", size=[0.35, 0.35, 0.35]), "#202020", rot=[45, 45, 0])
              for i, p in enumerate([[1.05, 1.05, 0], [-1.05, 1.05, 0], [0, 1.05, 1.05], [0, 1.05, -1.05]])]
    return [node("Box", [0, 0, 0], mesh("box", size=[2, 2, 2]), color)] + spikes


# Icons: pieces placed on the +x face (local), mirrored onto the -x face.
def icon(kind):
    W, E = "#ffffff", "#ffffff60"
    if kind == "heal":  # a white cross
        return [("box", [0.08, 1.1, 0.35], [0, 0, 0], W, None), ("box", [0.08, 0.35, 1.1], [0, 0, 0], W, None)]
    if kind == "shield":  # a dome
        return [("sphere", 0.55, [0, 0, 0], "#d8f0ff", None), ("box", [0.08, 0.15, 1.1], [0, -0.3, 0], W, None)]
    if kind == "icecube":  # a snowflake: three crossed bars
        return [("box", [0.08, 1.1, 0.16], [0, 0, 0], W, None), ("box", [0.08, 1.1, 0.16], [0, 0, 0], W, [60, 0, 0]),
                ("box", [0.08, 1.1, 0.16], [0, 0, 0], W, [-60, 0, 0])]
    if kind == "malus":  # a cross of ice: the crate freezes its taker
        return [("box", [0.08, 1.2, 0.22], [0, 0, 0], "#1c2a5a", [45, 0, 0]),
                ("box", [0.08, 1.2, 0.22], [0, 0, 0], "#1c2a5a", [-45, 0, 0])]
    if kind == "size":  # an up arrow
        return [("box", [0.08, 0.8, 0.3], [0, -0.15, 0], W, None), ("box", [0.08, 0.18, 0.8], [0, 0.25, 0], W, None),
                ("box", [0.08, 0.18, 0.5], [0, 0.42, 0], W, None)]
    if kind == "landmine":  # a disc with a fuse
        return [("cylinder_x", 0.45, [0, -0.1, 0], "#303030", None), ("box", [0.1, 0.35, 0.1], [0, 0.35, 0], "#ff3030", None)]
    if kind == "fire":  # a flame: a drop of orange with a yellow core
        return [("sphere", 0.45, [0, -0.15, 0], "#ff8a1a", None), ("sphere", 0.25, [0.05, 0.25, 0], "#ffe04a", None),
                ("box", [0.08, 0.4, 0.2], [0, 0.5, 0], "#ff8a1a", [20, 0, 0])]
    if kind == "hammer":  # a T
        return [("box", [0.08, 0.9, 0.2], [0, -0.15, 0], "#8a5a30", None), ("box", [0.1, 0.35, 0.9], [0, 0.4, 0], "#b0b0b0", None)]
    if kind == "gun":  # two barrels
        return [("cylinder_x", 0.16, [0, 0.1, 0.3], "#202020", None), ("cylinder_x", 0.16, [0, 0.1, -0.3], "#202020", None),
                ("box", [0.08, 0.2, 0.9], [0, -0.25, 0], "#202020", None)]
    if kind == "ball":  # a ball on a chain
        return [("sphere", 0.38, [0, -0.25, 0], "#202020", None), ("box", [0.08, 0.5, 0.08], [0, 0.3, 0], "#808080", None)]
    raise ValueError(kind)


def icon_nodes(kind):
    out = []
    for side, sx in (("A", 1), ("B", -1)):
        for i, (shape, size, pos, color, rot) in enumerate(icon(kind)):
            at = [round(sx * (1.08 + pos[0]), 3), pos[1], pos[2]]
            if shape == "box":
                m = mesh("box", size=size)
            elif shape == "sphere":
                m = mesh("sphere", radius=size, segments=10)
                at[0] = round(sx * 1.0, 3)
            else:  # a disc facing out of the face
                m = mesh("cylinder", radius=size, height=0.12, segments=12)
                rot = [0, 0, 90]
            out.append(node("Icon%s%d" % (side, i), at, m, color, rot=rot, emission=color[:7], cast=False))
    return out


def crate(cid, name, family, color, kind, duration, positions):
    content = {"name": "Content", "position": [0, CRATE_Y, 0],
               "children": body(family, color) + icon_nodes(kind)}
    halo = node("Halo", [0, 0.05, 0], mesh("torus", radius=1.6, tube=0.12, segments=24), HALO[family],
                emission=HALO[family], cast=False)
    return {"name": cid, "layer": "Bonus",
            "comment": "%s crate (%s). Generated by tools/bonuses/make_bonus_templates.py." % (name, family),
            "components": [
                {"type": "Bonus", "poolId": cid, "Name": name, "takeParticle": "bonus_take",
                 "duration": duration, "family": family,
                 "racePositionRange": {"min": positions[0], "max": positions[1]},
                 "turnSpeed": 80, "oscAmplitude": 0.3, "oscFreq": 2},
                {"type": "BoxCollider", "isTrigger": True, "size": [3, 3, 3], "center": [0, CRATE_Y, 0]}],
            "children": [halo, content]}


# id, display name, family, body colour, icon, duration (s), race positions of the player.
CRATES = [
    ("bonus_heal", "Repair", "Heal", "#e83a3a", "heal", 0, (1, 20)),
    ("bonus_shield", "Shield", "Defense", "#2a78e8", "shield", 8, (1, 20)),
    ("bonus_icecube", "Ice aura", "Defense", "#7ad8f0", "icecube", 8, (2, 20)),
    ("bonus_size", "Giant", "Support", "#9a4ae8", "size", 8, (2, 20)),
    ("bonus_landmine", "Landmines", "Support", "#5a6a3a", "landmine", 15, (1, 20)),
    ("bonus_fire", "Fire trail", "Support", "#ff6a1a", "fire", 8, (1, 20)),
    ("malus_icecube", "Deep freeze", "Support", "#3a4ab0", "malus", 2.5, (1, 20)),
    ("bonus_hammer", "Hammer", "Attack", "#c89a5a", "hammer", 10, (1, 20)),
    ("bonus_gun", "Twin guns", "Attack", "#3a3a3a", "gun", 5, (2, 20)),
    ("bonus_ball", "Wrecking ball", "Attack", "#707070", "ball", 12, (3, 20)),
]


def weapons():
    w = {}
    # The hammer swings about its dummy's y axis; the handle runs along local x from the pivot.
    w["hammer"] = {"name": "hammer", "layer": "Weapon",
                   "components": [{"type": "Hammer", "poolId": "hammer", "damage": 100, "bump": 0,
                                   "moveRange": {"min": -90, "max": -25}, "bossDamage": 1}],
                   # The arm leans 30 degrees further forward than the hammer's angle, so the
                   # strike ends below the horizontal, on the roof of the car in front.
                   "children": [{"name": "Arm", "rotation": [0, -30, 0], "children": [
                       node("Handle", [1.4, 0, 0], mesh("box", size=[2.8, 0.22, 0.22]), "#8a5a30"),
                       {"name": "Head", "position": [2.9, 0, 0], "layer": "Weapon", "components": [
                           renderer(mesh("bevel_box", size=[0.8, 0.8, 1.4], bevel=0.1), "#b8b8c0"),
                           # The blow's reach is wider than the head drawn: a car in front
                           # is hit, not only one exactly under it.
                           {"type": "BoxCollider", "isTrigger": True, "size": [2.6, 2.6, 3.4]},
                           {"type": "HammerHead"}]}]}]}
    w["gun_bullet"] = {"name": "gun_bullet", "layer": "Bullet",
                       "components": [{"type": "GunBullet", "poolId": "gun_bullet", "speed": 70,
                                       "timeAlive": 1.2, "damage": 0.6, "bossDamage": 0.1},
                                      renderer(mesh("sphere", radius=0.18, segments=8), "#ffe070", cast=False,
                                               emission="#ffe070"),
                                      {"type": "TrailRenderer", "time": 0.08, "width": 0.2, "endWidth": 0,
                                       "color": "#ffe070", "endColor": "#ff800000", "minVertexDistance": 0.3,
                                       "additive": True, "emitting": True}]}
    w["landmine"] = {"name": "landmine", "layer": "Weapon",
                     "components": [{"type": "Landmine", "poolId": "landmine", "damage": 1, "bossDamage": 2,
                                     "ownerFactor": 0.2},
                                    {"type": "SphereCollider", "isTrigger": True, "radius": 0.95}],
                     "children": [node("Disc", [0, -0.88, 0], mesh("cylinder", radius=0.7, height=0.22, segments=12),
                                       "#3a4030"),
                                  node("Light", [0, -0.72, 0], mesh("sphere", radius=0.14, segments=8), "#ff2020",
                                       emission="#ff2020", cast=False)]}
    w["wrecking_ball"] = {"name": "wrecking_ball", "layer": "Weapon", "scale": 1.8,
                          "components": [{"type": "WreckingBall", "poolId": "wrecking_ball", "damage": 2,
                                          "bossDamage": 1, "distance": 5, "looseTime": 3},
                                         {"type": "Rigidbody", "mass": 2.5, "drag": 0.4, "angularDrag": 0.5,
                                          "collisionDetection": "continuous"},
                                         {"type": "SphereCollider", "radius": 0.5,
                                          "material": {"dynamicFriction": 0.4, "staticFriction": 0.4,
                                                       "bounciness": 0.2}},
                                         {"type": "SpringJoint", "spring": 60, "damper": 3,
                                          "connectedAnchor": [0, 0, 0], "enabled": False},
                                         renderer(mesh("sphere", radius=0.5, segments=14), "#2a2a2a"),
                                         {"type": "LineRenderer", "points": [[0, 0, 0], [0, 0, 0]], "width": 0.12,
                                          "color": "#505050", "worldSpace": True, "enabled": False}]}
    w["damage_zone"] = {"name": "damage_zone", "layer": "Weapon",
                        "components": [{"type": "DamageZone", "poolId": "damage_zone"},
                                       {"type": "BoxCollider", "isTrigger": True, "size": [3, 2, 3],
                                        "center": [0, 1.1, 0]},
                                       {"type": "ParticleSystem", "loop": True, "rate": 30, "lifetime": 0.6,
                                        "speed": 2.5, "spread": 25, "size": 0.9, "endSize": 0.1,
                                        "color": "#ffb020", "endColor": "#ff200000"}],
                        "children": [node("Embers", [0, 0.03, 0], mesh("plane", size=[2.6, 2.6]), "#ff5a1a",
                                          emission="#ff5a1a", cast=False)]}
    w["explosion_projector"] = {"name": "explosion_projector",
                                "components": [{"type": "ExplosionProjector", "poolId": "explosion_projector"},
                                               {"type": "DecalProjector", "size": [6, 6], "color": "#000000b0"}]}
    return w


def main():
    os.makedirs(BONUSES, exist_ok=True)
    os.makedirs(WEAPONS, exist_ok=True)
    for cid, name, family, color, kind, duration, positions in CRATES:
        with open(os.path.join(BONUSES, cid + ".json"), "w") as f:
            json.dump(crate(cid, name, family, color, kind, duration, positions), f, indent=1)
            f.write("\n")
    ws = weapons()
    for wid, t in ws.items():
        t.setdefault("comment", "Generated by tools/bonuses/make_bonus_templates.py.")
        with open(os.path.join(WEAPONS, wid + ".json"), "w") as f:
            json.dump(t, f, indent=1)
            f.write("\n")
    print("wrote", len(CRATES), "crates and", len(ws), "weapons")


if __name__ == "__main__":
    main()
