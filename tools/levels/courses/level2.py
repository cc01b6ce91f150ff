"""Level 2, the town at dusk: traffic drives the high street, queues behind
slower cars and stops at three traffic lights. Overpasses in the near lane
carry the scooter over the traffic where it catches up with the cars, a
wooden ramp jumps it, and ramp zones help the cars over two humps."""
from course import *  # noqa: F401,F403

LEVEL = Level(
    theme="town",
    road=[(0, 0), (40, 0), (80, 0), (120, 0), (130, 0), (138, 0.3), (150, 1.3), (158, 1.6), (166, 1.3), (178, 0.3),
          (186, 0), (200, 0), (214, 0.0), (222, 0.5), (230, 0.8), (238, 0.5), (246, 0), (260, 0), (300, 0),
          (340, 0), (380, 0), (420, 0), (460, 0), (500, 0), (540, 0), (560, 0), (600, 0)],
    finish=560,
    coins=[run(20, 3), run(44, 3), run(96, 5, spacing=6, above=3.4), run(160, 3), arc(266, 3, peak=2.6),
           run(306, 5, spacing=8, above=3.4), run(380, 3), run(420, 3), run(472, 5, spacing=12, above=3.4)],
    actors=[traffic(62, 3, spacing=5.6), traffic(204, 3, spacing=5.6, kinds=("van", "hatchback", "taxi")),
            traffic(368, 4, spacing=5.8, kinds=("taxi", "hatchback", "van", "hatchback")),
            light(112), light(262), light(410),
            overpass(80, 35), overpass(290, 47), overpass(455, 72),
            kicker(256),
            rampzone("long", 136, 152), rampzone("curve", 152, 164), rampzone("short", 212, 226),
            rampzone("curve", 226, 234)],
)
