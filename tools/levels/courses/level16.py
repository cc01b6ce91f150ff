"""Level 16, the volcano: black rock over glowing lava, islands to hop in
a row (too fast and an island is missed), a climb up the cone and the long
jump down its flank."""
from course import *  # noqa: F401,F403

LEVEL = insert(insert(Level(
    theme="volcano",
    road=[(-14, 0), (0, 0), (26, 0), (40, 0.8), (54, 0.2), (64, 0.2)]
    + pontoon(72, 0.2)
    + [(108, -0.8), (124, -0.8)]
    + pontoon(132, -0.8, drop=1.0)
    + [(166, -1.8), (180, -0.8), (196, 0.6), (208, 2.0), (218, 3.2), (226, 3.8), (240, 3.8), (246, 3.8)]
    + jump(252, 3.8, rise=1.0, gap=9, drop=2.4)
    + [(282, 1.2), (300, 0.2), (314, 0)]
    + bumps(320, 0, 4, spacing=5, height=0.5)
    + [(344, 0), (352, 0)]
    + pontoon(360, 0)
    + [(396, -1.0), (416, -0.4), (436, 0.8), (456, 0), (510, 0), (570, 0), (640, 0)],
    finish=600,
    coins=[run(10, 4), at(83, 2.2), at(84.5, 1.6), arc(95, 2, peak=1.8), at(143, 1.2), at(144.5, 0.6),
           arc(155, 2, peak=1.0), run(198, 4, above=1.0), arc(259, 4, peak=3.4), run(322, 4, spacing=5, above=1.1),
           at(371, 2.0), at(372.5, 1.4), arc(383, 2, peak=1.6), run(470, 5)],
    actors=[police(-9), checkpoint(350)],
    roofs=True,
), 352, brake_drop(**HARD)), 26, brake_drop(**HARD))
