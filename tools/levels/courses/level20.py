"""Level 20, midnight: the last and longest ride. Everything at once and
closer together: humps straight into pontoons, a climb to a high jump,
and a final string of islands before the finish."""
from course import *  # noqa: F401,F403

LEVEL = Level(
    theme="midnight",
    road=[(-14, 0), (0, 0), (22, 0)]
    + bumps(28, 0, 4, spacing=5, height=0.5)
    + [(48, 0), (56, 0)]
    + pontoon(62, 0)
    + [(98, -1.0), (112, -0.4), (120, -0.4)]
    + jump(126, -0.4, rise=1.6, gap=7, drop=-0.4)
    + [(146, 0.0), (160, 1.2), (172, 2.6), (182, 3.4), (196, 3.4), (202, 3.4)]
    + pontoon(208, 3.4, drop=1.2)
    + [(244, 1.8), (260, 0.8), (270, 0.6)]
    + jump(278, 0.6, rise=1.6, gap=9, drop=1.6)
    + [(308, -1.0), (324, -0.6)]
    + bumps(330, -0.6, 4, spacing=5, height=0.5)
    + [(354, -0.6), (362, -0.6)]
    + pontoon(368, -0.6)
    + [(404, -1.6), (414, -1.6)]
    + pontoon(420, -1.6, drop=0.8)
    + [(456, -2.0), (476, -0.8), (494, 1.0), (510, 0.2), (530, 0), (600, 0), (660, 0), (740, 0)],
    finish=700,
    coins=[run(8, 3), run(29, 3, spacing=5, above=1.1), at(73, 2.0), at(74.5, 1.4), arc(85, 2, peak=1.6),
           arc(132, 3, peak=2.6), run(162, 3, above=1.0), at(219, 5.4), at(220.5, 4.8), arc(231, 2, peak=1.6),
           arc(285, 4, peak=3.2), run(331, 3, spacing=5, above=1.1), at(379, 1.4), at(380.5, 0.8),
           arc(391, 2, peak=0.6), at(431, 0.4), at(432.5, -0.2), arc(443, 2, peak=0.6), run(540, 3)],
    actors=[police(-9), checkpoint(470)],
)
