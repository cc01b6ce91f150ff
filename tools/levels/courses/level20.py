"""Level 20, midnight: the last and longest ride. The late traffic of the
high street first, its light and an overpass where the scooter catches up; then everything
at once and closer together: humps straight into pontoons, a climb to a high jump,
and a final string of islands before the finish."""
from course import *  # noqa: F401,F403

LEVEL = insert(insert(Level(
    theme="midnight",
    road=[(-14, 0), (0, 0), (22, 0), (60, 0), (100, 0), (134, 0)]
    + bumps(140, 0, 4, spacing=5, height=0.5)
    + [(160, 0), (168, 0)]
    + pontoon(174, 0)
    + [(210, -1.0), (224, -0.4), (232, -0.4)]
    + jump(238, -0.4, rise=1.6, gap=7, drop=-0.4)
    + [(258, 0.0), (272, 1.2), (284, 2.6), (294, 3.4), (308, 3.4), (314, 3.4)]
    + pontoon(320, 3.4, drop=1.2)
    + [(356, 1.8), (372, 0.8), (382, 0.6)]
    + jump(390, 0.6, rise=1.6, gap=9, drop=1.6)
    + [(420, -1.0), (436, -0.6)]
    + bumps(442, -0.6, 4, spacing=5, height=0.5)
    + [(466, -0.6), (474, -0.6)]
    + pontoon(480, -0.6)
    + [(516, -1.6), (526, -1.6)]
    + pontoon(532, -1.6, drop=1.2)
    + [(568, -2.0), (588, -0.8), (606, 1.0), (622, 0.2), (642, 0), (712, 0), (772, 0), (852, 0)],
    finish=812,
    coins=[run(8, 3), run(141, 3, spacing=5, above=1.1), at(185, 2.0), at(186.5, 1.4), arc(197, 2, peak=1.6),
           arc(244, 3, peak=2.6), run(274, 3, above=1.0), at(331, 5.4), at(332.5, 4.8), arc(343, 2, peak=1.6),
           arc(397, 4, peak=3.2), run(443, 3, spacing=5, above=1.1), at(491, 1.4), at(492.5, 0.8),
           arc(503, 2, peak=0.6), at(543, 0.4), at(544.5, -0.2), arc(555, 2, peak=0.6), run(652, 3)],
    actors=[police(-9), checkpoint(582), traffic(34, 3, 8.0, kinds=("van", "hatchback", "taxi")), light(62),
            overpass(80, 26, ramp=12.0), barrier(120)],
    roofs=True,
), 474, brake_drop(**HARD)), 134, brake_drop(**HARD))
