"""Runs one binary on one case in a scratch directory of its own, and
compares what two such runs left behind."""

import hashlib
import itertools
import os
import re
import resource
import selectors
import shutil
import signal
import stat
import subprocess
import time

# Past this size every write fails; it keeps a damaged data base that names
# record 10^9 from filling the disk, in both runs alike.
DEFAULT_FILE_LIMIT = 64 * 1024 * 1024

REPORT_LOCATION = b" in module KESTREL  at address "
ADDRESS = re.compile(rb"( in module KESTREL  at address )[0-9A-F]{4}:[0-9A-F]{4}")


# What is kept of a stream; the digest covers all of it. A damaged data
# base can make a trim print gigabytes of progress text.
KEPT_OUTPUT = 256 * 1024 * 1024
TAIL = 1 << 16


class Stream:
    """One output stream of a run, kept in a file beside the scratch
    directory, with the size and digest of the whole."""

    def __init__(self, path):
        self.path = path
        self.size = 0
        self.digest = hashlib.sha256()
        self.last = b""  # the last bytes, where a fatal-error report stands

    def add(self, data, file):
        if self.size < KEPT_OUTPUT:
            file.write(data[:KEPT_OUTPUT - self.size])
        self.size += len(data)
        self.digest.update(data)
        self.last = (self.last + data)[-TAIL:]

    def same_as(self, other):
        return self.size == other.size and self.digest.digest() == other.digest.digest()

    def read(self, limit=1 << 24):
        with open(self.path, "rb") as data:
            return data.read(limit)


class Outcome:
    def __init__(self, work, label):
        self.status = None  # exit status, -signal, or "timeout"
        self.stdout = Stream(os.path.join(work, label + ".stdout"))
        self.stderr = Stream(os.path.join(work, label + ".stderr"))
        self.files = {}  # relative path -> (kind, permission bits, size, sha256)
        self.seconds = 0.0

    def fatal_message(self):
        """The message of the last fatal-error report in the transcript."""
        tail = self.stdout.last
        at = tail.rfind(REPORT_LOCATION)
        if at < 0:
            return None
        return tail[tail.rfind(b"\n", 0, at) + 1:at].decode("latin-1")


def materialise(case, scratch):
    os.makedirs(scratch)
    for directory in case.directories:
        os.makedirs(os.path.join(scratch, directory), exist_ok=True)
    for name, data in case.files.items():
        with open(os.path.join(scratch, name), "wb") as out:
            out.write(data)


def run_binary(binary, case, work, label, answers_path, timeout, arguments=None):
    """Runs the binary in work/label on the case, in script form on the
    answers, or given `arguments` with no input; its output goes to
    work/label.stdout and work/label.stderr."""
    scratch = os.path.join(work, label)
    materialise(case, scratch)
    limit = DEFAULT_FILE_LIMIT if case.file_limit is None else case.file_limit

    def limit_file_size():
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

    outcome = Outcome(work, label)
    started = time.monotonic()
    with open(answers_path or os.devnull, "rb") as answers:
        # Pipes, not files: the size limit must not cut the transcript short.
        # restore_signals (the default) hands the program SIGXFSZ and SIGPIPE
        # at their defaults, as a shell would; what it does with them is its own.
        process = subprocess.Popen([binary] + list(arguments or []), stdin=answers, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   cwd=scratch, preexec_fn=limit_file_size, start_new_session=True)
        timed_out = not collect(process, outcome, started + timeout)
        if timed_out:
            os.killpg(process.pid, signal.SIGKILL)
        process.wait()
        outcome.status = "timeout" if timed_out else process.returncode
    outcome.seconds = time.monotonic() - started
    outcome.files = snapshot(scratch)
    return outcome


def collect(process, outcome, deadline):
    """Copies both pipes to their files until they close; False on timeout."""
    streams = {process.stdout: outcome.stdout, process.stderr: outcome.stderr}
    files = {pipe: open(stream.path, "wb") for pipe, stream in streams.items()}
    try:
        with selectors.DefaultSelector() as selector:
            for pipe in streams:
                selector.register(pipe, selectors.EVENT_READ)
            while selector.get_map():
                left = deadline - time.monotonic()
                if left <= 0:
                    return False
                for key, _ in selector.select(left):
                    data = os.read(key.fileobj.fileno(), 1 << 16)
                    if not data:
                        selector.unregister(key.fileobj)
                        continue
                    streams[key.fileobj].add(data, files[key.fileobj])
        return True
    finally:
        for pipe, data in files.items():
            data.close()
            pipe.close()


