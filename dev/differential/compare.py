#!/usr/bin/python3
"""Differential runs of two builds of kestrel.

Each run makes a random set of input files (data bases written byte by
byte, border data bases, node files, ASCII interchange files, text files;
sound ones and damaged ones) and a random answer file that drives one or
several menu choices, then runs both binaries in script form,
`kestrel < answers`, each in a fresh scratch directory holding the same
files. The exit status, standard output (the transcript), standard error
and every file left in the scratch directory must be the same, byte for
byte. A difference is reported with the run's seed; --replay SEED runs that
one case again.

Run seeds are SEED * 1000000 + i for run i, so a seed named in a report
can be replayed without the rest.
"""

import argparse
import collections
import concurrent.futures
import difflib
import os
import re
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import commands  # noqa: E402
import runner  # noqa: E402
import scenario  # noqa: E402

RUNS_PER_SEED = 1000000
CHOICE_NAMES = {0: "invalid", 1: "select", 2: "export", 3: "trim", 4: "rotate", 5: "import", 6: "fragment",
                7: "text", 8: "exit"}
DEFAULT_CHOICES = [0, 1, 2, 3, 4, 5, 6, 7]
END_CLASSES = {0: "completed", 1: "fatal report", 2: "end of input", 130: "interrupted", "timeout": "timeout"}


def parse_arguments(argv):
    parser = argparse.ArgumentParser(
        description="Runs two builds of kestrel on the same random cases and reports every difference in exit "
                    "status, transcript, standard error and files written.")
    parser.add_argument("--before", required=True, help="the binary taken as right")
    parser.add_argument("--after", required=True, help="the binary under test")
    parser.add_argument("--runs", type=int, default=1000)
    parser.add_argument("--seed", type=int, default=1, help="runs are seeded SEED*%d + i" % RUNS_PER_SEED)
    parser.add_argument("--choices", default=",".join(str(c) for c in DEFAULT_CHOICES),
                        help="menu choices to draw from, comma-separated; 0 stands for invalid answers at the menu "
                             "(every run that is not cut short ends with 8)")
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--timeout", type=float, default=20.0, help="seconds per binary and run")
    parser.add_argument("--keep-failures", metavar="DIR", help="keep inputs and both scratch directories of "
                                                                "every run that differs (and of a replayed run)")
    parser.add_argument("--replay", type=int, metavar="SEED", help="run the one case of this run seed and show it")
    parser.add_argument("--ignore-address", action="store_true",
                        help="pass runs whose transcripts differ only in the address of the fatal-error report "
                             "(it names the source line that raised the error, which moving code changes)")
    parser.add_argument("--work-dir", default=None, help="where scratch directories go (default: the system's)")
    parser.add_argument("--commands", action="store_true",
                        help="run the commands (kestrel select IN OUT ...) of --after beside the menu of --before "
                             "in script form with the same answers, one operation a run, and compare the files "
                             "they write")
    parser.add_argument("--verbs", default=",".join(commands.VERBS),
                        help="with --commands: the commands to draw from, comma-separated")
    arguments = parser.parse_args(argv)
    try:
        arguments.choices = sorted({int(c) for c in arguments.choices.split(",") if c.strip()})
    except ValueError:
        parser.error("--choices takes numbers 0 to 8, comma-separated")
    if not set(arguments.choices) <= set(CHOICE_NAMES):
        parser.error("--choices takes numbers 0 to 8")
    if not 1 <= arguments.runs <= RUNS_PER_SEED:
        parser.error("--runs takes 1 to %d" % RUNS_PER_SEED)
    arguments.verbs = [v.strip() for v in arguments.verbs.split(",") if v.strip()]
    if not arguments.verbs or not set(arguments.verbs) <= set(commands.VERBS):
        parser.error("--verbs takes " + ",".join(commands.VERBS))
    for label in ("before", "after"):
        path = os.path.abspath(getattr(arguments, label))
        if not (os.path.isfile(path) and os.access(path, os.X_OK)):
            parser.error("--%s: %s is not an executable file" % (label, path))
        setattr(arguments, label, path)
    return arguments


def operation_choices(choices):
    return [c for c in choices if c != 8]


def run_case(case, arguments, keep_always=False, show=False):
    """Both binaries on one case; a summary of it, and both outcomes."""
    work = tempfile.mkdtemp(prefix="kestrel-diff-%d-" % case.seed, dir=arguments.work_dir)
    try:
        answers = os.path.join(work, "answers")
        with open(answers, "wb") as out:
            out.write(case.answers)
        before = runner.run_binary(arguments.before, case, work, "before", answers, arguments.timeout)
        after = runner.run_binary(arguments.after, case, work, "after", answers, arguments.timeout)
        found = runner.differences(before, after, os.path.join(work, "before"), os.path.join(work, "after"))
        passed = not found or (arguments.ignore_address and runner.only_addresses(found))
        kept = None
        if arguments.keep_failures and (keep_always or not passed):
            kept = runner.keep(case, work, before, after, found, arguments.keep_failures, replay_command(arguments,
                                                                                                        case.seed))
        summary = {
            "seed": case.seed,
            "choices": case.choices,
            "file_limit": case.file_limit,
            "status": before.status,
            "fatal": before.fatal_message(),
            "differences": found,
            "passed": passed,
            "kept": kept,
            "seconds": before.seconds + after.seconds,
        }
        if show:
            show_transcripts(before, after)
        return summary
    finally:
        shutil.rmtree(work, ignore_errors=True)


