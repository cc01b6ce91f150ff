"""Level 9, the snowfield: a slippery road (less grip), steep drifts to
climb with care, a pontoon of ice over the frozen stream."""
from course import *  # noqa: F401,F403

LEVEL = insert(insert(Level(
    theme="snow",
    road=[(0, 0), (30, 0), (44, 1.2), (56, 2.6), (66, 3.0), (80, 1.6), (96, 0.2), (110, 0)]
    + bumps(116, 0, 4, spacing=6, height=0.45)
    + [(146, 0), (160, 0)]
    + pontoon(168, 0)
    + [(204, -1.0), (222, -0.6), (236, 0.8), (248, 2.4), (258, 3.2), (272, 3.4), (286, 2.0), (302, 0.6), (320, 0)]
    + jump(330, 0, rise=1.3, gap=6.5, drop=0.8)
    + [(356, -0.8), (376, -0.4), (396, 0.8), (414, 0.2), (440, 0), (490, 0), (540, 0)],
    finish=500,
    coins=[run(12, 4), run(50, 4, above=1.0), run(118, 4, spacing=6, above=1.0), at(179, 2.0), at(180.5, 1.4),
           arc(191, 2, peak=1.6), run(250, 4), arc(337, 3, peak=2.4), run(380, 4), run(450, 5)],
    roofs=True,
), 320, brake_drop(**FIRM)), 30, brake_drop(**FIRM))
