"""Writes the road actors' prefabs into data/prefabs/: traffic cars (hatchback, van, taxi),
the police car, the traffic light, the police checkpoint and the ramp zones.

Coordinates are metres in the object's frame, x towards the finish, y up. A car's origin
is the middle of its length at the road (its wheels stand on y = 0); the police car's
origin sits POLICE_LIFT above its wheels' bottom, the height of the scooter's origin at
rest, so it stands on the road while it waits level with the scooter (and dips 0.3 into
the far lane, behind the road's edge, while it chases).

References name objects scene-wide, so the objects that a car or a light names (its
wheels, its lamps) come with each instance under names of its own: the prefabs carry
the body and the look, the level builder (src/levels/art.cpp) adds the named children
and the links, and draws the kickers and overpasses, which vary with the level.
"""
import math
import os

import art
from art import circle, line, poly
from prefabs import RIDER, SCOOTER, TRAFFIC, WORLD, ZONE, write

# The road carries a category of its own besides WORLD, so that scooter-only props
# (jump ramps in the near lane) can be WORLD without the traffic meeting them.
ROAD = 64

# Traffic car physics. The forward force is 10 N per rendered frame (12 N a physics
# step on average) up to 5 m/s: at 8 kg that is 1.5 m/s^2, so a car pulls away on
# green to 5 m/s in about 3.5 s, and it climbs slopes up to about 8 degrees.
CAR_MASS = 8.0
CAR_INERTIA = 16.0        # kg m^2: high, so a knock from the scooter barely pitches it
CAR_COM = [0, 0.45]       # low centre of mass: it does not tip over on a stop at drag 1000
SKID_FRICTION = 0.002    # mixed with the road (0.9): 0.04, a rolling resistance of 3 N at 8 kg
BODY_FRICTION = 0.3
SENSOR_GAP = 0.7          # metres between the bumper and the sensor: the gap a queue keeps
SENSOR_LENGTH = 1.4       # metres: reach of the sensor ahead of that gap

CAR_BODY = {"category": TRAFFIC, "mask": ROAD | SCOOTER | RIDER | TRAFFIC}
# The wheel circles carry a category of their own that no car's sensor looks for: a car
# ahead then enters and leaves a sensor once (its hull), not once per wheel as well.
WHEELS = 128
CAR_WHEEL = {"category": WHEELS, "mask": ROAD | SCOOTER | RIDER}
CAR_SENSOR = {"isTrigger": True, "category": TRAFFIC, "mask": ZONE | TRAFFIC}


def r(v):
    return round(v, 4)


def pts(points, dx=0.0, dy=0.0):
    return [[r(x + dx), r(y + dy)] for x, y in points]


# ---- lettering: a small stroke font for signs and liveries (unit cell 0.6 wide, 1 high)

GLYPHS = {
    "A": [[(0, 0), (0.3, 1), (0.6, 0)], [(0.12, 0.4), (0.48, 0.4)]],
    "C": [[(0.6, 0.85), (0.45, 1), (0.15, 1), (0, 0.8), (0, 0.2), (0.15, 0), (0.45, 0), (0.6, 0.15)]],
    "E": [[(0.6, 1), (0, 1), (0, 0), (0.6, 0)], [(0, 0.5), (0.45, 0.5)]],
    "H": [[(0, 0), (0, 1)], [(0.6, 0), (0.6, 1)], [(0, 0.5), (0.6, 0.5)]],
    "I": [[(0.3, 0), (0.3, 1)], [(0.1, 1), (0.5, 1)], [(0.1, 0), (0.5, 0)]],
    "K": [[(0, 0), (0, 1)], [(0.6, 1), (0, 0.45)], [(0.2, 0.62), (0.6, 0)]],
    "L": [[(0, 1), (0, 0), (0.6, 0)]],
    "N": [[(0, 0), (0, 1), (0.6, 0), (0.6, 1)]],
    "O": [[(0.15, 0), (0, 0.2), (0, 0.8), (0.15, 1), (0.45, 1), (0.6, 0.8), (0.6, 0.2), (0.45, 0), (0.15, 0)]],
    "P": [[(0, 0), (0, 1), (0.45, 1), (0.6, 0.85), (0.6, 0.62), (0.45, 0.48), (0, 0.48)]],
    "S": [[(0.6, 0.85), (0.45, 1), (0.15, 1), (0, 0.85), (0, 0.62), (0.6, 0.38), (0.6, 0.15), (0.45, 0), (0.15, 0),
           (0, 0.15)]],
    "T": [[(0, 1), (0.6, 1)], [(0.3, 1), (0.3, 0)]],
    "X": [[(0, 0), (0.6, 1)], [(0, 1), (0.6, 0)]],
}


