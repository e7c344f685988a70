"""Dressing of the arenas: what makes each one a place without touching how it plays.

Sky, fog and light of its own, the ground or water below and around it, the horizon and
props that fit, hazard stripes where an edge or a gap kills, and on the tracks the start
grid and line, the finish gantry, checkpoint posts, kerbs, arrow boost pads and run-off.
Everything here is drawn only: no node gets a collider, so the cars, the computer drivers'
sensors and the camera's wall checks see exactly the geometry make_arenas.py builds.
The dressing reads that geometry (floors, walls, spline, spawns) from the arena it is given,
so it follows the walls and gaps wherever they move.
Called by make_arenas.py: dress(key, arena) for every arena it writes.
"""
import math
import random

LAYER = "Default"  # nothing here collides; the layer only matters to colliders


def r(v, n=3):
    return [round(x, n) for x in v] if isinstance(v, (list, tuple)) else round(v, n)


def deco(name, pos, shape, scale, color, emission=None, texture=None, tiling=None, yaw=0.0, pitch=0.0,
         roll=0.0, cast=True, segments=None, receive=True):
    """A drawn-only node: a unit mesh of the shape, scaled, so equal shapes share one batch."""
    mesh = {"shape": shape}
    if shape in ("cylinder", "cone"):
        mesh.update({"radius": 0.5, "height": 1.0, "segments": segments or 12})
    elif shape == "sphere":
        mesh.update({"radius": 0.5, "segments": segments or 12})
    elif shape == "hex_prism":
        mesh.update({"radius": 0.5, "height": 1.0})
    elif shape == "plane":
        mesh.update({"size": [1, 1]})
    else:
        mesh.update({"size": [1, 1, 1]})
    mat = {"color": color}
    if emission:
        mat["emission"] = emission
    if texture:
        mat["texture"] = texture
    if tiling:
        mat["tiling"] = r(tiling, 2)
    comp = {"type": "MeshRenderer", "mesh": mesh, "materials": [mat], "castShadows": cast}
    if not receive:
        comp["receiveShadows"] = False
    n = {"name": name, "layer": LAYER, "position": r(pos), "scale": r(scale), "components": [comp]}
    if yaw or pitch or roll:
        n["rotation"] = r([pitch, yaw, roll], 2)
    return n


def group(name, children):
    return {"name": name, "children": children}


def environment(**look):
    return {"name": "Environment", "components": [dict({"type": "RenderEnvironment"}, **look)]}


# ------------------------------------------------------------------ reading the geometry

def find(kids, name):
    for k in kids:
        if k["name"] == name:
            return k
    return None


def walls(kids):
    """(centre x, z, yaw degrees, size x, z) of every colliding wall piece."""
    out = []
    for k in kids:
        if k.get("layer") != "Wall":
            continue
        comps = {c["type"]: c for c in k.get("components", [])}
        if "BoxCollider" not in comps:
            continue
        yaw = k.get("rotation", [0, 0, 0])[1]
        size = comps["BoxCollider"]["size"]
        out.append((k["position"][0], k["position"][2], yaw, size[0], size[2]))
    return out


def covered(x, z, ws, margin=0.8):
    for cx, cz, yaw, sx, sz in ws:
        a = math.radians(yaw)
        dx, dz = x - cx, z - cz
        lx = dx * math.cos(a) - dz * math.sin(a)
        lz = dx * math.sin(a) + dz * math.cos(a)
        if abs(lx) <= sx / 2.0 + margin and abs(lz) <= sz / 2.0 + margin:
            return True
    return False


def hazard_edge(prefix, points, ws, inset=1.2, width=2.2):
    """Hazard stripes on the floor wherever the edge is open. points: (x, z, inward x, z) in
    order along the edge; a stripe piece spans from one open sample to the next."""
    out = []
    for i in range(len(points) - 1):
        a, b = points[i], points[i + 1]
        probe = [(a[0] + b[0]) / 2.0 - (a[2] + b[2]) * 0.5 * inset, (a[1] + b[1]) / 2.0 - (a[3] + b[3]) * 0.5 * inset]
        if covered(probe[0], probe[1], ws):
            continue
        mx = (a[0] + b[0]) / 2.0 + (a[2] + b[2]) / 2.0 * (width / 2.0 + 0.1)
        mz = (a[1] + b[1]) / 2.0 + (a[3] + b[3]) / 2.0 * (width / 2.0 + 0.1)
        length = math.hypot(b[0] - a[0], b[1] - a[1]) + 0.05
        yaw = math.degrees(math.atan2(b[0] - a[0], b[1] - a[1]))
        out.append(deco("%s%d" % (prefix, i), [mx, 0.03, mz], "box", [width, 0.06, length], "#ffffff",
                        texture="builtin/hazard", tiling=[1, max(1, round(length / 2.0))], yaw=yaw, cast=False))
        # A glowing lip right on the drop, readable from far away.
        ex = (a[0] + b[0]) / 2.0 + (a[2] + b[2]) / 2.0 * 0.15
        ez = (a[1] + b[1]) / 2.0 + (a[3] + b[3]) / 2.0 * 0.15
        out.append(deco("%sLip%d" % (prefix, i), [ex, 0.08, ez], "box", [0.3, 0.16, length], "#ffcc22",
                        emission="#664400", yaw=yaw, cast=False))
    return out


def circle_edge(radius, step=2.0):
    n = max(12, int(2 * math.pi * radius / step))
    pts = []
    for i in range(n + 1):
        a = 2 * math.pi * i / n
        pts.append((math.cos(a) * radius, math.sin(a) * radius, -math.cos(a), -math.sin(a)))
    return pts


def rect_edge(x0, z0, x1, z1, step=2.0):
    """Edges of a rectangle, each as its own run of points (so corners do not bridge)."""
    runs = []
    for (ax, az), (bx, bz), inward in (((x0, z0), (x1, z0), (0, 1)), ((x1, z0), (x1, z1), (-1, 0)),
                                       ((x1, z1), (x0, z1), (0, -1)), ((x0, z1), (x0, z0), (1, 0))):
        n = max(1, int(math.hypot(bx - ax, bz - az) / step))
        runs.append([(ax + (bx - ax) * i / n, az + (bz - az) * i / n, inward[0], inward[1]) for i in range(n + 1)])
    return runs


# ------------------------------------------------------------------ scenery pieces

