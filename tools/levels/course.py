"""The level generator: turns the short level sources in tools/levels/courses/
into the scene files data/scenes/levelN.json.

    python3 tools/levels/course.py            writes every level with a source
    python3 tools/levels/course.py 4 7        writes levels 4 and 7
    python3 tools/levels/course.py --obstacles 8   prints level 8's obstacles (JSON)

A level source is a Python module that sets LEVEL = Level(...):

    LEVEL = Level(
        theme="harbour",                        # a name from themes.py
        road=[(0, 0), (40, 0), (52, 3.2, LINE), (56, 3.4, GAP), (62, 0.4), ...],
        finish=520,                             # x of the finish gate, metres
        coins=[run(14, 4), arc(56, 3, peak=2.2), at(80, 1.5)],
        actors=[police(-12), checkpoint(300)],
    )

The road is a list of control points (x, y) in metres, x growing towards the
finish. The third item of a point is the shape of the road from it to the
next point: SMOOTH (the default, a Catmull-Rom curve through the points),
LINE (a straight ramp or wall) or GAP (no road: a pit whose floor, PIT_DEPTH
below the lower edge, makes the rider fall; a fourth item TALL gives its
landing a brake drop's roof). The generator adds the walls at
both ends. Coin runs sit at a height above the road; `at` places a coin at
an absolute point.
"""
import json
import math
import os
import random
import runpy
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import actors  # noqa: E402  (the road actors' prefabs and their instances)
import art  # noqa: E402
import themes  # noqa: E402

OUT = os.path.join(HERE, "..", "..", "data", "scenes")
COURSES = os.path.join(HERE, "courses")

SMOOTH, LINE, GAP = "smooth", "line", "gap"
TALL = "tall"  # the fourth item of a gap's point: a roof that reaches up out of sight
STEP = 0.5         # metres between road samples
PIT_DEPTH = 7.0    # metres from a gap's lower edge down to the pit floor
WALL = 9.0         # height of the walls at both ends of the road, metres
START_X = 2.0      # where the scooter waits for GO
RIDE_HEIGHT = 0.32  # the scooter's origin above the road when it stands


class Level:
    def __init__(self, theme, road, finish, coins=(), actors=(), start=START_X, title="", view=6.0, walls=True,
                 obstacles=(), roofs=False):
        self.theme = theme
        self.road = list(road)
        self.finish = finish
        self.coins = list(coins)
        self.actors = list(actors)
        self.start = start
        self.title = title
        self.view = view  # half the view's height, metres (the camera's size)
        self.walls = walls  # add the walls at both ends (False: the road's own points end it)
        # Stretches of road that ask for a skill beyond its gaps, (x from, x to, what), metres;
        # the riding bots try and time each (see obstacles()).
        self.obstacles = list(obstacles)
        # A roof over the start of every landing (but a pontoon's island): a rider
        # who comes in low passes under it, the long flight of a rider who only
        # holds the gas, on any upgrades, ends against it.
        self.roofs = roofs


# ---- pieces of road that come back from level to level (absolute points)


def pontoon(x, y, rise=1.5, drop=1.0):
    """A ramp, a 3 m gap, a short pontoon with a kicker and a 6 m gap down to
    the far side, which lies `drop` below y and starts at x + 22.5. Off the
    ramp at full speed the pontoon is missed and the rider lands in the pit."""
    return [(x, y, LINE), (x + 6, y + rise, LINE), (x + 6.5, y + rise, GAP), (x + 9.5, y, LINE),
            (x + 14, y, LINE), (x + 16.5, y + 0.6, GAP), (x + 22.5, y - drop)]


def jump(x, y, rise=1.4, gap=7.5, drop=1.2):
    """A straight ramp of 6 m and a gap to a landing `drop` below y."""
    return [(x, y, LINE), (x + 6, y + rise, LINE), (x + 6.5, y + rise, GAP), (x + 6.5 + gap, y - drop)]