def text_parts(s, x, y, h, color, width=None):
    """Letters of height h with their lower left corner at (x, y)."""
    w = width or h * 0.12
    out = []
    for i, ch in enumerate(s):
        for stroke in GLYPHS.get(ch, []):
            out.append(line([[r(x + (i * 0.85 + px) * h), r(y + py * h)] for px, py in stroke], w, color))
    return out


def text_width(s, h):
    return (len(s) * 0.85 - 0.25) * h


# ---- wheels

def wheel_parts(radius, rim="#c9ced6", hub="#3d4148"):
    k = radius / 0.18
    parts = [circle(0, 0, r(radius), art.TYRE), circle(0, 0, r(0.12 * k), rim), circle(0, 0, r(0.1 * k), hub)]
    for i in range(5):
        a = 2 * math.pi * i / 5
        parts.append(line([[0, 0], [r(0.105 * k * math.cos(a)), r(0.105 * k * math.sin(a))]], r(0.022 * k), rim))
    parts.append(circle(0, 0, r(0.035 * k), "#e9ecef"))
    return parts


def wheel(name, x, y, radius, order):
    return {"name": name, "position": [x, y, -0.01],
            "components": [{"type": "Shape", "order": order, "parts": wheel_parts(radius)}]}


# ---- traffic cars

CAR_ORDER = 15  # above the road, below the scooter (19 to 22)


def body_details(length, color, dark, lamp_y, skirt_y=0.3):
    """Bumpers, lamps and the shadow under a car of the given length."""
    h = length / 2
    return [
        poly(pts([(-h + 0.05, -0.02), (h - 0.05, -0.02), (h - 0.3, 0.06), (-h + 0.3, 0.06)]), [0, 0, 0, 0.25]),
        poly(pts([(h - 0.12, skirt_y - 0.02), (h + 0.02, skirt_y), (h + 0.02, skirt_y + 0.2), (h - 0.12, skirt_y + 0.2)]),
             "#2b2d33"),
        poly(pts([(-h - 0.02, skirt_y), (-h + 0.12, skirt_y - 0.02), (-h + 0.12, skirt_y + 0.2), (-h - 0.02, skirt_y + 0.2)]),
             "#2b2d33"),
        poly(pts([(h - 0.16, lamp_y - 0.07), (h - 0.01, lamp_y - 0.05), (h - 0.01, lamp_y + 0.07), (h - 0.18, lamp_y + 0.07)]),
             "#fff3b0"),
        poly(pts([(-h + 0.01, lamp_y - 0.06), (-h + 0.14, lamp_y - 0.06), (-h + 0.14, lamp_y + 0.1), (-h + 0.01, lamp_y + 0.1)]),
             "#e63946"),
    ]


def arches(xs, radius, color="#1c1d21"):
    return [circle(x, radius, r(radius + 0.07), color) for x in xs]


def hatchback_parts(color="#2f6fb5", dark="#24558c"):
    body = [(-1.9, 0.28), (1.88, 0.28), (1.92, 0.62), (1.78, 0.86), (0.78, 1.0), (0.2, 1.44), (-1.5, 1.46),
            (-1.82, 1.1), (-1.93, 0.7)]
    glass = [(-1.55, 1.02), (-1.42, 1.36), (0.14, 1.38), (0.62, 1.0)]
    return (body_details(3.8, color, dark, 0.72)
            + [poly(pts(body), color),
               poly(pts([(-1.9, 0.28), (1.88, 0.28), (1.9, 0.46), (-1.92, 0.46)]), dark)]
            + arches((-1.22, 1.22), 0.31)
            + [poly(pts(glass), "#a8d5f2"),
               poly(pts([(-1.5, 1.06), (-1.44, 1.22), (-0.6, 1.3), (-0.2, 1.02)]), [1, 1, 1, 0.25]),
               line(pts([(-0.5, 1.0), (-0.44, 1.4)]), 0.07, color),
               line(pts([(-0.5, 0.45), (-0.5, 1.0)]), 0.02, dark),
               line(pts([(0.72, 0.45), (0.72, 1.0)]), 0.02, dark),
               line(pts([(-0.2, 0.86), (0.05, 0.86)]), 0.04, "#d9dde3"),
               line(pts([(-1.25, 0.86), (-1.0, 0.86)]), 0.04, "#d9dde3"),
               poly(pts([(0.68, 1.02), (0.86, 1.04), (0.86, 1.12), (0.7, 1.12)]), dark)])


