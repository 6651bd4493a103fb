"""Random input files for one run: data bases (sound and damaged), border
data bases, node files, ASCII interchange files and text files.

Everything is drawn from the one random.Random handed in, so a run seed
gives the same bytes every time.
"""

import math
from decimal import ROUND_HALF_UP, Decimal

from layouts import NODE_RECORD, DataBaseFiles, built_nodes, mbf, mbf_value, node_file_bytes, single

# Feature codes by class, with codes of no class and fractional ones.
CODE_POOLS = {
    "line": [(1, 99), (600, 699)],
    "single": [(100, 199), (200, 299)],
    "multi": [(300, 399)],
    "polygon": [(400, 499)],
    "text": [(500, 599)],
}
ODD_CODES = [0, -5, 700, 1000, 99.5, 12.5, 450.25, -1, 32767, 1e6]


class Frame:
    """Where a map's coordinates lie, and how they are drawn: on a grid (so
    that ends coincide and nodes are shared), as 3-decimal values that export
    and import keep, or spread widely."""

    def __init__(self, rng):
        self.rng = rng
        self.style = rng.choices(["grid", "decimal", "wide", "tiny"], [50, 30, 15, 5])[0]
        if self.style == "grid":
            # Steps of 1/8 and 1/16 put positions on the halves of the
            # interchange format's third decimal, where rounding decides.
            self.step = rng.choice([1, 1, 0.5, 10, 0.25, 3, 0.125, 0.0625])
            self.cells = rng.randint(2, 24)
            self.x0 = rng.choice([0, 0, -5, 100, 0.5])
            self.y0 = rng.choice([0, 0, -5, 50])
            self.width = self.height = self.step * self.cells
        elif self.style == "decimal":
            self.x0, self.y0 = rng.uniform(-99, 300), rng.uniform(-99, 300)
            self.width, self.height = rng.uniform(1, 600), rng.uniform(1, 600)
        elif self.style == "wide":
            scale = 10 ** rng.uniform(1, 12)
            self.x0, self.y0 = -scale * rng.random(), -scale * rng.random()
            self.width = self.height = scale
        else:
            self.x0 = self.y0 = 0.0
            self.width = self.height = 10 ** rng.uniform(-9, -3)

    def coordinate(self, low, extent):
        rng = self.rng
        if self.style == "grid":
            return low + self.step * rng.randint(-1, self.cells + 1)
        value = low + extent * rng.uniform(-0.1, 1.1)
        if self.style == "decimal":
            return round(value, 3)
        return value

    def point(self):
        if self.rng.random() < 0.01:
            return self.rng.choice([(0.0, 0.0), (-0.0, 0.0), (0.0, -0.0)])
        return single(self.coordinate(self.x0, self.width)), single(self.coordinate(self.y0, self.height))

    def corners(self):
        x1, y1 = single(self.x0), single(self.y0)
        x2, y2 = single(self.x0 + self.width), single(self.y0 + self.height)
        return [(x1, y1), (x2, y1), (x2, y2), (x1, y2)]


def random_code(rng, kind=None):
    if kind is None:
        kind = rng.choices(["line", "single", "multi", "polygon", "text", "odd"], [40, 12, 10, 14, 12, 6])[0]
    if kind == "odd":
        return rng.choice(ODD_CODES)
    low, high = rng.choice(CODE_POOLS[kind])
    return float(rng.choice([low, high, rng.randint(low, high), rng.randint(low, high)]))


def code_kind(code):
    for kind, ranges in CODE_POOLS.items():
        if any(low <= code <= high for low, high in ranges):
            return kind
    return "odd"


def random_value(rng):
    return rng.choices(
        [0.0, float(rng.randint(0, 100)), float(rng.randint(-99999, 999999)), round(rng.uniform(-50, 50), 2),
         rng.choice([2.5, -0.4, 1e7, -123456.0, 0.5])],
        [50, 25, 10, 10, 5])[0]


def position_count(rng, kind, big):
    if rng.random() < 0.03:
        return 0
    if big:
        return rng.randint(1, 6)
    if kind == "single":
        return rng.choice([1, 1, 1, 2, 3])
    if kind == "text":
        return rng.randint(1, 4)
    if rng.random() < 0.004:
        return rng.randint(7990, 8010)  # around the capacity of the work tables
    if rng.random() < 0.05:
        return rng.randint(30, 400)
    return rng.randint(1, 14)


def random_points(rng, frame, kind, count):
    points = [frame.point() for _ in range(count)]
    if kind == "polygon" and count >= 3 and rng.random() < 0.8:
        points[-1] = points[0]  # a closed ring
    if kind == "line" and count >= 2 and rng.random() < 0.1:
        points[-1] = points[0]
    return points


