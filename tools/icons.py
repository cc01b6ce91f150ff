#!/usr/bin/env python3
"""Writes the desktop icons into packaging/icons/hicolor: the game's icon (the
one tools/levels/menus.py draws as data/icon.png) at every size a desktop asks
for, and a scalable SVG of the same drawing.

    python3 tools/icons.py
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "levels"))
import menus  # noqa: E402

OUT = os.path.join(HERE, "..", "packaging", "icons", "hicolor")
SIZES = [16, 24, 32, 48, 64, 128, 256, 512]


def svg():
    # The same layout as menus.write_icon, in its 128-pixel units.
    scale, ox, oy = 62, 64, 80

    def pt(p):
        return ox + p[0] * scale, oy - p[1] * scale

    out = ['<svg xmlns="http://www.w3.org/2000/svg" width="128" height="128" viewBox="0 0 128 128">',
           '<defs><linearGradient id="sky" x1="0" y1="0" x2="0" y2="1">'
           '<stop offset="0" stop-color="#3a7bd5"/><stop offset="1" stop-color="#7fb7ea"/>'
           '</linearGradient></defs>',
           '<rect x="0" y="0" width="128" height="128" rx="26" fill="url(#sky)"/>',
           '<rect x="8" y="92" width="112" height="12" fill="#3b3f46"/>']
    for p in menus.rider_parts():
        color = p.get("color")
        if not isinstance(color, str):
            continue
        if "poly" in p:
            pts = " ".join("%.2f,%.2f" % pt(q) for q in p["poly"])
            out.append('<polygon points="%s" fill="%s"/>' % (pts, color))
        elif "circle" in p:
            cx, cy = pt(p["circle"])
            out.append('<circle cx="%.2f" cy="%.2f" r="%.2f" fill="%s"/>' % (cx, cy, p["radius"] * scale, color))
        elif "line" in p:
            pts = " ".join("%.2f,%.2f" % pt(q) for q in p["line"])
            out.append('<polyline points="%s" fill="none" stroke="%s" stroke-width="%.2f" '
                       'stroke-linecap="round" stroke-linejoin="round"/>' % (pts, color, max(2.0, p["width"] * scale)))
    out.append("</svg>")
    return "\n".join(out) + "\n"


if __name__ == "__main__":
    for size in SIZES:
        folder = os.path.join(OUT, "%dx%d" % (size, size), "apps")
        os.makedirs(folder, exist_ok=True)
        menus.write_icon(os.path.join(folder, "scooterrush.png"), size)
    folder = os.path.join(OUT, "scalable", "apps")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "scooterrush.svg"), "w") as f:
        f.write(svg())
    print("icons written")
