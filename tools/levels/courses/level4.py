"""Level 4, the harbour: along the quays, over the first dock by way of a
pontoon (too fast off the ramp and the pontoon is missed), up onto the
warehouse roofs, and a last jump over the fish dock."""
from course import *  # noqa: F401,F403

LEVEL = Level(
    theme="harbour",
    road=[
        (0, 0), (30, 0), (44, 0.8), (58, 0.2), (70, 0),
        # the ramp, the pontoon and the far quay
        (80, 0, LINE), (86, 1.5, LINE), (86.5, 1.5, GAP), (89.5, 0.0, LINE), (94, 0.0, LINE),
        (96.5, 0.6, GAP), (102.5, -1.0), (120, -1.0), (140, 0),
        # bumps along the quay
        (146, 0.5), (152, 0), (158, 0.5), (164, 0), (170, 0.5), (176, 0), (190, 0),
        # up onto the warehouse roofs and down again
        (204, 1.2), (212, 3.4), (220, 4.6), (240, 4.8), (256, 3.0), (272, 1.0), (290, 0),
        # the fish dock
        (320, 0), (330, 0, LINE), (336, 1.4, LINE), (336.5, 1.4, GAP), (344, 0.2), (366, 0.2), (380, 0),
        (420, 0), (470, 0), (540, 0),
    ],
    finish=500,
    coins=[run(14, 4), run(60, 3), at(91, 1.0), at(92.5, 1.0), arc(103, 3, peak=1.6), run(146, 4, spacing=6),
           run(214, 4, above=1.0), run(244, 3), arc(337, 3, peak=2.6), run(390, 5), run(440, 4)],
    roofs=True,
)
