"""Vector art of the scooter, the rider and the props, as shape parts.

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


# ---- props by the road: small drawings standing on the road's far edge, origin at the surface


def _r(v):
    return round(v, 3)


def box(x0, y0, x1, y1, color):
    return poly([[_r(x0), _r(y0)], [_r(x1), _r(y0)], [_r(x1), _r(y1)], [_r(x0), _r(y1)]], color)


def fence(color="#b08968", dark="#7f5539", length=3.0):
    """A wooden fence: posts every metre and two rails."""
    parts = [box(0, 0.55, length, 0.62, dark), box(0, 0.28, length, 0.35, dark)]
    for k in range(int(length) + 1):
        parts.append(box(k - 0.05, 0, k + 0.05, 0.8, color))
    return parts


def grass(color="#5a9e48", dark="#3f7a35"):
    """A tuft of blades."""
    out = []
    for k, (dx, h, lean) in enumerate(((-0.25, 0.32, -0.08), (-0.1, 0.45, -0.03), (0.05, 0.38, 0.05),
                                      (0.2, 0.3, 0.1), (0.32, 0.22, 0.12))):
        out.append(poly([[_r(dx - 0.05), 0], [_r(dx + 0.05), 0], [_r(dx + lean), _r(h)]], color if k % 2 else dark))
    return out


def rock(color="#8a817c", light="#a8a29e", w=0.9, h=0.5):
    return [poly([[_r(-w / 2), 0], [_r(w / 2), 0], [_r(w * 0.4), _r(h * 0.6)], [_r(w * 0.1), _r(h)],
                  [_r(-w * 0.3), _r(h * 0.85)], [_r(-w * 0.48), _r(h * 0.35)]], color),
            poly([[_r(-w * 0.25), _r(h * 0.6)], [_r(w * 0.05), _r(h * 0.92)], [_r(w * 0.2), _r(h * 0.7)]], light)]


def lamp(post="#4a4e69", glow="#ffe8a3", halo="#ffe8a340"):
    """A street lamp: post, arm and a lit head with its halo."""
    return [box(-0.05, 0, 0.05, 2.6, post), line([[0, 2.55], [0.35, 2.7]], 0.06, post),
            circle(0.38, 2.62, 0.45, halo), circle(0.38, 2.64, 0.11, glow)]


def sign(board="#2a9d8f", post="#6c757d", mark="#ffffff"):
    """A road sign on a post: an arrow on a board."""
    return [box(-0.04, 0, 0.04, 1.4, post), box(-0.35, 1.1, 0.35, 1.6, board),
            poly([[-0.2, 1.3], [0.1, 1.3], [0.1, 1.22], [0.25, 1.35], [0.1, 1.48], [0.1, 1.4], [-0.2, 1.4]], mark)]


def buoy(body="#e63946", band="#ffffff", post="#343a40"):
    """A harbour buoy on the quay's edge with its rope post."""
    return [box(-0.06, 0, 0.06, 0.7, post), circle(0.45, 0.3, 0.3, body), box(0.16, 0.24, 0.74, 0.36, band)]


def bollard(color="#343a40", top="#6c757d"):
    return [box(-0.14, 0, 0.14, 0.5, color), box(-0.2, 0.46, 0.2, 0.56, top)]


def cactus(color="#2d6a4f", light="#52b788"):
    return [box(-0.12, 0, 0.12, 1.3, color), box(-0.45, 0.55, -0.12, 0.67, color), box(-0.45, 0.55, -0.33, 1.0, color),
            box(0.12, 0.75, 0.4, 0.86, color), box(0.28, 0.75, 0.4, 1.1, color), box(-0.05, 0.1, 0.0, 1.25, light)]


def pole(color="#e63946", white="#ffffff", h=1.4):
    """A snow pole: red and white bands."""
    parts = []
    for k in range(7):
        parts.append(box(-0.04, h * k / 7, 0.04, h * (k + 1) / 7, color if k % 2 else white))
    return parts


def barrel(color="#e76f51", band="#343a40"):
    return [box(-0.28, 0, 0.28, 0.85, color), box(-0.28, 0.2, 0.28, 0.26, band), box(-0.28, 0.6, 0.28, 0.66, band)]


def cone(color="#f77f00", white="#ffffff"):
    return [poly([[-0.22, 0], [0.22, 0], [0.05, 0.6], [-0.05, 0.6]], color), box(-0.13, 0.25, 0.13, 0.33, white),
            box(-0.3, 0, 0.3, 0.05, "#343a40")]


def rail(color="#adb5bd", post="#6c757d", length=3.0):
    """A guard rail: posts and one steel band."""
    parts = [box(0, 0.45, length, 0.62, color)]
    for k in range(int(length // 1.5) + 1):
        parts.append(box(k * 1.5 - 0.05, 0, k * 1.5 + 0.05, 0.6, post))
    return parts


def palm(trunk="#6d4c41", leaf="#2d6a4f"):
    parts = [poly([[-0.08, 0], [0.08, 0], [0.22, 2.2], [0.1, 2.2]], trunk)]
    for dx, dy in ((-0.9, -0.3), (0.9, -0.25), (-0.6, 0.35), (0.7, 0.4), (0.05, 0.55)):
        parts.append(line([[0.16, 2.2], [_r(0.16 + dx * 0.5), _r(2.2 + dy * 0.5 + 0.15)], [_r(0.16 + dx), _r(2.2 + dy)]],
                          0.12, leaf))
    return parts


def hedge(color="#40916c", dark="#2d6a4f", w=1.6):
    return [circle(-w * 0.3, 0.3, 0.35, dark), circle(0.1, 0.38, 0.42, color), circle(w * 0.35, 0.28, 0.32, dark),
            box(-w * 0.45, 0, w * 0.5, 0.3, color)]