def mountains(prefix, rng, count, r0, r1, h0, h1, base_y, color, snow=None):
    out = []
    for i in range(count):
        a = 2 * math.pi * (i + rng.uniform(-0.3, 0.3)) / count
        rad = rng.uniform(r0, r1)
        h = rng.uniform(h0, h1)
        w = h * rng.uniform(1.6, 2.6)
        p = [math.cos(a) * rad, base_y + h / 2.0, math.sin(a) * rad]
        out.append(deco("%s%d" % (prefix, i), p, "cone", [w, h, w * rng.uniform(0.7, 1.0)], color,
                        yaw=rng.uniform(0, 360), segments=rng.choice((5, 6, 7)), cast=False))
        if snow:
            out.append(deco("%sCap%d" % (prefix, i), [p[0], base_y + h * 0.86, p[2]], "cone",
                            [w * 0.28, h * 0.28, w * 0.26], snow, cast=False, segments=6))
    return out


def rocks(prefix, rng, count, r0, r1, y, colors, s0=2.0, s1=8.0, centre=(0.0, 0.0)):
    out = []
    for i in range(count):
        a = rng.uniform(0, 2 * math.pi)
        rad = rng.uniform(r0, r1)
        s = rng.uniform(s0, s1)
        out.append(deco("%s%d" % (prefix, i), [centre[0] + math.cos(a) * rad, y + s * 0.3, centre[1] + math.sin(a) * rad],
                        rng.choice(("hex_prism", "box", "sphere")), [s, s * rng.uniform(0.5, 1.0), s * rng.uniform(0.7, 1.2)],
                        rng.choice(colors), yaw=rng.uniform(0, 360), segments=5))
    return out


def tree(name, x, y, z, h, leaf="#3f8f3a", trunk="#6b4a2b"):
    return group(name, [deco("Trunk", [x, y + h * 0.18, z], "cylinder", [h * 0.12, h * 0.36, h * 0.12], trunk, segments=6),
                        deco("Leaves", [x, y + h * 0.62, z], "cone", [h * 0.55, h * 0.8, h * 0.55], leaf, segments=7)])


def building(name, x, z, w, d, h, base_y, color, rng, roof="#3a3d44"):
    kids = [deco("Block", [x, base_y + h / 2.0, z], "box", [w, h, d], color, texture="builtin/windows",
                 tiling=[max(1, round(w / 12.0)), max(1, round(h / 12.0))], cast=False)]
    kids.append(deco("Roof", [x, base_y + h + 0.6, z], "box", [w * 0.92, 1.2, d * 0.92], roof, cast=False))
    if rng.random() < 0.4:
        kids.append(deco("Mast", [x, base_y + h + 6, z], "cylinder", [0.6, 12, 0.6], "#d0d0d0", cast=False))
        kids.append(deco("Beacon", [x, base_y + h + 12.3, z], "sphere", [1.2, 1.2, 1.2], "#ff3030",
                         emission="#ff2020", cast=False))
    return group(name, kids)


def water(y, color, size=3000.0, tiling=300):
    return deco("Water", [0, y, 0], "plane", [size, 1, size], color, emission="#061a2a", texture="builtin/water",
                tiling=[tiling, tiling], cast=False)


# ------------------------------------------------------------------ fight arenas

def crater(arena):
    kids = arena["children"]
    rng = random.Random(11)
    floor = find(kids, "Floor")
    radius = floor["components"][0]["mesh"]["radius"]
    ws = walls(kids)
    out = [environment(skyTop="#2e2262", skyHorizon="#ff9e5a", skyBottom="#a8583a", sunGlow="#ffb46a",
                       fogStart=140, fogEnd=720, ambientSky="#8d7191", ambientGround="#704634",
                       fillLight="#5a4060", rimLight="#503020", sunTint="#ffd0a0")]
    # The arena is a mesa over the crater's bowl: a rock column under the floor, the desert
    # far below it (below the height where a falling car is out), the rim all round.
    out.append(deco("Mesa", [0, -16, 0], "cylinder", [radius * 1.9, 31, radius * 1.9], "#5e382a", segments=16, cast=False))
    out.append(deco("MesaLedge", [0, -2.2, 0], "cylinder", [radius * 1.98, 3.4, radius * 1.98], "#7a4630",
                    segments=32, cast=False))
    out.append(deco("Desert", [0, -31, 0], "plane", [3000, 1, 3000], "#8a5238", cast=False))
    out += mountains("Rim", rng, 22, 330, 430, 60, 140, -31, "#8d4f3a")
    out += mountains("FarRim", rng, 14, 520, 620, 120, 200, -31, "#6d3c3a")
    out += rocks("Boulder", rng, 40, radius + 20, 260, -31, ["#9a6244", "#7d4d38", "#b07a52"], 3, 14)
    # Painted ring and stripes on the sand of the floor, and dust-brown skid rings.
    out.append(deco("CentreRing", [0, 0.02, 0], "cylinder", [30, 0.04, 30], "#f1c27a", cast=False, segments=32))
    out.append(deco("CentreDot", [0, 0.03, 0], "cylinder", [22, 0.04, 22], "#e0a86a", cast=False, segments=32))
    # Darker drifts of sand and pale ruts on the floor, so the ground reads at a glance.
    for i in range(16):
        a = rng.uniform(0, 2 * math.pi)
        rad = rng.uniform(18, radius - 8)
        w = rng.uniform(6, 14)
        out.append(deco("Drift%d" % i, [math.cos(a) * rad, 0.015, math.sin(a) * rad], "cylinder",
                        [w, 0.02, w * rng.uniform(0.4, 0.8)], rng.choice(["#b87642", "#a8683a", "#d49a62"]),
                        yaw=rng.uniform(0, 180), cast=False, segments=10))
    for i in range(10):
        a = 2 * math.pi * i / 10 + rng.uniform(-0.2, 0.2)
        out.append(deco("Rut%d" % i, [math.cos(a) * 40, 0.02, math.sin(a) * 40], "box", [0.6, 0.02, 16], "#8a5634",
                        yaw=-math.degrees(a), cast=False))
    out += hazard_edge("EdgeHazard", circle_edge(radius - 0.2), ws)
    return out


