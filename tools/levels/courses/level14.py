"""Level 14, the beach at sunset: sand dunes in a row, a jump from the
boardwalk, and three pontoons between the breakwaters."""
from course import *  # noqa: F401,F403

LEVEL = insert(insert(Level(
    theme="sunset",
    road=[(0, 0), (26, 0), (40, 1.4), (54, 0), (68, 1.6), (82, 0), (96, 1.8), (110, 0), (124, 0)]
    + pontoon(132, 0)
    + [(168, -1.0), (184, -0.4), (196, 0.2)]
    + jump(204, 0.2, rise=1.4, gap=7.5, drop=0.8)
    + [(228, -0.6), (242, -0.2), (252, -0.2)]
    + pontoon(260, -0.2, drop=1.0)
    + [(296, -0.8), (316, 0.2), (332, 1.4), (348, 0.6), (364, 0.4), (372, 0.4)]
    + pontoon(380, 0.4)
    + [(416, -0.6), (436, 0), (456, 1.0), (474, 0), (500, 0), (560, 0), (620, 0)],
    finish=580,
    coins=[run(10, 4), arc(36, 3, peak=2.4), arc(64, 3, peak=2.6), arc(92, 3, peak=2.8), at(143, 2.0),
           at(144.5, 1.4), arc(155, 2, peak=1.6), arc(211, 3, peak=2.6), at(271, 1.8), at(272.5, 1.2),
           arc(283, 2, peak=1.0), at(391, 2.4), at(392.5, 1.8), arc(403, 2, peak=1.8), run(510, 5)],
    roofs=True,
), 252, brake_drop(**FIRM)), 124, brake_drop(**FIRM))
