"""Level 18, the storm over the docks: over the traffic queueing at the
closed dock road, a jump to the crane rails, pontoons one after another and
a slick road in the rain."""
from course import *  # noqa: F401,F403

LEVEL = Level(
    theme="storm",
    road=[(-14, 0), (0, 0), (82, 0)]
    + jump(88, 0, rise=1.6, gap=6.5, drop=-0.8)
    + [(108, 0.8), (124, 0.8), (130, 0.8)]
    + pontoon(138, 0.8)
    + [(174, -0.2), (184, -0.2)]
    + pontoon(192, -0.2, drop=0.8)
    + [(228, -1.0), (248, -0.2), (264, 1.2), (278, 2.4), (292, 2.6), (306, 1.4), (320, 0.4), (330, 0.2)]
    + jump(338, 0.2, rise=1.6, gap=9, drop=1.2)
    + [(368, -1.0), (380, -1.0)]
    + pontoon(388, -1.0, drop=0.6)
    + [(424, -1.6), (444, -0.8), (464, 0.4), (484, 0), (540, 0), (600, 0), (680, 0)],
    finish=640,
    coins=[run(10, 4), run(26, 4, spacing=6, above=3.4), arc(94, 3, peak=2.6), at(149, 2.8), at(150.5, 2.2),
           arc(161, 2, peak=1.8), at(203, 1.6), at(204.5, 1.0), arc(215, 2, peak=1.0), run(266, 4, above=1.0),
           arc(345, 4, peak=3.0), at(399, 0.8), at(400.5, 0.2), arc(411, 2, peak=0.6), run(500, 5)],
    actors=[police(-9), checkpoint(420), overpass(8, 34), traffic(24, 3, 8.0, kinds=("van", "taxi", "hatchback")),
            light(42), barrier(52)],
)