def docks(arena):
    kids = arena["children"]
    rng = random.Random(12)
    pier = find(kids, "Pier")
    px, pz = pier["components"][0]["mesh"]["size"][0] / 2.0, pier["components"][0]["mesh"]["size"][2] / 2.0
    ws = walls(kids)
    out = [environment(skyTop="#3d83d6", skyHorizon="#d6ecf7", skyBottom="#2f6d96", sunGlow="#fff1d0",
                       fogStart=160, fogEnd=820, ambientSky="#7f97b8", ambientGround="#4a5a62",
                       fillLight="#40505e", rimLight="#2a3440")]
    # The harbour: water all round, the pier standing on piles, the town on the quay side.
    out.append(water(-7, "#184a70"))
    piles = []
    for i, x in enumerate(range(-int(px), int(px) + 1, 10)):
        for j, z in enumerate(range(-int(pz) + 22, int(pz) + 1, 10)):
            if abs(x) in (int(px),) or z >= int(pz) - 1 or i % 3 == 0:
                piles.append(deco("Pile%d_%d" % (i, j), [x * 0.99, -4.5, z * 0.99], "cylinder", [1.2, 8, 1.2],
                                  "#5a4030", segments=8, cast=False))
    out.append(group("Piles", piles))
    out.append(deco("PierSkirt", [0, -1.6, (pz - 20) / 2.0 + 3], "box", [px * 2 - 1, 1.2, pz * 2 - 26], "#6e5238",
                    cast=False))
    out.append(deco("Planks", [0, 0.01, 10], "plane", [px * 2, 1, 60], "#a07a52", texture="builtin/stripes",
                    tiling=[1, 30], cast=False))
    # The quay and the town behind it (kept low near the arena: the camera looks from there).
    out.append(deco("Land", [0, -3.5, -px - 180], "box", [1200, 7, 330], "#8b8f94", cast=False))
    town = []
    for i in range(18):
        x = -300 + i * 36 + rng.uniform(-6, 6)
        h = rng.uniform(10, 40) if abs(x) > 80 else rng.uniform(6, 9)
        town.append(building("Shed%d" % i, x, -px - 30 - rng.uniform(0, 40), rng.uniform(16, 28), rng.uniform(14, 22), h,
                             0, rng.choice(["#b86b4b", "#d7c7a5", "#8aa0b5", "#c9a06a"]), rng, roof="#5b4036"))
    out.append(group("Town", town))
    # Cranes and a moored ship across the water, a lighthouse and buoys.
    for i, x in enumerate((-150, 150)):
        cz = 70
        out.append(group("Crane%d" % i, [
            deco("LegA", [x - 6, 14, cz - 6], "box", [1.5, 42, 1.5], "#e0b030", cast=False),
            deco("LegB", [x + 6, 14, cz - 6], "box", [1.5, 42, 1.5], "#e0b030", cast=False),
            deco("LegC", [x - 6, 14, cz + 6], "box", [1.5, 42, 1.5], "#e0b030", cast=False),
            deco("LegD", [x + 6, 14, cz + 6], "box", [1.5, 42, 1.5], "#e0b030", cast=False),
            deco("Cab", [x, 37, cz], "box", [14, 6, 14], "#e0b030", cast=False),
            deco("Boom", [x, 41, cz + 22], "box", [3, 2.5, 60], "#d09a20", cast=False)]))
    out.append(group("Ship", [
        deco("Hull", [0, -3, 150], "box", [170, 12, 30], "#2a3a58", cast=False),
        deco("Deck", [0, 3.2, 150], "box", [166, 0.6, 28], "#8a3a2a", cast=False),
        deco("Bridge", [-60, 10, 150], "box", [18, 14, 24], "#f0f0f0", texture="builtin/windows", tiling=[2, 2],
             cast=False),
        deco("Funnel", [-60, 22, 150], "cylinder", [6, 10, 6], "#d03030", cast=False)] +
        [deco("Box%d" % i, [-35 + i * 14, 7.5, 150 + (i % 2) * 6 - 3], "box", [12, 8, 5],
              ["#d23c3c", "#3c78d2", "#3cb45a", "#e0b030"][i % 4], cast=False) for i in range(8)]))
    out.append(group("Lighthouse", [
        deco("Tower", [260, 20, 230], "cylinder", [12, 56, 12], "#f4f4f4", cast=False),
        deco("Band", [260, 30, 230], "cylinder", [12.2, 8, 12.2], "#d03030", cast=False),
        deco("Lamp", [260, 51, 230], "cylinder", [8, 6, 8], "#fff4b0", emission="#fff0a0", cast=False)]))
    for i in range(8):
        a = -0.6 + i * 0.17
        out.append(deco("Buoy%d" % i, [math.sin(a) * 110, -6.2, 40 + math.cos(a) * 60], "cylinder", [1.6, 2.4, 1.6],
                        "#ff5020" if i % 2 else "#f0f0f0", emission="#301000", segments=8, cast=False))
    out += mountains("Hills", rng, 12, 600, 700, 60, 110, -7, "#5c7d5e")
    edges = rect_edge(-px + 0.2, -pz + 0.2, px - 0.2, pz - 0.2)
    for k, run in enumerate(edges):
        out += hazard_edge("EdgeHazard%d_" % k, run, ws)
    return out


