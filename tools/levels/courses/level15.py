"""Level 15, the jungle: roots and humps under the canopy, a steep bank,
jumps over two gorges and a pontoon over the river."""
from course import *  # noqa: F401,F403

LEVEL = insert(insert(Level(
    theme="jungle",
    road=[(0, 0), (24, 0)]
    + bumps(30, 0, 5, spacing=5, height=0.5)
    + [(60, 0), (74, 1.2), (84, 2.8), (92, 3.6), (106, 3.6), (120, 2.0), (136, 0.6), (146, 0.4)]
    + jump(154, 0.4, rise=1.4, gap=7.5, drop=1.0)
    + [(178, -0.6), (196, -0.2), (206, -0.2)]
    + pontoon(214, -0.2)
    + [(250, -1.2), (268, -0.6)]
    + bumps(276, -0.6, 4, spacing=6, height=0.5)
    + [(306, -0.6), (316, 0.4), (326, 0.6)]
    + jump(334, 0.6, rise=1.7, gap=9, drop=1.4)
    + [(364, -0.8), (384, -0.2), (404, 1.2), (420, 2.0), (436, 1.0), (456, 0), (510, 0), (570, 0), (640, 0)],
    finish=600,
    coins=[run(10, 4), run(31, 5, spacing=5, above=1.1), run(86, 4, above=1.0), arc(161, 3, peak=2.4),
           at(225, 1.6), at(226.5, 1.0), arc(237, 2, peak=1.2), run(278, 4, spacing=6, above=1.1),
           arc(341, 4, peak=3.2), run(406, 3), run(470, 5)],
    roofs=True,
), 326, brake_drop(**HARD)), 24, brake_drop(**HARD))
