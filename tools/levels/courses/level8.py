"""Level 8, the city at night: the traffic of the avenue and its light to
get past (a kicker jumps the queue, an overpass carries the scooter over the
closed street), rooftops under lit windows, gaps between the blocks, and a
stair of pontoons down to the street."""
from course import *  # noqa: F401,F403

LEVEL = insert(insert(Level(
    theme="nightcity",
    road=[(-14, 0), (0, 0), (86, 0), (116, 0)]
    + jump(122, 0, rise=1.6, gap=6, drop=-0.6)
    + [(142, 0.6), (162, 0.6), (176, 1.8), (190, 2.6), (206, 2.6)]
    + pontoon(214, 2.6)
    + [(250, 1.6), (266, 1.4)]
    + pontoon(274, 1.4, drop=1.2)
    + [(310, 0.2), (330, 0), (348, 1.0), (364, 0.2), (380, 0)]
    + jump(390, 0, rise=1.4, gap=8, drop=1.0)
    + [(418, -1.0), (438, -0.4), (460, 0.6), (482, 0), (510, 0), (560, 0), (610, 0)],
    finish=570,
    coins=[run(10, 4), arc(58, 3, peak=2.6), run(97, 3, spacing=3, above=3.4), arc(128, 3, peak=2.6), run(178, 4),
           at(225, 4.6), at(226.5, 4.0), arc(237, 2, peak=1.6), at(285, 3.4), at(286.5, 2.8), arc(297, 2, peak=1.4),
           arc(397, 3, peak=2.8), run(470, 5)],
    actors=[police(-9), checkpoint(330), traffic(30, 2, 10.0, kinds=("taxi", "hatchback")), light(72), kicker(50),
            overpass(86, 6, ramp=12.0), barrier(108)],
    roofs=True,
), 380, brake_drop(**FIRM)), 116, brake_drop(**FIRM))
