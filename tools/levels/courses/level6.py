"""Level 6, the desert: long dunes that throw the scooter into the air,
two jumps over dry washes and a pontoon over the oasis."""
from course import *  # noqa: F401,F403

LEVEL = Level(
    theme="desert",
    road=[(0, 0), (28, 0), (44, 1.6), (58, 0.2), (74, 2.0), (88, 0.0), (104, 2.4), (118, 0.2), (136, 0)]
    + jump(146, 0, rise=1.3, gap=7, drop=0.8)
    + [(170, -0.8), (196, 0.4), (214, 2.2), (232, 3.0), (250, 1.4), (266, 0.2), (280, 0)]
    + pontoon(290, 0)
    + [(326, -1.0), (350, -0.4), (366, 0.6), (380, -0.2), (396, 0.8), (410, 0)]
    + jump(420, 0, rise=1.5, gap=8, drop=1.2)
    + [(446, -1.2), (470, -0.6), (500, -0.6), (550, -0.6), (600, -0.6)],
    finish=560,
    coins=[run(12, 4), arc(42, 3, peak=2.6), arc(100, 3, peak=3.0), arc(153, 3, peak=2.4), run(216, 4, above=1.1),
           at(301, 2.0), at(302.5, 1.4), arc(313, 2, peak=1.6), arc(427, 3, peak=2.8), run(480, 5)],
    roofs=True,
)