def rooftop(arena):
    kids = arena["children"]
    rng = random.Random(13)
    roof = find(kids, "Roof")
    hx, hz = roof["components"][0]["mesh"]["size"][0] / 2.0, roof["components"][0]["mesh"]["size"][2] / 2.0
    ws = walls(kids)
    street = -120
    out = [environment(skyTop="#1e2f66", skyHorizon="#f2a779", skyBottom="#2a2f44", sunGlow="#ffc890",
                       fogStart=160, fogEnd=900, ambientSky="#76809e", ambientGround="#4a4550",
                       fillLight="#484c66", rimLight="#3a3040", sunTint="#ffe0c0")]
    # The tower under the roof, floor bands of lit windows down to the street.
    out.append(deco("Tower", [0, street / 2.0 - 0.6, 0], "box", [hx * 2 - 0.5, -street, hz * 2 - 0.5], "#55606e",
                    texture="builtin/windows", tiling=[8, 26], cast=False))
    out.append(deco("Street", [0, street, 0], "plane", [4000, 1, 4000], "#2e3036", cast=False))
    for i, (x, z, w, d) in enumerate(((0, 0, 14, 4000), (0, 0, 4000, 14))):
        out.append(deco("Avenue%d" % i, [x, street + 0.05, z], "plane", [w, 1, d], "#1e1f24", cast=False))
    # The skyline: towers all round, lower near the roof so the edge stays a drop.
    city = []
    n = 0
    for ring, (r0, r1, h0, h1, count) in enumerate(((95, 150, 60, 150, 16), (170, 260, 90, 220, 22), (300, 420, 120, 280, 26))):
        for i in range(count):
            a = 2 * math.pi * (i + rng.uniform(-0.3, 0.3)) / count
            rad = rng.uniform(r0, r1)
            w = rng.uniform(18, 36)
            h = rng.uniform(h0, h1)
            city.append(building("Tower%d" % n, math.cos(a) * rad, math.sin(a) * rad, w, w * rng.uniform(0.7, 1.3), h, street,
                                 rng.choice(["#6a7890", "#8090a8", "#5a6478", "#9aa4b4", "#7a6a80"]), rng))
            n += 1
    out.append(group("City", city))
    # Roof furniture that does not get in the way: a helipad H, edge lights, an antenna mast.
    out.append(deco("HBar", [0, 0.03, 0], "box", [7, 0.04, 1.6], "#ffcc22", cast=False))
    out.append(deco("HLeft", [-3.5, 0.03, 0], "box", [1.6, 0.04, 10], "#ffcc22", cast=False))
    out.append(deco("HRight", [3.5, 0.03, 0], "box", [1.6, 0.04, 10], "#ffcc22", cast=False))
    out.append(deco("PadRing", [0, 0.02, 0], "cylinder", [17, 0.03, 17], "#f4f4f4", cast=False, segments=32))
    out.append(deco("PadInner", [0, 0.025, 0], "cylinder", [15.5, 0.03, 15.5], "#e04a4a", cast=False, segments=32))
    for i, (x, z) in enumerate(((-hx, -hz), (hx, -hz), (-hx, hz), (hx, hz))):
        out.append(deco("CornerLight%d" % i, [x * 0.99, 3.2, z * 0.99], "sphere", [1.0, 1.0, 1.0], "#ff4040",
                        emission="#ff2020", cast=False))
    for k, run in enumerate(rect_edge(-hx + 0.2, -hz + 0.2, hx - 0.2, hz - 0.2)):
        out += hazard_edge("EdgeHazard%d_" % k, run, ws)
    return out


def foundry(arena):
    kids = arena["children"]
    rng = random.Random(14)
    floor = find(kids, "Floor")
    radius = floor["components"][0]["mesh"]["radius"]
    out = [environment(skyTop="#140c0a", skyHorizon="#7a3216", skyBottom="#1e0d08", sunGlow="#ff9a40",
                       fogStart=90, fogEnd=420, ambientSky="#7a5a50", ambientGround="#5a2a18",
                       fillLight="#6a3418", rimLight="#5a2a10", sunTint="#ffc8a0", shadowStrength=0.6)]
    # The hall: a dark floor outside the ring, far walls with glowing windows, girders.
    out.append(deco("HallFloor", [0, -1.2, 0], "plane", [1400, 1, 1400], "#2a2424", cast=False))
    hall = []
    for i in range(16):
        a = 2 * math.pi * (i + 0.5) / 16
        x, z = math.cos(a) * 150, math.sin(a) * 150
        yaw = -math.degrees(a) + 90
        hall.append(deco("HallWall%d" % i, [x, 24, z], "box", [62, 52, 3], "#3a302c", texture="builtin/windows",
                         tiling=[4, 3], yaw=yaw, cast=False))
        hall.append(deco("Pillar%d" % i, [math.cos(2 * math.pi * i / 16) * 147, 24, math.sin(2 * math.pi * i / 16) * 147],
                         "box", [4, 54, 4], "#6a4a30", cast=False))
    out.append(group("Hall", hall))
    # Molten channels outside the ring and the furnace's glow on the floor.
    out.append(deco("Glow", [0, 0.02, 0], "cylinder", [34, 0.03, 34], "#ff7a2a", emission="#7a2a00", cast=False,
                    segments=24, receive=False))
    out.append(deco("GlowInner", [0, 0.03, 0], "cylinder", [20, 0.03, 20], "#ffb040", emission="#b04a00", cast=False,
                    segments=24, receive=False))
    out.append(deco("MoltenRim", [0, 5.1, 0], "cylinder", [11.2, 0.4, 11.2], "#ffd060", emission="#ff8a10", cast=False,
                    segments=12))
    out.append(deco("Melt", [0, 5.2, 0], "cylinder", [10, 0.3, 10], "#ffe080", emission="#ffb030", cast=False,
                    segments=12))
    out.append({"name": "Sparks", "position": [0, 5.5, 0], "components": [
        {"type": "ParticleSystem", "playOnAwake": True, "loop": True, "rate": 18, "lifetime": 1.6, "speed": 7,
         "spread": 25, "size": 0.6, "endSize": 0.1, "color": "#ffd060", "endColor": "#ff400000"}]})
    for i in range(8):
        a = 2 * math.pi * (i + 0.5) / 8
        out.append(deco("Channel%d" % i, [math.cos(a) * (radius + 12), -0.9, math.sin(a) * (radius + 12)], "box",
                        [5, 0.3, 40], "#ffb040", emission="#e05a00", yaw=-math.degrees(a), cast=False))
    props = []
    for i in range(14):
        a = rng.uniform(0, 2 * math.pi)
        rad = rng.uniform(radius + 25, 130)
        x, z = math.cos(a) * rad, math.sin(a) * rad
        kind = i % 3
        if kind == 0:
            props.append(deco("Ladle%d" % i, [x, 3, z], "cylinder", [7, 8, 7], "#5a5560", segments=10))
            props.append(deco("LadleMelt%d" % i, [x, 7.1, z], "cylinder", [6, 0.3, 6], "#ffc040", emission="#ff7a00",
                              segments=10))
        elif kind == 1:
            props.append(deco("Ingots%d" % i, [x, 1.5, z], "box", [8, 3, 5], "#9aa0a8", yaw=rng.uniform(0, 180)))
        else:
            props.append(deco("Tank%d" % i, [x, 9, z], "cylinder", [9, 20, 9], "#6a4f3a", segments=12))
    out.append(group("Works", props))
    # Extractor fans high on the hall's walls, turning all match long.
    for i in range(4):
        a = 2 * math.pi * (i * 4 + 2) / 16
        x, z = math.cos(a) * 147.5, math.sin(a) * 147.5
        yaw = -math.degrees(a) + 90
        blades = [deco("Blade%d" % b, [0, 0, 0], "box", [1.6, 14, 0.4], "#9a8f86", roll=b * 60.0, cast=False)
                  for b in range(3)]
        fan = {"name": "Fan%d" % i, "position": r([x, 34, z]), "rotation": [0, r(yaw, 2), 0], "children": [
            deco("Housing%d" % i, [0, 0, 0.6], "cylinder", [16, 1, 16], "#2a2220", pitch=90, cast=False, segments=16),
            {"name": "Rotor", "components": [{"type": "Rotationator", "rotationSpeed": [0, 0, 4]}],
             "children": blades}]}
        out.append(fan)
    # Hazard paint round the furnace: ramming a car into it is the point of the place.
    out.append(deco("FurnaceHazard", [0, 0.035, 0], "cylinder", [15, 0.03, 15], "#ffffff", texture="builtin/hazard",
                    tiling=[8, 1], cast=False, segments=24))
    return out