def run_command_case(case, arguments, show=False):
    """The menu of --before and the command of --after on one case."""
    work = tempfile.mkdtemp(prefix="kestrel-cmd-%d-" % case.seed, dir=arguments.work_dir)
    try:
        answers = os.path.join(work, "answers")
        with open(answers, "wb") as out:
            out.write(case.answers)
        menu = runner.run_binary(arguments.before, case, work, "menu", answers, arguments.timeout)
        command = runner.run_binary(arguments.after, case, work, "command", None, arguments.timeout,
                                    arguments=case.arguments)
        kind, found = commands.judge(case, menu, command)
        if show:
            print("menu: status %s; command: status %s" % (menu.status, command.status))
            print("command's standard output: %r" % command.stdout.read()[:2000])
            print("command's standard error: %r" % command.stderr.read()[:2000])
        kept = None
        if arguments.keep_failures and (show or found):
            kept = runner.keep(case, work, menu, command, found, arguments.keep_failures,
                               replay_command(arguments, case.seed))
        return {"seed": case.seed, "verb": case.verb, "kind": kind, "differences": found, "passed": not found,
                "file_limit": case.file_limit, "kept": kept, "seconds": menu.seconds + command.seconds}
    finally:
        shutil.rmtree(work, ignore_errors=True)


def run_command_seed(job):
    seed, arguments = job
    return run_command_case(commands.make_case(seed, arguments.verbs), arguments)


def run_commands(arguments):
    seeds = [arguments.seed * RUNS_PER_SEED + i for i in range(arguments.runs)]
    summaries = []
    started = time.monotonic()
    with concurrent.futures.ProcessPoolExecutor(max_workers=max(1, arguments.jobs)) as pool:
        for summary in pool.map(run_command_seed, [(seed, arguments) for seed in seeds], chunksize=4):
            summaries.append(summary)
            if not summary["passed"]:
                print("DIFFERENCE seed %d (%s): %s" % (summary["seed"], summary["verb"],
                                                       "; ".join(summary["differences"])))
                print("  replay: %s" % replay_command(arguments, summary["seed"]))
                sys.stdout.flush()
    verbs = collections.Counter(s["verb"] for s in summaries)
    kinds = collections.Counter(s["kind"] for s in summaries)
    print("outcomes: " + "; ".join("%s %d" % (k, n) for k, n in kinds.most_common()))
    limited = sum(1 for s in summaries if s["file_limit"] is not None)
    differing = sum(1 for s in summaries if not s["passed"])
    print("runs %d in %.1f s; commands %s; under a file size limit %d; differences %d" % (
        len(summaries), time.monotonic() - started, " ".join("%s:%d" % (v, verbs[v]) for v in commands.VERBS),
        limited, differing))
    return 0 if differing == 0 else 1


def replay_commands(arguments):
    case = commands.make_case(arguments.replay, arguments.verbs)
    print("seed %d: kestrel %s" % (case.seed, " ".join(case.arguments)))
    for note in case.notes:
        print("  " + note)
    print("  answers: %r" % case.answers)
    summary = run_command_case(case, arguments, show=True)
    print("outcome: " + summary["kind"])
    for line in summary["differences"]:
        print("DIFFERENCE: " + line)
    if summary["kept"]:
        print("kept in %s" % summary["kept"])
    return 0 if summary["passed"] else 1


def run_seed(job):
    seed, arguments = job
    case = scenario.make_case(seed, operation_choices(arguments.choices))
    return run_case(case, arguments)


def replay_command(arguments, seed):
    command = "%s --before %s --after %s --replay %d" % (os.path.abspath(__file__), arguments.before, arguments.after,
                                                          seed)
    if arguments.commands:
        command += " --commands"
        if arguments.verbs != commands.VERBS:
            command += " --verbs " + ",".join(arguments.verbs)
    elif arguments.choices != DEFAULT_CHOICES:
        # The choices drawn from shape the case: a replay needs the same.
        command += " --choices " + ",".join(str(c) for c in arguments.choices)
    return command


def report_difference(summary, arguments):
    names = " ".join(CHOICE_NAMES[c] for c in summary["choices"])
    print("DIFFERENCE seed %d (%s): %s" % (summary["seed"], names, "; ".join(summary["differences"])))
    if summary["kept"]:
        print("  kept in %s" % summary["kept"])
    print("  replay: %s" % replay_command(arguments, summary["seed"]))
    sys.stdout.flush()