def brake_drop(height=8.0, descent=26.0, flat=20.0, gap=2.5, drop=1.0):
    """A hill and the gap at its foot, for Level.insert: a climb to a crest
    `height` metres up, a steep descent and `flat` metres to a gap whose landing
    lies `drop` below under the landing's roof. Gravity alone brings the scooter
    down faster than the jump allows (its rider meets the roof's face over the
    pit); only the brake, worked down the descent and along the flat, slows it
    enough to drop in under the roof, and the lean that comes with the brake
    tips the nose down the slope, so it is worked in bursts.
    Returns the points relative to the road where it goes, its length and its
    obstacle (the descent, the flat and the gap), metres."""
    h = height
    top = 40.0  # a climb, then a crest to stop on
    foot = top + descent
    lip = foot + flat
    far = lip + gap
    # The descent bends out gently at its foot: a sharp bend would brake the scooter for the rider.
    points = [(12, h * 0.15), (24, h * 0.6), (32, h * 0.92), (36, h), (top, h),
              (top + descent * 0.25, h * 0.85), (top + descent * 0.55, h * 0.42), (top + descent * 0.8, h * 0.12),
              (foot, 0), (lip, 0, GAP, TALL), (far, -drop), (far + 12, -drop), (far + 26, 0)]
    return points, far + 30, (top - 2, far + 6, "brake drop")


# The brake drops of the firmer levels (8 to 14) and of the hard ones (15 to 20).
FIRM = dict(height=8.0, gap=2.0, drop=1.0, flat=20.0)
HARD = dict(height=8.0, gap=2.0, drop=1.0, flat=14.0)


def bumps(x, y, count, spacing=6, height=0.5):
    """Humps in a row, `spacing` metres apart."""
    out = []
    for k in range(count):
        out += [(x + spacing * k, y), (x + spacing * k + spacing / 2, y + height)]
    return out + [(x + spacing * count, y)]


# ---- coins


def run(x, count, spacing=2.2, above=0.85):
    """`count` coins along the road from x, `above` metres over it."""
    return ("run", x, count, spacing, above)


def arc(x, count, spacing=2.5, peak=1.8, base=0.85):
    """A jump's arc: rises from `base` to `peak` metres over the road and back."""
    return ("arc", x, count, spacing, peak, base)


def at(x, y):
    """One coin at a world point."""
    return ("at", x, y)


# ---- actors (their prefabs come from tools/levels/actors.py)


def police(x):
    return ("police", x)


def traffic(x, count=1, spacing=9.0, kinds=("hatchback", "van", "taxi")):
    """`count` traffic cars from x, `spacing` metres apart, their looks taken in turn from `kinds`."""
    return ("traffic", x, count, spacing, tuple(kinds))


def overpass(x, deck, height=2.6, ramp=13.0):
    """A deck in the near lane `height` over the road, reached by ramps: the scooter rides over the traffic."""
    return ("overpass", x, deck, height, ramp)


def barrier(x):
    """The street closed to traffic at x: cars queue behind it, the scooter rides on."""
    return ("barrier", x)


def rampzone(kind, x0, x1):
    """A zone over the road from x0 to x1 that lifts traffic cars: kind "long", "short" or "curve"."""
    return ("rampzone", kind, x0, x1)


def kicker(x, length=6.5, rise=1.6):
    """A wooden jump ramp in the near lane: the scooter jumps from it, the traffic drives on behind it."""
    return ("kicker", x, length, rise)


def light(x):
    return ("light", x)


def block(x, width, height, above=0.0, look="girder"):
    """A solid block over (or on) the road: its left edge at x, its bottom
    `above` metres over the road there. It is level geometry, so a rider who
    hits it falls: a low bridge after a ramp asks to come in slowly."""
    return ("block", x, width, height, above, look)


def checkpoint(x):
    """A zone that slows the police and ends its chase ("pinsst")."""
    return ("checkpoint", x)


# ---- the road


