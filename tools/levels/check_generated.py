"""Checks that every generated file under data/ matches its source.

Runs each generator of tools/levels (every script there with a main) in a
copy of the tree under a temporary folder and compares what it writes with
the files in data/. Exit status 0 when all match, 1 with the differing
files named (regenerate them with the script named), 2 when a generator
fails.
"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))


def generators():
    out = []
    for f in sorted(os.listdir(HERE)):
        if f.endswith(".py") and f != os.path.basename(__file__):
            with open(os.path.join(HERE, f)) as src:
                if 'if __name__ == "__main__"' in src.read():
                    out.append(f)
    # The shared prefabs first: level writers may look at them.
    out.sort(key=lambda f: (f != "prefabs.py", f))
    return out


def snapshot(folder):
    files = {}
    for dirpath, _, names in os.walk(folder):
        for n in names:
            p = os.path.join(dirpath, n)
            with open(p, "rb") as f:
                files[os.path.relpath(p, folder)] = f.read()
    return files


def main():
    with tempfile.TemporaryDirectory(prefix="scooter-generated-") as tmp:
        shutil.copytree(os.path.join(ROOT, "tools", "levels"), os.path.join(tmp, "tools", "levels"),
                        ignore=shutil.ignore_patterns("__pycache__"))
        shutil.copytree(os.path.join(ROOT, "data"), os.path.join(tmp, "data"))
        before = snapshot(os.path.join(tmp, "data"))
        written = {}
        for g in generators():
            # Each generator's output is what changed or appeared in the copy.
            mark = snapshot(os.path.join(tmp, "data"))
            for p in list(mark):
                os.utime(os.path.join(tmp, "data", p), (0, 0))
            r = subprocess.run([sys.executable, os.path.join(tmp, "tools", "levels", g)],
                               cwd=os.path.join(tmp, "tools", "levels"), capture_output=True, text=True)
            if r.returncode != 0:
                print(f"tools/levels/{g} failed:\n{r.stdout}{r.stderr}")
                return 2
            for dirpath, _, names in os.walk(os.path.join(tmp, "data")):
                for n in names:
                    p = os.path.join(dirpath, n)
                    if os.stat(p).st_mtime != 0:
                        written[os.path.relpath(p, os.path.join(tmp, "data"))] = g
        bad = []
        after = snapshot(os.path.join(tmp, "data"))
        for rel, g in sorted(written.items()):
            if before.get(rel) != after[rel]:
                state = "missing from data/" if rel not in before else "differs from its source"
                bad.append(f"data/{rel} {state}: run python3 tools/levels/{g}")
        print(f"{len(written)} generated files checked")
        for b in bad:
            print(b)
        return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