# ------------------------------------------------------------------ race tracks

def catmull(points, t_global):
    n = len(points)
    s = (t_global % 1.0) * n
    i = int(math.floor(s)) % n
    u = s - math.floor(s)
    p = lambda k: points[k % n]
    p0, p1 = p(i), p(i + 1)
    m0 = [(p(i + 1)[j] - p(i - 1)[j]) * 0.5 for j in range(3)]
    m1 = [(p(i + 2)[j] - p(i)[j]) * 0.5 for j in range(3)]
    b1 = [p0[j] + m0[j] / 3 for j in range(3)]
    b2 = [p1[j] - m1[j] / 3 for j in range(3)]
    v = 1 - u
    return [v ** 3 * p0[j] + 3 * v * v * u * b1[j] + 3 * v * u * u * b2[j] + u ** 3 * p1[j] for j in range(3)]


def frame_at(points, t):
    a, b = catmull(points, t), catmull(points, t + 0.0015)
    dx, dz = b[0] - a[0], b[2] - a[2]
    l = math.hypot(dx, dz) or 1.0
    return a, (dx / l, dz / l), (dz / l, -dx / l)  # point, forward, right


def track_common(arena, key, ground, kerb_every=2):
    kids = arena["children"]
    spline = find(kids, "BezierSpline")
    points = [c["position"] for c in spline["children"]]
    width = find(kids, "Road0")["components"][0]["mesh"]["size"][0]
    n = len(points)
    out = []
    # Run-off either side of the road, a little below it, and the ground beyond.
    if ground:  # none round the harbour: the water is the ground there
        out.append(deco("Ground", [0, -1.3, 0], "plane", [4000, 1, 4000], ground, cast=False))
    samples = n * 8
    runoff, kerbs = [], []
    for k in range(samples):
        a, fwd, right = frame_at(points, k / samples)
        b = catmull(points, (k + 1) / samples)
        length = math.dist(a, b)
        yaw = math.degrees(math.atan2(fwd[0], fwd[1]))
        mid = [(a[0] + b[0]) / 2, (a[2] + b[2]) / 2]
        for side, sgn in (("L", -1), ("R", 1)):
            off = sgn * (width / 2.0 + 5.5)
            runoff.append(deco("RunOff%s%d" % (side, k), [mid[0] + right[0] * off, -0.9, mid[1] + right[1] * off],
                               "box", [8, 0.4, length + 1.0], "#cfc4a8", yaw=yaw, cast=False))
            if k % kerb_every == 0:
                off = sgn * (width / 2.0 - 0.7)
                kerbs.append(deco("Kerb%s%d" % (side, k), [mid[0] + right[0] * off, 0.03, mid[1] + right[1] * off],
                                  "box", [1.2, 0.06, length + 0.4], "#ffffff", texture="builtin/kerb",
                                  tiling=[1, 1], yaw=yaw + 90 * 0, cast=False))
        # A white centre dash every other piece.
        if k % 2 == 0:
            kerbs.append(deco("Dash%d" % k, [mid[0], 0.025, mid[1]], "box", [0.4, 0.04, length * 0.5], "#e8e8e8",
                              yaw=yaw, cast=False))
    out.append(group("RunOff", runoff))
    out.append(group("Kerbs", kerbs))
    # Start line and finish gantry at the first point, the grid boxes on the spawns.
    p0, fwd, right = frame_at(points, 0.0)
    yaw = math.degrees(math.atan2(fwd[0], fwd[1]))
    out.append(deco("StartLine", [p0[0], 0.035, p0[2]], "box", [width, 0.05, 3], "#ffffff", texture="builtin/checker",
                    tiling=[width / 3.0 / 2.0, 0.5], yaw=yaw, cast=False))
    gantry = []
    for side, sgn in (("L", -1), ("R", 1)):
        off = sgn * (width / 2.0 + 2.2)
        gantry.append(deco("Post%s" % side, [p0[0] + right[0] * off, 5, p0[2] + right[1] * off], "box", [1, 10, 1],
                           "#c8ccd2"))
    gantry.append(deco("Beam", [p0[0], 10.5, p0[2]], "box", [width + 6, 1.2, 0.8], "#e4e6ea", yaw=yaw))
    gantry.append(deco("Banner", [p0[0] - fwd[0] * 0.7, 10.5, p0[2] - fwd[1] * 0.7], "box", [width + 2, 1.2, 0.2],
                       "#ffffff", texture="builtin/checker", tiling=[(width + 2) / 2.4, 0.5], yaw=yaw))
    for i in range(5):
        off = (i - 2) * 2.2
        gantry.append(deco("Lamp%d" % i, [p0[0] + right[0] * off - fwd[0] * 0.8, 9.4, p0[2] + right[1] * off - fwd[1] * 0.8],
                           "sphere", [0.8, 0.8, 0.8], "#40ff60", emission="#20c040", cast=False))
    out.append(group("Gantry", gantry))
    spawner = find(kids, "Spawner")
    grid = []
    for i, s in enumerate(spawner["children"]):
        p = s["position"]
        gyaw = s.get("rotation", [0, 0, 0])[1]
        a = math.radians(gyaw)
        f = (math.sin(a), math.cos(a))
        grid.append(deco("Slot%d" % i, [p[0] + f[0] * 2.6, 0.03, p[2] + f[1] * 2.6], "box", [3.4, 0.04, 0.3], "#f4f4f4",
                         yaw=gyaw, cast=False))
        for sgn in (-1, 1):
            grid.append(deco("SlotSide%d_%d" % (i, sgn), [p[0] + f[1] * sgn * 1.7 + f[0] * 1.4, 0.03,
                                                           p[2] - f[0] * sgn * 1.7 + f[1] * 1.4], "box",
                             [0.3, 0.04, 2.6], "#f4f4f4", yaw=gyaw, cast=False))
    out.append(group("Grid", grid))
    # Checkpoint posts: a pair of glowing posts at every control point past the line.
    posts = []
    for i in range(1, n):
        t = i / n
        p, fwd, right = frame_at(points, t)
        for side, sgn in (("L", -1), ("R", 1)):
            off = sgn * (width / 2.0 + 1.4)
            posts.append(deco("Check%d%s" % (i, side), [p[0] + right[0] * off, 1.6, p[2] + right[1] * off], "cylinder",
                              [0.6, 3.2, 0.6], "#ffffff", emission="#304050", segments=6))
            posts.append(deco("Flag%d%s" % (i, side), [p[0] + right[0] * off, 3.6, p[2] + right[1] * off], "box",
                              [0.25, 1.0, 1.6], "#30d0ff", emission="#1080a0",
                              yaw=math.degrees(math.atan2(fwd[0], fwd[1]))))
    out.append(group("Checkpoints", posts))
    # Boost pads: arrows that scroll along the pad (the booster moves the texture).
    for k in kids:
        if k["name"].startswith("Booster"):
            for c in k["components"]:
                if c["type"] == "MeshRenderer":
                    c["materials"] = [{"color": "#ffffff", "emission": "#0a3040", "texture": "builtin/arrows",
                                       "tiling": [1, 2]}]
                    c["color"] = "#ffffff"
    return out, points, width


