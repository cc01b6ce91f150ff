"""Level 19, the hills at dusk: a long course that strings together all
the road asks for: dunes, a steep climb, two jumps and three pontoons."""
from course import *  # noqa: F401,F403

LEVEL = insert(insert(Level(
    theme="dusk",
    road=[(0, 0), (24, 0), (38, 1.4), (52, 0), (66, 1.6), (80, 0), (90, 0)]
    + pontoon(98, 0)
    + [(134, -1.0), (150, -0.4), (166, 1.2), (178, 2.8), (188, 3.6), (204, 3.6), (210, 3.6)]
    + jump(216, 3.6, rise=1.0, gap=8, drop=2.0)
    + [(244, 1.4), (262, 0.4), (272, 0.4)]
    + pontoon(280, 0.4)
    + [(316, -0.6), (332, -0.2)]
    + bumps(340, -0.2, 4, spacing=5, height=0.5)
    + [(364, -0.2), (372, -0.2)]
    + pontoon(380, -0.2, drop=1.0)
    + [(416, -0.8), (436, 0), (450, 0.2)]
    + jump(458, 0.2, rise=1.6, gap=9, drop=1.2)
    + [(488, -1.0), (510, -0.4), (530, 0.8), (550, 0), (610, 0), (670, 0), (740, 0)],
    finish=700,
    coins=[run(10, 3), arc(34, 3, peak=2.4), arc(62, 3, peak=2.6), at(109, 2.0), at(110.5, 1.4),
           arc(121, 2, peak=1.6), run(168, 3, above=1.0), arc(223, 4, peak=3.6), at(291, 2.4), at(292.5, 1.8),
           arc(303, 2, peak=1.6), run(342, 3, spacing=5, above=1.1), at(391, 1.6), at(392.5, 1.0),
           arc(403, 2, peak=1.0), arc(465, 3, peak=2.8), run(560, 3)],
    roofs=True,
), 372, brake_drop(**HARD)), 90, brake_drop(**HARD))