def van_parts(color="#f1f3f5", dark="#ced4da", stripe="#f77f00"):
    body = [(-2.4, 0.3), (2.36, 0.3), (2.42, 0.62), (2.3, 0.98), (1.96, 1.2), (1.3, 2.0), (1.1, 2.08), (-2.34, 2.08),
            (-2.42, 1.96)]
    return (body_details(4.8, color, dark, 0.8)
            + [poly(pts(body), color),
               poly(pts([(-2.4, 0.3), (2.36, 0.3), (2.4, 0.5), (-2.42, 0.5)]), "#495057")]
            + arches((-1.55, 1.55), 0.33)
            + [poly(pts([(-2.42, 1.0), (1.9, 1.0), (2.0, 1.14), (-2.42, 1.14)]), stripe),
               poly(pts([(-2.42, 0.86), (2.2, 0.86), (2.26, 0.94), (-2.42, 0.94)]), "#fcbf49"),
               poly(pts([(1.02, 1.26), (1.85, 1.26), (1.28, 1.9), (1.02, 1.9)]), "#a8d5f2"),
               poly(pts([(1.08, 1.32), (1.5, 1.32), (1.12, 1.74)]), [1, 1, 1, 0.25]),
               line(pts([(0.92, 0.5), (0.92, 2.0)]), 0.025, dark),
               line(pts([(-1.0, 0.5), (-1.0, 2.0)]), 0.025, dark),
               line(pts([(-1.0, 1.92), (0.92, 1.92)]), 0.02, dark),
               line(pts([(0.7, 1.3), (0.85, 1.3)]), 0.05, "#868e96"),
               circle(-0.1, 1.5, 0.28, stripe), circle(-0.1, 1.5, 0.18, color),
               poly(pts([(-0.2, 1.42), (0.0, 1.42), (0.0, 1.58), (-0.2, 1.58)]), stripe),
               poly(pts([(1.88, 1.3), (2.02, 1.32), (2.02, 1.42), (1.88, 1.42)]), "#343a40")])


def sedan_body():
    return [(-2.25, 0.3), (2.22, 0.3), (2.27, 0.6), (2.12, 0.86), (1.12, 0.98), (0.52, 1.42), (-1.05, 1.44),
            (-1.62, 0.98), (-2.22, 0.92), (-2.28, 0.62)]


def sedan_glass(color):
    return [poly(pts([(-1.48, 1.0), (-0.98, 1.36), (0.46, 1.36), (1.0, 1.0)]), "#a8d5f2"),
            poly(pts([(-1.36, 1.04), (-0.92, 1.3), (-0.3, 1.3), (-0.62, 1.04)]), [1, 1, 1, 0.25]),
            line(pts([(-0.2, 1.0), (-0.2, 1.38)]), 0.07, color)]


def taxi_parts(color="#ffc300", dark="#d4a000"):
    checker = []
    for i in range(14):
        for j in range(2):
            if (i + j) % 2:
                x0, y0 = -1.9 + i * 0.26, 0.66 + j * 0.11
                checker.append(poly(pts([(x0, y0), (x0 + 0.26, y0), (x0 + 0.26, y0 + 0.11), (x0, y0 + 0.11)]), "#111111"))
    sign = [poly(pts([(-0.55, 1.43), (0.15, 1.43), (0.1, 1.68), (-0.5, 1.68)]), "#fff8d6")]
    sign += text_parts("TAXI", -0.46, 1.48, 0.15, "#111111", 0.03)
    return (body_details(4.5, color, dark, 0.72)
            + [poly(pts(sedan_body()), color),
               poly(pts([(-2.25, 0.3), (2.22, 0.3), (2.25, 0.46), (-2.27, 0.46)]), dark)]
            + arches((-1.4, 1.4), 0.32)
            + sedan_glass(color) + checker + sign
            + [line(pts([(-0.2, 0.46), (-0.2, 1.0)]), 0.02, dark), line(pts([(1.05, 0.46), (1.05, 0.98)]), 0.02, dark),
               line(pts([(0.35, 0.9), (0.6, 0.9)]), 0.04, "#fff3b0"), line(pts([(-0.95, 0.9), (-0.7, 0.9)]), 0.04, "#fff3b0")])


