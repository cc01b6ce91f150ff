"""Level 10, the industrial zone: the works road and its traffic at a light
(a kicker jumps the queue, an overpass carries the scooter over the closed
gate), loading ramps, a row of speed humps, two pontoons between the sheds
and a long jump over the rail cutting."""
from course import *  # noqa: F401,F403

LEVEL = insert(insert(Level(
    theme="industrial",
    road=[(0, 0), (60, 0), (90, 0), (118, 0), (132, 0.8), (144, 0)]
    + bumps(152, 0, 5, spacing=5, height=0.4)
    + [(182, 0), (192, 0)]
    + pontoon(200, 0, drop=1.2)
    + [(232, -1.0), (252, -0.4), (268, 1.0), (282, 1.6), (296, 1.6)]
    + pontoon(304, 1.6, drop=1.4)
    + [(336, 0.2), (354, 0), (372, 1.2), (388, 2.2), (404, 1.0), (422, 0)]
    + jump(432, 0, rise=1.6, gap=9, drop=1.2)
    + [(462, -1.2), (484, -0.6), (502, 0.4), (522, 0)]
    + bumps(530, 0, 3, spacing=6, height=0.5)
    + [(562, 0), (612, 0), (672, 0), (732, 0)],
    finish=692,
    coins=[run(10, 4), run(97, 3, spacing=3, above=3.4), run(153, 5, spacing=5, above=1.0), at(211, 2.0),
           at(212.5, 1.4), arc(223, 2, peak=1.6), run(270, 3), at(315, 3.6), at(316.5, 3.0), arc(327, 2, peak=1.2), run(374, 4), arc(439, 4, peak=3.0),
           run(532, 3, spacing=6, above=1.1), run(592, 5)],
    actors=[traffic(30, 2, 10.0, kinds=("hatchback", "taxi")), light(72), kicker(50),
            overpass(86, 6, ramp=12.0), barrier(108)],
    roofs=True,
), 422, brake_drop(**FIRM)), 118, brake_drop(**FIRM))
