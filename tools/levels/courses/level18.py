"""Level 18, the storm over the docks: the traffic of the dock road and its
light to get past (a kicker jumps the queue, an overpass carries the scooter
over the closed road), a jump to the crane rails, pontoons one after another and
a slick road in the rain."""
from course import *  # noqa: F401,F403

LEVEL = insert(insert(Level(
    theme="storm",
    road=[(-14, 0), (0, 0), (82, 0), (112, 0)]
    + jump(118, 0, rise=1.6, gap=6.5, drop=-0.8)
    + [(138, 0.8), (154, 0.8), (160, 0.8)]
    + pontoon(168, 0.8)
    + [(204, -0.2), (214, -0.2)]
    + pontoon(222, -0.2, drop=1.2)
    + [(258, -1.0), (278, -0.2), (294, 1.2), (308, 2.4), (322, 2.6), (336, 1.4), (350, 0.4), (360, 0.2)]
    + jump(368, 0.2, rise=1.6, gap=9, drop=1.2)
    + [(398, -1.0), (410, -1.0)]
    + pontoon(418, -1.0, drop=1.0)
    + [(454, -1.6), (474, -0.8), (494, 0.4), (514, 0), (570, 0), (630, 0), (710, 0)],
    finish=670,
    coins=[run(10, 4), arc(58, 3, peak=2.6), run(97, 3, spacing=3, above=3.4), arc(124, 3, peak=2.6), at(179, 2.8), at(180.5, 2.2),
           arc(191, 2, peak=1.8), at(233, 1.6), at(234.5, 1.0), arc(245, 2, peak=1.0), run(296, 4, above=1.0),
           arc(375, 4, peak=3.0), at(429, 0.8), at(430.5, 0.2), arc(441, 2, peak=0.6), run(530, 5)],
    actors=[police(-9), checkpoint(450), traffic(30, 2, 10.0, kinds=("hatchback", "taxi")), light(72), kicker(50),
            overpass(86, 6, ramp=12.0), barrier(108)],
    roofs=True,
), 410, brake_drop(**HARD)), 112, brake_drop(**HARD))