class MapContent:
    """A map in memory: title, corners and entries of (code, points, a, b)."""

    def __init__(self, frame, title, entries):
        self.frame = frame
        self.title = title
        self.corners = frame.corners()
        self.entries = entries

    def codes(self):
        return sorted({code for code, _, _, _ in self.entries})


def random_map(rng, frame, entry_count=None):
    """Mostly a few entries, sometimes thousands of short ones."""
    if entry_count is None:
        entry_count = rng.choices(
            [0, rng.randint(1, 10), rng.randint(11, 60), rng.randint(100, 500), rng.randint(1000, 4000)],
            [4, 50, 30, 11, 5])[0]
    big = entry_count > 500
    entries = []
    for _ in range(entry_count):
        code = random_code(rng)
        kind = code_kind(code)
        points = random_points(rng, frame, kind, position_count(rng, kind, big))
        entries.append((code, points, random_value(rng), random_value(rng)))
    return MapContent(frame, random_title(rng), entries)


def random_title(rng):
    choice = rng.random()
    if choice < 0.6:
        word = "".join(rng.choice("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789") for _ in range(rng.randint(1, 8)))
        return (word + " " * 8)[:8].encode()
    if choice < 0.8:
        return rng.choice([b"MAP 1   ", b"        ", b"\0\0\0\0\0\0\0\0", b"A,B     ", b'"Q"     ', b"LONGTITL"])
    return bytes(rng.randint(0, 255) for _ in range(8))


def data_base_files(rng, content):
    files = DataBaseFiles(content.title)
    files.corners = [(mbf(x), mbf(y)) for x, y in content.corners]
    for code, points, value_a, value_b in content.entries:
        files.add_entry(code, points, value_a, value_b)
    files.set_header(second_value=rng.choice([5.0, 5.0, 1.0, -7.0, 0.0]))
    if files.entries and rng.random() < 0.5:
        # What the program leaves there: the values of the last entry written.
        files.header_tail = files.entries[-1][3] + files.entries[-1][4]
    return files


# Damage to a data base, each a function of (rng, files) that changes the
# stored bytes; the names are what the run report lists.

def _count_past_end(rng, files):
    extra = rng.choice([1, 2, 17, 1000])
    files.header[0] = mbf(len(files.entries) + extra)


def _absurd_count(rng, files):
    files.header[0] = mbf(rng.choice([1e30, 3e7, 16777216.0 + 4, 2.5, -3.0, 1e38]))


def _odd_header(rng, files):
    files.header[1] = mbf(rng.choice([-7.0, 0.0, 1e30, 3.25]))
    files.header[2] = mbf(rng.choice([-40.0, 0.0, 1e9, 5.0]))


def _pick_entry(rng, files):
    return rng.choice(files.entries) if files.entries else None


def _first_record_not_positive(rng, files):
    entry = _pick_entry(rng, files)
    if entry is not None:
        first = mbf_value(entry[0])
        entry[0] = mbf(rng.choice([0.0, -first, 0.4, -0.4, 0.6, -1.0]))


def _huge_position_count(rng, files):
    entry = _pick_entry(rng, files)
    if entry is not None:
        first = mbf_value(entry[0])
        entry[1] = mbf(first + rng.choice([32766.0, 32767.0, 40000.0, 70000.0, 1e9, -70000.0]))


def _far_records(rng, files):
    entry = _pick_entry(rng, files)
    if entry is not None:
        first = rng.choice([1e6, 16777215.0, 1e9, 3e9, 1e12, 1e20])
        entry[0] = mbf(first)
        entry[1] = mbf(single(first) + rng.choice([0.0, 2.0, -1.0]))


def _fractional_records(rng, files):
    """Record numbers with a fraction, rounded by the readers: the positions
    then come from records that are not consecutive."""
    for entry in rng.sample(files.entries, min(len(files.entries), rng.randint(1, 8))):
        shift = rng.choice([0.5, 0.25, -0.25, 0.75, 1.5])
        entry[0] = mbf(mbf_value(entry[0]) + shift)
        entry[1] = mbf(mbf_value(entry[1]) + shift)


def _last_before_first(rng, files):
    entry = _pick_entry(rng, files)
    if entry is not None:
        first = mbf_value(entry[0])
        entry[1] = mbf(first - rng.choice([1.0, 2.0, 5.0, 1000.0]))


