"""The looks of the levels: sky, palette, scenery layers, clouds and weather.

A theme is plain data that a level source names: the looks of its bands of
scenery, back to front. Their heights and bases are set by the level writer
(course.scenery) by their place in the row, so that every band shows over the
one in front and none covers more than half of the sky; the bands rise with
the road. "props" are the details along the road's far edge: drawings from
art.py (name and arguments) taken in turn, about every so many metres.
"grip" is the road's friction (0.9 when not given).
Styles are those the Hills drawing knows: "hills", "trees" and
"city" (blocks with lit windows).
"""
import random

import art


def layer(style, fill, accent, height, period, parallax, seed, base, reach=None, **more):
    """A band `base` metres below the road at the start, `height` metres at its
    tallest; `reach` is kept for the sources' sake and no longer used."""
    d = {"style": style, "fill": fill, "accent": accent, "height": height, "period": period,
         "parallax": parallax, "seed": seed, "base": base}
    d.update(more)
    return d


def sky(top, bottom, sun="#fff4c0f0", at=(0.34, 0.3), radius=46):
    return {"top": top, "bottom": bottom, "sun": sun, "sunAt": list(at), "sunRadius": radius}


def far(style, fill, accent, height, period=26, parallax=0.06, seed=3):
    return {"style": style, "fill": fill, "accent": accent, "height": height, "period": period,
            "parallax": parallax, "seed": seed}


def terrain(road="#3b3f46", earth="#8d6e4f", deep="#6f5139", kerb="#6ab04c", dash="#f1e3a0", **more):
    d = {"road": road, "earth": earth, "earthDeep": deep, "kerb": kerb, "dash": dash}
    d.update(more)
    return d