CARS = {
    # name: parts, length, wheel x, wheel radius, hull (convex, at most 8 points)
    "hatchback": (hatchback_parts, 3.8, 1.22, 0.31,
                  [(-1.9, 0.28), (1.9, 0.28), (1.92, 0.62), (1.78, 0.86), (0.78, 1.0), (0.2, 1.44), (-1.5, 1.46),
                   (-1.93, 0.8)]),
    "van": (van_parts, 4.8, 1.55, 0.33,
            [(-2.4, 0.3), (2.38, 0.3), (2.42, 0.62), (2.3, 0.98), (1.96, 1.2), (1.3, 2.0), (1.1, 2.08), (-2.4, 2.08)]),
    "taxi": (taxi_parts, 4.5, 1.4, 0.32,
             [(-2.25, 0.3), (2.22, 0.3), (2.27, 0.6), (2.12, 0.86), (1.12, 0.98), (0.52, 1.42), (-1.05, 1.44),
              (-2.28, 0.62)]),
}


def car(kind):
    parts, length, wx, wr, hull = CARS[kind]
    front = length / 2
    return {
        "name": kind, "tag": "car",
        "components": [
            {"type": "Body", "mass": CAR_MASS, "inertia": CAR_INERTIA, "centerOfMass": CAR_COM, "angularDrag": 0.5},
            dict({"type": "PolygonCollider", "points": pts(hull), "friction": BODY_FRICTION}, **CAR_BODY),
            dict({"type": "CircleCollider", "radius": wr, "offset": [wx, wr], "friction": SKID_FRICTION}, **CAR_WHEEL),
            dict({"type": "CircleCollider", "radius": wr, "offset": [-wx, wr], "friction": SKID_FRICTION}, **CAR_WHEEL),
            dict({"type": "BoxCollider", "size": [SENSOR_LENGTH, 0.7],
                  "offset": [r(front + SENSOR_GAP + SENSOR_LENGTH / 2), 0.75]}, **CAR_SENSOR),
            {"type": "aicars"},
            {"type": "Shape", "order": CAR_ORDER, "parts": parts()}]}


# ---- the police car

POLICE_ORDER = -4   # behind the road's front edge: it drives in the far lane
POLICE_LIFT = 0.17  # its origin above its wheels' bottom: the scooter's origin stands this high at rest


def police_parts():
    navy, white, stripe = "#14213d", "#f8f9fa", "#1d4ed8"
    body = sedan_body()
    parts = [poly(pts([(-2.2, -0.02), (2.2, -0.02), (1.95, 0.06), (-1.95, 0.06)], dy=-POLICE_LIFT), [0, 0, 0, 0.25]),
             poly(pts(body, dy=-POLICE_LIFT), white),
             poly(pts([(-2.25, 0.3), (2.22, 0.3), (2.27, 0.6), (2.2, 0.72), (-2.28, 0.72)], dy=-POLICE_LIFT), navy),
             poly(pts([(-2.28, 0.74), (2.2, 0.74), (2.16, 0.82), (-2.24, 0.82)], dy=-POLICE_LIFT), stripe)]
    parts += [circle(x, r(0.32 - POLICE_LIFT), 0.39, "#0b1220") for x in (-1.4, 1.4)]
    parts += [dict(p, **({"poly": [[a, r(b - POLICE_LIFT)] for a, b in p["poly"]]} if "poly" in p else
                         {"line": [[a, r(b - POLICE_LIFT)] for a, b in p["line"]]}))
              for p in sedan_glass(white)]
    parts += text_parts("POLICE", -1.05, 0.38 - POLICE_LIFT, 0.24, white, 0.045)
    parts += [line(pts([(-0.2, 0.3), (-0.2, 0.98)], dy=-POLICE_LIFT), 0.02, "#adb5bd"),
              line(pts([(1.05, 0.3), (1.05, 0.98)], dy=-POLICE_LIFT), 0.02, "#adb5bd"),
              poly(pts([(2.1, 0.6), (2.26, 0.62), (2.26, 0.7), (2.1, 0.7)], dy=-POLICE_LIFT), "#fff3b0"),
              poly(pts([(-2.27, 0.6), (-2.14, 0.6), (-2.14, 0.7), (-2.27, 0.7)], dy=-POLICE_LIFT), "#e63946"),
              # light bar, dark lenses (the lit ones are the lamp children)
              poly(pts([(-0.62, 1.42), (0.3, 1.42), (0.3, 1.47), (-0.62, 1.47)], dy=-POLICE_LIFT), "#343a40"),
              poly(pts([(-0.6, 1.47), (-0.17, 1.47), (-0.19, 1.62), (-0.56, 1.62)], dy=-POLICE_LIFT), "#6b1d24"),
              poly(pts([(-0.15, 1.47), (0.28, 1.47), (0.24, 1.62), (-0.13, 1.62)], dy=-POLICE_LIFT), "#1b2a6b")]
    return parts


