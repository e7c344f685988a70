#!/usr/bin/env python3
"""Writes content/templates/cars/*.json: the car catalogue's templates.

Every car shares the physics layout (rolling sphere, box body, trigger, sensors, look
target) and differs by proportions, parts and colours. Frames: "Model" is turned -90 deg
about Y, so inside it x points forward, y up and z to the left (the body rolls about x).
"Wheels" is turned -90 deg about X inside "Model", so there x is forward, y to the right
(the wheel axle: wheels spin about their own y) and z up (the steering pivots turn about z).
Run from the repository root: python3 tools/cars/make_car_templates.py
"""
import json
import os

OUT = os.path.join("content", "templates", "cars")

SPHERE_RADIUS = 0.8
# Engine sound profile of each car (content/audio/engine_profiles.json), by class.
ENGINE_SOUND = {"car_buggy": "light", "car_formula": "light", "car_rally": "medium", "car_muscle": "medium",
                "car_monster": "heavy", "car_van": "heavy"}


def mesh(shape, **kw):
    d = {"shape": shape}
    d.update(kw)
    return d


def renderer(m, colors, cast=True):
    return {"type": "MeshRenderer", "mesh": m,
            "materials": [{"color": c} for c in colors], "castShadows": cast}


def part(name, pos, m, color, rot=None):
    n = {"name": name, "position": pos, "components": [renderer(m, [color])]}
    if rot:
        n["rotation"] = rot
    return n


def trigger_box(name, pos, size, layer):
    return {"name": name, "layer": layer, "position": pos,
            "components": [{"type": "BoxCollider", "isTrigger": True, "size": size}]}


def sensor_box(name, pos, size):
    """A computer driver's sensor: a box the sensor tests the other cars' triggers against
    itself when the driver asks, not a physics trigger (one that moves with its car costs the
    physics every step)."""
    return {"name": name, "layer": "Sensor", "position": pos, "components": [{"type": "CarSensor", "size": size}]}


# Body pieces that fly off once the damage points next to them are worn down.
BREAKABLE = {
    "Spoiler": ["BackL", "BackR"], "Wing": ["BackL", "BackR"], "RearWing": ["BackL", "BackR"],
    "Bumper": ["FrontL", "FrontR"], "BullBar": ["FrontL", "FrontR"], "Nose": ["FrontL", "FrontR"],
    "Scoop": ["FrontL", "FrontR"], "RoofRack": ["MiddleL", "MiddleR"], "LightBar": ["MiddleL", "MiddleR"],
    "RollBarTop": ["MiddleL", "MiddleR"],
}


def breakable(node):
    points = BREAKABLE.get(node["name"])
    if not points:
        return node
    m = node["components"][0]["mesh"]
    node["layer"] = "Props"
    node["components"].append({"type": "CarBreakablePart", "mustValidateAll": False,
                               "breakingConditions": [{"DamagePoint": p, "TargetCondition": 0.3} for p in points]})
    if m["shape"] == "box":
        # Sizes inside "Model" are (forward, up, left); the collider stays off until the piece breaks.
        node["components"].append({"type": "BoxCollider", "size": m["size"]})
    return node


def damage_points(L, W, body_y):
    # The six points in the car's own frame (x right, z forward), on the body's corners and sides.
    pts = []
    for name, x, z in (("FrontL", -W / 2, L / 2), ("FrontR", W / 2, L / 2), ("MiddleL", -W / 2, 0),
                       ("MiddleR", W / 2, 0), ("BackL", -W / 2, -L / 2), ("BackR", W / 2, -L / 2)):
        pts.append({"name": name, "position": [round(x, 3), body_y, round(z, 3)],
                    "components": [{"type": "CarDamagePoint"}]})
    return {"name": "DamagePoints", "children": pts}


def smoke(name, pos, color, end, rate, size, speed):
    return {"name": name, "position": pos, "rotation": [-90, 0, 0], "components": [
        {"type": "ParticleSystem", "playOnAwake": False, "loop": True, "rate": rate, "lifetime": 1.2,
         "speed": speed, "spread": 18, "size": size, "endSize": size * 2.5, "color": color, "endColor": end}]}