THEMES = {
    "meadow": {
        "sky": sky("#3a7bd5", "#cfe9ff", "#fff5bff2"),
        "background": far("hills", "#9db4d3", "#8aa3c4", 3.4),
        "layers": [layer("hills", "#a3c79c", "#93bb8d", 5, 70, 0.22, 11, -1.5, -6.0, name="layerhills"),
                   layer("city", "#b08968", "#9c6644", 4.5, 64, 0.35, 5, -2.0, depthBelow=0, name="layertown"),
                   layer("trees", "#4f8f4a", "#2f6b3a", 3.0, 46, 0.5, 7, -2.5, name="layertrees")],
        "props": ([("fence", {}), ("grass", {}), ("grass", {}), ("sign", {}), ("hedge", {"color": "#52b788", "dark": "#2d6a4f"})], 5.5),
        "terrain": terrain(),
    },
    "harbour": {
        "sky": sky("#2f80c8", "#d8eefc", at=(0.7, 0.25)),
        "background": far("hills", "#8fa9bf", "#7c97ad", 3.0, 40),
        "layers": [layer("hills", "#2d6e9e", "#245b84", 0.6, 30, 0.15, 2, -1.2, None),
                   layer("city", "#8c5a3c", "#c0392b", 5.5, 50, 0.3, 8, -1.8, 0.5, depthBelow=2),
                   layer("city", "#5d6d7e", "#34495e", 3.5, 36, 0.45, 13, -2.6, -1.0, depthBelow=30)],
        "props": ([("bollard", {}), ("buoy", {}), ("lamp", {"post": "#2b2d42"}), ("bollard", {}), ("buoy", {"body": "#ffb703"})], 6.0),
        "terrain": terrain("#454a52", "#6d7b86", "#4f5a63", "#c9ced6", "#f5f5f5"),
    },
    "forest": {
        "sky": sky("#4f8fc0", "#e3f1e6", at=(0.25, 0.22)),
        "background": far("hills", "#7d9c8a", "#6b8a78", 4.0, 34),
        "layers": [layer("trees", "#4d7c5a", "#3b6b4a", 6, 60, 0.2, 4, -1.0, 1.0),
                   layer("trees", "#2f5e3b", "#244d2f", 4.5, 44, 0.38, 9, -2.0, 0.0),
                   layer("trees", "#1f4228", "#17361f", 3.0, 30, 0.55, 15, -2.8, -0.5)],
        "props": ([("grass", {"color": "#6a994e", "dark": "#386641"}), ("rock", {"color": "#6b705c", "light": "#a5a58d"}), ("grass", {}), ("fence", {"color": "#7f5539", "dark": "#582f0e"})], 5.0),
        "terrain": terrain("#4a3f35", "#6b4f35", "#4e3825", "#5a9b3c", "#d9cfa1"),
    },
    "desert": {
        "sky": sky("#3f8ee0", "#fbe7b5", "#fff6d0ff", (0.75, 0.2), 56),
        "background": far("hills", "#e1b98a", "#d3a878", 3.6, 48),
        "layers": [layer("hills", "#d89c5f", "#c98b4f", 5.5, 80, 0.2, 6, -1.2, 1.0),
                   layer("hills", "#c4824a", "#b5733c", 3.5, 52, 0.4, 12, -2.2, -0.5)],
        "props": ([("cactus", {}), ("rock", {"color": "#b5835a", "light": "#ddb892"}), ("rock", {"color": "#9c6644", "light": "#ddb892", "w": 0.6, "h": 0.35}), ("sign", {"board": "#e9c46a", "mark": "#6b4226"})], 7.0),
        "terrain": terrain("#7a6a58", "#d9a066", "#b97f45", "#e8c07d", "#fff1c1"),
        "clouds": {"every": 60, "above": (9.0, 13.0)},
    },
    "canyon": {
        "sky": sky("#e67e22", "#fcd9a8", "#fff1c4f0", (0.5, 0.35), 60),
        "background": far("hills", "#c0623b", "#a9522f", 6.0, 30),
        "layers": [layer("hills", "#a84a2a", "#933d21", 7.5, 42, 0.2, 21, -1.5, 1.5),
                   layer("hills", "#7f3520", "#6c2b19", 4.5, 28, 0.42, 17, -2.6, 0.0)],
        "props": ([("rock", {"color": "#9c4a1a", "light": "#d68c45"}), ("cactus", {"color": "#40513b", "light": "#609966"}), ("rock", {"color": "#7f3b14", "light": "#c97c3c", "w": 1.3, "h": 0.7})], 6.5),
        "terrain": terrain("#5b4a42", "#a0522d", "#7a3d20", "#d2691e", "#f3d9b1"),
        "clouds": {"every": 70, "above": (9.0, 13.0)},
    },
    "nightcity": {
        "sky": sky("#070b1f", "#28305c", "#f4f1e0ff", (0.78, 0.2), 30),
        "background": far("city", "#1a2040", "#222a50", 6.0, 40, 0.05, 31),
        "layers": [layer("city", "#232b52", "#1b2246", 7.5, 56, 0.2, 19, -1.5, 1.5, depthBelow=30),
                   layer("city", "#141a36", "#10152c", 5.0, 40, 0.4, 27, -2.6, 0.0, depthBelow=30)],
        "props": ([("lamp", {"post": "#1b263b"}), ("bollard", {"color": "#1b263b", "top": "#415a77"}), ("sign", {"board": "#3a86ff"})], 7.0),
        "terrain": terrain("#25262b", "#3a3d46", "#2a2c33", "#f5c542", "#f8f4d0"),
        "clouds": {"every": 80, "above": (9.0, 12.0)},
    },
    "snow": {
        "sky": sky("#8fb3d9", "#eef4fb", "#fffdf0c0", (0.3, 0.28), 40),
        "background": far("hills", "#dfe8f2", "#c9d7e6", 5.0, 36),
        "layers": [layer("hills", "#f4f8fc", "#dde7f1", 6, 64, 0.2, 8, -1.4, 1.0),
                   layer("trees", "#e9f0f7", "#2e5a4a", 4.0, 40, 0.42, 14, -2.4, -0.5)],
        "props": ([("pole", {}), ("rock", {"color": "#e9ecef", "light": "#ffffff", "w": 1.0, "h": 0.45}), ("fence", {"color": "#7f5539", "dark": "#582f0e"})], 6.0),
        "terrain": terrain("#5c6670", "#e8eef5", "#c3ced9", "#ffffff", "#aebccb"),
        "weather": ["snow"],
        "grip": 0.6,
    },
    "industrial": {
        "sky": sky("#7b8794", "#d4d0c8", "#fff0d080", (0.6, 0.3), 50),
        "background": far("city", "#8a8f96", "#7a7f86", 5.0, 44, 0.05, 41),
        "layers": [layer("city", "#5f646b", "#6e4a3a", 6.5, 50, 0.22, 37, -1.6, 1.0, depthBelow=30),
                   layer("city", "#44484e", "#3a3d42", 4.0, 34, 0.45, 43, -2.6, -0.5, depthBelow=30)],
        "props": ([("barrel", {}), ("cone", {}), ("rail", {}), ("barrel", {"color": "#2a9d8f"}), ("cone", {})], 6.0),
        "terrain": terrain("#34363a", "#6b6259", "#4f4841", "#f39c12", "#f1c40f"),
    },
    "cliffs": {
        "sky": sky("#2e86c1", "#d6eaf8", at=(0.82, 0.22)),
        "background": far("hills", "#1f6f9f", "#1a5f88", 0.8, 60, 0.04, 5),
        "layers": [layer("hills", "#9e9a8a", "#8a8676", 6.5, 58, 0.22, 29, -1.6, 1.0),
                   layer("hills", "#6f8f55", "#5d7c45", 3.5, 36, 0.45, 33, -2.6, -0.5)],
        "props": ([("rail", {}), ("grass", {"color": "#90a955", "dark": "#4f772d"}), ("rock", {"color": "#8d8a7c", "light": "#b5b2a3"})], 6.0),
        "terrain": terrain("#4d4a45", "#8b8577", "#6e695d", "#7fb069", "#ece5c7"),
    },
    "rain": {
        "sky": sky("#4b5663", "#9aa5b1", "#ffffff00", (0.5, 0.2), 0),
        "background": far("hills", "#6c7a86", "#5f6d79", 3.6, 30),
        "layers": [layer("hills", "#4f6b58", "#445d4c", 5.5, 60, 0.22, 23, -1.5, 1.0),
                   layer("trees", "#3b5446", "#2b3f34", 3.5, 40, 0.45, 25, -2.5, -0.5)],
        "props": ([("lamp", {"post": "#343a40"}), ("sign", {"board": "#f4a261"}), ("grass", {"color": "#4f7a45", "dark": "#35522b"}), ("rail", {})], 6.5),
        "terrain": terrain("#2f3237", "#5a4b3c", "#43382d", "#4f7a45", "#c8c8b0"),
        "clouds": {"every": 18, "above": (7.5, 11.5)},
        "weather": ["rain"],
        "grip": 0.7,
    },
    "autumn": {
        "sky": sky("#5d8fc7", "#f6e3c6", at=(0.3, 0.3)),
        "background": far("hills", "#b8a58a", "#a89477", 3.6, 32),
        "layers": [layer("trees", "#c0602b", "#a84f20", 5.5, 58, 0.22, 12, -1.4, 1.0),
                   layer("trees", "#d98e2b", "#8c3b1a", 3.8, 42, 0.45, 18, -2.4, -0.5)],
        "props": ([("fence", {"color": "#9c6644", "dark": "#6f4518"}), ("hedge", {"color": "#d97706", "dark": "#b45309"}), ("grass", {"color": "#c9a227", "dark": "#a47e1b"})], 5.5),
        "terrain": terrain("#44403b", "#8a5a36", "#6a4427", "#c9a227", "#efe1b0"),
    },
    "sunset": {
        "sky": sky("#3b2a6b", "#ff9e5e", "#ffd27af0", (0.5, 0.62), 70),
        "background": far("hills", "#7b4d7a", "#6a4069", 3.4, 36),
        "layers": [layer("hills", "#3f6f9a", "#34607f", 0.5, 24, 0.12, 7, -1.2, None),
                   layer("trees", "#3a2744", "#2c1d34", 4.5, 50, 0.35, 10, -2.2, 0.0)],
        "props": ([("palm", {"trunk": "#4a2c2a", "leaf": "#2c1d34"}), ("grass", {"color": "#6b4a52", "dark": "#4d343b"}), ("bollard", {"color": "#2d2833", "top": "#6b4a52"})], 7.0),
        "terrain": terrain("#2d2833", "#6b4a52", "#4d343b", "#e07a5f", "#f2cc8f"),
    },
    "volcano": {
        "sky": sky("#2b0f0f", "#a33a1a", "#ffb347d0", (0.65, 0.4), 36),
        "background": far("hills", "#3d1f1a", "#4a2119", 7.0, 34, 0.05, 13),
        "layers": [layer("hills", "#2a1512", "#38150f", 7.0, 46, 0.22, 39, -1.5, 1.5),
                   layer("hills", "#1b0d0b", "#ff5a1f", 4.0, 30, 0.45, 45, -2.6, -0.5)],
        "props": ([("rock", {"color": "#3d1f1a", "light": "#ff6b35"}), ("rock", {"color": "#2a1512", "light": "#ff9f1c", "w": 1.2, "h": 0.6}), ("sign", {"board": "#ffb703", "mark": "#1f1c1c"})], 6.5),
        "terrain": terrain("#1f1c1c", "#4a2a20", "#2e1914", "#ff6b35", "#ffd166"),
        "clouds": {"every": 50, "above": (9.0, 12.0)},
    },
    "jungle": {
        "sky": sky("#3aa17e", "#d5f5e3", at=(0.2, 0.25)),
        "background": far("trees", "#5c9e7a", "#4a8a66", 4.5, 30),
        "layers": [layer("trees", "#2e7d4f", "#1e6b3f", 6.5, 52, 0.22, 16, -1.5, 1.0),
                   layer("trees", "#145a32", "#0e4526", 4.0, 36, 0.45, 20, -2.6, -0.5)],
        "props": ([("palm", {}), ("grass", {"color": "#2d6a4f", "dark": "#1b4332"}), ("hedge", {"color": "#2d6a4f", "dark": "#1b4332"})], 5.5),
        "terrain": terrain("#3b3428", "#6d5a3a", "#4f3f27", "#27ae60", "#e0d7a8"),
        "clouds": {"every": 22, "above": (8.0, 12.0)},
    },
    "ice": {
        "sky": sky("#0b1d3a", "#3a6ea5", "#e8f6ffff", (0.2, 0.18), 26),
        "background": far("hills", "#27466b", "#1f3a5a", 5.0, 40, 0.05, 17),
        "layers": [layer("hills", "#9fc7e8", "#86b3d9", 6.0, 46, 0.22, 47, -1.5, 1.0),
                   layer("trees", "#5f87ad", "#dbe9f5", 3.8, 34, 0.45, 51, -2.6, -0.5)],
        "props": ([("pole", {"color": "#1d4ed8"}), ("rock", {"color": "#cfe3f3", "light": "#ffffff", "w": 1.1, "h": 0.5}), ("rail", {"color": "#cfe3f3", "post": "#7fa6c9"})], 6.5),
        "terrain": terrain("#4a5866", "#cfe3f3", "#9fbcd6", "#ffffff", "#7fa6c9"),
        "clouds": {"every": 40, "above": (9.0, 12.0)},
        "weather": ["snow"],
        "grip": 0.45,
    },
    "storm": {
        "sky": sky("#1e2530", "#5b6676", "#ffffff00", (0.5, 0.2), 0),
        "background": far("city", "#39424f", "#313945", 6.0, 40, 0.05, 53),
        "layers": [layer("city", "#2b323c", "#242a33", 7.0, 52, 0.22, 57, -1.5, 1.5, depthBelow=30),
                   layer("hills", "#1d232b", "#171c23", 3.5, 30, 0.45, 59, -2.6, -0.5)],
        "props": ([("lamp", {"post": "#22252a", "glow": "#dfe7fd"}), ("rail", {"color": "#8e9aa6", "post": "#5b6676"}), ("cone", {})], 7.0),
        "terrain": terrain("#22252a", "#3f3a35", "#2d2926", "#8e9aa6", "#d0d4d9"),
        "clouds": {"every": 16, "above": (7.5, 11.0)},
        "weather": ["rain"],
        "grip": 0.7,
    },
    "midnight": {
        "sky": sky("#10002b", "#5a189a", "#f8f0ffff", (0.7, 0.22), 34),
        "background": far("city", "#240046", "#3c096c", 6.0, 44, 0.05, 67),
        "layers": [layer("city", "#3c096c", "#5a189a", 7.0, 54, 0.22, 71, -1.5, 1.0, depthBelow=30),
                   layer("trees", "#10002b", "#240046", 3.8, 38, 0.45, 73, -2.6, -0.5)],
        "props": ([("lamp", {"post": "#1b1b2f", "glow": "#9bf6ff", "halo": "#9bf6ff40"}), ("sign", {"board": "#ff4d9d"}), ("bollard", {"color": "#1b1b2f", "top": "#3a2d5c"})], 7.0),
        "terrain": terrain("#1b1b2f", "#3a2d5c", "#251b3d", "#ff4d9d", "#9bf6ff"),
        "clouds": {"every": 60, "above": (9.0, 12.0)},
    },
    "town": {
        "sky": sky("#2b2d6e", "#f4a261", "#ffc873f0", (0.72, 0.62), 60),
        "background": dict(far("city", "#5a4f7c", "#4b416b", 4.0, 60, 0.06, 21), depthBelow=4),
        # No fill below the bands' bases: the road covers it, and drawing it twice over costs.
        "layers": [layer("city", "#7a5c78", "#6b4e69", 4.5, 48, 0.25, 4, -1.0, -0.5, depthBelow=0),
                   layer("city", "#b5838d", "#9d6b76", 3.0, 36, 0.45, 9, -1.8, -1.6, depthBelow=0)],
        "props": ([("lamp", {}), ("hedge", {}), ("sign", {"board": "#e76f51"}), ("bollard", {})], 7.0),
        "terrain": terrain("#34343c", "#9a8c98", "#6d6875", "#c9ada7", "#f2e9e4"),
        "clouds": {"every": 34, "above": (9.0, 13.0)},
    },
    "suburb": {
        "sky": sky("#4a90e2", "#e8f6ff", "#fff6c8f0", (0.82, 0.22), 44),
        "background": dict(far("hills", "#a9c7a0", "#97b88e", 3.0, 40), depthBelow=4),
        "layers": [layer("trees", "#6fae62", "#4f8f4a", 4.0, 50, 0.22, 12, -1.2, 0.5),
                   layer("city", "#e9c46a", "#e76f51", 3.2, 30, 0.38, 17, -2.0, -1.2, depthBelow=0),
                   layer("trees", "#3f7d3a", "#2f6b3a", 2.6, 34, 0.55, 23, -2.6, -1.0)],
        "props": ([("hedge", {}), ("fence", {"color": "#ffffff", "dark": "#dee2e6"}), ("lamp", {}), ("grass", {})], 6.0),
        "terrain": terrain("#3b3f46", "#8d6e4f", "#6f5139", "#7cc36b", "#ffffff"),
    },
    "dusk": {
        "sky": sky("#1b2a4e", "#e38b5a", "#ffcf7ae0", (0.15, 0.55), 54),
        "background": far("hills", "#55527a", "#4a476c", 4.0, 36),
        "layers": [layer("city", "#3a3358", "#2f2a49", 6.5, 54, 0.22, 61, -1.5, 1.5, depthBelow=30),
                   layer("trees", "#232039", "#1a182c", 3.8, 38, 0.45, 63, -2.6, -0.5)],
        "props": ([("lamp", {"post": "#2a2830", "glow": "#ffd6a5"}), ("fence", {"color": "#57455a", "dark": "#3d3040"}), ("grass", {"color": "#57455a", "dark": "#3d3040"})], 6.0),
        "terrain": terrain("#2a2830", "#57455a", "#3d3040", "#f2a65a", "#f7e1b5"),
    },
}