def _odd_exponent(rng, files):
    """An exponent byte of 0, 1, 2, 254 or 255 in some field."""
    exponent = rng.choice([0, 1, 2, 254, 255, 255])
    target = rng.random()
    if target < 0.25 or not (files.entries or files.positions):
        fields = files.header
        at = rng.randrange(len(fields))
        fields[at] = fields[at][:3] + bytes([exponent])
    elif target < 0.5 and files.entries:
        entry = rng.choice(files.entries)
        at = rng.randrange(5)
        entry[at] = bytes([rng.randint(0, 255), rng.randint(0, 255), rng.randint(0, 255), exponent])
    elif files.positions:
        record = rng.choice(sorted(files.positions))
        data = bytearray(files.positions[record])
        at = rng.choice([3, 7])
        data[at] = exponent
        data[at - 1] = rng.randint(0, 255)
        files.positions[record] = bytes(data)
    else:
        corner = rng.randrange(4)
        x, y = files.corners[corner]
        files.corners[corner] = (x[:3] + bytes([exponent]), y)


def _huge_coordinates(rng, files):
    """Coordinates near the top of the single range, where sums and rotation
    overflow on writing."""
    sign = rng.choice([1, -1])
    for record in rng.sample(sorted(files.positions), min(len(files.positions), rng.randint(1, 6))):
        x = sign * rng.choice([1.6e38, 1.2e38, 1.69e38, 4e37])
        y = x if rng.random() < 0.7 else rng.uniform(-10, 10)
        files.positions[record] = mbf(x) + mbf(y)


DATA_BASE_DAMAGE = {
    "count past end": _count_past_end,
    "absurd count": _absurd_count,
    "odd header": _odd_header,
    "first record <= 0": _first_record_not_positive,
    "huge position count": _huge_position_count,
    "far records": _far_records,
    "last before first": _last_before_first,
    "fractional records": _fractional_records,
    "exponent 0/254/255": _odd_exponent,
    "huge coordinates": _huge_coordinates,
}


def damage_bytes(rng, data):
    """Truncates, extends with garbage or flips bytes of a whole file."""
    choice = rng.random()
    if choice < 0.4 and data:
        return data[:rng.randrange(len(data))]
    if choice < 0.6:
        return data + bytes(rng.randint(0, 255) for _ in range(rng.randint(1, 40)))
    data = bytearray(data)
    for _ in range(rng.randint(1, 4)):
        if data:
            data[rng.randrange(len(data))] = rng.randint(0, 255)
    return bytes(data)


def node_bytes_for(rng, content, files):
    """The node file that goes with a data base: as the program builds it,
    absent, random, or damaged. None means no .NOD file."""
    choice = rng.random()
    packed = [(code, points) for code, points, _, _ in content.entries]
    nodes = built_nodes(packed)
    if choice < 0.62:
        return node_file_bytes(min(len(nodes), 32767), nodes[:32767]), "built"
    if choice < 0.7:
        return None, "missing"
    if choice < 0.85:
        points = [p for _, pts, _, _ in content.entries for p in pts]
        chosen = rng.sample(points, min(len(points), rng.randint(0, 40))) if points else []
        chosen += [content.frame.point() for _ in range(rng.randint(0, 5))]
        return node_file_bytes(len(chosen), [(x, y, rng.randint(-2, 5)) for x, y in chosen]), "random"
    count = rng.choice([-1, -32768, len(nodes) + 50, 2001, 2500, 32767, 0])
    data = node_file_bytes(count, nodes[:max(0, min(count, len(nodes)))])
    if count > 2000 and len(nodes) < count:
        filler = [content.frame.point() for _ in range(min(count, 2600) - len(nodes))]
        data += node_file_bytes(0, [(x, y, 1) for x, y in filler])[NODE_RECORD:]
    if rng.random() < 0.3:
        data = damage_bytes(rng, data)
    return data, "damaged"



def border_content(rng, frame):
    """A border data base: one to three polygons over the map's frame, now
    and then with no vertex or past the capacity of the border table."""
    borders = []
    count = rng.choices([1, 2, 3, 0], [70, 18, 8, 4])[0]
    for _ in range(count):
        borders.append((400.0, border_ring(rng, frame), 0.0, 0.0))
    return MapContent(frame, b"BOUNDARY", borders)


