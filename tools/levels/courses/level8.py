"""Level 8, the city at night: over the traffic queueing at the closed
street, rooftops under lit windows, gaps between the blocks, and a stair of
pontoons down to the street."""
from course import *  # noqa: F401,F403

LEVEL = Level(
    theme="nightcity",
    road=[(-14, 0), (0, 0), (86, 0)]
    + jump(92, 0, rise=1.6, gap=6, drop=-0.6)
    + [(112, 0.6), (132, 0.6), (146, 1.8), (160, 2.6), (176, 2.6)]
    + pontoon(184, 2.6)
    + [(220, 1.6), (236, 1.4)]
    + pontoon(244, 1.4, drop=1.2)
    + [(280, 0.2), (300, 0), (318, 1.0), (334, 0.2), (350, 0)]
    + jump(360, 0, rise=1.4, gap=8, drop=1.0)
    + [(388, -1.0), (408, -0.4), (430, 0.6), (452, 0), (480, 0), (530, 0), (580, 0)],
    finish=540,
    coins=[run(10, 4), run(30, 4, spacing=6, above=3.4), arc(98, 3, peak=2.6), run(148, 4), at(195, 4.6),
           at(196.5, 4.0), arc(207, 2, peak=1.6), at(255, 3.4), at(256.5, 2.8), arc(267, 2, peak=1.4),
           arc(367, 3, peak=2.8), run(440, 5)],
    actors=[police(-9), checkpoint(300), overpass(10, 36), traffic(26, 3, 8.0), light(45), barrier(56)],
)
