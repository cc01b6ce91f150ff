"""Vector art of the scooter, the rider and the coin, as shape parts (the details
by the road are drawn by the level builder, src/levels/art.cpp).

Shared by the prefab writer so the player's scooter and the opponents' look alike.
Coordinates are metres in the object's frame, x towards the finish, y up.
"""

RED, RED_DARK, CHROME, BLACK, TYRE = "#e63946", "#b52a35", "#c9ced6", "#202226", "#1b1b1d"
JACKET, JEANS, SKIN, HELMET, VISOR, SHOE = "#1d3557", "#3d6e9c", "#f2c6a0", "#ffd166", "#2b2d42", "#3a2a1e"


def poly(points, color):
    return {"poly": points, "color": color}


def circle(x, y, r, color):
    return {"circle": [x, y], "radius": r, "color": color}


def line(points, width, color):
    return {"line": points, "width": width, "color": color}


def moved(part, dx, dy, digits=None):
    """A copy of a shape part shifted by (dx, dy) metres, coordinates rounded to `digits` if given."""
    r = (lambda v: round(v, digits)) if digits is not None else (lambda v: v)
    q = dict(part)
    if "circle" in q:
        q["circle"] = [r(q["circle"][0] + dx), r(q["circle"][1] + dy)]
    for key in ("poly", "line"):
        if key in q:
            q[key] = [[r(a + dx), r(b + dy)] for a, b in q[key]]
    return q


def chassis_parts(body=RED, dark=RED_DARK):
    return [
        # stem and fork behind the leg shield
        line([[0.58, -0.12], [0.45, 0.97]], 0.055, CHROME),
        # floorboard
        poly([[-0.25, -0.03], [0.42, -0.03], [0.42, 0.05], [-0.25, 0.05]], "#33363d"),
        # rear cowl over the engine and wheel
        poly([[-0.78, 0.06], [-0.2, 0.02], [-0.12, 0.2], [-0.3, 0.36], [-0.66, 0.4], [-0.8, 0.26]], body),
        poly([[-0.74, 0.08], [-0.28, 0.05], [-0.24, 0.14], [-0.7, 0.18]], dark),
        # seat
        poly([[-0.66, 0.39], [-0.24, 0.35], [-0.2, 0.43], [-0.3, 0.47], [-0.62, 0.48]], "#2a1f1a"),
        # leg shield and front mudguard
        poly([[0.34, 0.04], [0.5, 0.0], [0.6, 0.42], [0.5, 0.74], [0.42, 0.7], [0.38, 0.4]], body),
        poly([[0.42, 0.05], [0.72, 0.02], [0.76, 0.1], [0.46, 0.12]], dark),
        # handlebar, headlight, mirror
        line([[0.34, 0.96], [0.54, 0.99]], 0.05, BLACK),
        circle(0.56, 0.78, 0.055, "#fff3b0"),
        line([[0.4, 0.98], [0.36, 1.12]], 0.02, CHROME),
        circle(0.36, 1.13, 0.03, CHROME),
        # tail light
        circle(-0.79, 0.24, 0.035, "#ff595e"),
    ]


def wheel_parts():
    parts = [circle(0, 0, 0.18, TYRE), circle(0, 0, 0.125, CHROME), circle(0, 0, 0.105, "#4a4e57")]
    import math
    for k in range(5):
        a = 2 * math.pi * k / 5
        parts.append(line([[0, 0], [round(0.11 * math.cos(a), 4), round(0.11 * math.sin(a), 4)]], 0.025, CHROME))
    parts.append(circle(0, 0, 0.035, "#e9ecef"))
    return parts


def rider_parts(jacket=JACKET, helmet=HELMET):
    return [
        # far leg, then near leg over it
        line([[0.0, 0.0], [0.3, 0.05], [0.4, -0.42]], 0.1, "#2f587e"),
        line([[0.02, 0.0], [0.34, 0.02], [0.44, -0.42]], 0.11, JEANS),
        poly([[0.38, -0.47], [0.56, -0.47], [0.56, -0.41], [0.4, -0.39]], SHOE),
        # torso
        poly([[-0.1, -0.04], [0.14, -0.04], [0.32, 0.42], [0.18, 0.5], [0.02, 0.44]], jacket),
        # arm to the handlebar
        line([[0.22, 0.42], [0.46, 0.34], [0.72, 0.47]], 0.08, jacket),
        circle(0.73, 0.47, 0.045, SKIN),
        # head with helmet and visor
        circle(0.3, 0.64, 0.11, SKIN),
        poly([[0.18, 0.62], [0.2, 0.74], [0.3, 0.8], [0.42, 0.76], [0.45, 0.66], [0.32, 0.66], [0.3, 0.58], [0.2, 0.56]], helmet),
        poly([[0.34, 0.66], [0.46, 0.66], [0.44, 0.72], [0.34, 0.72]], VISOR),
    ]


def coin_parts():
    return [circle(0, 0, 0.26, "#b8860b"), circle(0, 0, 0.21, "#ffcf33"), circle(-0.04, 0.04, 0.12, "#ffe27a"),
            poly([[-0.03, -0.12], [0.03, -0.12], [0.03, 0.12], [-0.03, 0.12]], "#d9a400")]


def cloud_parts(k=0.6):
    """Puffs with a soft rim and a rounded underside: no straight edge anywhere."""
    puffs = [(0, 0.05, 0.62), (0.72, -0.08, 0.48), (-0.7, -0.1, 0.46), (0.28, 0.4, 0.5), (-0.3, 0.3, 0.42),
             (1.2, -0.2, 0.3), (-1.15, -0.22, 0.3), (0.0, -0.2, 0.5)]
    # k: metres a unit; 0.6 at the camera's rest makes a cloud a fifth of the screen wide
    rim = [circle(round(x * k, 3), round(y * k, 3), round((r + 0.09) * k, 3), "#ffffff40") for x, y, r in puffs]
    return rim + [circle(round(x * k, 3), round(y * k, 3), round(r * k, 3), "#ffffff") for x, y, r in puffs]


RIM = "#fff8e670"  # a pale edge that keeps the player's rider and scooter clear of dark scenery


def rimmed(parts, width=0.05, color=RIM):
    """The parts with a pale rim behind them, width metres wide (half of it shows outside)."""
    rim = []
    for p in parts:
        if "poly" in p:
            rim.append(line(p["poly"] + [p["poly"][0]], width, color))
        elif "circle" in p:
            rim.append(circle(p["circle"][0], p["circle"][1], round(p["radius"] + width / 2, 4), color))
        elif "line" in p:
            rim.append(line(p["line"], round(p["width"] + width, 4), color))
    return rim + parts