def end_class(summary):
    return END_CLASSES.get(summary["status"], "status %s" % summary["status"])


def print_summary(summaries, seconds):
    choices = collections.Counter(c for s in summaries for c in s["choices"])
    ends = collections.Counter(end_class(s) for s in summaries)
    # Messages that name an entry are counted together.
    fatal = collections.Counter(re.sub(r"\d+", "N", s["fatal"] or "(none)") for s in summaries if s["status"] == 1)
    limited = [s for s in summaries if s["file_limit"] is not None]
    limited_full = sum(1 for s in limited if s["fatal"] == "Disk full")
    failing = sum(1 for s in summaries if s["status"] != 0)
    differing = sum(1 for s in summaries if not s["passed"])
    address_only = sum(1 for s in summaries if s["differences"] and runner.only_addresses(s["differences"]))
    total = len(summaries)

    def share(count):
        return "%d (%.1f%%)" % (count, 100.0 * count / total) if total else "0"

    print("ends: " + ", ".join("%s %s" % (name, share(count)) for name, count in sorted(ends.items())))
    if fatal:
        print("fatal reports: " + ", ".join("%s %d" % (m, n) for m, n in fatal.most_common()))
    slowest = sorted(summaries, key=lambda s: -s["seconds"])[:3]
    print("slowest runs: " + ", ".join("seed %d %.1f s" % (s["seed"], s["seconds"]) for s in slowest))
    print("runs under a file size limit: %d, of which ended with Disk full: %d" % (len(limited), limited_full))
    line = "runs %d in %.1f s; choices %s; failing part way %s (fatal report %d, end of input %d, timeout %d); " \
           "size-limit Disk full %d; differences %d" % (
               total, seconds, " ".join("%s:%d" % (CHOICE_NAMES[c], choices[c]) for c in sorted(choices)),
               share(failing), ends["fatal report"], ends["end of input"], ends["timeout"], limited_full, differing)
    if address_only:
        line += " (%d in the fatal-report address only)" % address_only
    print(line)


def run_many(arguments):
    seeds = [arguments.seed * RUNS_PER_SEED + i for i in range(arguments.runs)]
    summaries = []
    started = time.monotonic()
    progress = sys.stderr.isatty()
    with concurrent.futures.ProcessPoolExecutor(max_workers=max(1, arguments.jobs)) as pool:
        for summary in pool.map(run_seed, [(seed, arguments) for seed in seeds], chunksize=4):
            summaries.append(summary)
            if not summary["passed"]:
                report_difference(summary, arguments)
            if progress and len(summaries) % 50 == 0:
                sys.stderr.write("\r%d/%d runs" % (len(summaries), len(seeds)))
    if progress:
        sys.stderr.write("\r" + " " * 30 + "\r")
    print_summary(summaries, time.monotonic() - started)
    return 0 if all(s["passed"] for s in summaries) else 1


def show_transcripts(before, after):
    """The run's result, and where the transcripts part, as a short diff."""
    print("before: status %s in %.2f s; after: status %s in %.2f s" % (before.status, before.seconds, after.status,
                                                                      after.seconds))
    if before.fatal_message():
        print("fatal report: %s" % before.fatal_message())
    if before.stdout.same_as(after.stdout):
        return
    one = before.stdout.read().decode("latin-1").splitlines()
    two = after.stdout.read().decode("latin-1").splitlines()
    lines = list(difflib.unified_diff(one, two, "before", "after", lineterm="", n=2))
    print("\n".join(lines[:200]))


def replay(arguments):
    case = scenario.make_case(arguments.replay, operation_choices(arguments.choices))
    print("seed %d: choices %s" % (case.seed, " ".join(CHOICE_NAMES[c] for c in case.choices)))
    for note in case.notes:
        print("  " + note)
    print("  files: " + ", ".join("%s (%d bytes)" % (n, len(d)) for n, d in sorted(case.files.items())))
    print("  answers: %r" % case.answers)
    summary = run_case(case, arguments, keep_always=True, show=True)
    for line in summary["differences"]:
        print("DIFFERENCE: " + line)
    if summary["kept"]:
        print("kept in %s" % summary["kept"])
    return 0 if summary["passed"] else 1


def main(argv):
    # Transcripts and file names hold any bytes; show what cannot be printed.
    sys.stdout.reconfigure(errors="backslashreplace")
    arguments = parse_arguments(argv)
    if arguments.keep_failures:
        arguments.keep_failures = os.path.abspath(arguments.keep_failures)
        os.makedirs(arguments.keep_failures, exist_ok=True)
    if arguments.commands:
        return replay_commands(arguments) if arguments.replay is not None else run_commands(arguments)
    if arguments.replay is not None:
        return replay(arguments)
    return run_many(arguments)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