def away_from_track(points, x, z, clearance):
    for k in range(len(points) * 8):
        p = catmull(points, k / (len(points) * 8.0))
        if math.hypot(p[0] - x, p[2] - z) < clearance:
            return False
    return True


def scatter(prefix, rng, points, count, r0, r1, clearance, make):
    out, tries = [], 0
    while len(out) < count and tries < count * 20:
        tries += 1
        a = rng.uniform(0, 2 * math.pi)
        rad = rng.uniform(r0, r1)
        x, z = math.cos(a) * rad, math.sin(a) * rad
        if away_from_track(points, x, z, clearance):
            out.append(make("%s%d" % (prefix, len(out)), x, z))
    return out


def loop(arena):
    rng = random.Random(21)
    out, points, width = track_common(arena, "loop", "#5f9e48")
    out.insert(0, environment(skyTop="#3f8be0", skyHorizon="#cfe9fb", skyBottom="#6a9a5a", fogStart=200, fogEnd=900,
                              ambientSky="#8090b0", ambientGround="#4a5a3a"))
    # The lake inside the oval, with a jetty and reeds.
    out.append(deco("Lake", [0, -1.1, 0], "cylinder", [180, 0.2, 80], "#2a6a98", emission="#061a2a",
                    texture="builtin/water", tiling=[20, 10], segments=28, cast=False))
    out.append(deco("Shore", [0, -1.2, 0], "cylinder", [196, 0.2, 94], "#d8c890", segments=28, cast=False))
    out.append(deco("Jetty", [30, -0.8, 10], "box", [4, 0.4, 26], "#8a6a4a", cast=False))
    out.append(group("Trees", scatter("Tree", rng, points, 70, 40, 420, 30,
                                      lambda n, x, z: tree(n, x, -1.3, z, rng.uniform(8, 16)))))
    out += mountains("Hills", rng, 16, 620, 720, 60, 150, -1.3, "#5a8a60", snow="#f4f4f4")
    # A grandstand beyond the start straight.
    p0, fwd, right = frame_at(points, 0.0)
    yaw = math.degrees(math.atan2(fwd[0], fwd[1]))
    for i in range(4):
        off = width / 2.0 + 16 + i * 3.0  # outside the oval, rows stepping up and back
        h = 1.6 * (i + 1)
        out.append(deco("Stand%d" % i, [p0[0] + right[0] * off, -1.3 + h / 2.0, p0[2] + right[1] * off], "box",
                        [40, h, 3.0], ["#d04040", "#f0f0f0", "#3060d0", "#f0f0f0"][i], yaw=yaw))
    return out


def canyon(arena):
    rng = random.Random(22)
    out, points, width = track_common(arena, "canyon", "#c0704a")
    out.insert(0, environment(skyTop="#4a8ae0", skyHorizon="#f6d8b0", skyBottom="#a86040", sunGlow="#fff0c8",
                              fogStart=180, fogEnd=800, ambientSky="#9a90a8", ambientGround="#7a4a30",
                              fillLight="#5a4440", sunTint="#fff0dc"))
    # Mesas and cliffs either side, kept back from the road (the camera films over them).
    def cliff(n, x, z):
        h = 6 + rng.uniform(0, 4) if math.hypot(x, z) < 150 else 14 + rng.uniform(0, 10)
        return deco(n, [x, -1.3 + h / 2.0, z], rng.choice(("hex_prism", "box")),
                    [rng.uniform(14, 30), h, rng.uniform(14, 30)], rng.choice(["#b0603c", "#9a5234", "#c87a4a"]),
                    yaw=rng.uniform(0, 360), cast=False)
    cliffs = scatter("Cliff", rng, points, 45, 20, 380, 34, cliff)
    out.append(group("Cliffs", cliffs))
    out.append(group("Rocks", scatter("Rock", rng, points, 50, 20, 300, 16,
                                      lambda n, x, z: deco(n, [x, -0.6, z], "sphere", [3, 2, 3.5], "#8a4a30",
                                                           yaw=rng.uniform(0, 360), segments=5))))
    cacti = []
    for i, c in enumerate(scatter("Cactus", rng, points, 30, 20, 250, 15, lambda n, x, z: (n, x, z))):
        name, x, z = c
        cacti.append(group(name, [deco("Stem", [x, 2.2, z], "cylinder", [1.0, 6.5, 1.0], "#4a8a3a", segments=6),
                                  deco("Arm", [x + 1.2, 3.2, z], "cylinder", [0.6, 2.4, 0.6], "#4a8a3a", segments=6)]))
    out.append(group("Cacti", cacti))
    out += mountains("Buttes", rng, 20, 480, 620, 90, 200, -1.3, "#a0583a")
    return out


