"""Level 5, the forest: a trail over roots and hills, a log pontoon across
the creek and a jump over the ravine."""
from course import *  # noqa: F401,F403

LEVEL = Level(
    theme="forest",
    road=[(0, 0), (30, 0), (46, 1.4), (62, 0.2), (74, 0)]
    + bumps(80, 0, 4, spacing=7, height=0.45)
    + [(120, 0), (138, 1.8), (152, 2.6), (166, 1.2), (180, 0)]
    + pontoon(190, 0)
    + [(226, -1.0), (250, -0.6), (270, 0.4), (286, 0.2)]
    + jump(296, 0.2, rise=1.2, gap=6, drop=1.0)
    + [(320, -0.8), (346, -0.2), (372, 1.2), (392, 0.4), (420, 0), (470, 0), (520, 0)],
    finish=470,
    coins=[run(14, 4), run(48, 3), run(84, 4, spacing=7, above=1.0), run(142, 4), at(201, 2.0), at(203, 1.4),
           arc(213, 3, peak=1.8), arc(302, 3, peak=2.4), run(350, 4), run(400, 5)],
    roofs=True,
)