def weather_parts(kind, span):
    """Streaks of rain or flakes of snow over a band that rides along with the
    scooter: 80 m wide, from below the lowest road to above the highest view."""
    rng = random.Random(span * 1000 + len(kind))
    parts = []
    top = span + 10
    if kind == "rain":
        for _ in range(420):
            x, y = rng.uniform(-40, 40), rng.uniform(-4, top)
            parts.append(art.line([[round(x, 2), round(y, 2)], [round(x - 0.18, 2), round(y - 0.7, 2)]], 0.03,
                                  "#c8d6e5a0"))
    elif kind == "snow":
        for _ in range(360):
            x, y = rng.uniform(-40, 40), rng.uniform(-4, top)
            parts.append(art.circle(round(x, 2), round(y, 2), round(rng.uniform(0.04, 0.09), 3), "#ffffffd0"))
    else:
        raise ValueError(f"unknown weather {kind!r}")
    return parts


def block_parts(look, w, h):
    """A block's drawing, centred on its middle: w by h metres."""
    x0, x1, y0, y1 = -w / 2, w / 2, -h / 2, h / 2
    r = lambda v: round(v, 3)
    box = lambda a, b, c, d, col: art.poly([[r(a), r(b)], [r(c), r(b)], [r(c), r(d)], [r(a), r(d)]], col)
    if look == "girder":
        parts = [box(x0, y0, x1, y1, "#c0392b"), box(x0, y0 + 0.08, x1, y1 - 0.08, "#a93226")]
        n = max(2, int(w / 0.8))
        for k in range(n):
            a = x0 + w * k / n
            parts.append(art.line([[r(a), r(y0 + 0.08)], [r(a + w / n), r(y1 - 0.08)]], 0.06, "#7b241c"))
        return parts
    if look == "container":
        parts = [box(x0, y0, x1, y1, "#1f618d")]
        for k in range(1, int(w / 0.4)):
            a = x0 + 0.4 * k
            parts.append(art.line([[r(a), r(y0 + 0.05)], [r(a), r(y1 - 0.05)]], 0.05, "#1a5276"))
        return parts
    if look == "rock":
        return [art.poly([[r(x0), r(y0)], [r(x1), r(y0)], [r(x1 - w * 0.1), r(y1 * 0.6)], [r(w * 0.15), r(y1)],
                          [r(-w * 0.2), r(y1 * 0.8)], [r(x0 + w * 0.05), r(y1 * 0.3)]], "#6e5a4a")]
    raise ValueError(f"unknown block look {look!r}")


def barrier_parts():
    """A road-closed sign on the far pavement: red and white boards on two posts."""
    parts = [art.poly([[-0.9, 0], [-0.82, 0], [-0.82, 1.3], [-0.9, 1.3]], "#6c757d"),
             art.poly([[0.82, 0], [0.9, 0], [0.9, 1.3], [0.82, 1.3]], "#6c757d")]
    for k, y in enumerate((0.55, 1.0)):
        parts.append(art.poly([[-1.0, y], [1.0, y], [1.0, y + 0.3], [-1.0, y + 0.3]], "#ffffff"))
        for j in range(5):
            x0 = -1.0 + 0.4 * j
            if (j + k) % 2 == 0:
                parts.append(art.poly([[x0, y], [x0 + 0.4, y], [x0 + 0.4, y + 0.3], [x0, y + 0.3]], "#e63946"))
    return parts
