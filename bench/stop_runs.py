#!/usr/bin/python3
"""Long runs stopped part way, hundreds of times: every run must end.

Two kinds of stop, each on the data bases of bench/whole_process.py
(1,000,000 entries; made in --dir when missing) and on a 200,000-entry
select data base with a node file:

  disk-full  select -1 (and fragment) under a random file size limit
             (`ulimit -f`, from 1 MiB to just below the output's size),
             so that every run fills the disk: the run must end within
             --timeout seconds with "Disk full" and status 1. Given
             --reference BINARY, the transcript and every file left must
             be the reference's too, wherever the reference ends.
  signal     select -1 and fragment sent SIGINT or SIGTERM at a random
             moment of the run (from 5 ms after its start, once the program
             is loaded): it must end within a second of the signal,
             with status 130 (or 0 when it was done before the signal
             came), and leave its inputs unchanged.

    bench/stop_runs.py --binary build/kestrel [--runs 200] [--reference OLD/kestrel]

Prints one line per kind and size with the counts, and every run that
failed; exits 1 when any did.
"""

import argparse
import hashlib
import os
import random
import resource
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import whole_process  # noqa: E402

MIB = 1024 * 1024


def digest(paths):
    h = hashlib.sha256()
    for path in paths:
        with open(path, "rb") as f:
            for block in iter(lambda: f.read(1 << 20), b""):
                h.update(block)
    return h.hexdigest()


def start(binary, answers, workdir, limit=None):
    def limited():
        if limit is not None:
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, resource.RLIM_INFINITY))
    stdin = open(answers, "rb")
    stdout = open(os.path.join(workdir, "transcript.txt"), "wb")
    process = subprocess.Popen([binary], stdin=stdin, stdout=stdout, stderr=subprocess.DEVNULL, cwd=workdir,
                               preexec_fn=limited)
    stdin.close()
    stdout.close()
    return process


def wait(process, seconds):
    try:
        return process.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        return None


def left_behind(workdir, names):
    files = {}
    for name in names + ["transcript.txt"]:
        path = os.path.join(workdir, name)
        if os.path.exists(path):
            with open(path, "rb") as f:
                files[name] = hashlib.sha256(f.read()).hexdigest()
    return files


def scratch(root, name, inputs):
    """A directory holding links to the inputs, empty of outputs."""
    path = os.path.join(root, name)
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    for source in inputs:
        os.symlink(os.path.abspath(source), os.path.join(path, os.path.basename(source)))
    return path