def harbour(arena):
    rng = random.Random(23)
    out, points, width = track_common(arena, "harbour", None)
    out.insert(0, environment(skyTop="#3a7ed0", skyHorizon="#dcecf4", skyBottom="#2f6d96", fogStart=220, fogEnd=900,
                              ambientSky="#7f97b8", ambientGround="#4a5a62"))
    # The circuit runs on a quay: water outside it, container stacks and cranes inside.
    out.append(water(-4, "#184a70"))
    out.append(deco("Quay", [0, -2.3, 0], "cylinder", [2 * 200, 2.4, 2 * 130], "#8b8f94", segments=32, cast=False))
    # A yellow lip round the quay, just under its top: only the rim shows.
    out.append(deco("QuayEdge", [0, -1.3, 0], "cylinder", [2 * 202, 0.3, 2 * 132], "#ffcc22", segments=32, cast=False))
    stacks = []
    colors = ["#d23c3c", "#3c78d2", "#3cb45a", "#e0b030", "#f0f0f0"]
    for i in range(26):
        x, z = rng.uniform(-110, 110), rng.uniform(-55, 55)
        if not away_from_track(points, x, z, 24):
            continue
        yaw = rng.choice((0, 90)) + rng.uniform(-4, 4)
        for lvl in range(rng.randint(1, 3)):
            stacks.append(deco("Box%d_%d" % (i, lvl), [x, -1.3 + 1.5 + lvl * 3.0, z], "box", [12, 3, 5],
                               rng.choice(colors), yaw=yaw))
    out.append(group("Containers", stacks))
    for i, x in enumerate((-120, 0, 120)):
        cz = 150
        out.append(group("Crane%d" % i, [
            deco("LegA", [x - 6, 18, cz - 6], "box", [1.5, 40, 1.5], "#e04030", cast=False),
            deco("LegB", [x + 6, 18, cz - 6], "box", [1.5, 40, 1.5], "#e04030", cast=False),
            deco("LegC", [x - 6, 18, cz + 6], "box", [1.5, 40, 1.5], "#e04030", cast=False),
            deco("LegD", [x + 6, 18, cz + 6], "box", [1.5, 40, 1.5], "#e04030", cast=False),
            deco("Cab", [x, 40, cz], "box", [14, 6, 14], "#e04030", cast=False),
            deco("Boom", [x, 44, cz + 24], "box", [3, 2.5, 64], "#c03020", cast=False)]))
    out.append(group("Ship", [
        deco("Hull", [40, -1, 200], "box", [200, 12, 32], "#24324e", cast=False),
        deco("Bridge", [-40, 12, 200], "box", [20, 14, 26], "#f0f0f0", texture="builtin/windows", tiling=[2, 2],
             cast=False)]))
    out += mountains("Hills", rng, 12, 620, 720, 60, 120, -4, "#5c7d5e")
    return out


# ------------------------------------------------------------------ special arenas

def moon(arena):
    """The moon: grey regolith pocked with craters under a black sky full of stars, the earth
    hanging over the horizon, a lunar plain with grey hills far below the base's disc."""
    kids = arena["children"]
    rng = random.Random(57)
    surface = find(kids, "Surface")
    radius = surface["components"][0]["mesh"]["radius"]
    ws = walls(kids)
    out = [environment(skyTop="#000000", skyHorizon="#0b1020", skyBottom="#050608", sunGlow="#fff8e8",
                       fogStart=900, fogEnd=2600, ambientSky="#6a7080", ambientGround="#3c3c42",
                       fillLight="#3a4258", rimLight="#2a3040", sunTint="#ffffff")]
    # Stars on a dome around the arena, and the earth: blue oceans, green-brown land, clouds.
    for i in range(160):
        az = rng.uniform(0, 2 * math.pi)
        el = math.asin(rng.uniform(0.05, 0.98))
        d = rng.uniform(520, 600)
        size = rng.choice((0.9, 1.2, 1.6, 2.2)) * (1.5 if rng.random() < 0.08 else 1.0)
        c = rng.choice(("#ffffff", "#dfe8ff", "#fff2d8", "#cfe0ff"))
        out.append(deco("Star%d" % i, [math.cos(az) * math.cos(el) * d, math.sin(el) * d - 20, math.sin(az) * math.cos(el) * d],
                        "sphere", [size, size, size], c, emission=c, cast=False, segments=6, receive=False))
    earth = [-110, 95, 470]  # over the far side, in view of the arrival fly-over and the previews
    out.append(deco("Earth", earth, "sphere", [110, 110, 110], "#2f6fd8", emission="#0d2a66", cast=False, segments=28,
                    receive=False))
    for i, (dx, dy, dz, w, col) in enumerate(((-18, 16, -34, 46, "#4f8f48"), (22, -8, -40, 36, "#8a7a4a"),
                                               (-4, -28, -36, 30, "#4f8f48"), (8, 30, -34, 40, "#f4f8ff"),
                                               (-30, -10, -32, 34, "#f4f8ff"), (26, 18, -30, 28, "#f4f8ff"))):
        out.append(deco("EarthPatch%d" % i, [earth[0] + dx, earth[1] + dy, earth[2] + dz], "sphere",
                        [w, w * 0.55, 14], col, emission=col if col == "#f4f8ff" else "#1a3a1a", cast=False,
                        segments=12, receive=False, yaw=rng.uniform(-20, 20)))
    out.append(deco("EarthGlow", [earth[0] * 1.01, earth[1] * 1.01, earth[2] * 1.01], "sphere", [122, 122, 122],
                    "#7fb8ff", emission="#274a88", cast=False, segments=28, receive=False))
    # The base stands on a grey rock column over the plain; grey hills and boulders all round.
    out.append(deco("Column", [0, -18, 0], "cylinder", [radius * 1.9, 35, radius * 1.9], "#5f5f63", segments=20,
                    cast=False))
    out.append(deco("ColumnLedge", [0, -2.4, 0], "cylinder", [radius * 1.98, 3.6, radius * 1.98], "#77777b",
                    segments=36, cast=False))
    out.append(deco("Plain", [0, -35, 0], "plane", [3000, 1, 3000], "#6b6b6e", cast=False))
    out += mountains("Hill", rng, 20, 300, 420, 14, 40, -35, "#808084")
    out += mountains("FarHill", rng, 14, 520, 640, 30, 70, -35, "#5c5c60")
    out += rocks("Boulder", rng, 46, radius + 25, 280, -35, ["#8a8a8e", "#707074", "#9c9ca0"], 3, 12)
    for i in range(26):  # craters on the plain below
        a = rng.uniform(0, 2 * math.pi)
        d = rng.uniform(radius + 40, 320)
        w = rng.uniform(14, 46)
        x, z = math.cos(a) * d, math.sin(a) * d
        out.append(deco("PlainCraterRim%d" % i, [x, -34.9, z], "cylinder", [w * 1.25, 0.4, w * 1.25], "#8c8c90",
                        cast=False, segments=18))
        out.append(deco("PlainCrater%d" % i, [x, -34.6, z], "cylinder", [w, 0.4, w], "#505054", cast=False,
                        segments=18))
    # Regolith: darker maria and small craters (a pale rim round a shadowed floor) all over
    # the disc, and tyre-trodden dust round the middle; drawn only, the floor stays flat.
    for i in range(12):
        a = rng.uniform(0, 2 * math.pi)
        d = rng.uniform(10, radius - 10)
        w = rng.uniform(10, 22)
        out.append(deco("Maria%d" % i, [math.cos(a) * d, 0.012, math.sin(a) * d], "cylinder",
                        [w, 0.02, w * rng.uniform(0.5, 0.9)], rng.choice(["#7d7f86", "#868890", "#74767c"]),
                        yaw=rng.uniform(0, 180), cast=False, segments=12))
    big = [(n["position"][0], n["position"][2], n["components"][0]["mesh"]["radius"]) for n in kids
           if n["name"].startswith("Crater")]
    for i, (x, z, rad) in enumerate(big):
        out.append(deco("CraterFloor%d" % i, [x, 0.02, z], "cylinder", [rad * 2 - 1.0, 0.03, rad * 2 - 1.0],
                        "#6a6c72", cast=False, segments=24))
    placed = 0
    for _ in range(200):
        if placed >= 34:
            break
        a = rng.uniform(0, 2 * math.pi)
        d = rng.uniform(6, radius - 5)
        x, z = math.cos(a) * d, math.sin(a) * d
        w = rng.uniform(1.6, 5.0)
        if any(math.hypot(x - bx, z - bz) < br + w for bx, bz, br in big):
            continue
        out.append(deco("SmallCraterRim%d" % placed, [x, 0.02, z], "cylinder", [w * 1.35, 0.03, w * 1.35], "#b4b6bc",
                        cast=False, segments=12))
        out.append(deco("SmallCrater%d" % placed, [x, 0.03, z], "cylinder", [w, 0.03, w], "#65676d", cast=False,
                        segments=12))
        placed += 1
    # A few pieces of the base outside the wall: domes, a mast with a red light, solar panels.
    for i, (a, dome) in enumerate(((0.6, 16), (2.7, 12), (4.4, 20))):
        x, z = math.cos(a) * (radius + 14), math.sin(a) * (radius + 14)
        out.append(deco("Dome%d" % i, [x, -3, z], "sphere", [dome, dome, dome], "#e8ecf2", cast=False, segments=16))
        out.append(deco("DomeBand%d" % i, [x, -2.6, z], "cylinder", [dome + 0.6, 1.0, dome + 0.6], "#ff8a3d",
                        cast=False, segments=16))
    mx, mz = math.cos(1.6) * (radius + 10), math.sin(1.6) * (radius + 10)
    out.append(deco("Mast", [mx, 8, mz], "cylinder", [0.6, 26, 0.6], "#d0d4dc", segments=6))
    out.append(deco("MastLight", [mx, 21.5, mz], "sphere", [1.4, 1.4, 1.4], "#ff3030", emission="#ff2020", segments=8))
    for i in range(4):
        a = 3.5 + i * 0.09
        x, z = math.cos(a) * (radius + 22), math.sin(a) * (radius + 22)
        out.append(deco("Panel%d" % i, [x, -1, z], "box", [7, 0.3, 4], "#1f3f8a", emission="#0a1838",
                        yaw=-math.degrees(a), pitch=25, cast=False))
    out += hazard_edge("EdgeHazard", circle_edge(radius - 0.2), ws)
    return out


