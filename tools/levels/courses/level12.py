"""Level 12, the rain: a wet high street with less grip, its traffic and a
light to get past (a kicker jumps the queue), a row of puddled dips, a
pontoon over the flooded ditch, and hills that are slick going up."""
from course import *  # noqa: F401,F403

LEVEL = insert(insert(Level(
    theme="rain",
    road=[(-14, 0), (0, 0), (28, 0), (40, -0.6), (52, 0), (64, -0.6), (76, 0), (88, -0.6), (100, 0), (112, 0)]
    + pontoon(120, 0)
    + [(156, -1.0), (176, -0.2), (194, 1.6), (206, 2.8), (220, 3.0), (236, 1.6), (252, 0.2), (268, 0)]
    + bumps(274, 0, 4, spacing=5, height=0.45)
    + [(300, 0), (310, 0)]
    + jump(318, 0, rise=1.5, gap=8, drop=1.0)
    + [(346, -1.0), (364, -0.6), (372, -0.6)]
    + pontoon(380, -0.6, drop=0.8)
    + [(416, -1.4), (440, -0.8), (460, 0.4), (480, 0), (530, 0), (590, 0)],
    finish=550,
    coins=[run(10, 4), at(40, 0.3), at(64, 0.3), at(88, 0.3), at(131, 2.0), at(132.5, 1.4), arc(143, 2, peak=1.6),
           run(196, 4, above=1.0), run(276, 4, spacing=5, above=1.0), arc(325, 3, peak=2.8), at(391, 1.4),
           at(392.5, 0.8), arc(403, 2, peak=1.0), run(490, 5)],
    actors=[police(-9), checkpoint(330), traffic(30, 2, 10.0, kinds=("hatchback", "taxi")), light(72),
            kicker(50), overpass(86, 6, ramp=12.0), barrier(108)],
    roofs=True,
), 310, brake_drop(**FIRM)), 112, brake_drop(**FIRM))
