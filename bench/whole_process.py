#!/usr/bin/python3
"""Whole-process timings of the file-bound operations beside `cp`.

Each operation runs as a user runs it, in a scratch directory, on the
1,000,000-entry data base of 8 positions an entry: in the menu's script form,
`kestrel < answers > transcript`, and as its command (`kestrel select BIG OUT
--all`); beside them `cp` copies the same files (export: a file the size of
its output; import: its input). Script form, command and copy alternate
round by round, so all see the same machine; the figures are medians of the
rounds, each with its ratio to `cp`. Outputs are removed before every timed
run, of the program and of the copy alike, so each writes new files.

    bench/whole_process.py [--binary build/kestrel [--binary other/kestrel]] [--before old/kestrel]
                           [--rounds 5] [--dir /tmp/kestrel-whole] [--only NAME]

With several binaries, each round runs every one of them and then `cp`, so
that builds are compared beside the same copies in one run. A build given
with --before is timed in script form alone, as builds from before the
commands have none.

Trim cuts the select data base on WAVY, a border of 1,000 vertices that
winds around the middle of its area, so that about three entries in four are
cut, kept whole or dropped and every polygon entry is refused with a warning.

The data bases are made once in the directory and kept for later runs.
"""

import argparse
import os
import statistics
import subprocess
import sys
import time

import numpy as np

ENTRIES = 1_000_000
POSITIONS = 8
NODES = 30_000
GRID_WIDTH = 200


def mbf(values):
    """float32 values as the four bytes of Microsoft Binary Format singles."""
    ieee = np.ascontiguousarray(values, dtype=np.float32).view(np.uint32)
    exponent = (ieee >> 23) & 0xFF
    if np.any(exponent >= 254):
        raise ValueError("value too large for the file format")
    word = (ieee & 0x7FFFFF) | ((ieee >> 8) & 0x800000) | ((exponent + 2) << 24)
    return np.where(exponent == 0, 0, word).astype("<u4")


def write_data_base(base, codes, xs, ys):
    """base.NDX and base.LSF: entries k = 1.. with codes[k-1] and positions xs/ys[k-1, j-1]."""
    entries, positions = xs.shape
    first = 6 + np.arange(entries, dtype=np.float64) * positions
    index = np.zeros((entries + 1, 5), dtype=np.float32)
    index[0, :3] = (entries, 5, 5 + entries * positions)
    index[1:, 0] = first
    index[1:, 1] = first + positions - 1
    index[1:, 2] = codes
    with open(base + ".NDX", "wb") as f:
        f.write(mbf(index).tobytes())
    corners = np.arange(8, dtype=np.float32) * 100
    records = np.stack([xs, ys], axis=-1).astype(np.float32)
    with open(base + ".LSF", "wb") as f:
        f.write(b"BENCHMAP")
        f.write(mbf(corners).tobytes())
        f.write(mbf(records).tobytes())


def write_node_file(base, xs, ys):
    count = len(xs)
    records = bytearray(struct_node_header(count))
    body = np.zeros(count, dtype=[("x", "<u4"), ("y", "<u4"), ("ends", "<i2")])
    body["x"] = mbf(xs)
    body["y"] = mbf(ys)
    body["ends"] = 1
    records += body.tobytes()
    with open(base + ".NOD", "wb") as f:
        f.write(records)


def struct_node_header(count):
    return count.to_bytes(2, "little", signed=True) + b" " * 8


def select_data_base():
    """Codes 0 to 699; line ends repeat on a small grid, so the node file
    stays within its 32767 nodes; coordinates of at most two decimals, so the
    exported text reads back exactly."""
    k = np.arange(1, ENTRIES + 1, dtype=np.int64)[:, None]
    j = np.arange(1, POSITIONS + 1, dtype=np.int64)[None, :]
    xs = ((k + j) % 128).astype(np.float32) + np.float32(0.25)
    ys = j.astype(np.float32) - np.float32(0.5) * (k % 3).astype(np.float32)
    write_data_base("BIG", (k[:, 0] % 700).astype(np.float32), xs, ys)


