"""Level 17, the glacier by night: ice with little grip, a climb that
must be taken gently, floes to hop and a jump over the crevasse."""
from course import *  # noqa: F401,F403

# On ice the brake bites less: the second brake drop has a longer flat to slow down on.
LEVEL = insert(insert(Level(
    theme="ice",
    road=[(0, 0), (28, 0), (42, 0.6), (56, 0), (70, 0.8), (84, 0), (96, 0)]
    + pontoon(104, 0)
    + [(140, -1.0), (156, -0.6), (172, 0.6), (186, 1.8), (198, 2.4), (214, 2.4), (228, 1.4), (240, 1.2)]
    + jump(248, 1.2, rise=1.2, gap=7.5, drop=1.4)
    + [(276, -0.4), (294, -0.2), (302, -0.2)]
    + pontoon(310, -0.2, drop=0.8)
    + [(346, -1.2), (366, -0.6)]
    + bumps(374, -0.6, 4, spacing=6, height=0.4)
    + [(404, -0.6), (420, 0.2), (440, 0), (500, 0), (560, 0), (620, 0)],
    finish=580,
    coins=[run(10, 4), run(40, 3), run(68, 3), at(115, 2.0), at(116.5, 1.4), arc(127, 2, peak=1.6),
           run(174, 4, above=1.0), arc(255, 3, peak=2.8), at(321, 1.4), at(322.5, 0.8), arc(333, 2, peak=1.0),
           run(376, 4, spacing=6, above=1.0), run(450, 5)],
    roofs=True,
), 294, brake_drop(**dict(HARD, flat=24.0))), 28, brake_drop(**HARD))
