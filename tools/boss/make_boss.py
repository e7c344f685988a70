#!/usr/bin/env python3
"""Writes the robot boss: content/templates/boss/*.json (the robot and what it throws) and
content/boss/robot.json (its tuning).

The robot stands about 13 units tall, five times a car: legs, a bevelled torso with a glowing
core on its chest, a head with glowing eyes, and two long arms ending in fists. The body,
arms and head are separate nodes ("Body", "Body/ArmL", "Body/ArmR", "Body/Head") that the
boss's animator poses. A Tint on the root flashes the whole robot when it is hit; a smoke
plume ("Smoke") pours from its back once it is enraged.
Run from the repository root: python3 tools/boss/make_boss.py
"""
import json
import os

TEMPLATES = os.path.join("content", "templates", "boss")
DATA = os.path.join("content", "boss")

STEEL = "#6c7480"
DARK = "#2c3038"
ACCENT = "#d8a020"
GLOW_CORE = "#ff4020"
GLOW_EYES = "#40e0ff"


def mesh(shape, **kw):
    d = {"shape": shape}
    d.update(kw)
    return d


def renderer(m, color, emission=None, cast=True):
    mat = {"color": color}
    if emission:
        mat["emission"] = emission
    return {"type": "MeshRenderer", "mesh": m, "materials": [mat], "castShadows": cast}


def node(name, pos, m=None, color=STEEL, emission=None, rot=None, children=None, components=None, layer=None):
    n = {"name": name, "position": pos}
    if layer:
        n["layer"] = layer
    if rot:
        n["rotation"] = rot
    comps = []
    if m:
        comps.append(renderer(m, color, emission))
    comps += components or []
    if comps:
        n["components"] = comps
    if children:
        n["children"] = children
    return n


def arm(side):
    x = 4.7 * side
    fist = node("Fist", [0, -5.6, 0.4], mesh("bevel_box", size=[2.4, 2.4, 2.6], bevel=0.4), DARK,
                layer="Weapon",
                components=[{"type": "BossPunch"}, {"type": "SphereCollider", "isTrigger": True, "radius": 1.9}],
                children=[node("Knuckles", [0, -0.2, 1.35], mesh("box", size=[2.0, 0.5, 0.2]), ACCENT,
                               emission="#804000")])
    return node("ArmL" if side < 0 else "ArmR", [x, 9.6, 0], None, children=[
        node("Shoulder", [0, 0, 0], mesh("sphere", radius=1.3, segments=12), ACCENT),
        node("Upper", [0, -2.2, 0], mesh("bevel_box", size=[1.5, 3.4, 1.5], bevel=0.25), STEEL),
        node("Elbow", [0, -3.9, 0], mesh("sphere", radius=0.9, segments=10), DARK),
        fist,
    ])


def robot():
    legs = []
    for side, name in ((-1, "LegL"), (1, "LegR")):
        legs.append(node(name, [2.0 * side, 2.6, 0], mesh("bevel_box", size=[1.8, 5.2, 1.9], bevel=0.3), DARK,
                         children=[node("Foot", [0, -2.3, 0.6], mesh("bevel_box", size=[2.4, 0.8, 3.2], bevel=0.2),
                                        STEEL),
                                   node("Knee", [0, 0.4, 1.0], mesh("sphere", radius=0.7, segments=10), ACCENT)]))
    torso = node("Torso", [0, 8.0, 0], mesh("bevel_box", size=[7.4, 5.4, 4.4], bevel=0.6), STEEL, children=[
        # The weak points glow: the core on the chest, the vents on the back.
        node("Core", [0, 0.2, 2.25], mesh("sphere", radius=1.1, segments=14), GLOW_CORE, emission=GLOW_CORE),
        node("CoreRim", [0, 0.2, 2.2], mesh("torus", radius=1.25, tube=0.18, segments=16), ACCENT,
             rot=[90, 0, 0]),
        node("VentL", [-1.6, 0.8, -2.25], mesh("box", size=[1.2, 1.6, 0.2]), GLOW_CORE, emission="#ff6a20"),
        node("VentR", [1.6, 0.8, -2.25], mesh("box", size=[1.2, 1.6, 0.2]), GLOW_CORE, emission="#ff6a20"),
        node("Belt", [0, -2.5, 0], mesh("box", size=[6.0, 0.6, 4.0]), DARK),
        node("Launcher", [0, 3.1, -1.2], mesh("cylinder", radius=0.9, height=1.4, segments=12), DARK),
    ])
    head = node("Head", [0, 11.9, 0.2], mesh("bevel_box", size=[3.2, 2.4, 2.8], bevel=0.35), STEEL, children=[
        node("EyeL", [-0.7, 0.2, 1.42], mesh("box", size=[0.8, 0.4, 0.1]), GLOW_EYES, emission=GLOW_EYES),
        node("EyeR", [0.7, 0.2, 1.42], mesh("box", size=[0.8, 0.4, 0.1]), GLOW_EYES, emission=GLOW_EYES),
        node("Jaw", [0, -0.9, 1.2], mesh("box", size=[2.2, 0.5, 0.6]), DARK),
        node("Antenna", [0.9, 1.6, -0.4], mesh("cylinder", radius=0.1, height=1.4, segments=6), DARK,
             children=[node("Tip", [0, 0.8, 0], mesh("sphere", radius=0.22, segments=8), GLOW_CORE,
                            emission=GLOW_CORE)]),
    ])
    smoke = {"name": "Smoke", "position": [0, 10.5, -2.6], "components": [{
        "type": "ParticleSystem", "loop": True, "playOnAwake": False, "duration": 1, "rate": 18, "burst": 0,
        "lifetime": 2.2, "speed": 3, "spread": 25, "size": 1.2, "endSize": 3.2, "color": "#3a3a40",
        "endColor": "#1a1a1c00", "gravity": -0.4, "worldSpace": True, "maxParticles": 80}]}
    return {
        "name": "robot",
        "layer": "Boss",
        "components": [
            {"type": "Boss"},
            {"type": "BossAnimator"},
            {"type": "Tint"},
            {"type": "BoxCollider", "center": [0, 6.5, 0], "size": [7.4, 13, 4.6]},
        ],
        "children": [
            node("Body", [0, 0, 0], None, children=legs + [torso, head, arm(-1), arm(1)]),
            node("LookDummy", [0, 7, 0]),
            {"name": "Spawns", "position": [0, 0, 0], "children": [
                node("BulletSpawn", [4.7, 6.0, 2.0]),
                node("BombSpawn", [0, 11.6, -1.2]),
            ]},
            smoke,
        ],
        "comment": "Generated by tools/boss/make_boss.py.",
    }