def insert(level, x, piece):
    """Opens the level's road at its point x and puts a piece there (its points
    relative to that point, its length, its obstacle): the road, coins, actors,
    named obstacles and the finish past x move on by the piece's length."""
    points, length, obstacle = piece
    at = next(i for i, p in enumerate(level.road) if p[0] == x)
    y = level.road[at][1]
    moved = [(p[0] + length,) + tuple(p[1:]) for p in level.road[at + 1:]]
    level.road = level.road[:at + 1] + [(x + p[0], y + p[1]) + tuple(p[2:]) for p in points] + moved

    def later(v):
        return v + length if v > x else v

    level.coins = [(c[0], later(c[1])) + tuple(c[2:]) for c in level.coins]
    out = []
    for a in level.actors:
        if a[0] == "rampzone":
            out.append((a[0], a[1], later(a[2]), later(a[3])))
        else:
            out.append((a[0], later(a[1])) + tuple(a[2:]))
    level.actors = out
    level.obstacles = [(later(o[0]), later(o[1])) + tuple(o[2:]) for o in level.obstacles]
    level.obstacles.append((x + obstacle[0], x + obstacle[1], obstacle[2]))
    level.finish = later(level.finish)
    return level


def catmull_rom(points, step):
    """Samples a Catmull-Rom curve through the points every `step` metres;
    steep control segments (walls, under 3 m across) stay straight."""
    out = []
    n = len(points)
    for i in range(n - 1):
        p0, p1, p2, p3 = points[max(i - 1, 0)], points[i], points[i + 1], points[min(i + 2, n - 1)]
        steep = abs(p2[0] - p1[0]) < 3
        count = 1 if steep else max(1, math.ceil((p2[0] - p1[0]) / step))
        for k in range(count):
            t = k / count
            if steep:
                out.append((p1[0] + (p2[0] - p1[0]) * t, p1[1] + (p2[1] - p1[1]) * t))
                continue
            t2, t3 = t * t, t * t * t
            f = lambda a, b, c, d: 0.5 * (2 * b + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t2 + (-a + 3 * b - 3 * c + d) * t3)
            out.append((f(p0[0], p1[0], p2[0], p3[0]), f(p0[1], p1[1], p2[1], p3[1])))
    out.append(points[-1])
    # Keep x increasing (the curve may bend back a hair near the walls).
    clean = [out[0]]
    for p in out[1:]:
        if p[0] > clean[-1][0] + 0.01:
            clean.append(p)
    return [[round(x, 3), round(y, 3)] for x, y in clean]


def road_height(path, x):
    """The road's height at x, between its sample points."""
    for a, b in zip(path, path[1:]):
        if a[0] <= x <= b[0]:
            t = (x - a[0]) / (b[0] - a[0]) if b[0] > a[0] else 0
            return a[1] + (b[1] - a[1]) * t
    return path[-1][1]


def sample(road, walls=True):
    """The road as pieces of points every STEP metres, walls at both ends,
    pits with floors of rocks under gaps."""
    pts = [(p[0], p[1], p[2] if len(p) > 2 else SMOOTH) for p in road]
    first, last = pts[0], pts[-1]
    if walls:
        pts = [(first[0] - 2, first[1] + WALL, LINE)] + pts + [(last[0] + 2, last[1] + WALL, LINE)]
    pieces, out = [], []
    i = 0
    while i < len(pts) - 1:
        kind = pts[i][2]
        if kind == SMOOTH:
            j = i
            while j < len(pts) - 1 and pts[j][2] == SMOOTH:
                j += 1
            piece = catmull_rom([(p[0], p[1]) for p in pts[i:j + 1]], STEP)
            # A long segment before a short one bends past its end point in x;
            # what lies beyond would cut into the ramp or wall that follows.
            out.extend((p[0], p[1]) for p in piece[:-1] if p[0] < pts[j][0])
            i = j
            continue
        a, b = pts[i], pts[i + 1]
        if kind == LINE:
            n = max(1, math.ceil((b[0] - a[0]) / STEP)) if b[0] - a[0] >= 3 else 1
            out.extend((a[0] + (b[0] - a[0]) * k / n, a[1] + (b[1] - a[1]) * k / n) for k in range(n))
        elif kind == GAP:
            # Sheer sides and a floor of rocks: nothing rests upright down there.
            floor = min(a[1], b[1]) - PIT_DEPTH
            out.extend([(a[0], a[1]), (a[0] + 0.05, floor)])
            n = max(1, int((b[0] - a[0] - 0.1) / 0.9))
            for k in range(1, 2 * n):
                out.append((a[0] + 0.05 + (b[0] - a[0] - 0.1) * k / (2 * n), floor + (1.2 if k % 2 else 0)))
            out.append((b[0] - 0.05, floor))
        else:
            raise ValueError(f"road point {a}: unknown shape {kind!r}")
        i += 1
    out.append((pts[-1][0], pts[-1][1]))
    pieces.append(out)
    result = []
    for piece in pieces:
        clean = [piece[0]]
        for p in piece[1:]:
            if p[0] > clean[-1][0] + 0.01:
                clean.append(p)
        result.append([[round(x, 3), round(y, 3)] for x, y in clean])
    return result