DRESSERS = {"crater": crater, "docks": docks, "rooftop": rooftop, "foundry": foundry,
            "loop": loop, "canyon": canyon, "harbour": harbour, "moon": moon}


def wall_caps(kids, color):
    """A light coping on every wall and parapet: walls read as walls, not as slabs."""
    out = []
    for k in kids:
        if k.get("layer") != "Wall" or not k["name"].startswith(("Wall", "Parapet")) or k["name"].endswith("Lid"):
            continue
        comps = {c["type"]: c for c in k.get("components", [])}
        if "BoxCollider" not in comps or "MeshRenderer" not in comps:
            continue  # the unseen colliders over some walls get no coping
        sx, sy, sz = comps["BoxCollider"]["size"]
        p = k["position"]
        out.append(deco("Cap" + k["name"], [p[0], p[1] + sy / 2.0 + 0.12, p[2]], "box", [sx + 0.3, 0.24, sz + 0.3],
                        color, yaw=k.get("rotation", [0, 0, 0])[1], cast=False))
    return out


CAPS = {"crater": "#ffd9a8", "docks": "#e8e8e8", "rooftop": "#f4f4f4", "foundry": "#3a3a3a",
        "loop": "#f4f4f4", "canyon": "#f4e4d0", "harbour": "#f4f4f4", "moon": "#eef0f4"}


# Arenas under an open day sky get a ring of clouds that the sky turns slowly.
CLOUDY = {"docks": 31, "loop": 32, "canyon": 33, "harbour": 34}


def clouds(seed, count=18, radius=560.0):
    rng = random.Random(seed)
    puffs = []
    for i in range(count):
        a = 2 * math.pi * (i + rng.uniform(-0.3, 0.3)) / count
        rad = radius * rng.uniform(0.8, 1.1)
        x, z, y = math.cos(a) * rad, math.sin(a) * rad, rng.uniform(110, 170)
        for j in range(3):  # a cloud is three flattened puffs
            puffs.append(deco("Cloud%d_%d" % (i, j), [x + rng.uniform(-30, 30), y + rng.uniform(-6, 6),
                                                   z + rng.uniform(-30, 30)], "sphere",
                              [rng.uniform(50, 90), rng.uniform(14, 22), rng.uniform(30, 50)], "#ffffff",
                              emission="#b0b8c0", cast=False, receive=False, segments=10))
    node = group("Clouds", puffs)
    node["components"] = [{"type": "Skybox", "turnSpeeed": 0.6, "startRotation": 0}]
    return node


def dress(key, arena):
    """Adds the dressing of arena key (a name of DRESSERS) under a "Dressing" child."""
    if key not in DRESSERS:
        raise KeyError("no dressing for arena '%s'" % key)
    kids = DRESSERS[key](arena)
    if key in CLOUDY:
        kids.append(clouds(CLOUDY[key]))
    kids.append(group("WallCaps", wall_caps(arena["children"], CAPS[key])))
    arena["children"].append({"name": "Dressing", "children": kids})
    return arena
