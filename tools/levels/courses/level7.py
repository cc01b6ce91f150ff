"""Level 7, the canyon: mesas cut by chasms, a steep climb to the rim and
two pontoons of fallen rock."""
from course import *  # noqa: F401,F403

LEVEL = Level(
    theme="canyon",
    road=[(0, 0), (30, 0), (44, 0.6), (58, 0)]
    + jump(66, 0, rise=1.2, gap=6, drop=0.6)
    + [(88, -0.6), (104, -0.2), (118, 1.4), (128, 2.8), (138, 3.6), (158, 3.8), (170, 3.4)]
    + pontoon(178, 3.4)
    + [(214, 2.4), (232, 1.4), (250, 0.6), (266, 0.4)]
    + bumps(272, 0.4, 3, spacing=6, height=0.5)
    + [(300, 0.4), (314, 0.4)]
    + pontoon(322, 0.4, rise=1.6, drop=1.1)
    + [(358, -0.4), (380, 0.6), (396, 2.0), (410, 2.4), (428, 1.2), (446, 0)]
    + jump(456, 0, rise=1.4, gap=7, drop=1.0)
    + [(482, -1.0), (510, -0.6), (560, -0.6), (620, -0.6)],
    finish=580,
    coins=[run(14, 4), arc(72, 3, peak=2.2), run(120, 3, above=1.0), run(142, 4), at(189, 5.4), at(190.5, 4.8),
           run(276, 3, spacing=6, above=1.1), at(333, 2.4), arc(345, 2, peak=1.6), run(398, 3), arc(463, 3, peak=2.6),
           run(520, 5)],
    roofs=True,
)