def gun(name, pos):
    """A gun barrel pointing forward (x) with its muzzle flash at the end."""
    return {"name": name, "position": pos, "components": [
        renderer(mesh("cylinder", radius=0.09, height=0.9, segments=8), ["#202020"])], "rotation": [0, 0, 90],
        "children": [{"name": "Flash", "position": [0, -0.5, 0], "components": [
            {"type": "ParticleSystem", "playOnAwake": False, "loop": False, "duration": 0.05, "rate": 0, "burst": 3,
             "lifetime": 0.08, "speed": 3, "spread": 20, "size": 0.35, "endSize": 0.05,
             "color": "#fff0a0", "endColor": "#ff800000"}]}]}


def flames(name, pos):
    """A flame jet behind the car (the fire trail bonus)."""
    return {"name": name, "position": pos, "rotation": [0, 0, 90], "components": [
        {"type": "ParticleSystem", "playOnAwake": False, "loop": True, "rate": 40, "lifetime": 0.45, "speed": 4,
         "spread": 15, "size": 0.6, "endSize": 0.1, "color": "#ffb020", "endColor": "#ff200000"}]}


def damage_particles(L, H, body_y):
    at = [0, round(body_y + H / 2.0, 3), round(L / 2.0 - 0.6, 3)]
    return {"name": "DamageParticles", "children": [
        smoke("SmokeWhite", at, "#e8e8e8c0", "#ffffff00", 14, 0.5, 2.5),
        smoke("SmokeBlack", at, "#202020d0", "#10101000", 20, 0.7, 3.0),
        smoke("Fire", at, "#ffb020", "#ff300000", 30, 0.5, 2.0)]}