def disk_full(args, root, label, inputs, answers, outputs, rng, written):
    """Limits from 1 MiB up to just below the `written` bytes of the largest output file."""
    failures = []
    agreed = compared = 0
    for i in range(args.runs):
        limit = rng.randint(1, max(1, int(written * 0.95) // MIB)) * MIB
        work = scratch(root, "full", inputs)
        status = wait(start(args.binary, answers, work, limit), args.timeout)
        with open(os.path.join(work, "transcript.txt"), "rb") as f:
            transcript = f.read()
        if status is None:
            failures.append(f"{label} run {i} under {limit // MIB} MiB: did not end within {args.timeout} s")
            continue
        if status != 1 or b"Disk full" not in transcript[-400:]:
            failures.append(f"{label} run {i} under {limit // MIB} MiB: status {status}, no Disk full")
            continue
        if args.reference:
            mine = left_behind(work, outputs)
            ref_work = scratch(root, "reference", inputs)
            if wait(start(args.reference, answers, ref_work, limit), args.timeout) is not None:
                compared += 1
                if left_behind(ref_work, outputs) == mine:
                    agreed += 1
                else:
                    failures.append(f"{label} run {i} under {limit // MIB} MiB: files differ from the reference")
    line = f"disk-full {label}: {args.runs - len(failures)} of {args.runs} ended as they must"
    if args.reference:
        line += f"; {agreed} of {compared} the same as the reference (where it ended)"
    print(line, flush=True)
    return failures


def signalled(args, root, label, inputs, answers, rng):
    failures = []
    before = digest(inputs)
    counts = {130: 0, 0: 0}
    for i in range(args.runs):
        work = scratch(root, "signal", inputs)
        which = rng.choice([signal.SIGINT, signal.SIGTERM])
        # From 5 ms on: a signal that comes while the program is still being
        # loaded ends it before it can take signals itself.
        delay = rng.uniform(0.005, args.signal_window)
        process = start(args.binary, answers, work)
        time.sleep(delay)
        sent = time.monotonic()
        try:
            process.send_signal(which)
        except ProcessLookupError:
            pass
        status = wait(process, 1.0 + max(0.0, sent - time.monotonic()))
        name = signal.Signals(which).name
        if status is None:
            failures.append(f"{label} run {i}: {name} after {delay * 1000:.0f} ms: did not end within a second")
        elif status not in counts:
            failures.append(f"{label} run {i}: {name} after {delay * 1000:.0f} ms: status {status}")
        else:
            counts[status] += 1
    if digest(inputs) != before:
        failures.append(f"{label}: the inputs changed")
    print(f"signal {label}: {args.runs - len(failures)} of {args.runs} ended within a second "
          f"({counts[130]} interrupted, {counts[0]} done before the signal)", flush=True)
    return failures


def small_select_data_base(root):
    """200,000 entries of the select data base with a node file of its line ends."""
    base = os.path.join(root, "SMALL")
    if os.path.exists(base + ".NOD"):
        return base
    saved = whole_process.ENTRIES
    whole_process.ENTRIES = 200_000
    here = os.getcwd()
    making = os.path.join(root, "making-small")
    os.makedirs(making, exist_ok=True)
    os.chdir(making)
    try:
        whole_process.select_data_base()  # as BIG, beside the real one
        for extension in (".NDX", ".LSF"):
            os.replace("BIG" + extension, base + extension)
    finally:
        whole_process.ENTRIES = saved
        os.chdir(here)
    # The node file the program writes for it: that of select -1.
    work = scratch(root, "make-small", [base + ".NDX", base + ".LSF"])
    answers = whole_process_answers(root, "make-small.txt", ["1", "SMALL", "COPY", "-1"])
    if wait(start(ARGS.binary, answers, work), 600) != 0:
        sys.exit("could not make the node file of SMALL")
    shutil.copy(os.path.join(work, "COPY.NOD"), base + ".NOD")
    return base


def whole_process_answers(root, name, lines):
    path = os.path.join(root, name)
    with open(path, "w") as f:
        f.write("\n".join(lines + ["8"]) + "\n")
    return path


def main():
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", default="build/kestrel")
    parser.add_argument("--reference", help="a build whose outcomes the disk-full runs must match")
    parser.add_argument("--runs", type=int, default=200, help="runs of each kind and size")
    parser.add_argument("--timeout", type=float, default=20.0, help="seconds a disk-full run may take")
    parser.add_argument("--signal-window", type=float, default=0.08,
                        help="the signal comes at a random moment up to this many seconds after the start")
    parser.add_argument("--dir", default="/tmp/kestrel-whole")
    parser.add_argument("--seed", type=int, default=1)
    ARGS = args = parser.parse_args()
    args.binary = os.path.abspath(args.binary)
    if args.reference:
        args.reference = os.path.abspath(args.reference)
    os.makedirs(args.dir, exist_ok=True)
    here = os.getcwd()
    os.chdir(args.dir)
    whole_process.prepare(args.binary)
    os.chdir(here)
    root = args.dir
    rng = random.Random(args.seed)
    big = [os.path.join(root, name) for name in ("BIG.NDX", "BIG.LSF")]
    net = [os.path.join(root, name) for name in ("NET.NDX", "NET.LSF", "NET.NOD")]
    small = small_select_data_base(root)
    small_files = [small + extension for extension in (".NDX", ".LSF", ".NOD")]
    outputs = ["OUT.NDX", "OUT.LSF", "OUT.NOD"]
    select_small = whole_process_answers(root, "stop-select-small.txt", ["1", "SMALL", "OUT", "-1"])
    select_big = whole_process_answers(root, "stop-select-big.txt", ["1", "BIG", "OUT", "-1"])
    fragment = whole_process_answers(root, "stop-fragment.txt", ["6", "NET", "OUT"])
    failures = []
    failures += disk_full(args, root, "select of 200,000", small_files, select_small, outputs, rng,
                          os.path.getsize(small + ".LSF"))
    failures += disk_full(args, root, "select of 1,000,000", big, select_big, outputs, rng, os.path.getsize(big[1]))
    failures += disk_full(args, root, "fragment of 1,000,000", net, fragment, outputs, rng,
                          os.path.getsize(net[1]))
    failures += signalled(args, root, "select of 1,000,000", big, select_big, rng)
    failures += signalled(args, root, "fragment of 1,000,000", net, fragment, rng)
    for failure in failures:
        print("  " + failure)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