def projectile(name, kind, fields, body, radius):
    comp = {"type": kind, "poolId": name}
    comp.update(fields)
    return {"name": name, "layer": "Weapon",
            "components": [comp, {"type": "SphereCollider", "isTrigger": True, "radius": radius}] + body,
            "comment": "Generated by tools/boss/make_boss.py."}


def templates():
    bullet = projectile("boss_bullet", "BossBullet", {"timeAlive": 3.0}, [
        renderer(mesh("sphere", radius=0.55, segments=10), GLOW_CORE, GLOW_CORE, cast=False),
        {"type": "TrailRenderer", "time": 0.15, "width": 0.7, "endWidth": 0, "color": "#ff6020",
         "endColor": "#ff200000", "minVertexDistance": 0.4, "additive": True, "emitting": True}], 1.4)
    bomb = projectile("boss_bomb", "BossBomb", {}, [
        renderer(mesh("sphere", radius=0.9, segments=12), DARK)], 1.1)
    bomb["children"] = [node("Fuse", [0, 0.9, 0], mesh("sphere", radius=0.3, segments=8), GLOW_CORE,
                             emission=GLOW_CORE)]
    wave = projectile("boss_shockwave", "BossShockwave", {"timeAlive": 0.8, "endScale": 14}, [
        renderer(mesh("torus", radius=1.0, tube=0.12, segments=24), "#c0e8ff", "#80c0ff", cast=False)], 1.0)
    target = {"name": "target_projector", "components": [
        {"type": "Poolable", "poolId": "target_projector"},
        renderer(mesh("cylinder", radius=3.0, height=0.05, segments=24), "#ff3020", "#ff3020", cast=False)],
        "children": [node("Ring", [0, 0.05, 0], mesh("torus", radius=3.0, tube=0.15, segments=24), "#ffd040",
                          emission="#ffd040")],
        "comment": "Generated by tools/boss/make_boss.py."}
    return {"robot": robot(), "boss_bullet": bullet, "boss_bomb": bomb, "boss_shockwave": wave,
            "target_projector": target}


def pattern(trigger, before, after):
    return {"PatternTrigger": trigger, "TimeBefore": before, "TimeAfter": after}


def data():
    return {
        "Template": "boss/robot",
        "Health": 26,
        "CloseDistance": 13,
        "RageHealth": 11,
        "RageSpeedMultiplier": 1.5,
        "Bounciness": 1.0,
        "FarPatterns": [pattern("SingleBullet", 1.0, 1.2), pattern("Bomb", 1.0, 1.5),
                        pattern("MultiBullets", 1.2, 1.8)],
        "ClosePatterns": [pattern("Punch", 0.5, 1.0), pattern("Jump", 0.8, 1.5)],
        "RageFarPatterns": [pattern("SingleBullet", 0.5, 0.8), pattern("Bomb", 0.5, 1.0),
                            pattern("MultiBullets", 0.8, 1.2)],
        "RageClosePatterns": [pattern("Punch", 0.3, 0.6), pattern("Jump", 0.5, 1.0),
                              pattern("MultiBullets", 0.5, 1.0)],
        "RotationSpeed": 4,  # faster than a car circling it at full lock
        "TargetAngle": 10,
        "ShootDistance": 5,
        "ShootHeight": 4,
        # Damage and knock-back in the cars' own units: a gun bullet deals 1.5 and a ram bumps
        # at most 0.6.
        "BulletSpeed": 20, "BulletDamage": 0.9, "BulletKnockback": 0.6,
        "MultiBulletsSpeed": 12, "MultiBulletsDamage": 0.7, "MultiBulletsCount": 20,
        "MultiBulletsInterval": 0, "MultiBulletsKnockback": 0.4,
        "ShockwaveDamage": 0.7,
        "PunchDamage": 1.5, "PunchKnockback": 1.0,
        "BombSpeed": 2, "BombDamage": 1.5, "BombKnockback": 0.8,
        "comment": "Generated by tools/boss/make_boss.py.",
    }


def write(path, obj):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(obj, f, indent=1)
        f.write("\n")


def main():
    for name, t in templates().items():
        write(os.path.join(TEMPLATES, name + ".json"), t)
    write(os.path.join(DATA, "robot.json"), data())


if __name__ == "__main__":
    main()