def gaps(road):
    return [(p[0], road[i + 1][0]) for i, p in enumerate(road[:-1]) if len(p) > 2 and p[2] == GAP]


# A scooter whose body sinks this far below a gap's lower edge cannot climb out: a fall.
PIT_FALL = 0.9      # metres
PIT_VOID = "#07080c"
SPIKE, SPIKE_EDGE = "#e9ecf1", "#59606e"


def pit_objects(road):
    """One object per gap: the zone below its road that is a fall for the scooter, the
    dark void of the pit behind the road and steel spikes on the rocks of its floor."""
    out = []
    for i, p in enumerate(road[:-1]):
        if len(p) < 3 or p[2] != GAP:
            continue
        a, b = p, road[i + 1]
        low = min(a[1], b[1])
        floor = low - PIT_DEPTH
        cx = (a[0] + b[0]) / 2
        w = b[0] - a[0]
        x0, x1 = a[0] + 0.05 - cx, b[0] - 0.05 - cx
        top = PIT_DEPTH - PIT_FALL
        # The teeth of the floor as sample() lays them: apexes at odd steps.
        n = max(1, int((w - 0.1) / 0.9))
        xs = [x0 + (x1 - x0) * k / (2 * n) for k in range(2 * n + 1)]
        # The void up to the lower edge: above it the scenery shows, as over any drop.
        parts = [art.poly([[r3(a[0] - cx), -0.2], [r3(b[0] - cx), -0.2], [r3(b[0] - cx), PIT_DEPTH],
                           [r3(a[0] - cx), PIT_DEPTH]], PIT_VOID)]
        spikes = []
        for k in range(1, 2 * n, 2):
            spikes.append(art.poly([[r3(xs[k - 1]), 0], [r3(xs[k]), 1.2], [r3(xs[k + 1]), 0]], SPIKE_EDGE))
            inset = (xs[k + 1] - xs[k - 1]) * 0.18
            spikes.append(art.poly([[r3(xs[k - 1] + inset), 0.05], [r3(xs[k]), 1.05],
                                    [r3(xs[k + 1] - inset), 0.05]], SPIKE))
        number = len(out) // 2 + 1
        out.append({"name": f"pit{number}", "tag": "pit", "position": [r3(cx), r3(floor), 0],
                    "components": [
                        {"type": "BoxCollider", "isTrigger": True, "size": [r3(x1 - x0), r3(top + 1)],
                         "offset": [0, r3((top - 1) / 2)], "category": 8, "mask": 2},
                        {"type": "Shape", "order": -1, "parts": parts}]})
        out.append({"name": f"spikes{number}", "position": [r3(cx), r3(floor), 0],
                    "components": [{"type": "Shape", "order": 1, "parts": spikes}]})
    return out


def r3(v):
    return round(v, 3)


def surface(road, path, x):
    """Road height at x; over a gap, the height of its edges' line."""
    for a, b in gaps(road):
        if a <= x <= b:
            ya, yb = road_height(path, a - 0.01), road_height(path, b + 0.01)
            return ya + (yb - ya) * (x - a) / (b - a)
    return road_height(path, x)


