"""Level 11, the seaside cliffs: the road along the edge, jumps over the
coves, a steep headland and a pontoon of rock at the point."""
from course import *  # noqa: F401,F403

LEVEL = insert(insert(Level(
    theme="cliffs",
    road=[(0, 0), (30, 0), (46, 1.0), (62, 0.4), (76, 0.4)]
    + jump(84, 0.4, rise=1.4, gap=7, drop=1.0)
    + [(106, -0.6), (124, 0.2), (140, 1.8), (152, 3.2), (162, 3.8), (178, 3.6)]
    + pontoon(186, 3.6, drop=1.2)
    + [(222, 2.0), (240, 1.0), (256, 0.6)]
    + jump(264, 0.6, rise=1.6, gap=8.5, drop=1.4)
    + [(294, -0.8), (312, -0.4), (330, 0.8), (348, 0.2)]
    + pontoon(356, 0.2)
    + [(392, -0.8), (414, 0.2), (432, 1.6), (450, 0.6), (470, 0), (520, 0), (580, 0)],
    finish=540,
    coins=[run(12, 4), arc(90, 3, peak=2.4), run(142, 4, above=1.0), at(197, 5.6), at(198.5, 5.0),
           arc(209, 2, peak=1.6), arc(271, 3, peak=3.0), run(314, 3), at(367, 2.2), at(368.5, 1.6),
           arc(379, 2, peak=1.6), run(480, 5)],
    roofs=True,
), 348, brake_drop(**FIRM)), 30, brake_drop(**FIRM))
