"""Level 1, the meadow: rolling hills, two ramps and a steep climb. The
first level and the most forgiving: holding the gas gets a rider through."""
from course import *  # noqa: F401,F403

LEVEL = Level(
    theme="meadow",
    # Its own walls at both ends; ramps are short rises followed by a drop.
    walls=False,
    start=(2.0, 0.32),
    road=[
        (-24, 9), (-22, 1), (-20, 0), (0, 0), (30, 0), (45, 1.2), (60, 2.6), (75, 1.0), (90, -0.8), (105, 0),
        (112, 1.2), (117, 2.6), (119.5, 3.1), (121, 0.9), (124, 0.2), (138, 0), (152, 1.8), (166, 4.4), (180, 6.0),
        (194, 5.0), (208, 2.4), (222, 0.2), (236, -0.8), (250, 0.4), (258, 2.2), (262, 3.2), (263.5, 3.4),
        (265, 1.2), (268, 0.4), (282, 0), (288, 0.8), (293, 4.0), (297, 6.8), (303, 8.6), (312, 9.2), (324, 9.0),
        (340, 6.8), (354, 3.4), (368, 0.8), (382, 0), (396, 1.6), (410, 0.2), (424, 1.8), (438, 3.6), (452, 2.6),
        (466, 0.8), (480, 0), (560, 0), (600, 0), (602, 9),
    ],
    finish=520,
    # Runs along the road, and the coins over the two ramps where a jump carries the scooter.
    coins=[run(x, 3) for x in (14, 52, 84, 146, 196, 240, 300, 388, 430, 470)]
    + [run(123.5, 3, spacing=2.5, above=1.6), run(267.5, 3, spacing=2.5, above=1.8)],
)
