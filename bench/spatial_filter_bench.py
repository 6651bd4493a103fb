#!/usr/bin/python3
"""The driver's spatial index beside FlatGeobuf's own, as a user meets them:
whole `ogr2ogr -spat` processes that copy the features of 1% of the area to a
FlatGeobuf file, from a data base of 1,000,000 lines and from a FlatGeobuf
file of the very same features (made from the data base by ogr2ogr, with its
packed R-tree). The data base's index is made in memory on first use, so
every KESTREL run pays for making it; FlatGeobuf's lies in its file.

The lines (code 10, 8 positions each) wander within 5 units of a straight
piece between two neighbouring points of a 100 x 100 grid 10 units apart, so
that the node file holds 10,000 nodes; the area is 1,000 by 1,000, the filter
a 100 by 100 window in its middle. The data base is made by the program
itself, importing a generated ASCII interchange file (menu choice 5).

Both commands run in alternating pairs under farm-bench, which prints the
medians and the ratio KESTREL / FlatGeobuf pair by pair.

  bench/spatial_filter_bench.py [BUILD_DIR] [RUNS]

BUILD_DIR holds the program and gdalplugins/ogr_KESTREL.so (a Release
build: cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release).
"""
import os
import random
import subprocess
import sys

ENTRIES = 1_000_000
POSITIONS = 8
GRID = 100
SPACING = 10.0
WINDOW = "450 450 550 550"  # 1% of the 1,000 x 1,000 area


def generate_ascii(path):
    """The entry number of an ASCII file is read as a 16-bit integer and not
    kept: it counts from 1 to 9,999 and again."""
    rng = random.Random(24)
    with open(path, "w") as out:
        out.write("SPATIAL\n0 0\n1000 0\n1000 1000\n0 1000\n")
        lines = []
        for k in range(1, ENTRIES + 1):
            gx, gy = rng.randrange(GRID - 1), rng.randrange(GRID - 1)
            x0, y0 = gx * SPACING, gy * SPACING
            x1, y1 = (gx + rng.randrange(2)) * SPACING, (gy + 1) * SPACING
            lines.append("%d %d 10 0 0" % (k % 10000, POSITIONS))
            for j in range(POSITIONS):
                t = j / (POSITIONS - 1)
                wobble = 0 if j in (0, POSITIONS - 1) else 1
                x = x0 + (x1 - x0) * t + wobble * rng.uniform(-5, 5)
                y = y0 + (y1 - y0) * t + wobble * rng.uniform(-5, 5)
                lines.append("%.3f %.3f" % (min(max(x, 0), 999.999), min(max(y, 0), 999.999)))
            if len(lines) > 90000:
                out.write("\n".join(lines) + "\n")
                lines = []
        out.write("\n".join(lines) + "\n")


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build-release")
    runs = sys.argv[2] if len(sys.argv) > 2 else "9"
    environment = dict(os.environ, GDAL_DRIVER_PATH=os.path.join(build, "gdalplugins"))
    scratch = "/tmp/kestrel-bench-spatial"
    os.makedirs(scratch, exist_ok=True)
    os.chdir(scratch)
    if not os.path.exists("LINES.NOD"):
        print("generating and importing %d lines of %d positions ..." % (ENTRIES, POSITIONS), flush=True)
        generate_ascii("lines.txt")
        subprocess.run("printf '%%s\\n' 5 lines.txt LINES 8 | '%s' > /dev/null" % os.path.join(build, "kestrel"),
                       shell=True, check=True)
        os.remove("lines.txt")
    subprocess.run("rm -f lines.fgb && ogr2ogr -f FlatGeobuf lines.fgb LINES.NDX lines", shell=True, check=True,
                   env=environment)
    kestrel = "ogr2ogr -f FlatGeobuf out_k.fgb LINES.NDX lines -spat " + WINDOW
    flatgeobuf = "ogr2ogr -f FlatGeobuf out_f.fgb lines.fgb -spat " + WINDOW
    subprocess.run(kestrel, shell=True, check=True, env=environment)
    subprocess.run(flatgeobuf, shell=True, check=True, env=environment)
    counts = [subprocess.run("ogrinfo -so -al %s | grep 'Feature Count'" % name, shell=True, env=environment,
                             capture_output=True, text=True).stdout.strip() for name in ("out_k.fgb", "out_f.fgb")]
    print("features in the window: KESTREL %s, FlatGeobuf %s" % tuple(counts), flush=True)
    subprocess.run(["farm-bench", "-n", runs, "--timeout", "600", "--vs", flatgeobuf, "--"] + kestrel.split(),
                   check=True, env=environment)


main()