ROOF_LENGTH = 8.0     # metres of roof over a landing, from the gap's far edge
ROOF_THICKNESS = 3.0  # metres
TALL_ROOF = 12.0      # metres: the roof of a brake drop
TALL_ROOF_OVERHANG = 0.4   # metres of it over the pit
ROOF_CLEARANCE = 2.2  # metres from the landing up to the roof: the scooter and its rider pass under
OBSTACLE_BEFORE = 8.0  # metres of run-up before a gap that belong to its obstacle (the ramp)
OBSTACLE_AFTER = 6.0   # metres of landing after it


def obstacles(level):
    """The level's obstacles in order, as [x from, x to, what]: every gap with
    its ramp and landing (a pontoon's two gaps are one), and the stretches the
    source names."""
    spans = [[a - OBSTACLE_BEFORE, b + OBSTACLE_AFTER, "gap"] for a, b in gaps(level.road)]
    spans += [[float(o[0]), float(o[1]), o[2] if len(o) > 2 else "obstacle"] for o in level.obstacles]
    spans.sort()
    out = []
    for s in spans:
        if out and s[0] <= out[-1][1]:
            out[-1][1] = max(out[-1][1], s[1])
            if s[2] not in out[-1][2].split(" + "):
                out[-1][2] += " + " + s[2]
        else:
            out.append(list(s))
    return [[round(a, 2), round(b, 2), what] for a, b, what in out]


def coin_points(level, path):
    out = []
    for c in level.coins:
        if c[0] == "run":
            _, x, n, dx, above = c
            out += [(x + dx * k, surface(level.road, path, x + dx * k) + above) for k in range(n)]
        elif c[0] == "arc":
            _, x, n, dx, peak, base = c
            for k in range(n):
                t = (k + 1) / (n + 1)
                xx = x + dx * k
                out.append((xx, surface(level.road, path, xx) + base + (peak - base) * 4 * t * (1 - t)))
        elif c[0] == "at":
            out.append((c[1], c[2]))
        else:
            raise ValueError(f"unknown coin entry {c!r}")
    return [(round(x, 2), round(y, 2)) for x, y in out]


# ---- the scene


# The bands' bases and highest tops, metres from the road at the start, back
# (the far background) to front; the camera at rest shows 4.3 m of sky over the scooter.
BAND_BASES = (-0.4, -0.8, -1.1, -1.4)
BAND_TOPS = (1.6, 1.4, 1.2, 0.95)
BAND_FLOORS = (0.72, 0.64, 0.5, 0.45)  # each band's lowest point, as a share of its height


def scenery(theme, lo, hi, ground):
    """Sky, far background and the layers that ride along with the scooter.

    Each band is placed `base` metres below the road at the start (`ground`)
    and rises with the scooter by the share of its climbs that the band's
    parallax leaves, so it stays in view at every height; its own height is
    the theme's, drawn larger as the camera zooms out the farther it is.
    """
    objs = [{"name": "sky", "components": [dict({"type": "Backdrop", "order": -100}, **theme["sky"])]}]
    span = hi - lo
    bands = [dict(theme["background"])] + [dict(layer) for layer in theme["layers"]]
    for i, band in enumerate(bands):
        # Back to front each band stands lower, so each shows over the one in
        # front; the tallest stays under half of the sky at the camera's rest.
        base, top = BAND_BASES[i], BAND_TOPS[i]
        band["height"] = round(top - base, 2)
        band["base"] = base
        band["floor"] = BAND_FLOORS[i]
    bg = bands[0]
    base = round(ground + bg.pop("base"), 2)
    objs.append({"name": "background", "position": [0, base, 0],
                 "components": [dict({"type": "Hills", "order": -90}, **bg), {"type": "backgroud", "player": "scooter"}]})
    for i, layer in enumerate(bands[1:]):
        base = round(ground + layer.pop("base"), 2)
        objs.append({"name": layer.pop("name", f"layer{i + 1}"), "position": [0, base, 0],
                     "components": [dict({"type": "Hills", "order": -80 + 5 * i}, **layer), {"type": "layercont"}]})
    for i, weather in enumerate(theme.get("weather", [])):
        objs.append({"name": f"weather{i + 1}", "position": [0, round(ground - 4, 2), 0],
                     "components": [{"type": "Shape", "order": 30, "parts": themes.weather_parts(weather, span)},
                                    {"type": "layercont"}]})
    return objs


