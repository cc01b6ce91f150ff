"""Writes data/scenes/level1.json: rolling hills, two ramps, a steep climb, coins and the finish.

The road is stored as explicit points (sampled here from a smooth curve through the
control points below), so the game simulates and draws exactly what this file says.
"""
import json
import math
import os
import random

OUT = os.path.join(os.path.dirname(__file__), "..", "..", "data", "scenes", "level1.json")

# (x, y) control points of the road, metres. Ramps are short rises followed by a drop.
CONTROL = [
    (-24, 9), (-22, 1), (-20, 0), (0, 0), (30, 0), (45, 1.2), (60, 2.6), (75, 1.0), (90, -0.8), (105, 0),
    (112, 1.2), (117, 2.6), (119.5, 3.1), (121, 0.9), (124, 0.2), (138, 0), (152, 1.8), (166, 4.4), (180, 6.0),
    (194, 5.0), (208, 2.4), (222, 0.2), (236, -0.8), (250, 0.4), (258, 2.2), (262, 3.2), (263.5, 3.4),
    (265, 1.2), (268, 0.4), (282, 0), (288, 0.8), (293, 4.0), (297, 6.8), (303, 8.6), (312, 9.2), (324, 9.0), (340, 6.8), (354, 3.4),
    (368, 0.8), (382, 0), (396, 1.6), (410, 0.2), (424, 1.8), (438, 3.6), (452, 2.6), (466, 0.8), (480, 0),
    (560, 0), (600, 0), (602, 9),
]
STEP = 0.5  # metres between road samples
FINISH_X = 520
START = (2.0, 0.32)


def catmull_rom(points, step):
    out = []
    n = len(points)
    for i in range(n - 1):
        p0, p1, p2, p3 = points[max(i - 1, 0)], points[i], points[i + 1], points[min(i + 2, n - 1)]
        # Walls (steep control segments) stay straight.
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


def height(path, x):
    for a, b in zip(path, path[1:]):
        if a[0] <= x <= b[0]:
            t = (x - a[0]) / (b[0] - a[0]) if b[0] > a[0] else 0
            return a[1] + (b[1] - a[1]) * t
    return path[-1][1]


def main():
    path = catmull_rom(CONTROL, STEP)
    objects = [{"prefab": "audioman"}, {"prefab": "saveman"}]
    objects.append({"name": "maincamera", "position": [START[0] + 6, START[1] + 2, -8],
                    # The view: 12 m high, centred 0.6 m behind and 0.4 m below the camera
                    # object, so the scooter rides clear above and right of the BRAKE pedal
                    # at any tilt up to 40 degrees.
                    "components": [{"type": "Camera2D", "size": 6.0, "offset": [-0.6, -0.4], "background": "#7fb7ea"},
                                   {"type": "camera", "player": "scooter"}]})
    objects.append({"name": "sky", "components": [{"type": "Backdrop", "order": -100, "top": "#3a7bd5",
                                                   "bottom": "#cfe9ff", "sun": [1, 0.96, 0.75, 0.95],
                                                   "sunAt": [0.34, 0.3], "sunRadius": 46}]})
    objects.append({"name": "background", "position": [0, 3, 0],
                    "components": [{"type": "Hills", "order": -90, "style": "hills", "fill": "#9db4d3",
                                    "accent": "#8aa3c4", "height": 3.4, "period": 26, "parallax": 0.06, "seed": 3},
                                   {"type": "backgroud", "player": "scooter"}]})
    objects.append({"name": "layerhills", "position": [0, -1.5, 0],
                    "components": [{"type": "Hills", "order": -80, "style": "hills", "fill": "#7fb77a",
                                    "accent": "#6aa566", "height": 5, "period": 70, "parallax": 0.22, "seed": 11},
                                   {"type": "layercont"}]})
    objects.append({"name": "layertown", "position": [0, -2.0, 0],
                    "components": [{"type": "Hills", "order": -75, "style": "city", "fill": "#b08968",
                                    "accent": "#9c6644", "height": 4.5, "period": 64, "parallax": 0.35, "seed": 5,
                                    "depthBelow": 0}, {"type": "layercont"}]})
    objects.append({"name": "layertrees", "position": [0, -2.5, 0],
                    "components": [{"type": "Hills", "order": -70, "style": "trees", "fill": "#4f8f4a",
                                    "accent": "#2f6b3a", "height": 3.0, "period": 46, "parallax": 0.5, "seed": 7},
                                   {"type": "layercont"}]})
    rng = random.Random(1)
    for i, x in enumerate(range(-10, 600, 26)):
        objects.append({"prefab": "cloud", "name": f"cloud{i + 1}",
                        "position": [x + rng.uniform(-6, 6), round(height(path, x) + rng.uniform(8.5, 13.5), 2), 5]})
    objects.append({"name": "ground", "tag": "ground", "components": [
        {"type": "ChainCollider", "points": path, "material": "road", "category": 1},
        {"type": "Terrain", "order": 0, "road": "#3b3f46", "earth": "#8d6e4f", "earthDeep": "#6f5139",
         "kerb": "#6ab04c", "dash": "#f1e3a0"}]})
    objects.append({"prefab": "finish", "position": [FINISH_X, height(path, FINISH_X), 0]})
    # Coins: runs along the road, and arcs over the ramps where a jump carries the scooter.
    coins = []
    for start in (14, 52, 84, 146, 196, 240, 300, 388, 430, 470):
        for k in range(3):
            x = start + 2.2 * k
            coins.append((x, height(path, x) + 0.85))
    for ramp_end, rise in ((121, 1.6), (265, 1.8)):
        for k in range(3):
            x = ramp_end + 2.5 + 2.5 * k
            coins.append((x, height(path, x) + rise))
    for i, (x, y) in enumerate(coins):
        objects.append({"prefab": "coin", "name": f"coin{i + 1}", "position": [round(x, 2), round(y, 2), 0]})
    for n in (2, 3, 4):
        objects.append({"prefab": "ghost", "name": f"opponent{n}", "position": [START[0] - 1.5 * (n - 1), START[1], 0.5]})
    objects.append({"prefab": "scooter", "position": [START[0], START[1], 0]})
    objects.append({"prefab": "racescreen"})
    scene = {"format": 1, "gravity": [0, -9.81],
             "materials": {"road": {"friction": 0.9}, "tyre": {"friction": 0.5}, "tyrefront": {"friction": 0.7}},
             "objects": objects}
    with open(OUT, "w") as f:
        json.dump(scene, f, separators=(",", ":"))
        f.write("\n")
    print(f"{len(path)} road points, {len(coins)} coins, finish at x={FINISH_X}")


if __name__ == "__main__":
    main()
