"""Level 13, autumn woods: a long downhill run into a jump, leaf-covered
humps, two pontoons over the brook and a climb out of the valley."""
from course import *  # noqa: F401,F403

LEVEL = insert(insert(Level(
    theme="autumn",
    road=[(0, 3.0), (24, 3.0), (40, 2.4), (60, 1.0), (76, 0.4)]
    + jump(84, 0.4, rise=1.2, gap=7, drop=1.0)
    + [(106, -0.6), (118, -0.6)]
    + bumps(124, -0.6, 4, spacing=6, height=0.5)
    + [(156, -0.6), (166, -0.6)]
    + pontoon(174, -0.6)
    + [(210, -1.6), (226, -1.2), (236, -1.2)]
    + pontoon(244, -1.2, drop=1.0)
    + [(280, -1.8), (298, -1.0), (314, 0.6), (326, 1.8), (336, 2.4), (352, 2.4), (366, 1.2), (382, 0.4)]
    + jump(390, 0.4, rise=1.5, gap=8.5, drop=1.2)
    + [(420, -0.8), (440, -0.2), (460, 0.6), (480, 0), (540, 0), (600, 0)],
    finish=560,
    coins=[run(12, 4), run(44, 3), arc(90, 3, peak=2.4), run(126, 4, spacing=6, above=1.1), at(185, 1.4),
           at(186.5, 0.8), arc(197, 2, peak=1.0), at(255, 0.8), at(256.5, 0.2), arc(267, 2, peak=0.6),
           run(316, 4, above=1.0), arc(397, 3, peak=3.0), run(490, 5)],
    roofs=True,
), 236, brake_drop(**FIRM)), 24, brake_drop(**FIRM))
