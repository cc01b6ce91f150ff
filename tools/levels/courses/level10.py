"""Level 10, the industrial zone: loading ramps, a row of speed humps,
two pontoons between the sheds and a long jump over the rail cutting."""
from course import *  # noqa: F401,F403

LEVEL = Level(
    theme="industrial",
    road=[(0, 0), (26, 0), (40, 0.8), (52, 0)]
    + bumps(60, 0, 5, spacing=5, height=0.4)
    + [(90, 0), (100, 0)]
    + pontoon(108, 0)
    + [(140, -1.0), (160, -0.4), (176, 1.0), (190, 1.6), (204, 1.6)]
    + pontoon(212, 1.6, drop=1.4)
    + [(244, 0.2), (262, 0), (280, 1.2), (296, 2.2), (312, 1.0), (330, 0)]
    + jump(340, 0, rise=1.6, gap=9, drop=1.2)
    + [(370, -1.2), (392, -0.6), (410, 0.4), (430, 0)]
    + bumps(438, 0, 3, spacing=6, height=0.5)
    + [(470, 0), (520, 0), (580, 0), (640, 0)],
    finish=600,
    coins=[run(10, 4), run(61, 5, spacing=5, above=1.0), at(119, 2.0), at(120.5, 1.4), arc(131, 2, peak=1.6),
           run(178, 3), at(223, 3.6), at(224.5, 3.0), arc(235, 2, peak=1.2), run(282, 4), arc(347, 4, peak=3.0),
           run(440, 3, spacing=6, above=1.1), run(500, 5)],
)
