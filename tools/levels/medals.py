"""Writes data/medals.json: every level's author, gold, silver and bronze times
(seconds), from the reference rides' checks in tools/levels/courses/ for the
levels in data/levels/.

    python3 tools/levels/medals.py
"""
import json
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "..", "data")
COURSES = os.path.join(HERE, "courses")

# Medal times as multiples of the reference ride's (the author's) time, rounded up to a
# tenth of a second: gold asks for a ride close to the author's, bronze for a clean one.
MEDALS = (("gold", 1.08), ("silver", 1.20), ("bronze", 1.40))


def reference_time(number):
    """The finish time of the level's reference ride, seconds; 0 before it has one."""
    path = os.path.join(COURSES, f"level{number}.ride.check.json")
    if not os.path.exists(path):
        return 0
    with open(path) as f:
        return json.load(f)["score"]


def numbers():
    found = []
    for f in os.listdir(os.path.join(DATA, "levels")):
        if f.startswith("level") and f.endswith(".json") and f[5:-5].isdigit():
            found.append(int(f[5:-5]))
    return sorted(found)


def main():
    levels = []
    for n in numbers():
        author = reference_time(n)
        if author <= 0:
            continue
        entry = {"level": n, "author": round(author, 2)}
        for name, factor in MEDALS:
            entry[name] = math.ceil(author * factor * 10) / 10
        levels.append(entry)
    with open(os.path.join(DATA, "medals.json"), "w") as f:
        json.dump({"levels": levels}, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
