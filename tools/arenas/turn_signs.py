"""Turn signs of a race track: read off the sampled centre line, one sign before every bend
that needs one, as a trigger across the road (the HUD shows the sign when the player's car
drives through) and a chevron board on the outside of the bend.

A stretch is a bend where the road turns more than BEND_DEGREES within the next
WINDOW_METRES; a bend that turns U_DEGREES or more in all is a hairpin, and two bends the
other way round with less than CHICANE_GAP_METRES of straight between them are a chicane.
The sign stands LEAD_METRES before the bend: about a second and a half at full speed.
"""
import math

WINDOW_METRES = 40.0
BEND_DEGREES = 30.0
U_DEGREES = 120.0
CHICANE_GAP_METRES = 50.0
LEAD_METRES = 45.0


def _wrap(a):
    return (a + 180.0) % 360.0 - 180.0


def _geometry(curve):
    n = len(curve)
    heading, length = [], []
    for k in range(n):
        a, b = curve[k], curve[(k + 1) % n]
        heading.append(math.degrees(math.atan2(b[0] - a[0], b[2] - a[2])))
        length.append(math.hypot(b[0] - a[0], b[2] - a[2]))
    turn = [_wrap(heading[(k + 1) % n] - heading[k]) for k in range(n)]
    return heading, length, turn


def _window_turn(k, turn, length):
    n, total, run, j = len(turn), 0.0, 0.0, k
    while run < WINDOW_METRES and j < k + n:
        total += turn[j % n]
        run += length[j % n]
        j += 1
    return total


def bends(curve):
    """The bends of a closed centre line, in lap order: (first sample, last sample, signed
    degrees; positive turns right)."""
    heading, length, turn = _geometry(curve)
    n = len(curve)
    bend = [abs(_window_turn(k, turn, length)) > BEND_DEGREES for k in range(n)]
    if all(bend) or not any(bend):
        return []
    start = next(k for k in range(n) if bend[k] and not bend[k - 1])  # a bend's first sample
    runs, k = [], start
    while k < start + n:
        if bend[k % n] and not bend[(k - 1) % n]:
            first = k
            while bend[k % n] and k < start + n:
                k += 1
            last = k - 1
            # The whole turn of the stretch: its samples and the window ahead of its last one.
            degrees = sum(turn[j % n] for j in range(first, last)) + _window_turn(last, turn, length)
            runs.append((first % n, last % n, degrees))
        else:
            k += 1
    return runs


def _distance(curve, a, b):
    """Metres along the line from sample a forward to sample b."""
    n, d, k = len(curve), 0.0, a
    while k % n != b % n:
        p, q = curve[k % n], curve[(k + 1) % n]
        d += math.hypot(q[0] - p[0], q[2] - p[2])
        k += 1
    return d


def classify(curve):
    """(sample the bend starts at, message, degrees) for each sign, chicanes merged."""
    runs = bends(curve)
    signs, i = [], 0
    while i < len(runs):
        first, last, deg = runs[i]
        if i + 1 < len(runs):
            nfirst, _, ndeg = runs[i + 1]
            if deg * ndeg < 0 and _distance(curve, last, nfirst) < CHICANE_GAP_METRES:
                signs.append((first, "BaffleLeftRight" if deg < 0 else "BaffleRightLeft", deg))
                i += 2
                continue
        if abs(deg) >= U_DEGREES:
            signs.append((first, "URight" if deg > 0 else "ULeft", deg))
        else:
            signs.append((first, "Right" if deg > 0 else "Left", deg))
        i += 1
    return signs


def _back(curve, k, metres):
    n, run = len(curve), 0.0
    while run < metres:
        p, q = curve[(k - 1) % n], curve[k % n]
        run += math.hypot(q[0] - p[0], q[2] - p[2])
        k -= 1
    return k % n


def signs(curve, width, r):
    """Child nodes of a track's root: a trigger and a board per sign."""
    nodes = []
    n = len(curve)
    for i, (first, message, deg) in enumerate(classify(curve)):
        k = _back(curve, first, LEAD_METRES)
        a, b = curve[k], curve[(k + 1) % n]
        dx, dz = b[0] - a[0], b[2] - a[2]
        dl = math.hypot(dx, dz) or 1.0
        yaw = math.degrees(math.atan2(dx, dz))
        nodes.append({"name": "TurnSign%d" % i, "layer": "Trigger", "position": r([a[0], a[1] + 1.0, a[2]]),
                      "rotation": [0, r(yaw, 2), 0], "components": [
                          {"type": "BoxCollider", "isTrigger": True, "size": [width + 2, 6, 4]},
                          {"type": "Indicator", "message": message}]})
        # The board on the outside of the bend, on the wall's top, facing the driver.
        right = [dz / dl, -dx / dl]
        side = -1.0 if deg > 0 else 1.0  # a right bend has its outside on the left
        off = side * (width / 2.0 + 1.5)
        board = [a[0] + right[0] * off, a[1] + 9.5, a[2] + right[1] * off]
        nodes.append({"name": "TurnBoard%d" % i, "position": r(board), "rotation": [0, r(yaw, 2), 0],
                      "components": [{"type": "MeshRenderer", "mesh": {"shape": "box", "size": [6, 2.4, 0.4]},
                                      "materials": [{"color": "#ffd21f", "emission": "#403000"}],
                                      "castShadows": False}]})
    return nodes
