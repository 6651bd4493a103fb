#!/usr/bin/python3
"""Many small data bases at once: `kestrel COMMAND IN... --out-dir DIR` (its
runs on as many threads as the process may use, or -j N) beside a shell loop
that starts the command once a data base, as a script would, and beside
`cp` of the same files. The three alternate round by round; the figures
are medians of the rounds.

    bench/many_bases.py [--binary build/kestrel] [--bases 1000] [--entries 2000] [--rounds 5]

The data bases (ENTRIES entries of 8 positions each, with their node files)
are made once in --dir by importing a generated interchange file with the
program, then copied; outputs are removed before every timed run.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time


def interchange_text(entries):
    lines = ["MANYMAP ", "  0.000   0.000", "100.000   0.000", "100.000 100.000", "  0.000 100.000"]
    for k in range(1, entries + 1):
        lines.append("%6d %4d %4d %6d %6d" % (k, 8, 1 + k % 99, 0, 0))
        for j in range(8):
            lines.append("               %7.3f   %7.3f" % ((k * 7 + j * 3) % 100 + 0.25, (k + j * 11) % 100 + 0.5))
    return "".join(line + "\r\n" for line in lines)


def prepare(binary, folder, bases, entries):
    inputs = os.path.join(folder, "in")
    if os.path.exists(os.path.join(inputs, "M%04d.NDX" % (bases - 1))):
        return inputs
    os.makedirs(inputs, exist_ok=True)
    with open(os.path.join(folder, "many.txt"), "w") as text:
        text.write(interchange_text(entries))
    subprocess.run([binary, "import", os.path.join(folder, "many.txt"), os.path.join(folder, "ONE"), "--overwrite"],
                   check=True, stdout=subprocess.DEVNULL)
    for number in range(bases):
        for extension in (".NDX", ".LSF", ".NOD"):
            shutil.copyfile(os.path.join(folder, "ONE" + extension),
                            os.path.join(inputs, "M%04d%s" % (number, extension)))
    return inputs


def timed(command, shell=False):
    start = time.perf_counter()
    subprocess.run(command, shell=shell, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", default="build/kestrel")
    parser.add_argument("--bases", type=int, default=1000)
    parser.add_argument("--entries", type=int, default=2000)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--dir", default="/tmp/kestrel-many")
    args = parser.parse_args()
    binary = os.path.abspath(args.binary)
    folder = os.path.abspath(args.dir)
    inputs = prepare(binary, folder, args.bases, args.entries)
    names = sorted(os.path.join(inputs, n) for n in os.listdir(inputs) if n.endswith(".NDX"))
    out = os.path.join(folder, "out")
    commands = {
        "select --all": ["select", "--all"],
        "rotate 33.3": ["rotate", "--degrees", "33.3"],
        "fragment": ["fragment"],
    }
    print(f"{len(names)} data bases of {args.entries} entries; medians of {args.rounds} alternating rounds")
    print(f"{'command':<14} {'--out-dir s':>11} {'-j 1 s':>8} {'loop s':>8} {'cp s':>8} {'loop/--out-dir':>15}")
    for label, command in commands.items():
        verb, options = command[0], command[1:]
        forms = {
            "out-dir": lambda: timed([binary, verb] + names + ["--out-dir", out] + options),
            "j1": lambda: timed([binary, verb] + names + ["--out-dir", out, "-j", "1"] + options),
            "loop": lambda: timed('for f in "%s"/*.NDX; do "%s" %s "$f" "%s/$(basename "$f")" %s || exit 1; done'
                                  % (inputs, binary, verb, out, " ".join(options)), shell=True),
            "cp": lambda: timed('cp "%s"/* "%s"/' % (inputs, out), shell=True),
        }
        times = {form: [] for form in forms}
        for _ in range(args.rounds):
            for form, run in forms.items():
                shutil.rmtree(out, ignore_errors=True)
                os.makedirs(out)
                times[form].append(run())
        medians = {form: statistics.median(values) for form, values in times.items()}
        print(f"{label:<14} {medians['out-dir']:>11.3f} {medians['j1']:>8.3f} {medians['loop']:>8.3f} "
              f"{medians['cp']:>8.3f} {medians['loop'] / medians['out-dir']:>15.1f}", flush=True)
        shutil.rmtree(out, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
