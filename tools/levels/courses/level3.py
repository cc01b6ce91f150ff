"""Level 3, the chase through the suburbs: the police waits behind the
scooter at the start and gives chase with its siren as soon as the scooter
rolls; a police checkpoint down the road ends the chase. Humps, a climb,
a jump over a ditch and a fast run home."""
from course import *  # noqa: F401,F403

LEVEL = Level(
    theme="suburb",
    road=[(-30, 0), (-10, 0), (0, 0), (24, 0), (40, 0.8), (56, 0), (70, 0)]
    + bumps(78, 0, 3, spacing=7, height=0.45)
    + [(104, 0), (122, 1.2), (140, 2.6), (156, 3.0), (170, 3.0)]
    + jump(178, 3.0, rise=1.3, gap=7, drop=1.4)
    + [(206, 1.4), (226, 0.8), (246, 0.2), (266, 0), (290, 1.0), (312, 0.2), (330, 0)]
    + bumps(338, 0, 4, spacing=6, height=0.4)
    + [(368, 0), (390, 0.6), (410, 0), (440, 0), (462, 1.4), (480, 1.8), (498, 0.8), (516, 0), (540, 0), (580, 0)],
    finish=540,
    coins=[run(10, 3), run(40, 3, above=1.0), run(80, 3, spacing=7, above=1.1), run(124, 4), run(158, 3),
           arc(185, 3, peak=2.6), run(230, 4), run(292, 3), run(340, 4, spacing=6, above=1.0), run(412, 4), run(470, 3, above=1.0)],
    actors=[police(-5), checkpoint(46)],
    # A wider view than the other levels: the police waiting 7 m behind stays in sight.
    view=7.5,
)
