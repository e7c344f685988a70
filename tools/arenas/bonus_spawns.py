"""Crate spawn points of the arenas, added to each arena by make_arenas.py.

A point is a node with a BonusSpawn under the arena's root, on the ground (the crate floats
above it), at least 10 from the player's car's start (and but on the football pitch from every
car's): a car that stays where it starts (or is left there) does not have crates brought to
it. Fight arenas get six points clear of their props; race tracks one on every third
control point after the start. The foundry, where a boss fight may follow, also has points
that only serve the boss phase. Arenas where a boss may come get the BossSpawn where it
rises.
"""

FIGHTS = {
    "crater": [(14, 0), (-7, 12.12), (-7, -12.12), (8.89, 24.43), (-26, 0), (14.91, -21.3)],
    "docks": [(-20, -10), (15, -12), (-35, -20), (20, 28), (45, 5), (-50, 30)],
    "rooftop": [(0, 15), (0, -15), (15, 0), (-15, 0), (34, 0), (-34, 0)],
    "foundry": [(20, 0), (-20, 0), (0, 20), (0, -20), (14, 14), (-14, -14)],
    "football": [(22, 30), (-22, 30), (22, -30), (-22, -30), (28, 0), (-28, 0)],
    "hextiles": [(24, 14), (-24, -14), (0, 26), (0, -26), (-26, 15), (22, -13)],
    "moon": [(14, 14), (-14, -14), (30, -22), (-30, 22), (0, 18), (0, -18)],
}
BOSS = {"foundry": [(26, 26), (-26, -26)], "crater": [(24, -24), (-24, 24)]}
# Where the boss rises in the arenas that have one (x, z, the yaw it faces).
BOSS_SPAWN = {"foundry": (0, 30, 180), "crater": (0, 0, 0)}


# The boss phase's first crate comes soon: the car that won the fight comes in damaged, and
# the boss levels force that crate to be a repair.
BOSS_FIRST_SPAWN = 4
# And the next ones follow sooner than the fight's: a damaged car lives on its repairs.
BOSS_SPAWN_INTERVAL = {"min": 8, "max": 12}
# In the foundry, whose boss comes after a fight of twenty cars, every crate of the boss phase
# is a repair.
BOSS_REPAIRS_ONLY = {"foundry"}
BOSS_REPAIR_INTERVAL = {"min": 11, "max": 16}


def point(name, x, y, z, state="game", repairs_only=False):
    comp = {"type": "BonusSpawn"}
    if state != "game":
        comp["state"] = state
        comp["firstSpawn"] = BOSS_FIRST_SPAWN
        comp["spawnInterval"] = dict(BOSS_REPAIR_INTERVAL if repairs_only else BOSS_SPAWN_INTERVAL)
        if repairs_only:
            comp["bonusses"] = ["bonus_heal"]
    return {"name": name, "position": [round(x, 2), round(y, 2), round(z, 2)], "components": [comp]}


def spawn_points(key, track=None):
    """The spawn point nodes of one arena; track: the race track's control points, if any."""
    nodes = []
    for i, (x, z) in enumerate(FIGHTS.get(key, [])):
        nodes.append(point("BonusSpawn%d" % i, x, 0, z))
    for i, (x, z) in enumerate(BOSS.get(key, [])):
        nodes.append(point("BossBonusSpawn%d" % i, x, 0, z, "bossfight", key in BOSS_REPAIRS_ONLY))
    if key in BOSS_SPAWN:
        x, z, yaw = BOSS_SPAWN[key]
        nodes.append({"name": "BossSpawn", "position": [x, 0, z], "rotation": [0, yaw, 0],
                      "components": [{"type": "BossSpawn"}]})
    if track:
        for i in range(2, len(track), 3):
            p = track[i]
            nodes.append(point("BonusSpawn%d" % len(nodes), p[0], p[1], p[2]))
    return nodes