PROP_CHUNK = 40.0  # metres of road whose props are one drawing (culled by the camera as one)


def prop_objects(level, path, theme, start_x):
    """The theme's details by the road, on its far edge behind the scooter: never
    over a gap, at the start or the finish, nor on a slope too steep to stand on."""
    kinds, every = theme.get("props", ([], 0))
    if not kinds:
        return []
    rng = random.Random(len(path) * 7 + 3)
    spans = gaps(level.road)
    chunks = {}
    x, k = start_x + 5.0, 0
    while x < level.road[-1][0] - 3:
        y = road_height(path, x)
        slope = abs(road_height(path, x + 0.6) - road_height(path, x - 0.6)) / 1.2
        clear = not any(a - 2.5 <= x <= b + 2.5 for a, b in spans) and abs(x - level.finish) > 3.5 and slope < 0.3
        if clear:
            name, args = kinds[k % len(kinds)]
            k += 1
            chunk = int(x // PROP_CHUNK)
            cx = (chunk + 0.5) * PROP_CHUNK
            cy = road_height(path, min(max(cx, level.road[0][0]), level.road[-1][0]))
            chunks.setdefault(chunk, (cx, cy, []))[2].extend(
                art.moved(p, x - cx, y - cy - 0.03, 3) for p in getattr(art, name)(**args))
        x += every * rng.uniform(0.7, 1.3)
    return [{"name": f"props{n + 1}", "position": [r3(cx), r3(cy), 0.2],
             "components": [{"type": "Shape", "order": -5, "parts": parts}]}
            for n, (cx, cy, parts) in enumerate(chunks[c] for c in sorted(chunks))]


def actor_objects(level, path):
    prefabs = os.path.join(HERE, "..", "..", "data", "prefabs")
    objs, counts = [], {}

    def add(prefab, x, extra=None):
        if not os.path.exists(os.path.join(prefabs, prefab + ".json")):
            raise ValueError(f"actor {prefab!r} needs data/prefabs/{prefab}.json")
        counts[prefab] = counts.get(prefab, 0) + 1
        o = {"prefab": prefab, "name": f"{prefab}{counts[prefab]}",
             "position": [round(x, 2), round(road_height(path, x), 2), 0]}
        o.update(extra or {})
        objs.append(o)

    def road(x):
        return road_height(path, x)

    todo = list(level.actors)
    if level.roofs:
        spans = gaps(level.road)
        tall_gaps = {p[0] for p in level.road if len(p) > 3 and p[3] == TALL}
        for i, (a, b) in enumerate(spans):
            if i + 1 < len(spans) and spans[i + 1][0] - b < ROOF_LENGTH + 2:
                continue  # the island of a pontoon: its hop must stay open
            # A brake drop's roof reaches higher than a fast rider flies.
            if a in tall_gaps:
                # Its face stands over the pit: a scooter that meets it drops in.
                base = road_height(path, b + 0.01) + ROOF_CLEARANCE
                todo.append(("block", b - TALL_ROOF_OVERHANG, ROOF_LENGTH + TALL_ROOF_OVERHANG, TALL_ROOF, 0.0,
                             "girder", base))
            else:
                todo.append(block(b, ROOF_LENGTH, ROOF_THICKNESS, above=ROOF_CLEARANCE))
    for a in todo:
        if a[0] == "police":
            add("police", a[1])
            objs[-1]["position"][1] = round(road(a[1]) + actors.POLICE_LIFT, 3)
        elif a[0] == "traffic":
            _, x, count, spacing, kinds = a
            for k in range(count):
                counts["car"] = counts.get("car", 0) + 1
                cx = x + spacing * k
                objs.append(actors.car_instance(kinds[k % len(kinds)], f"car{counts['car']}", cx, road(cx) + 0.02))
        elif a[0] == "light":
            counts["light"] = counts.get("light", 0) + 1
            objs.append(actors.light_instance(f"light{counts['light']}", a[1], road(a[1])))
        elif a[0] == "rampzone":
            _, kind, x0, x1 = a
            tag = {"long": "uplongst", "short": "upshortst", "curve": "upcurvest"}[kind]
            counts["rampzone"] = counts.get("rampzone", 0) + 1
            objs.append(actors.ramp_instance(tag, f"rampzone{counts['rampzone']}", x0, x1, road(x0), road(x1)))
        elif a[0] == "kicker":
            _, x, length, rise = a
            counts["kicker"] = counts.get("kicker", 0) + 1
            objs.append(actors.kicker(f"kicker{counts['kicker']}", x, road(x), length, rise))
        elif a[0] == "overpass":
            _, x, deck, height, ramp = a
            counts["overpass"] = counts.get("overpass", 0) + 1
            objs.append(actors.overpass(f"overpass{counts['overpass']}", x, road(x), ramp, deck, height))
        elif a[0] == "barrier":
            counts["barrier"] = counts.get("barrier", 0) + 1
            # A closed street is a light that stays red: the first car stops before it at
            # drag 1000, as a queue does, rather than pushing on against the wall (and a car
            # held so may fall asleep). The wall is there for a car that comes too fast.
            objs.append({"name": f"barrier{counts['barrier']}", "tag": "red light",
                         "position": [a[1], round(road(a[1]), 3), 0],
                         "components": [
                             {"type": "BoxCollider", "size": [0.3, 3.0], "offset": [0, 1.5], "category": actors.ROAD,
                              "mask": actors.TRAFFIC},
                             {"type": "BoxCollider", "isTrigger": True, "size": [0.5, 3.0], "offset": [-0.4, 1.5],
                              "category": actors.ZONE, "mask": actors.TRAFFIC},
                             {"type": "Shape", "order": -19, "parts": themes.barrier_parts()}]})
        elif a[0] == "checkpoint":
            add("checkpoint", a[1])
        elif a[0] == "block":
            _, x, w, h, above, look = a[:6]
            counts["block"] = counts.get("block", 0) + 1
            # Its bottom `above` the road under its ends, or at a height given.
            y = a[6] if len(a) > 6 else min(road_height(path, x), road_height(path, x + w)) + above
            objs.append({"name": f"block{counts['block']}", "tag": "ground",
                         "position": [round(x + w / 2, 3), round(y + h / 2, 3), 0],
                         "components": [{"type": "BoxCollider", "size": [w, h], "category": 1},
                                        {"type": "Shape", "order": 2, "parts": themes.block_parts(look, w, h)}]})
        else:
            raise ValueError(f"unknown actor {a!r}")
    return objs


def reference_time(number):
    """The finish time of the level's reference ride, seconds; 0 before it has one."""
    path = os.path.join(COURSES, f"level{number}.ride.check.json")
    if not os.path.exists(path):
        return 0
    with open(path) as f:
        return json.load(f)["score"]


def build(level, reference=0):
    theme = themes.THEMES[level.theme]
    pieces = sample(level.road, level.walls)
    path = [p for piece in pieces for p in piece]
    # The road's height range, pit floors left out.
    ys = [road_height(path, x) for x in range(int(level.road[0][0]), int(level.road[-1][0]))
          if not any(a - 0.5 <= x <= b + 0.5 for a, b in gaps(level.road))]
    lo, hi = min(ys), max(ys)
    # The start: an x (standing on the road there) or a whole point.
    start = level.start if isinstance(level.start, tuple) else \
        (level.start, round(road_height(path, level.start) + RIDE_HEIGHT, 3))
    objects = [{"prefab": "audioman"}, {"prefab": "saveman"}]
    # The view of level 1: 12 m high, centred 0.6 m behind and 0.4 m below the
    # camera object, so the scooter rides clear of the pedals.
    objects.append({"name": "maincamera", "position": [start[0] + 6, start[1] + 2, -8],
                    "components": [{"type": "Camera2D", "size": level.view, "offset": [-0.6, -0.4],
                                    "background": theme["sky"]["bottom"]},
                                   {"type": "camera", "player": "scooter"}]})
    objects += scenery(theme, lo, hi, road_height(path, start[0]))
    rng = random.Random(len(path))
    cloud = theme.get("clouds", {"every": 26, "above": (8.5, 13.5)})
    x_end = level.road[-1][0]
    for i, x in enumerate(range(int(level.road[0][0]) - 10, int(x_end), cloud["every"])):
        objects.append({"prefab": "cloud", "name": f"cloud{i + 1}",
                        "position": [round(x + rng.uniform(-6, 6), 2),
                                     round(road_height(path, x) + rng.uniform(*cloud["above"]), 2), 5]})
    for i, piece in enumerate(pieces):
        objects.append({"name": "ground" if i == 0 else f"ground{i + 1}", "tag": "ground", "components": [
            # ROAD besides WORLD: traffic meets the road, not the scooter-only props.
            {"type": "ChainCollider", "points": piece, "material": "road", "category": 1 | actors.ROAD},
            dict({"type": "Terrain", "order": 0}, **theme["terrain"])]})
    objects += pit_objects(level.road)
    objects += prop_objects(level, path, theme, start[0])
    objects += actor_objects(level, path)
    objects.append({"prefab": "finish", "position": [level.finish, round(road_height(path, level.finish), 3), 0]})
    for i, (x, y) in enumerate(coin_points(level, path)):
        objects.append({"prefab": "coin", "name": f"coin{i + 1}", "position": [x, y, 0]})
    # The other racers' scooters; those of the third and fourth places are
    # driven by the computer racers while nobody holds the place.
    for n, prefab in ((2, "ghost"), (3, "donutsguy"), (4, "ai4")):
        objects.append({"prefab": prefab, "name": f"opponent{n}",
                        "position": [start[0] - 1.5 * (n - 1), start[1], 0.5]})
    objects.append({"prefab": "scooter", "position": [start[0], start[1], 0]})
    objects.append({"prefab": "racescreen"})
    objects.append({"name": "achievements", "components": [{"type": "achievements", "reference": reference}]})
    return {"format": 1, "gravity": [0, -9.81],
            "materials": {"road": {"friction": theme.get("grip", 0.9)}, "tyre": {"friction": 0.5}, "tyrefront": {"friction": 0.7}},
            "objects": objects}


def source(number):
    path = os.path.join(COURSES, f"level{number}.py")
    return runpy.run_path(path, run_name=f"course_level{number}")["LEVEL"]


def numbers():
    found = []
    for f in os.listdir(COURSES):
        if f.startswith("level") and f.endswith(".py") and f[5:-3].isdigit():
            found.append(int(f[5:-3]))
    return sorted(found)


def write(number):
    level = source(number)
    scene = build(level, reference_time(number))
    with open(os.path.join(OUT, f"level{number}.json"), "w") as f:
        json.dump(scene, f, separators=(",", ":"))
        f.write("\n")
    coins = sum(1 for o in scene["objects"] if o.get("prefab") == "coin")
    return coins


# Medal times as multiples of the reference ride's (the author's) time, rounded up to a
# tenth of a second: gold asks for a ride close to the author's, bronze for a clean one.
MEDALS = (("gold", 1.08), ("silver", 1.20), ("bronze", 1.40))


def medals():
    """data/medals.json: every level's author, gold, silver and bronze times (seconds)."""
    levels = []
    for n in numbers():
        author = reference_time(n)
        if author <= 0:
            continue
        entry = {"level": n, "author": round(author, 2)}
        for name, factor in MEDALS:
            entry[name] = math.ceil(author * factor * 10) / 10
        levels.append(entry)
    with open(os.path.join(OUT, os.pardir, "medals.json"), "w") as f:
        json.dump({"levels": levels}, f, indent=1)
        f.write("\n")


def main(argv):
    if argv[:1] == ["--obstacles"]:
        # For the riding bots: the obstacles of one level as JSON.
        print(json.dumps(obstacles(source(int(argv[1])))))
        return
    for n in ([int(a) for a in argv] or numbers()):
        coins = write(n)
        print(f"level {n}: {coins} coins")
    medals()


if __name__ == "__main__":
    main(sys.argv[1:])