def border_ring(rng, frame):
    shape = rng.choices(["box", "star", "random", "empty", "huge"], [40, 30, 22, 5, 3])[0]
    cx = frame.x0 + frame.width * rng.uniform(0.2, 0.8)
    cy = frame.y0 + frame.height * rng.uniform(0.2, 0.8)
    if shape == "box":
        half_w = frame.width * rng.uniform(0.1, 0.6)
        half_h = frame.height * rng.uniform(0.1, 0.6)
        if frame.style == "grid":
            cx, cy = round(cx), round(cy)
            half_w, half_h = max(1, round(half_w)), max(1, round(half_h))
        ring = [(cx - half_w, cy - half_h), (cx + half_w, cy - half_h), (cx + half_w, cy + half_h),
                (cx - half_w, cy + half_h)]
    elif shape == "empty":
        return []
    else:
        vertices = rng.randint(3, 24) if shape != "huge" else rng.choice([7999, 8000, 8001, 8100])
        radius = max(frame.width, frame.height) * rng.uniform(0.2, 0.7)
        ring = []
        for i in range(vertices):
            angle = 2 * math.pi * i / vertices
            r = radius * (rng.uniform(0.3, 1.0) if shape != "random" else rng.uniform(0.05, 1.2))
            ring.append((cx + r * math.cos(angle), cy + r * math.sin(angle)))
        if shape == "random":
            rng.shuffle(ring)  # self-crossing, decided by the even-odd rule
    if rng.random() < 0.4:
        ring.append(ring[0])
    return [(single(x), single(y)) for x, y in ring]


def write_data_base(rng, name, content, damage_chance):
    """The files of one data base as {file name: bytes}, with what was done."""
    files = data_base_files(rng, content)
    notes = []
    if rng.random() < damage_chance:
        for label in rng.sample(sorted(DATA_BASE_DAMAGE), rng.choice([1, 1, 2])):
            DATA_BASE_DAMAGE[label](rng, files)
            notes.append(label)
    index, coordinates = files.index_bytes(), files.coordinate_bytes()
    out = {}
    layout = rng.random()
    if layout < damage_chance * 0.25:
        index = damage_bytes(rng, index)
        notes.append("index bytes damaged")
    elif layout < damage_chance * 0.5:
        coordinates = damage_bytes(rng, coordinates)
        notes.append("coordinate bytes damaged")
    out[name + ".NDX"] = index
    missing = rng.random()
    if missing < 0.03:
        notes.append("no .LSF")
    else:
        out[name + ".LSF"] = coordinates
    nodes, how = node_bytes_for(rng, content, files)
    if nodes is not None:
        out[name + ".NOD"] = nodes
    notes.append("nodes " + how)
    return out, notes


# ASCII interchange files.

def digit_field(value, places, decimals):
    """A digit field of the interchange format: rounded half away from zero
    on the exact value, right-aligned, "%" and the full text when too wide."""
    exact = Decimal(value)
    quantum = Decimal(1).scaleb(-decimals)
    rounded = abs(exact).quantize(quantum, rounding=ROUND_HALF_UP)
    text = ("-" if exact < 0 else "") + format(rounded, "f")
    if decimals == 0:
        text = text.split(".")[0]
    width = places + (decimals + 1 if decimals else 0)
    if len(text) > width:
        return "%" + text
    return text.rjust(width)


def ascii_lines(content, numbering):
    lines = [content.title.decode("latin-1")]
    for x, y in content.corners:
        lines.append(digit_field(x, 3, 3) + " " + digit_field(y, 3, 3))
    for number, (code, points, value_a, value_b) in zip(numbering, content.entries):
        lines.append(" ".join([digit_field(number, 6, 0), digit_field(len(points), 4, 0), digit_field(code, 4, 0),
                               digit_field(value_a, 6, 0), digit_field(value_b, 6, 0)]))
        for x, y in points:
            lines.append(" " * 15 + digit_field(x, 3, 3) + "   " + digit_field(y, 3, 3))
    return lines


def exportable(rng, frame):
    """Map content whose numbers all fit the interchange fields."""
    content = random_map(rng, frame, rng.choices([0, rng.randint(1, 12), rng.randint(13, 80), rng.randint(200, 2500)],
                                                 [5, 55, 30, 10])[0])
    sound = []
    for code, points, value_a, value_b in content.entries:
        points = [(x, y) for x, y in points if -99.999 <= x <= 999.999 and -99.999 <= y <= 999.999][:9999]
        code = code if -999 <= code <= 9999 else 5.0
        sound.append((code, points, clamp(value_a), clamp(value_b)))
    content.entries = sound
    content.corners = [(max(-99.0, min(999.0, x)), max(-99.0, min(999.0, y))) for x, y in content.corners]
    return content


def clamp(value):
    return max(-99999.0, min(999999.0, value))


ASCII_DAMAGE = ["truncated", "trailing blank line", "negative count", "count overflow", "number overflow",
                "percent field", "text field", "bad number", "extra text", "entry number overflow", "huge count",
                "fractional count"]