def car(cid, model):
    L, H, W = model["body"]           # body length, height, width
    body_y = model["body_y"]          # body centre height above the ground
    wr, ww = model["wheel_r"], model["wheel_w"]
    ax_f, ax_b, side = model["axle_front"], model["axle_back"], model["track"] / 2.0
    paint = model["paint"]
    stats = model["stats"]

    wheels = []
    for name, x, y in (("WheelFrontL", ax_f, -side), ("WheelFrontR", ax_f, side),
                       ("WheelBackL", ax_b, -side), ("WheelBackR", ax_b, side)):
        wheels.append({"name": name, "position": [x, y, wr], "components": [
            renderer(mesh("cylinder", radius=wr, height=ww, segments=14), [model["wheel_color"]])],
            "children": [part("Hub", [0, 0, 0], mesh("cylinder", radius=wr * 0.45, height=ww * 1.05, segments=8),
                              model["hub_color"])]})

    body_children = [breakable(json.loads(json.dumps(p))) for p in model["parts"]]
    body_children.append({"name": "Windows", "children": model["windows"]})
    # The equipped sticker: thin squares painted like the body, one on the roof or the bonnet
    # (seen from the match camera) and one on each flank (seen in the garage); the car shows
    # them with the sticker's picture and hides them while none is on.
    sx, sy, size = model["sticker"]
    fx, fy, fsize = model["sticker_side"]
    fz = W / 2.0 + 0.012
    flank = mesh("plane", size=[fsize, 0, fsize])
    body_children.append({"name": "Sticker", "active": False, "children": [
        {"name": "Top", "position": [sx, sy, 0], "rotation": [0, -90, 0],
         "components": [renderer(mesh("plane", size=[size, 0, size]), [paint], cast=False)]},
        {"name": "Left", "position": [fx, fy, fz], "rotation": [90, 0, 0],
         "components": [renderer(flank, [paint], cast=False)]},
        # The right flank is the left one turned half round, so the picture reads the same way.
        {"name": "RightSide", "rotation": [0, 180, 0], "children": [
            {"name": "Right", "position": [-fx, fy, fz], "rotation": [90, 0, 0],
             "components": [renderer(flank, [paint], cast=False)]}]}]})
    body_children.append({"name": "ExtraContent", "children": [
        {"name": "BoosterTrail", "position": [-L / 2.0, 0, 0], "rotation": [0, 0, 90], "components": [
            {"type": "ParticleSystem", "playOnAwake": False, "loop": True, "rate": 60, "lifetime": 0.4,
             "speed": 6, "spread": 12, "size": 0.5, "endSize": 0.05,
             "color": "#ffd040", "endColor": "#ff400000"}]},
        # The shield effect opens its bubble to 4.5 times the node's size, the ice aura to the
        # node's own size; the meshes and trigger spheres are sized for that.
        {"name": "Shield", "active": False, "layer": "ShieldCollider", "components": [
            renderer(mesh("sphere", radius=round(max(L, W) * 0.72 / 4.5, 3), segments=20), ["#60c0ff60"], cast=False),
            {"type": "SphereCollider", "isTrigger": True, "radius": round(max(L, W) * 0.72 / 4.5, 3)},
            {"type": "ShieldCollider"}]},
        {"name": "IceAura", "active": False, "layer": "Weapon", "components": [
            renderer(mesh("sphere", radius=round(max(L, W) * 0.9, 3), segments=20), ["#b0f0ff50"], cast=False),
            {"type": "SphereCollider", "isTrigger": True, "radius": round(max(L, W) * 0.9, 3)},
            {"type": "IceCubeCollider"}]},
        {"name": "IceCube", "active": False, "components": [
            renderer(mesh("box", size=[L + 0.5, H + 1.0, W + 0.5]), ["#a8e8ffa0"], cast=False)]},
        # The hammer pivots on the roof about the car's left axis: at 0 it points up, at -90
        # straight ahead.
        {"name": "HammerDummy", "position": [-0.2, round(H / 2.0 + 0.35, 3), 0], "rotation": [0, 90, 90]},
        {"name": "Guns", "active": False, "children": [
            gun("GunLeft", [round(L / 2.0 - 0.5, 3), round(H / 2.0 + 0.15, 3), round(W / 2.0 - 0.25, 3)]),
            gun("GunRight", [round(L / 2.0 - 0.5, 3), round(H / 2.0 + 0.15, 3), round(-(W / 2.0 - 0.25), 3)])]},
        {"name": "FireTrails", "children": [
            flames("Left", [round(-L / 2.0, 3), round(-H / 2.0 + 0.2, 3), round(W / 2.0 - 0.3, 3)]),
            flames("Right", [round(-L / 2.0, 3), round(-H / 2.0 + 0.2, 3), round(-(W / 2.0 - 0.3), 3)])]},
        {"name": "BigSizeTrail", "active": False, "position": [round(-L / 2.0, 3), 0, 0], "components": [
            {"type": "TrailRenderer", "time": 0.5, "width": round(W, 2), "endWidth": 0, "color": "#c080ff80",
             "endColor": "#8040ff00", "minVertexDistance": 0.3, "additive": True, "emitting": False}]},
        {"name": "Shadow", "position": [0, -body_y + 0.02, 0], "components": [
            renderer(mesh("plane", size=[L * 1.1, W * 1.2]), ["#00000080"], cast=False)]},
        # Engine-start puff (played by CarShaker) and the exhaust smoke while speeding up.
        {"name": "StartSmoke", "active": False, "position": [-L / 2.0, -body_y + 0.3, 0], "components": [
            {"type": "ParticleSystem", "playOnAwake": False, "loop": False, "duration": 0.3, "rate": 0,
             "lifetime": 1.2, "speed": 1.5, "spread": 60, "size": 0.5, "endSize": 1.4,
             "color": "#d8d8d8a0", "endColor": "#ffffff00", "gravity": -0.05}]},
        {"name": "FatSmoke", "position": [-L / 2.0, -body_y + 0.35, 0], "rotation": [0, 0, 90], "components": [
            {"type": "ParticleSystem", "playOnAwake": False, "loop": True, "rate": 18, "lifetime": 0.7,
             "speed": 2, "spread": 25, "size": 0.35, "endSize": 0.9,
             "color": "#9a9a9a90", "endColor": "#c0c0c000", "gravity": -0.05}]},
    ]})

    extra = [{"Renderer": "GroundHug/ModelRoot/Model/Body/" + p, "Index": 0} for p in model.get("painted", [])]
    box_h = body_y + H / 2.0
    sensors = {"name": "Sensors", "children": [
        {"name": "SensorFar", "children": [
            # The far sensors look about half a second ahead at top speed, so a computer car sees
            # the arena's edge in time to turn away from it.
            sensor_box("SensorFront", [0, 1, L / 2 + 12], [3, 2, 14]),
            sensor_box("SensorLeft", [-(W / 2 + 4), 1, L / 2 + 8], [4, 2, 8]),
            sensor_box("SensorRight", [W / 2 + 4, 1, L / 2 + 8], [4, 2, 8])]},
        {"name": "SensorClose", "children": [
            sensor_box("SensorFront", [0, 1, L / 2 + 1.5], [W, 2, 2]),
            sensor_box("SensorLeft", [-(W / 2 + 1), 1, L / 4], [1.5, 2, L * 0.8]),
            sensor_box("SensorRight", [W / 2 + 1, 1, L / 4], [1.5, 2, L * 0.8])]}]}

    return {
        "name": cid,
        "comment": model["comment"],
        "components": [{"type": "Car", "matIndex": 0, "extraColoredRenderers": extra,
                        "maxVelocity": stats[0], "acceleration": stats[1], "steering": stats[2],
                        "weight": stats[3]},
                       {"type": "CarDamages", "autoRecoverTime": 3},
                       {"type": "CarRaceProgress"},
                       {"type": "CarSoundEngine", "soundProfile": ENGINE_SOUND[cid]},
                       {"type": "CarSkid"},
                       {"type": "CarShaker"}],
        "children": [
            {"name": "RollingSphere", "layer": "RollingSphere", "position": [0, SPHERE_RADIUS, 0],
             "scale": SPHERE_RADIUS * 2,
             "components": [
                 # The drive pushes by acceleration/100 units/s every second; this drag balances
                 # that push at the top speed, and the car's soft cap trims what is left.
                 {"type": "Rigidbody", "mass": 1, "drag": round(stats[1] / (100.0 * stats[0]), 3), "horizontalDrag": True, "angularDrag": 0.5,
                  "maxAngularVelocity": 60, "collisionDetection": "continuous"},
                 {"type": "SphereCollider", "radius": 0.5,
                  "material": {"dynamicFriction": 0.6, "staticFriction": 0.6, "bounciness": 0}}]},
            {"name": "CarCollider", "layer": "CarCollider",
             "components": [
                 {"type": "Rigidbody", "mass": model.get("mass", 1.5), "drag": 0.1, "angularDrag": 2,
                  "isKinematic": True, "maxAngularVelocity": 14, "collisionDetection": "continuous"},
                 {"type": "BoxCollider", "size": [W, box_h, L], "center": [0, box_h / 2.0, 0],
                  "material": {"dynamicFriction": 0.4, "staticFriction": 0.4, "bounciness": 0.1}},
                 {"type": "CarCollider"}],
             "children": [trigger_box("CarTrigger", [0, box_h / 2.0, 0], [W + 0.4, box_h + 0.4, L + 0.4],
                                      "CarTrigger")]},
            {"name": "GroundHug", "children": [{"name": "ModelRoot", "children": [
                {"name": "Model", "rotation": [0, -90, 0], "children": [
                    {"name": "Body", "position": [0, body_y, 0], "components": [
                        renderer(mesh("bevel_box", size=[L, H, W], bevel=model.get("bevel", 0.15)), [paint])],
                     "children": body_children},
                    {"name": "Wheels", "rotation": [-90, 0, 0], "children": wheels}]},
                sensors]}]},
            {"name": "LookDummy"},
            damage_points(L, W, body_y),
            damage_particles(L, H, body_y),
        ],
    }