def police_lamp(name, x0, x1, color, glow):
    y = r(1.545 - POLICE_LIFT)
    cx = r((x0 + x1) / 2)
    return {"name": name, "position": [0, 0, -0.02], "active": False,
            "components": [{"type": "Shape", "order": POLICE_ORDER + 2, "parts": [
                circle(cx, y, 0.42, glow), circle(cx, y, 0.2, [glow[0], glow[1], glow[2], 0.45]),
                poly(pts([(x0, 1.47), (x1, 1.47), (x1 - 0.03, 1.62), (x0 + 0.03, 1.62)], dy=-POLICE_LIFT), color)]}]}


def police():
    hull = [(-2.25, 0.3), (2.22, 0.3), (2.27, 0.6), (2.12, 0.86), (1.12, 0.98), (0.52, 1.42), (-1.05, 1.44),
            (-2.28, 0.62)]
    return {
        "name": "police", "position": [0, 0, 0],
        "components": [
            {"type": "Body", "bodyType": "kinematic", "gravityScale": 0},
            # Solid against the scooter and its rider only: a kinematic body is not
            # stopped by anything, so it shoves what it meets.
            {"type": "PolygonCollider", "points": pts(hull, dy=-POLICE_LIFT), "category": TRAFFIC,
             "mask": SCOOTER | RIDER, "friction": 0.4},
            {"type": "BoxCollider", "isTrigger": True, "size": [4.4, 1.2], "offset": [0, r(0.9 - POLICE_LIFT)],
             "category": TRAFFIC, "mask": ZONE},
            {"type": "police", "fronttire": "policefronttire", "reartire": "policereartire"},
            {"type": "policelook", "red": "policebarred", "blue": "policebarblue", "fronttire": "policefronttire",
             "reartire": "policereartire", "wheelradius": 0.32},
            {"type": "Shape", "order": POLICE_ORDER, "parts": police_parts()}],
        "children": [
            wheel("policefronttire", 1.4, r(0.32 - POLICE_LIFT), 0.32, POLICE_ORDER + 1),
            wheel("policereartire", -1.4, r(0.32 - POLICE_LIFT), 0.32, POLICE_ORDER + 1),
            police_lamp("policebarred", -0.6, -0.17, "#ff3b3b", [1, 0.2, 0.2, 0.28]),
            police_lamp("policebarblue", -0.15, 0.28, "#4d7cff", [0.3, 0.45, 1, 0.28])]}


# ---- traffic light

LIGHT_ORDER = -20  # behind the road: the pole stands on the far pavement
LAMPS = (("red", 3.18, "#ff2d2d", "#4a1515"), ("yellow", 2.85, "#ffd000", "#4a3f10"), ("green", 2.52, "#26e05a", "#123d1e"))


