#!/usr/bin/env python3
"""Speed of the GIS driver, measured as a user would: whole ogrinfo and
ogr2ogr processes on the 1,000,000-entry data base of the select benchmark
(8 positions an entry, codes k % 700, line ends on a small grid), each beside
the same command on another of GDAL's drivers holding the same features.

  open:     ogrinfo -so -al of the data base               / of a FlatGeobuf of it
  to fgb:   ogr2ogr -f FlatGeobuf from the data base      / from that FlatGeobuf
  to fgb, same order: the same                            / from a FlatGeobuf in entry order
  reading:  ogr2ogr -f FlatGeobuf from the data base      / from a Shapefile
  writing:  ogr2ogr -f KESTREL from a FlatGeobuf           / -f "ESRI Shapefile"

ogr2ogr writes FlatGeobuf with a spatial index, for which it sorts the
features along a Hilbert curve: a source whose features come in that order
already (a FlatGeobuf with its index) spares the writer much of that work.
The "same order" pair takes a FlatGeobuf written without an index, whose
features come in entry order, as the data base's do.

The data base is made by the program itself, importing a generated ASCII
interchange file (menu choice 5). The commands run in alternating rounds, so
that both of a pair see the same machine; the figures are the medians.

Run by hand after building the plugin and the program:
  python3 bench/gis_bench.py [BUILD_DIR] [ROUNDS] [--before OTHER_BUILD_DIR]

With --before, the driver of another build (its gdalplugins folder) opens
and reads the same data base in the same rounds: "open" and "reading" of
this build beside that one's.
"""
import os
import shutil
import statistics
import subprocess
import sys
import time

ENTRIES = 1000000
POSITIONS = 8


def generate_ascii(path):
    """The select benchmark's data base as an ASCII interchange file. The
    import reads the entry number as a 16-bit integer and does not keep it."""
    with open(path, "w") as out:
        out.write("BENCHMAP\n0 100\n200 300\n400 500\n600 700\n")
        for k in range(1, ENTRIES + 1):
            lines = ["%d %d %d 0 0" % (k % 10000, POSITIONS, k % 700)]
            for j in range(1, POSITIONS + 1):
                lines.append("%.2f %.1f" % ((k + j) % 128 + 0.25, j - 0.5 * (k % 3)))
            out.write("\n".join(lines))
            out.write("\n")


def run(command, environment):
    subprocess.run(command, shell=True, check=True, env=environment,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def timed(command, environment, clear):
    """Seconds of a command, the outputs given removed first."""
    for path in clear:
        if os.path.isdir(path):
            shutil.rmtree(path)
        elif os.path.exists(path):
            os.remove(path)
    start = time.perf_counter()
    run(command, environment)
    return time.perf_counter() - start


def main():
    arguments = sys.argv[1:]
    before = None
    if "--before" in arguments:
        at = arguments.index("--before")
        before = os.path.abspath(arguments[at + 1])
        del arguments[at:at + 2]
    build = os.path.abspath(arguments[0] if arguments else "build")
    rounds = int(arguments[1]) if len(arguments) > 1 else 5
    environment = dict(os.environ, GDAL_DRIVER_PATH=os.path.join(build, "gdalplugins"))
    scratch = "/tmp/kestrel-bench-gis"
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    os.chdir(scratch)

    print("generating and importing %d entries of %d positions ..." % (ENTRIES, POSITIONS), flush=True)
    generate_ascii("big.txt")
    run("printf '%%s\\n' 5 big.txt BIG 8 | '%s' > /dev/null" % os.path.join(build, "kestrel"), environment)
    os.remove("big.txt")
    run("ogr2ogr -f 'ESRI Shapefile' big_shp BIG.NDX", environment)
    run("ogr2ogr -f FlatGeobuf big_fgb BIG.NDX", environment)
    run("ogr2ogr -f FlatGeobuf big_fgb_plain BIG.NDX -lco SPATIAL_INDEX=NO", environment)

    pairs = {
        "open": (("ogrinfo -so -al BIG.NDX", []), ("ogrinfo -so -al big_fgb", [])),
        "to fgb": (("ogr2ogr -f FlatGeobuf out_k BIG.NDX", ["out_k"]),
                   ("ogr2ogr -f FlatGeobuf out_f big_fgb", ["out_f"])),
        "to fgb, same order": (("ogr2ogr -f FlatGeobuf out_k BIG.NDX", ["out_k"]),
                               ("ogr2ogr -f FlatGeobuf out_p big_fgb_plain", ["out_p"])),
        "reading": (("ogr2ogr -f FlatGeobuf out_k BIG.NDX", ["out_k"]),
                    ("ogr2ogr -f FlatGeobuf out_s big_shp", ["out_s"])),
        "writing": (("ogr2ogr -f KESTREL OUT.NDX big_fgb", ["OUT.NDX", "OUT.LSF", "OUT.NOD"]),
                    ("ogr2ogr -f 'ESRI Shapefile' out_shp big_fgb", ["out_shp"])),
    }
    environments = {}
    if before:
        other = dict(os.environ, GDAL_DRIVER_PATH=os.path.join(before, "gdalplugins"))
        pairs["open, this build / before"] = (("ogrinfo -so -al BIG.NDX", []), ("ogrinfo -so -al BIG.NDX", []))
        pairs["reading, this build / before"] = (("ogr2ogr -f FlatGeobuf out_k BIG.NDX", ["out_k"]),
                                                 ("ogr2ogr -f FlatGeobuf out_b BIG.NDX", ["out_b"]))
        for name in ("open, this build / before", "reading, this build / before"):
            environments[name] = (environment, other)
    times = {name: ([], []) for name in pairs}
    for round_number in range(rounds):
        for name, (kestrel, shapefile) in pairs.items():
            order = [(0, kestrel), (1, shapefile)]
            if round_number % 2:
                order.reverse()
            for side, (command, outputs) in order:
                env = environments.get(name, (environment, environment))[side]
                times[name][side].append(timed(command, env, outputs))
        print("round %d done" % (round_number + 1), flush=True)

    for name, (kestrel, other) in times.items():
        k, o = statistics.median(kestrel), statistics.median(other)
        print("%s: KESTREL %.3f s, other %.3f s, ratio %.2f (medians of %d alternating rounds; ratios %.2f to %.2f)"
              % (name, k, o, k / o, rounds, min(a / b for a, b in zip(kestrel, other)),
                 max(a / b for a, b in zip(kestrel, other))))


main()
