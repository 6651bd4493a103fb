#!/usr/bin/env python3
"""Runs the trim (menu choice 3) of two builds of the program on the same
random data bases and borders, in script form (program < answers >
transcript), and compares exit status, transcript, error output and every
file left in the directory, byte for byte. Runs that fail (a border name that
opens nothing or cannot be opened, answers that end early, damaged files, a
node file that overflows) are compared the same way.

    tests/trim_before_after.py BEFORE AFTER [--runs N] [--seed S] [--jobs J]

Prints the number of runs and of those that ended with each exit status;
exits 1 at the first difference, keeping that run's directory.
"""
import argparse
import concurrent.futures
import math
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile


def f32(v):
    return struct.unpack('<f', struct.pack('<f', v))[0]


def f32_step(v, direction):
    """The next single from the single v towards +inf (direction 1) or -inf (-1); v for 0."""
    if direction == 0:
        return v
    if v == 0:
        return direction * struct.unpack('<f', struct.pack('<I', 1))[0]
    bits = struct.unpack('<I', struct.pack('<f', v))[0]
    bits += 1 if (v > 0) == (direction > 0) else -1
    return struct.unpack('<f', struct.pack('<I', bits))[0]


def mbf(v):
    i = struct.unpack('<I', struct.pack('<f', v))[0]
    e = (i >> 23) & 0xFF
    if e == 0:
        return b'\0\0\0\0'
    m = (i & 0x7FFFFF) | ((i >> 8) & 0x800000) | ((e + 2) << 24)
    return struct.pack('<I', m)


