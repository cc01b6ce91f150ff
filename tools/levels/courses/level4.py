"""Level 4, the harbour: quays, a ramp over the first dock, and a steep
climb to the warehouse roofs that tips a rider who only holds the gas."""
from course import *  # noqa: F401,F403

LEVEL = Level(
    theme="harbour",
    road=[
        (0, 0), (30, 0), (44, 1.0), (58, 0.2), (70, 0),
        # ramp and the first dock
        (80, 0, LINE), (88, 2.2, LINE), (89, 2.3, GAP), (95, 0.6), (100, 0.2), (120, 0),
        # bumps along the quay
        (126, 0.6), (132, 0), (138, 0.6), (144, 0), (150, 0.6), (156, 0), (180, 0),
        # the climb to the roofs and down again
        (194, 1.2), (202, 3.4), (210, 4.6), (230, 4.8), (246, 3.0), (262, 1.0), (280, 0),
        (320, 0), (336, 1.4), (346, 1.8, GAP), (352, 1.2), (366, 0.2), (380, 0),
        (420, 0), (470, 0), (520, 0), (560, 0),
    ],
    finish=500,
    coins=[run(14, 4), run(60, 3), arc(90, 3, peak=2.6), run(124, 4, spacing=6),
           run(208, 4, above=1.0), run(244, 3), arc(347, 2, peak=2.4), run(390, 5), run(440, 4)],
)