def snapshot(top):
    found = {}
    for directory, subdirectories, names in os.walk(top):
        subdirectories.sort()
        for name in sorted(subdirectories) + sorted(names):
            path = os.path.join(directory, name)
            relative = os.path.relpath(path, top)
            info = os.lstat(path)
            if stat.S_ISDIR(info.st_mode):
                found[relative] = ("directory", stat.S_IMODE(info.st_mode), 0, "")
            elif stat.S_ISREG(info.st_mode):
                found[relative] = ("file", stat.S_IMODE(info.st_mode), info.st_size, file_digest(path))
            else:
                found[relative] = ("other", stat.S_IMODE(info.st_mode), 0, "")
    return found


def file_digest(path):
    digest = hashlib.sha256()
    with open(path, "rb") as data:
        for block in iter(lambda: data.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def first_difference(path_a, path_b):
    """Byte offset and line number (from 1) of the first difference of two files."""
    offset, lines = 0, 1
    with open(path_a, "rb") as one, open(path_b, "rb") as two:
        while True:
            a, b = one.read(1 << 16), two.read(1 << 16)
            if a == b:
                if not a:
                    return offset, lines
            else:
                limit = min(len(a), len(b))
                at = next((i for i in range(limit) if a[i] != b[i]), limit)
                return offset + at, lines + a.count(b"\n", 0, at)
            offset += len(a)
            lines += a.count(b"\n")


def same_but_addresses(path_a, path_b):
    """True when two transcripts differ at most in fatal-report addresses."""
    with open(path_a, "rb") as one, open(path_b, "rb") as two:
        for a, b in itertools.zip_longest(one, two):
            if a != b and (a is None or b is None or ADDRESS.sub(rb"\1####:####", a) != ADDRESS.sub(rb"\1####:####", b)):
                return False
    return True


def differences(before, after, before_dir, after_dir):
    """What differs between two outcomes, one line each; [] when nothing.
    A transcript that differs only in the address of the fatal-error report
    is listed with the words "address only"."""
    found = []
    if before.status == "timeout" or after.status == "timeout":
        found.append("timeout: before %s, after %s" % (before.status, after.status))
    elif before.status != after.status:
        found.append("exit status: before %s, after %s" % (before.status, after.status))
    for label, a, b in (("stdout", before.stdout, after.stdout), ("stderr", before.stderr, after.stderr)):
        if not a.same_as(b):
            at, line = first_difference(a.path, b.path)
            if at >= KEPT_OUTPUT:
                found.append("%s differs after the first %d bytes (%d vs %d bytes)" % (label, at, a.size, b.size))
                continue
            kind = " (address only)" if label == "stdout" and same_but_addresses(a.path, b.path) else ""
            found.append("%s differs%s at byte %d, line %d (%d vs %d bytes)" % (label, kind, at, line, a.size, b.size))
    for name in sorted(set(before.files) | set(after.files)):
        a, b = before.files.get(name), after.files.get(name)
        if a == b:
            continue
        shown = name if name.isascii() and name.isprintable() else ascii(name)
        if a is None or b is None:
            found.append("%s: only %s" % (shown, "after" if a is None else "before"))
        elif a[0] != b[0]:
            found.append("%s: a %s before, a %s after" % (shown, a[0], b[0]))
        elif a[1] != b[1]:
            found.append("%s: mode %o before, %o after" % (shown, a[1], b[1]))
        else:
            at, _ = first_difference(os.path.join(before_dir, name), os.path.join(after_dir, name))
            found.append("%s differs at byte %d (%d vs %d bytes)" % (shown, at, a[2], b[2]))
    return found


def only_addresses(found):
    return bool(found) and all("(address only)" in line for line in found)


def keep(case, work, before, after, found, keep_dir, replay_command):
    """Copies the inputs and both scratch directories of a run to keep_dir."""
    target = os.path.join(keep_dir, "seed-%d" % case.seed)
    if os.path.exists(target):
        shutil.rmtree(target)
    os.makedirs(target)
    materialise(case, os.path.join(target, "inputs"))
    shutil.copyfile(os.path.join(work, "answers"), os.path.join(target, "answers"))
    for label in ("before", "after"):
        shutil.copytree(os.path.join(work, label), os.path.join(target, label), symlinks=True)
        for stream in ("stdout", "stderr"):
            shutil.copyfile(os.path.join(work, label + "." + stream), os.path.join(target, label + "." + stream))
    with open(os.path.join(target, "report.txt"), "w") as report:
        report.write("seed %d\nreplay: %s\n" % (case.seed, replay_command))
        report.write("file size limit: %s\n" % case.file_limit)
        report.write("exit status: before %s, after %s\n" % (before.status, after.status))
        report.write("".join("note: %s\n" % note for note in case.notes))
        report.write("".join("difference: %s\n" % line for line in found))
    return target