def traffic_light():
    parts = [poly([[-0.07, -0.4], [0.07, -0.4], [0.07, 2.3], [-0.07, 2.3]], "#495057"),
             poly([[-0.14, -0.4], [0.14, -0.4], [0.12, 0.1], [-0.12, 0.1]], "#343a40"),
             poly([[-0.24, 2.28], [0.24, 2.28], [0.24, 3.42], [-0.24, 3.42]], "#212529"),
             poly([[-0.27, 3.42], [0.27, 3.42], [0.2, 3.5], [-0.2, 3.5]], "#343a40")]
    for _, y, _, dim in LAMPS:
        parts += [poly([[-0.2, y + 0.17], [0.2, y + 0.17], [0.2, y + 0.12], [-0.2, y + 0.12]], "#111315"),
                  circle(0, y, 0.13, "#0d0f11"), circle(0, y, 0.115, dim)]
    return {
        "name": "trafficlight",
        "components": [
            # The stop zone: the car's sensor meets it and reads the light's tag.
            {"type": "BoxCollider", "isTrigger": True, "size": [0.5, 3.0], "offset": [0, 1.5], "category": ZONE,
             "mask": TRAFFIC},
            {"type": "lightpole"},
            {"type": "Shape", "order": LIGHT_ORDER, "parts": parts}]}


# ---- police checkpoint: a "pinsst" zone with its sign

def checkpoint():
    blue, white = "#1d4ed8", "#ffffff"
    parts = [poly([[-1.9, -0.4], [-1.78, -0.4], [-1.78, 2.3], [-1.9, 2.3]], "#6c757d"),
             poly([[1.78, -0.4], [1.9, -0.4], [1.9, 2.3], [1.78, 2.3]], "#6c757d"),
             poly([[-2.1, 2.2], [2.1, 2.2], [2.1, 3.7], [-2.1, 3.7]], white),
             poly([[-2.02, 2.28], [2.02, 2.28], [2.02, 3.62], [-2.02, 3.62]], blue)]
    parts += text_parts("POLICE", -text_width("POLICE", 0.5) / 2, 2.95, 0.5, white, 0.08)
    parts += text_parts("CHECKPOINT", -text_width("CHECKPOINT", 0.3) / 2, 2.45, 0.3, "#ffd166", 0.05)
    # a raised boom barrier, red and white, and a pair of cones
    bx, by = 2.5, 0.9
    parts.append(poly([[bx - 0.15, -0.4], [bx + 0.15, -0.4], [bx + 0.15, by + 0.15], [bx - 0.15, by + 0.15]], "#343a40"))
    a = math.radians(72)
    for k in range(6):
        t0, t1 = 0.5 * k, 0.5 * (k + 1)
        x0, y0 = bx + t0 * math.cos(a), by + t0 * math.sin(a)
        x1, y1 = bx + t1 * math.cos(a), by + t1 * math.sin(a)
        parts.append(line([[r(x0), r(y0)], [r(x1), r(y1)]], 0.12, "#e63946" if k % 2 == 0 else white))
    for cx in (-2.6, 3.3):
        parts += [poly([[cx - 0.22, 0.0], [cx + 0.22, 0.0], [cx + 0.06, 0.6], [cx - 0.06, 0.6]], "#f77f00"),
                  poly([[cx - 0.14, 0.22], [cx + 0.14, 0.22], [cx + 0.1, 0.36], [cx - 0.1, 0.36]], white),
                  poly([[cx - 0.28, -0.04], [cx + 0.28, -0.04], [cx + 0.28, 0.04], [cx - 0.28, 0.04]], "#f77f00")]
    return {"name": "checkpoint", "tag": "pinsst",
            "components": [{"type": "BoxCollider", "isTrigger": True, "size": [3.0, 8.0], "offset": [0, 2.0],
                            "category": ZONE, "mask": TRAFFIC},
                           {"type": "Shape", "order": -18, "parts": parts}]}


# ---- ramp zones: invisible, they lift the traffic cars on the slopes they cover

def ramp_zone(tag):
    return {"name": tag, "tag": tag,
            "components": [{"type": "BoxCollider", "isTrigger": True, "size": [10, 3], "category": ZONE, "mask": TRAFFIC}]}


def write_all():
    for kind in CARS:
        write(kind, car(kind))
    write("police", police())
    write("trafficlight", traffic_light())
    write("checkpoint", checkpoint())
    for tag in ("uplongst", "upshortst", "upcurvest"):
        write(tag, ramp_zone(tag))


if __name__ == "__main__":
    write_all()