def write_data_base(path, entries, damage=None, rng=None):
    """entries: list of (code, [(x, y)...], valueA, valueB). Writes path.NDX and path.LSF."""
    idx = bytearray()
    lsf = bytearray(b'TRIMTEST')
    for corner in [(0, 0), (100, 0), (100, 100), (0, 100)]:
        lsf += mbf(f32(corner[0])) + mbf(f32(corner[1]))
    records = []
    last = 5
    for code, positions, a, b in entries:
        first = last + 1
        for x, y in positions:
            lsf += mbf(x) + mbf(y)
        last = last + len(positions)
        records.append([float(first), float(last), code, a, b])
    count = float(len(entries))
    if damage == 'records' and records:
        for r in rng.sample(records, max(1, len(records) // 4)):
            choice = rng.randrange(3)
            if choice == 0:
                r[0] = 0.0
            elif choice == 1:
                r[1] = r[0] - 1
            else:
                r[1] = r[0] + rng.randrange(1, 50)
    if damage == 'count':
        count += rng.randrange(1, 20)
    idx += mbf(f32(count)) + mbf(5.0) + mbf(f32(float(last))) + b'\0' * 8
    for r in records:
        idx += b''.join(mbf(f32(v)) for v in r)
    if damage == 'truncate':
        cut = rng.randrange(40, max(41, len(lsf)))
        lsf = lsf[:cut]
    with open(path + '.NDX', 'wb') as f:
        f.write(idx)
    with open(path + '.LSF', 'wb') as f:
        f.write(lsf)


class BorderMaker:
    def __init__(self, rng):
        self.rng = rng

    def unit_shape(self):
        rng = self.rng
        kind = rng.randrange(8)
        n = rng.choice([1, 2, 3, 4, 5, 8, 20, 100, 500, 2000])
        if kind == 0:  # rectangle on the grid, sometimes with vertices along its sides
            x0, y0 = rng.randrange(-20, 20), rng.randrange(-20, 20)
            x1, y1 = x0 + rng.randrange(1, 40), y0 + rng.randrange(1, 40)
            pts = [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]
            if rng.random() < 0.5:
                more = []
                for (ax, ay), (bx, by) in zip(pts, pts[1:] + pts[:1]):
                    more.append((ax, ay))
                    for _ in range(rng.randrange(0, 6)):
                        t = rng.randrange(0, 9) / 8
                        more.append((ax + t * (bx - ax), ay + t * (by - ay)))
                pts = more
            return pts
        if kind == 1:  # triangle with grid vertices
            return [(rng.randrange(-20, 20), rng.randrange(-20, 20)) for _ in range(3)]
        if kind == 2:  # wavy star
            waves = rng.choice([3, 7, 25])
            r0 = rng.uniform(5, 40)
            return [((r0 + r0 * 0.3 * math.sin(waves * a)) * math.cos(a), (r0 + r0 * 0.3 * math.sin(waves * a)) * math.sin(a))
                    for a in (2 * math.pi * i / n for i in range(n))]
        if kind == 3:  # random polygon, crossing itself
            return [(rng.uniform(-30, 30), rng.uniform(-30, 30)) for _ in range(n)]
        if kind == 4:  # star-shaped simple polygon
            angles = sorted(rng.uniform(0, 2 * math.pi) for _ in range(n))
            return [(r * math.cos(a), r * math.sin(a)) for a, r in ((a, rng.uniform(5, 30)) for a in angles)]
        if kind == 5:  # staircase on the grid
            x = y = 0
            pts = []
            for i in range(max(n, 4)):
                if i % 2 == 0:
                    x += rng.randrange(-4, 5)
                else:
                    y += rng.randrange(-4, 5)
                pts.append((x, y))
            return pts
        if kind == 6:  # star polygon
            step = rng.randrange(1, max(2, n // 2 + 1))
            r0 = rng.uniform(5, 30)
            return [(r0 * math.cos(2 * math.pi * (i * step % n) / n), r0 * math.sin(2 * math.pi * (i * step % n) / n))
                    for i in range(n)]
        return [(rng.randrange(-10, 10) / 2, rng.randrange(-10, 10) / 2) for _ in range(rng.randrange(1, 12))]

    def border(self):
        rng = self.rng
        pts = self.unit_shape()
        scale = rng.choice([1, 1, 1, 0.001, 0.5, 1000, 100000])
        shift = rng.choice([0, 0, 0, 0.25, 1000, 1e6]) * (scale if rng.random() < 0.5 else 1)
        pts = [(f32(shift + scale * x), f32(shift + scale * y)) for x, y in pts]
        if len(pts) > 2 and rng.random() < 0.3:
            for i in rng.sample(range(1, len(pts)), max(1, len(pts) // 10)):
                pts[i] = pts[i - 1]
        if len(pts) > 1 and rng.random() < 0.3:
            pts.append(pts[0])
        if rng.random() < 0.5:
            pts.reverse()
        return pts


def positions_near(rng, borders, count):
    """Positions that make the border test work: on the grid, at and next to
    vertices, on and next to edges, on the lines of edges, anywhere near."""
    allpts = [p for b in borders for p in b] or [(0.0, 0.0)]
    xs = [p[0] for p in allpts]
    ys = [p[1] for p in allpts]
    lo_x, hi_x, lo_y, hi_y = min(xs), max(xs), min(ys), max(ys)
    span = max(hi_x - lo_x, hi_y - lo_y, 1e-3)
    out = []
    for _ in range(count):
        b = rng.choice(borders) if borders else [(0.0, 0.0)]
        k = rng.randrange(len(b))
        a, c = b[k - 1], b[k]
        kind = rng.randrange(7)
        if kind == 0:
            p = (rng.uniform(lo_x - 0.2 * span, hi_x + 0.2 * span), rng.uniform(lo_y - 0.2 * span, hi_y + 0.2 * span))
        elif kind == 1:
            p = (round(rng.uniform(lo_x - 0.2 * span, hi_x + 0.2 * span)), round(rng.uniform(lo_y - 0.2 * span, hi_y + 0.2 * span)))
        elif kind == 2:
            p = c
        elif kind == 3:
            t = rng.choice([0.5, 0.25, rng.random()])
            p = (a[0] + t * (c[0] - a[0]), a[1] + t * (c[1] - a[1]))
        elif kind == 4:
            t = rng.choice([-1, 2, 1.5, -0.5, 1 + 1e-6, -1e-6])
            p = (a[0] + t * (c[0] - a[0]), a[1] + t * (c[1] - a[1]))
        elif kind == 5:
            d = 10 ** -rng.uniform(3, 8) * (span if rng.random() < 0.5 else 1) * rng.choice([-1, 1])
            t = rng.random()
            length = math.hypot(c[0] - a[0], c[1] - a[1]) or 1
            p = (a[0] + t * (c[0] - a[0]) - d * (c[1] - a[1]) / length, a[1] + t * (c[1] - a[1]) + d * (c[0] - a[0]) / length)
        else:
            q = rng.choice(b)
            p = ((c[0] + q[0]) / 2, (c[1] + q[1]) / 2)
        x, y = f32(p[0]), f32(p[1])
        if rng.random() < 0.4:
            x, y = f32_step(x, rng.randrange(-1, 2)), f32_step(y, rng.randrange(-1, 2))
        out.append((x, y))
    return out


CODES = [lambda r: float(r.randrange(1, 100)), lambda r: float(r.randrange(600, 700)),
         lambda r: float(r.randrange(100, 300)), lambda r: float(r.randrange(300, 400)),
         lambda r: float(r.randrange(400, 500)), lambda r: float(r.randrange(500, 600)),
         lambda r: r.choice([0.0, 700.0, -5.0, 99.5])]
CODE_WEIGHTS = [40, 8, 12, 12, 3, 10, 3]


def make_run(seed, directory):
    """Writes the data bases of run `seed` and returns its answers."""
    rng = random.Random(seed)
    maker = BorderMaker(rng)
    borders = [maker.border() for _ in range(rng.choice([1, 1, 1, 2, 3]))]
    border_entries = [(400.0, b, 0.0, 0.0) for b in borders]
    damage = rng.choice([None] * 12 + ['records', 'count', 'truncate'])
    write_data_base(os.path.join(directory, 'BORDER'), border_entries, damage if rng.random() < 0.5 else None, rng)
    entries = []
    overflow = rng.random() < 0.004
    for _ in range(rng.randrange(1, 300) if not overflow else 17000):
        code = float(rng.choices(CODES, CODE_WEIGHTS)[0](rng)) if not overflow else 5.0
        n = rng.choice([1, 2, 2, 3, 5, 8, 12, 40]) if not overflow else 2
        if overflow:
            pts = [(f32(rng.uniform(-1, 1)), f32(rng.uniform(-1, 1))) for _ in range(n)]
        else:
            pts = positions_near(rng, borders, n)
        entries.append((code, pts, f32(rng.uniform(-9, 9)), f32(rng.choice([0.0, 1.0, 2.5]))))
    if overflow:
        borders = [[(-10.0, -10.0), (10.0, -10.0), (10.0, 10.0), (-10.0, 10.0)]]
        write_data_base(os.path.join(directory, 'BORDER'), [(400.0, borders[0], 0.0, 0.0)])
    write_data_base(os.path.join(directory, 'IN'), entries, damage if rng.random() < 0.5 else None, rng)
    answers = ['3', 'IN', 'OUT', 'BORDER']
    ending = rng.randrange(20)
    if ending == 0:
        answers[3] = 'NOSUCH'          # files of this name are created empty
    elif ending == 1:
        answers[3] = 'NODIR/BORDER'    # cannot be opened: the run ends with the error report
    elif ending == 2:
        answers = answers[:rng.randrange(1, 4)]   # the answers end before the run does
        return '\n'.join(answers) + '\n'
    elif ending == 3:
        answers += ['3', 'IN', 'OUT', 'Y', 'BORDER']  # trims again over the first output
    return '\n'.join(answers + ['8']) + '\n'


def run_once(program, directory, answers):
    result = subprocess.run([program], cwd=directory, input=answers.encode(), capture_output=True, timeout=600)
    files = {}
    for name in sorted(os.listdir(directory)):
        with open(os.path.join(directory, name), 'rb') as f:
            files[name] = f.read()
    return result.returncode, result.stdout, result.stderr, files


def compare_run(seed, before, after, scratch):
    base = tempfile.mkdtemp(prefix='run%d-' % seed, dir=scratch)
    first, second = os.path.join(base, 'before'), os.path.join(base, 'after')
    os.mkdir(first)
    answers = make_run(seed, first)
    shutil.copytree(first, second)
    a = run_once(before, first, answers)
    b = run_once(after, second, answers)
    if a != b:
        what = [name for name, x, y in zip(['status', 'transcript', 'errors', 'files'], a, b) if x != y]
        return seed, a[0], 'differs in %s; kept in %s' % (', '.join(what), base)
    shutil.rmtree(base)
    return seed, a[0], None


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('before')
    parser.add_argument('after')
    parser.add_argument('--runs', type=int, default=1000)
    parser.add_argument('--seed', type=int, default=1)
    parser.add_argument('--jobs', type=int, default=4)
    args = parser.parse_args()
    before, after = os.path.realpath(args.before), os.path.realpath(args.after)
    scratch = tempfile.mkdtemp(prefix='kestrel-trim-before-after-')
    statuses = {}
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        runs = [pool.submit(compare_run, args.seed * 1000000 + i, before, after, scratch) for i in range(args.runs)]
        for done in concurrent.futures.as_completed(runs):
            seed, status, difference = done.result()
            if difference:
                print('run %d: %s' % (seed, difference))
                pool.shutdown(cancel_futures=True)
                sys.exit(1)
            statuses[status] = statuses.get(status, 0) + 1
    shutil.rmtree(scratch, ignore_errors=True)
    print('%d runs, the same bytes; exit status: %s' % (args.runs, ', '.join('%d: %d runs' % kv for kv in sorted(statuses.items()))))


if __name__ == '__main__':
    main()