def ascii_file(rng, frame):
    """An interchange file as bytes, sound or damaged, with what was done."""
    content = exportable(rng, frame)
    numbering = sorted(rng.sample(range(1, 3 * len(content.entries) + 2), len(content.entries)))
    lines = ascii_lines(content, numbering)
    notes = []
    layout = rng.random()
    if layout < 0.1:
        tokens = " ".join(lines).split()
        lines = [",".join(tokens[i:i + rng.randint(1, 7)]) for i in range(0, len(tokens), 7)]
        lines = [lines[0]] + lines[1:] if lines else lines
        notes.append("commas")
    elif layout < 0.18:
        lines = lines[:1] + [token for line in lines[1:] for token in line.split()]
        notes.append("one field a line")
    damage = None
    if rng.random() < 0.35:
        damage = rng.choice(ASCII_DAMAGE)
        lines = damage_ascii(rng, lines, damage, len(content.entries))
        notes.append(damage)
    ending = rng.choices(["\r\n", "\n", "\r"], [90, 6, 4])[0]
    data = "".join(line + ending for line in lines).encode("latin-1")
    if ending != "\r\n":
        notes.append("line end %r" % ending)
    if damage == "truncated" and data:
        data = data[:rng.randrange(len(data))]
    if rng.random() < 0.05:
        data += b"\x1a" + (b"garbage\r\n" if rng.random() < 0.5 else b"")
        notes.append("Ctrl-Z")
    return data, content, notes


def damage_ascii(rng, lines, damage, entry_count):
    entry_lines = [i for i, line in enumerate(lines) if i >= 5 and len(line.split()) == 5]
    lines = list(lines)
    if damage == "trailing blank line":
        lines.append(rng.choice(["", "   ", "0"]))
    elif damage == "extra text":
        lines.append(rng.choice(["END", "1 2", "     9    1   10      0      0"]))
    elif damage in ("negative count", "count overflow", "huge count", "fractional count",
                    "entry number overflow") and entry_lines:
        at = rng.choice(entry_lines)
        fields = lines[at].split()
        if damage == "negative count":
            fields[1] = rng.choice(["-1", "-3", "-32768"])
        elif damage == "count overflow":
            fields[1] = rng.choice(["40000", "32768", "-32769", "1E5"])
        elif damage == "huge count":
            fields[1] = rng.choice(["32767", "9000", "8001"])
        elif damage == "fractional count":
            fields[1] = rng.choice(["0.5", "1.5", "2.5", "3.49", "2.51", "0.4", "1E1", "25E-1"])
        else:
            fields[0] = rng.choice(["70000", "32767.5", "-32769"])
        lines[at] = " ".join(fields)
    elif len(lines) > 1:
        at = rng.randrange(1, len(lines))
        fields = lines[at].split() or ["0"]
        index = rng.randrange(len(fields))
        fields[index] = {
            "number overflow": rng.choice(["1E39", "-4E38", "1D400", "3E38", "-1.8E38"]),
            "percent field": rng.choice(["%1000.000", "12%", "%-100.000", "5&"]),
            "text field": rng.choice(["ABC", "X12", "-", "."]),
            "bad number": rng.choice(["1.2.3", "1E", "--4", "1e+", "+.5", "0x10", "1,5"]),
        }.get(damage, fields[index])
        lines[at] = " ".join(fields)
    return lines


# Text files of the 500 codes, to be appended to.

def text_file(rng):
    """A text file as the text-file operation writes it, or not quite."""
    choice = rng.random()
    if choice < 0.1:
        return b"", ["empty"]
    if choice < 0.2:
        return bytes(rng.choice(b"AB \"EOT,\r\n\x1a") for _ in range(rng.randint(1, 200))), ["garbage"]
    lines = []
    number = 1
    for _ in range(rng.randint(1, 12)):
        texts = [random_text(rng) for _ in range(rng.choice([1, 1, 2, 3]))]
        for i, text in enumerate(texts):
            lines.append(("%4d,\"%s\"" % (number, text)) if i == 0 else ("     \"%s\"" % text))
        lines.append('     "EOT"')
        number += 1
    data = "".join(line + "\r\n" for line in lines).encode("latin-1")
    if rng.random() < 0.1:
        data = data[:-2]
    return data, ["records"]


def random_text(rng):
    choice = rng.random()
    if choice < 0.05:
        return "EOT"
    if choice < 0.1:
        return " "
    if choice < 0.15:
        return rng.choice(['SAY "HI"', "A,B", "  LEAD", "TRAIL  ", "x" * rng.choice([254, 255])])
    alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghij0123456789.-'"
    return "".join(rng.choice(alphabet) for _ in range(rng.randint(1, 30)))

