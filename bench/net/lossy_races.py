#!/usr/bin/env python3
"""Online races of two headless games at real time through a lossy network.

Each race runs in a private network namespace of its own (unshare -rn: only
its own loopback, nothing leaves the machine) where nftables drops a share
of every UDP packet at random, both ways. The real server and two games
(--pace 1, level 1, the accelerator pressed every 5 s from frame 300) race
to the finish. Figures: races in which both games show both racers, the
spread between the two games' gate openings (from their logs, in ms of
the machine's clock), the remote scooter's still frames (the games' own
count), and in --leaver races the time from killing one game mid-race to
the other showing it as left.

  bench/net/lossy_races.py [--races 50] [--loss 20] [--parallel 10] [--leaver]
                           [--build build] [--keep DIR]
"""

import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

FRAMES = 3600  # a minute at real time: the finish comes about 2700 frames in


def ride():
    out = []
    for f in range(300, FRAMES - 2600 + 1, 300):
        out.append({"frame": f - 1, "release": "accelerator"})
        out.append({"frame": f, "press": "accelerator"})
    return out


def race(n, args, root):
    d = os.path.join(root, f"race{n}")
    os.makedirs(d)
    with open(os.path.join(d, "ride.json"), "w") as f:
        json.dump(ride(), f)
    server = os.path.join(args.build, "src/server/scooter-server")
    game = os.path.join(args.build, "src/scooter")
    games = []
    for g in (1, 2):
        games.append(
            f"USER=Rider{g} {game} --headless --level 1 --online --server 127.0.0.1:7777 "
            f"--data {d}/data{g} --pace 1 --frames {FRAMES} --script {d}/ride.json "
            f"--trace {d}/game{g}.jsonl --quiet > {d}/game{g}.out 2>&1 & g{g}=$!;")
    kill = ""
    if args.leaver:
        # Game 2 stops answering mid-race (about 20 s after the room connects).
        kill = ("sleep 25; date +%s%3N > kill.ms; kill -9 $g2; ")
    script = (
        f"cd {d} && ip link set lo up && nft add table inet loss && "
        "nft add chain inet loss out '{ type filter hook output priority 0; }' && "
        f"nft add rule inet loss out meta l4proto udp numgen random mod 100 '<' {args.loss} drop && "
        f"({server} --port 7777 --data {d}/server --room-size 2 --match-wait 600 > server.out 2>&1 & s=$!; "
        + " ".join(games) + " " + kill +
        "wait $g1; wait $g2; kill $s; wait $s) ")
    started = time.time()
    subprocess.run(["unshare", "-rn", "sh", "-c", script], timeout=FRAMES / 60 + 60)
    return d, time.time() - started


def results(trace):
    last = None
    try:
        with open(trace) as f:
            for line in f:
                if '"results"' in line:
                    last = line
    except FileNotFoundError:
        return {}
    if not last:
        return {}
    return {name: t for name, t in json.loads(last)["results"]}


def log_ms(path, pattern):
    try:
        with open(path) as f:
            for line in f:
                m = re.search(pattern, line)
                if m:
                    return int(m.group(1))
    except FileNotFoundError:
        pass
    return None


def still(path):
    try:
        with open(path) as f:
            for line in f:
                m = re.search(r"remote scooters: (\d+) of (\d+) drawn frames stood still, "
                              r"longest ([0-9.]+) s", line)
                if m:
                    return int(m.group(1)), int(m.group(2)), float(m.group(3))
    except FileNotFoundError:
        pass
    return None


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--races", type=int, default=50)
    p.add_argument("--loss", type=int, default=20)
    p.add_argument("--parallel", type=int, default=10)
    p.add_argument("--leaver", action="store_true")
    p.add_argument("--build", default="build")
    p.add_argument("--keep")
    args = p.parse_args()
    args.build = os.path.abspath(args.build)
    root = args.keep or tempfile.mkdtemp(prefix="lossy-races-")
    os.makedirs(root, exist_ok=True)
    with ThreadPoolExecutor(args.parallel) as pool:
        runs = list(pool.map(lambda n: race(n, args, root), range(1, args.races + 1)))
    finished, spreads, leavers, stills, longest = 0, [], [], [0, 0], 0.0
    for d, _ in runs:
        want = {"Rider1"} if args.leaver else {"Rider1", "Rider2"}
        tables = [results(os.path.join(d, "game1.jsonl"))]
        if not args.leaver:
            tables.append(results(os.path.join(d, "game2.jsonl")))
        ok = all(want <= set(t) for t in tables) and (args.leaver or tables[0] == tables[1])
        finished += ok
        if not ok:
            print(f"{d}: tables {tables}", file=sys.stderr)
        gates = [log_ms(os.path.join(d, f"data{g}/game.log"), r"gate opened at unix time (\d+)")
                 for g in (1, 2)]
        if None not in gates:
            spreads.append(abs(gates[0] - gates[1]))
        if args.leaver:
            try:
                killed = int(open(os.path.join(d, "kill.ms")).read())
                shown = log_ms(os.path.join(d, "data1/game.log"), r"left at unix time (\d+)")
                if shown:
                    leavers.append(shown - killed)
            except (FileNotFoundError, ValueError):
                pass
        for g in (1, 2):
            s = still(os.path.join(d, f"data{g}/game.log"))
            if s:
                stills[0] += s[0]
                stills[1] += s[1]
                longest = max(longest, s[2])
    print(f"{args.races} races of two games at real time, {args.loss}% of UDP packets lost each way"
          f"{' (game 2 killed mid-race)' if args.leaver else ''}: {finished} finished with every "
          f"player in every table")
    if spreads:
        print(f"gate spread between the two games: median {statistics.median(spreads):.0f} ms, "
              f"max {max(spreads)} ms ({len(spreads)} races; a frame is 16.7 ms)")
    if leavers:
        print(f"a killed game shown as left after: median {statistics.median(leavers) / 1000:.2f} s,"
              f" max {max(leavers) / 1000:.2f} s ({len(leavers)} races)")
    if stills[1]:
        print(f"remote scooter still while moving: {stills[0]} of {stills[1]} drawn frames, "
              f"longest {longest:.2f} s")
    if not args.keep:
        shutil.rmtree(root, ignore_errors=True)
    return 0 if finished == args.races else 1


if __name__ == "__main__":
    sys.exit(main())