GLASS = "#1c2a3a"

CARS = {
    "car_rally": dict(
        comment="Balanced rally hatchback: the starting car.",
        body=[3.6, 0.9, 1.9], body_y=0.95, wheel_r=0.45, wheel_w=0.35, axle_front=1.2, axle_back=-1.15, track=1.9,
        paint="#e8322b", wheel_color="#222222", hub_color="#d0d0d0", sticker=[-0.2, 1.112, 1.0], sticker_side=[0.0, 0.0, 0.85], stats=[30, 6000, 0.02, 1.0],
        parts=[part("Cabin", [-0.2, 0.75, 0], mesh("bevel_box", size=[2.0, 0.7, 1.7], bevel=0.12), "#e8322b"),
               dict(part("Spoiler", [-1.75, 0.8, 0], mesh("box", size=[0.3, 0.08, 1.8]), "#202020"),
                    # Two posts hold the wing on the boot lid (and break off with it).
                    children=[part("PostL", [0, -0.19, 0.6], mesh("box", size=[0.12, 0.32, 0.1]), "#202020"),
                              part("PostR", [0, -0.19, -0.6], mesh("box", size=[0.12, 0.32, 0.1]), "#202020")]),
               part("Bumper", [1.85, -0.3, 0], mesh("box", size=[0.2, 0.3, 1.9]), "#303030")],
        windows=[part("Windshield", [0.55, 0.75, 0], mesh("box", size=[0.1, 0.55, 1.5]), GLASS, rot=[0, 0, -30]),
                 part("SideWindows", [-0.2, 0.8, 0], mesh("box", size=[1.6, 0.45, 1.75]), GLASS)],
        painted=["Cabin"]),
    "car_buggy": dict(
        comment="Light dune buggy: open frame, big soft wheels, quick steering.",
        body=[3.0, 0.5, 1.6], body_y=1.0, wheel_r=0.6, wheel_w=0.5, axle_front=1.2, axle_back=-1.1, track=2.1,
        paint="#ffc61a", wheel_color="#1a1a1a", hub_color="#ff7a00", sticker=[1.05, 0.262, 0.7], sticker_side=[0.0, 0.0, 0.48], stats=[28, 5600, 0.025, 0.8], mass=1.2,
        parts=[part("RollBarL", [-0.3, 0.75, 0.65], mesh("box", size=[0.12, 1.0, 0.12]), "#333333"),
               part("RollBarR", [-0.3, 0.75, -0.65], mesh("box", size=[0.12, 1.0, 0.12]), "#333333"),
               part("RollBarTop", [-0.3, 1.25, 0], mesh("box", size=[0.12, 0.12, 1.42]), "#333333"),
               part("Seat", [-0.4, 0.45, 0], mesh("box", size=[0.5, 0.5, 0.6]), "#202020"),
               part("Engine", [-1.2, 0.45, 0], mesh("cylinder", radius=0.35, height=0.7, segments=10), "#808080")],
        windows=[part("Windshield", [0.6, 0.55, 0], mesh("box", size=[0.06, 0.5, 1.3]), GLASS, rot=[0, 0, -20])]),
    "car_muscle": dict(
        comment="Long, low muscle car with a rear wing: fast but wide turns.",
        body=[4.4, 0.75, 2.0], body_y=0.8, wheel_r=0.48, wheel_w=0.45, axle_front=1.45, axle_back=-1.4, track=2.0,
        paint="#2456e0", wheel_color="#151515", hub_color="#f0f0f0", sticker=[-0.4, 0.887, 1.0], sticker_side=[0.0, 0.0, 0.72], stats=[36, 6600, 0.017, 1.2], mass=1.8,
        parts=[part("Cabin", [-0.4, 0.6, 0], mesh("bevel_box", size=[1.8, 0.55, 1.75], bevel=0.1), "#2456e0"),
               part("Stripe", [0.9, 0.39, 0], mesh("box", size=[2.3, 0.02, 0.5]), "#ffffff"),
               part("WingL", [-2.05, 0.635, 0.7], mesh("box", size=[0.15, 0.53, 0.1]), "#101010"),
               part("WingR", [-2.05, 0.635, -0.7], mesh("box", size=[0.15, 0.53, 0.1]), "#101010"),
               part("Wing", [-2.1, 0.92, 0], mesh("box", size=[0.5, 0.07, 2.0]), "#101010"),
               part("Scoop", [1.0, 0.45, 0], mesh("box", size=[0.8, 0.18, 0.6]), "#101010")],
        windows=[part("SideWindows", [-0.4, 0.65, 0], mesh("box", size=[1.4, 0.35, 1.8]), GLASS)],
        painted=["Cabin"]),
    "car_van": dict(
        comment="Tall delivery van: heavy and steady, slow to turn.",
        body=[4.0, 1.9, 2.1], body_y=1.45, wheel_r=0.5, wheel_w=0.4, axle_front=1.35, axle_back=-1.3, track=2.0,
        paint="#f4f4f0", wheel_color="#202020", hub_color="#9a9a9a", sticker=[1.5, 0.962, 0.9], sticker_side=[-0.3, 0.45, 0.9], stats=[26, 6400, 0.015, 1.6], mass=2.4,
        parts=[part("StripeL", [0, -0.2, 1.06], mesh("box", size=[3.6, 0.35, 0.02]), "#18a058"),
               part("StripeR", [0, -0.2, -1.06], mesh("box", size=[3.6, 0.35, 0.02]), "#18a058"),
               part("RoofRack", [-0.3, 1.02, 0], mesh("box", size=[2.6, 0.12, 1.8]), "#404040"),
               part("Bumper", [2.05, -0.75, 0], mesh("box", size=[0.2, 0.35, 2.1]), "#303030")],
        windows=[part("Windshield", [1.95, 0.4, 0], mesh("box", size=[0.12, 0.7, 1.8]), GLASS),
                 part("SideWindowL", [1.3, 0.4, 1.06], mesh("box", size=[0.9, 0.6, 0.02]), GLASS),
                 part("SideWindowR", [1.3, 0.4, -1.06], mesh("box", size=[0.9, 0.6, 0.02]), GLASS)]),
    "car_monster": dict(
        comment="Monster truck: huge wheels, high body, hard to push around.",
        body=[3.8, 1.0, 2.1], body_y=1.9, wheel_r=0.95, wheel_w=0.75, axle_front=1.35, axle_back=-1.35, track=2.6,
        paint="#8a2be2", wheel_color="#111111", hub_color="#ffdd00", sticker=[1.2, 0.512, 0.95], sticker_side=[0.0, 0.0, 0.95], stats=[27, 6200, 0.018, 2.0], mass=2.8,
        parts=[part("Cabin", [-0.3, 0.85, 0], mesh("bevel_box", size=[1.7, 0.8, 1.8], bevel=0.12), "#8a2be2"),
               part("LightBar", [0.1, 1.32, 0], mesh("box", size=[0.25, 0.18, 1.6]), "#ffee88"),
               part("Chassis", [0, -0.75, 0], mesh("box", size=[3.2, 0.35, 1.2]), "#303030"),
               part("BullBar", [2.0, -0.2, 0], mesh("box", size=[0.18, 0.6, 1.9]), "#b0b0b0")],
        windows=[part("SideWindows", [-0.3, 0.9, 0], mesh("box", size=[1.3, 0.5, 1.85]), GLASS)],
        painted=["Cabin"]),
    "car_formula": dict(
        comment="Open-wheel racer: very low and fast, light and twitchy.",
        body=[4.6, 0.45, 1.1], body_y=0.55, wheel_r=0.42, wheel_w=0.5, axle_front=1.7, axle_back=-1.5, track=2.0,
        paint="#ff7a1a", wheel_color="#161616", hub_color="#e0e0e0", sticker=[1.3, 0.237, 0.65], sticker_side=[0.5, 0.0, 0.43], stats=[40, 7000, 0.019, 0.7], mass=1.0, bevel=0.1,
        parts=[part("Nose", [2.55, -0.1, 0], mesh("box", size=[0.6, 0.2, 1.9]), "#202020"),
               part("RearWing", [-2.2, 0.75, 0], mesh("box", size=[0.45, 0.08, 1.9]), "#202020"),
               part("WingPost", [-2.1, 0.41, 0], mesh("box", size=[0.12, 0.62, 0.12]), "#202020"),
               part("Intake", [-0.7, 0.45, 0], mesh("bevel_box", size=[1.1, 0.5, 0.55], bevel=0.1), "#ff7a1a"),
               part("Helmet", [0.1, 0.45, 0], mesh("sphere", radius=0.27, segments=12), "#f4f4f4")],
        windows=[part("Visor", [0.3, 0.45, 0], mesh("box", size=[0.08, 0.12, 0.4]), GLASS)],
        painted=["Intake"]),
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for cid, model in CARS.items():
        with open(os.path.join(OUT, cid + ".json"), "w") as f:
            json.dump(car(cid, model), f, indent=1)
            f.write("\n")
    print("wrote", len(CARS), "car templates to", OUT)


if __name__ == "__main__":
    main()