def node_position(i):
    return (i % GRID_WIDTH).astype(np.float32) * 10, (i // GRID_WIDTH).astype(np.float32) * 10


def network_data_base():
    """Lines (codes 1 to 99) that start and end on the 30,000 nodes of a grid
    of 10 units, which no other position lies on; one line in four passes a
    node halfway and is cut there by fragmenting."""
    k = np.arange(1, ENTRIES + 1, dtype=np.int64)
    j = np.arange(1, POSITIONS + 1, dtype=np.float32)[None, :]
    xs = (k % 1000).astype(np.float32)[:, None] + np.float32(0.3) + np.float32(0.25) * j
    ys = np.repeat((k // 1000).astype(np.float32)[:, None] + np.float32(0.7), POSITIONS, axis=1)
    for column, which in ((0, k % NODES), (POSITIONS - 1, (k * 7 + 3) % NODES)):
        nx, ny = node_position(which)
        xs[:, column], ys[:, column] = nx, ny
    cut = k % 4 == 0
    nx, ny = node_position((k * 13) % NODES)
    xs[cut, 4], ys[cut, 4] = nx[cut], ny[cut]
    write_data_base("NET", (1 + k % 99).astype(np.float32), xs, ys)
    write_node_file("NET", *node_position(np.arange(NODES)))


def import_text():
    """The exported text with the entry number of every entry line counted 1
    to 30000 over and over in its six columns: the import reads entry numbers
    as 16-bit integers and does not keep them."""
    with open("big.txt", "rb") as f:
        lines = f.read().split(b"\r\n")
    entry = 0
    for i in range(5, len(lines)):
        line = lines[i]
        if line and not line.startswith(b" " * 15):
            rest = line.index(b" ", len(line) - len(line.lstrip()))
            lines[i] = b"%6d" % (entry % 30000 + 1) + line[rest:]
            entry += 1
    with open("back.txt", "wb") as f:
        f.write(b"\r\n".join(lines))


def run_program(binary, answers):
    with open(answers, "rb") as stdin, open("transcript.txt", "wb") as stdout:
        start = time.perf_counter()
        status = subprocess.run([binary], stdin=stdin, stdout=stdout).returncode
        elapsed = time.perf_counter() - start
    if status != 0:
        sys.exit(f"{binary} < {answers} ended with status {status}")
    return elapsed


def run_command(binary, arguments):
    with open("counts.txt", "wb") as stdout, open("warnings.txt", "wb") as stderr:
        start = time.perf_counter()
        status = subprocess.run([binary] + arguments, stdin=subprocess.DEVNULL, stdout=stdout,
                                stderr=stderr).returncode
        elapsed = time.perf_counter() - start
    if status != 0:
        sys.exit(f"{binary} {' '.join(arguments)} ended with status {status}")
    return elapsed


def run_copy(sources):
    """One `cp` of all the files into the directory copies/."""
    os.makedirs("copies", exist_ok=True)
    remove([os.path.join("copies", source) for source in sources])
    start = time.perf_counter()
    subprocess.run(["cp"] + sources + ["copies/"], check=True)
    return time.perf_counter() - start


def remove(paths):
    for path in paths:
        try:
            os.remove(path)
        except FileNotFoundError:
            pass


def outputs(base):
    return [base + extension for extension in (".NDX", ".LSF", ".NOD")]


def answers_file(name, lines):
    with open(name, "w") as f:
        f.write("\n".join(lines + ["8"]) + "\n")
    return name


def prepare(binary):
    if not os.path.exists("NET.NOD"):
        print("making the data bases ...", file=sys.stderr)
        select_data_base()
        network_data_base()
    if not os.path.exists("back.txt"):
        run_program(binary, answers_file("make-export.txt", ["2", "BIG", "big.txt", "-1"]))
        import_text()
    if not os.path.exists("WAVY.NDX"):
        write_wavy_border("wavy.txt")
        run_program(binary, answers_file("make-border.txt", ["5", "wavy.txt", "WAVY"]))


def write_wavy_border(path):
    """An interchange file of one polygon of 1,000 vertices (and the first
    again) around the middle of the select data base's area, x 0.25 to 128,
    y -0.75 to 8: an ellipse whose radius swings by a tenth 20 times round."""
    t = np.arange(1001) % 1000 * (2 * np.pi / 1000)
    swing = 1 + 0.1 * np.sin(20 * t)
    xs = 64 + 50 * swing * np.cos(t)
    ys = 3.6 + 3.5 * swing * np.sin(t)
    lines = ["WAVY    ", "  0.000   0.000", "128.000   0.000", "128.000   9.000", "  0.000   9.000",
             "%6d %4d %4d %6d %6d" % (1, 1001, 400, 0, 0)]
    lines += [" " * 15 + "%7.3f   %7.3f" % (x, y) for x, y in zip(xs, ys)]
    with open(path, "w", newline="") as f:
        f.write("\r\n".join(lines) + "\r\n")


def spread_codes(n):
    """n of the codes 1 to 699 of the select data base, spread over them."""
    return [1 + i * 699 // n for i in range(n)]


def operations():
    """(name, answers, the command's arguments, files to remove first, files cp copies)."""
    return [
        ("select -1", answers_file("select.txt", ["1", "BIG", "OUT", "-1"]), ["select", "BIG", "OUT", "--all"],
         outputs("OUT"), ["BIG.NDX", "BIG.LSF"]),
    ] + [
        (f"select {n} code{'s' if n > 1 else ''}",
         answers_file(f"select-{n}.txt", ["1", "BIG", "OUT"] + [str(c) for c in spread_codes(n)] + ["0"]),
         ["select", "BIG", "OUT", "--codes", ",".join(str(c) for c in spread_codes(n))],
         outputs("OUT"), ["BIG.NDX", "BIG.LSF"])
        for n in (1, 5, 50, 500)
    ] + [
        ("rotate 33.3", answers_file("rotate.txt", ["4", "NET", "TURN", "33.3"]),
         ["rotate", "NET", "TURN", "--degrees", "33.3"], outputs("TURN"), ["NET.NDX", "NET.LSF", "NET.NOD"]),
        ("fragment", answers_file("fragment.txt", ["6", "NET", "FRAG"]), ["fragment", "NET", "FRAG"],
         outputs("FRAG"), ["NET.NDX", "NET.LSF", "NET.NOD"]),
        ("export -1", answers_file("export.txt", ["2", "BIG", "out.txt", "-1"]), ["export", "BIG", "out.txt", "--all"],
         ["out.txt"], ["big.txt"]),  # the text that export -1 writes
        ("import", answers_file("import.txt", ["5", "back.txt", "BACK"]), ["import", "back.txt", "BACK"],
         outputs("BACK"), ["back.txt"]),
        ("trim", answers_file("trim.txt", ["3", "BIG", "OUT", "WAVY"]), ["trim", "BIG", "OUT", "--border", "WAVY"],
         outputs("OUT"), ["BIG.NDX", "BIG.LSF"]),
    ]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", action="append",
                        help="the program to time (default build/kestrel); give it again to time several builds "
                             "side by side, each beside the same copies")
    parser.add_argument("--before", action="append", default=[],
                        help="a build timed in script form alone, beside the others")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--dir", default="/tmp/kestrel-whole")
    parser.add_argument("--only", help="run only the operations whose name starts with this")
    args = parser.parse_args()
    binaries = [os.path.abspath(binary) for binary in (args.binary or ["build/kestrel"])]
    before = [os.path.abspath(binary) for binary in args.before]
    os.makedirs(args.dir, exist_ok=True)
    os.chdir(args.dir)
    prepare(binaries[-1])
    # (binary, form) for each column: every build in both forms, those before in script form.
    timed = [(binary, "script") for binary in before]
    timed += [(binary, form) for binary in binaries for form in ("script", "command")]
    numbered = len(before) + len(binaries) > 1
    builds = list(dict.fromkeys(binary for binary, _ in timed))
    if numbered:
        for number, binary in enumerate(builds, 1):
            print(f"program {number}: {binary}")
    labels = [form + (str(builds.index(binary) + 1) if numbered else "") + " s" for binary, form in timed]
    columns = "".join(f" {label:>11} {'ratio':>6}" for label in labels)
    print(f"{'operation':<14}{columns} {'cp s':>8}   (medians of {args.rounds} alternating rounds)")
    for name, answers, command, produced, copied in operations():
        if args.only and not name.startswith(args.only):
            continue
        program_times = [[] for _ in labels]
        copy_times = []
        for _ in range(args.rounds):
            for column, (binary, form) in enumerate(timed):
                remove(produced)
                seconds = run_program(binary, answers) if form == "script" else run_command(binary, command)
                program_times[column].append(seconds)
            copy_times.append(run_copy(copied))
        remove(produced + [os.path.join("copies", source) for source in copied])
        copy = statistics.median(copy_times)
        figures = ""
        for times in program_times:
            program = statistics.median(times)
            figures += f" {program:>11.3f} {program / copy:>6.1f}"
        spreads = ", ".join(f"{max(times) / min(times):.2f}x" for times in program_times)
        print(f"{name:<14}{figures} {copy:>8.3f}   (program spread {spreads}; "
              f"cp spread {max(copy_times) / min(copy_times):.2f}x)", flush=True)


if __name__ == "__main__":
    main()
